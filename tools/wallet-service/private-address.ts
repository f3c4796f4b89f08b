import { createHash } from "node:crypto";

// The private address of a wallet: bech32m (prefix "umbra", version 1) of the
// first 20 bytes of the SHA-256 of its identity key. The service checks that
// a registering wallet's address is the one its key gives.
const CHARSET = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
const BECH32M_CONSTANT = 0x2bc830a3;
const PREFIX = "umbra";

function polymod(values: readonly number[]): number {
  const generators = [0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3];
  let checksum = 1;
  for (const value of values) {
    const top = checksum >>> 25;
    checksum = ((checksum & 0x1ffffff) << 5) ^ value;
    generators.forEach((generator, i) => {
      if ((top >>> i) & 1) {
        checksum ^= generator;
      }
    });
  }
  return checksum >>> 0;
}

function expandPrefix(prefix: string): number[] {
  const chars = [...prefix].map((c) => c.charCodeAt(0));
  return [...chars.map((c) => c >> 5), 0, ...chars.map((c) => c & 31)];
}

function toFiveBitGroups(bytes: Uint8Array): number[] {
  const groups: number[] = [];
  let accumulator = 0;
  let bits = 0;
  for (const byte of bytes) {
    accumulator = (accumulator << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      groups.push((accumulator >> bits) & 31);
    }
  }
  if (bits > 0) {
    groups.push((accumulator << (5 - bits)) & 31);
  }
  return groups;
}

/** A witness address: bech32 for version 0, bech32m for every later version. */
export function witnessAddress(prefix: string, version: number, program: Uint8Array): string {
  const data = [version, ...toFiveBitGroups(program)];
  const constant = version === 0 ? 1 : BECH32M_CONSTANT;
  const mod = polymod([...expandPrefix(prefix), ...data, 0, 0, 0, 0, 0, 0]) ^ constant;
  const checksum = [0, 1, 2, 3, 4, 5].map((i) => (mod >>> (5 * (5 - i))) & 31);
  return `${prefix}1${[...data, ...checksum].map((v) => CHARSET[v] ?? "").join("")}`;
}

export function privateAddress(identityPublicKey: Uint8Array): string {
  return witnessAddress(PREFIX, 1, createHash("sha256").update(identityPublicKey).digest().subarray(0, 20));
}
