import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import type { KeyObject } from "node:crypto";

import { privateKeyFromSeed, rawPublicKey, signBytes } from "./signatures";

export type ServerKeyName = "A" | "B" | "C";

/** One of the service's statement keys: A for profile names and auto-lock, B restore grants, C sends. */
export interface ServerKey {
  readonly name: ServerKeyName;
  /** 64 lowercase hexadecimal digits, as the desktop build pins it. */
  readonly publicHex: string;
  sign(message: Uint8Array | string): string;
}

export type ServerKeys = Readonly<Record<ServerKeyName, ServerKey>>;

// The development seeds live once, with the native tests; this service reads
// them from there rather than keeping a second copy. The path is joined by
// hand: Vite rewrites `new URL(..., import.meta.url)` into a served address in
// the interface's jsdom tests, which also run this service.
const DEV_KEYS_FILE = join(dirname(fileURLToPath(import.meta.url)), "../../tests/support/dev_keys.h");

export function serverKey(name: ServerKeyName, seed: Uint8Array): ServerKey {
  const privateKey: KeyObject = privateKeyFromSeed(seed);
  return {
    name,
    publicHex: rawPublicKey(privateKey).toString("hex"),
    sign: (message) =>
      signBytes(privateKey, typeof message === "string" ? Buffer.from(message, "utf8") : message),
  };
}

/** Reads the three seeds out of the header text that holds them. */
export function parseDevSeeds(header: string): Record<ServerKeyName, Buffer> {
  const seed = (name: ServerKeyName): Buffer => {
    const match = new RegExp(`kDevServerSeed${name}Hex\\s*=\\s*"([0-9a-f]{64})"`).exec(header);
    if (match?.[1] === undefined) {
      throw new Error(`development seed ${name} not found`);
    }
    return Buffer.from(match[1], "hex");
  };
  return { A: seed("A"), B: seed("B"), C: seed("C") };
}

export function loadDevServerKeys(file: string = DEV_KEYS_FILE): ServerKeys {
  const seeds = parseDevSeeds(readFileSync(file, "utf8"));
  return {
    A: serverKey("A", seeds.A),
    B: serverKey("B", seeds.B),
    C: serverKey("C", seeds.C),
  };
}
