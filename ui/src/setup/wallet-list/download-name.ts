// A download's file name as the desktop program will save it, made so before
// the name is handed to the web view: a line feed in a link's download name
// trips the web process itself, and a name too long for a folder cannot be
// saved at all. The program cleans the name again by the same rules.
import { hasBidiControl } from "../../i18n/bidi";

/** The longest file name a folder takes, in UTF-8 bytes. */
export const MAX_DOWNLOAD_NAME_BYTES = 255;

// An extension longer than this is no extension, only the end of the name.
const MAX_EXTENSION_BYTES = 32;

// Separators, control characters (C0, DEL, C1) and the line and paragraph
// separators; the direction characters (`hasBidiControl`) go too, as they
// could make a name read with another extension.
function replacedInNames(char: string): boolean {
  const code = char.codePointAt(0) ?? 0;
  return (
    code === 0x2f ||
    code === 0x5c ||
    code < 0x20 ||
    (code >= 0x7f && code < 0xa0) ||
    code === 0x2028 ||
    code === 0x2029 ||
    hasBidiControl(char)
  );
}

const isSurrogate = (code: number) => code >= 0xd800 && code <= 0xdfff;

function utf8Bytes(code: number): number {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

function utf8Length(text: string): number {
  let bytes = 0;
  for (const char of text) {
    bytes += utf8Bytes(char.codePointAt(0) ?? 0);
  }
  return bytes;
}

// The longest start of text within limit bytes, whole characters only.
function cutToBytes(text: string, limit: number): string {
  let bytes = 0;
  let end = 0;
  for (const char of text) {
    bytes += utf8Bytes(char.codePointAt(0) ?? 0);
    if (bytes > limit) {
      break;
    }
    end += char.length;
  }
  return text.slice(0, end);
}

// A name over the limit cut to it, its extension kept whole.
function shortened(name: string): string {
  const dot = name.lastIndexOf(".");
  const extension = dot > 0 && utf8Length(name.slice(dot)) <= MAX_EXTENSION_BYTES ? name.slice(dot) : "";
  const stem = name.slice(0, name.length - extension.length);
  return cutToBytes(stem, MAX_DOWNLOAD_NAME_BYTES - utf8Length(extension)) + extension;
}

/**
 * The name made safe for a folder: separators, control characters and
 * bidirectional controls become "_", a lone surrogate U+FFFD, leading dots
 * and blanks go, and a name over 255 UTF-8 bytes is shortened to 255 with
 * its extension kept. Never empty: "download" when nothing is left.
 */
export function cleanDownloadName(suggested: string): string {
  let name = "";
  for (const char of suggested) {
    const code = char.codePointAt(0) ?? 0;
    name += isSurrogate(code) ? "\ufffd" : replacedInNames(char) ? "_" : char;
  }
  name = name.replace(/^[. ]+/, "");
  if (utf8Length(name) > MAX_DOWNLOAD_NAME_BYTES) {
    name = shortened(name);
  }
  return name === "" ? "download" : name;
}
