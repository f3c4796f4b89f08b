import { createPrivateKey, createPublicKey, type KeyObject, sign, verify } from "node:crypto";

// Keys and signatures travel as standard padded Base64 of their raw bytes:
// 32-byte Ed25519 public keys (44 characters), 64-byte signatures (88).
const PUBLIC_KEY_TEXT = /^[A-Za-z0-9+/]{43}=$/;
const SIGNATURE_TEXT = /^[A-Za-z0-9+/]{86}==$/;

// DER prefixes that wrap a raw Ed25519 key as SPKI (public) or PKCS #8 (seed).
const SPKI_PREFIX = Buffer.from("302a300506032b6570032100", "hex");
const PKCS8_PREFIX = Buffer.from("302e020100300506032b657004220420", "hex");

export function isPublicKeyText(text: string): boolean {
  return PUBLIC_KEY_TEXT.test(text) && Buffer.from(text, "base64").length === 32;
}

export function publicKeyFromRaw(raw: Uint8Array): KeyObject {
  if (raw.length !== 32) {
    throw new Error("an Ed25519 public key has 32 bytes");
  }
  return createPublicKey({ key: Buffer.concat([SPKI_PREFIX, raw]), format: "der", type: "spki" });
}

export function privateKeyFromSeed(seed: Uint8Array): KeyObject {
  if (seed.length !== 32) {
    throw new Error("an Ed25519 seed has 32 bytes");
  }
  return createPrivateKey({ key: Buffer.concat([PKCS8_PREFIX, seed]), format: "der", type: "pkcs8" });
}

/** The raw 32 bytes of the public half of a key (public or private). */
export function rawPublicKey(key: KeyObject): Buffer {
  const publicKey = key.type === "private" ? createPublicKey(key) : key;
  const der = publicKey.export({ format: "der", type: "spki" });
  return der.subarray(der.length - 32);
}

/**
 * Whether `signature` (Base64 text) is the Ed25519 signature of exactly the
 * UTF-8 bytes of `text` by the key `publicKey` (Base64 text). Malformed keys
 * and signatures are simply not valid.
 */
export function verifyTextSignature(publicKey: string, text: string, signature: string): boolean {
  return verifyBytesSignature(publicKey, Buffer.from(text, "utf8"), signature);
}

/** Whether `signature` (Base64 text) is the Ed25519 signature of `message` by `publicKey` (Base64 text). */
export function verifyBytesSignature(publicKey: string, message: Uint8Array, signature: string): boolean {
  if (!isPublicKeyText(publicKey) || !SIGNATURE_TEXT.test(signature)) {
    return false;
  }
  const bytes = Buffer.from(signature, "base64");
  if (bytes.length !== 64) {
    return false;
  }
  try {
    return verify(null, message, publicKeyFromRaw(Buffer.from(publicKey, "base64")), bytes);
  } catch {
    return false;
  }
}

/** Signs bytes with a private key; the standard padded Base64 of the 64-byte signature. */
export function signBytes(privateKey: KeyObject, message: Uint8Array): string {
  return sign(null, message, privateKey).toString("base64");
}
