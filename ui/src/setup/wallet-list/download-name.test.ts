import { describe, expect, it } from "vitest";

import { cleanDownloadName, MAX_DOWNLOAD_NAME_BYTES } from "./download-name";

const utf8 = (text: string) => new TextEncoder().encode(text).length;
const ENDING = ".ombrevale-wallet-backup.json";

describe("download names", () => {
  it.each([
    ["the backup's own name", "wallet-1.ombrevale-wallet-backup.json", "wallet-1.ombrevale-wallet-backup.json"],
    ["separators and leading dots", "../../.bashrc", "_.._.bashrc"],
    ["a hidden name", ".hidden", "hidden"],
    ["only dots", "...", "download"],
    ["nothing", "", "download"],
    ["leading blanks and dots", " . name", "name"],
    ["both slashes", "a/b\\c", "a_b_c"],
    ["tab and line feed", "tab\there\nnew", "tab_here_new"],
    ["carriage return and line feed", "line\r\nfeed.json", "line__feed.json"],
    ["a NUL", "nul\0byte", "nul_byte"],
    ["accents and symbols kept", "café ✓.json", "café ✓.json"],
    ["a lone surrogate", "bad\ud800name", "bad\ufffdname"],
    ["a C1 control", "\u0085next-line", "_next-line"],
    ["a right-to-left override", "photo\u202egpj.exe", "photo_gpj.exe"],
    ["isolates, marks and separators", "a\u2066b\u2069c\u200fd\u2028e", "a_b_c_d_e"],
    ["the Arabic letter mark and the deprecated format characters", "a\u061cb\u206ac\u206fd", "a_b_c_d"],
    ["over 255 bytes, no extension", "b".repeat(300), "b".repeat(255)],
    ["over 255 bytes, a character not split", "a".repeat(254) + "éé", "a".repeat(254)],
    ["over 255 bytes, extension kept", "b".repeat(300) + ".json", "b".repeat(250) + ".json"],
    ["the last extension only", "b".repeat(300) + ENDING, "b".repeat(250) + ".json"],
    ["cut before a two-byte character", "d".repeat(249) + "éé.json", "d".repeat(249) + ".json"],
    ["cut after a two-byte character", "d".repeat(248) + "éé.json", "d".repeat(248) + "é.json"],
    ["an emoji not split", "e".repeat(248) + "🔑🔑.json", "e".repeat(248) + ".json"],
    ["an extension over 32 bytes is the name's end", "x." + "e".repeat(300), "x." + "e".repeat(253)],
    ["replaced, then shortened", "x" + "\n".repeat(100) + "y".repeat(200) + ".txt", "x" + "_".repeat(100) + "y".repeat(150) + ".txt"],
  ])("%s", (_, suggested, cleaned) => {
    const name = cleanDownloadName(suggested);
    expect(name).toBe(cleaned);
    expect(utf8(name)).toBeLessThanOrEqual(MAX_DOWNLOAD_NAME_BYTES);
  });
});
