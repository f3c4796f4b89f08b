// Bech32 (BIP 173) and bech32m (BIP 350) decoding, and 5-bit to 8-bit regrouping.

export type Bech32Encoding = "bech32" | "bech32m";

export interface Bech32Decoded {
  readonly encoding: Bech32Encoding;
  /** The human-readable part, in lower case. */
  readonly prefix: string;
  /** The data words without the six checksum words. */
  readonly words: readonly number[];
}

const CHARSET = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
const CONSTANTS: Readonly<Record<Bech32Encoding, number>> = { bech32: 1, bech32m: 0x2bc830a3 };
const GENERATOR = [0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3];

function polymod(values: readonly number[]): number {
  let check = 1;
  for (const value of values) {
    const top = check >>> 25;
    check = (((check & 0x1ffffff) << 5) ^ value) >>> 0;
    GENERATOR.forEach((g, i) => {
      if ((top >>> i) & 1) {
        check = (check ^ g) >>> 0;
      }
    });
  }
  return check;
}

function expandPrefix(prefix: string): number[] {
  const high: number[] = [];
  const low: number[] = [];
  for (let i = 0; i < prefix.length; i += 1) {
    const code = prefix.charCodeAt(i);
    high.push(code >>> 5);
    low.push(code & 31);
  }
  return [...high, 0, ...low];
}

/**
 * Decodes `text` with the checksum of `encoding`, or undefined: characters
 * 33 to 126 only, one letter case, a prefix of 1 to 83 characters, at least
 * six checksum words and at most `limit` characters in all.
 */
export function decodeBech32(text: string, encoding: Bech32Encoding, limit = 90): Bech32Decoded | undefined {
  if (text.length > limit) {
    return undefined;
  }
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code < 33 || code > 126) {
      return undefined;
    }
  }
  const lower = text.toLowerCase();
  if (text !== lower && text !== text.toUpperCase()) {
    return undefined;
  }
  const separator = lower.lastIndexOf("1");
  if (separator < 1 || separator > 83 || lower.length - separator - 1 < 6) {
    return undefined;
  }
  const prefix = lower.slice(0, separator);
  const words: number[] = [];
  for (const char of lower.slice(separator + 1)) {
    const word = CHARSET.indexOf(char);
    if (word < 0) {
      return undefined;
    }
    words.push(word);
  }
  if (polymod([...expandPrefix(prefix), ...words]) !== CONSTANTS[encoding]) {
    return undefined;
  }
  return { encoding, prefix, words: words.slice(0, -6) };
}

/** Bech32 first, then bech32m. */
export function decodeEither(text: string, limit = 90): Bech32Decoded | undefined {
  return decodeBech32(text, "bech32", limit) ?? decodeBech32(text, "bech32m", limit);
}

/** Regroups 5-bit words into bytes; undefined when the padding is over 4 bits or not zero. */
export function wordsToBytes(words: readonly number[]): Uint8Array | undefined {
  let accumulator = 0;
  let bits = 0;
  const bytes: number[] = [];
  for (const word of words) {
    accumulator = ((accumulator << 5) | word) & 0xfff;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      bytes.push((accumulator >>> bits) & 0xff);
    }
  }
  if (bits >= 5 || ((accumulator << (8 - bits)) & 0xff) !== 0) {
    return undefined;
  }
  return Uint8Array.from(bytes);
}

/** Encodes bytes as a bech32 or bech32m text (used by tests and the development service). */
export function encodeBech32(prefix: string, words: readonly number[], encoding: Bech32Encoding): string {
  const values = [...expandPrefix(prefix), ...words, 0, 0, 0, 0, 0, 0];
  const mod = polymod(values) ^ CONSTANTS[encoding];
  const checksum = [0, 1, 2, 3, 4, 5].map((i) => (mod >>> (5 * (5 - i))) & 31);
  return `${prefix}1${[...words, ...checksum].map((w) => CHARSET[w]).join("")}`;
}

export function bytesToWords(bytes: Uint8Array): number[] {
  let accumulator = 0;
  let bits = 0;
  const words: number[] = [];
  for (const byte of bytes) {
    accumulator = ((accumulator << 8) | byte) & 0xfff;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      words.push((accumulator >>> bits) & 31);
    }
  }
  if (bits > 0) {
    words.push((accumulator << (5 - bits)) & 31);
  }
  return words;
}
