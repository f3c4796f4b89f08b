import { createHmac, randomBytes } from "node:crypto";

// Authenticator codes: six digits from HMAC-SHA1 over 30-second steps, with
// a Base32 secret, as authenticator apps expect.
const STEP_MS = 30_000;
const DIGITS = 6;
const BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

export function newTotpSecret(): string {
  const bytes = randomBytes(20);
  let bits = "";
  for (const byte of bytes) {
    bits += byte.toString(2).padStart(8, "0");
  }
  let secret = "";
  for (let i = 0; i + 5 <= bits.length; i += 5) {
    secret += BASE32[parseInt(bits.slice(i, i + 5), 2)];
  }
  return secret;
}

function decodeBase32(secret: string): Buffer {
  let bits = "";
  for (const char of secret.replace(/=+$/, "").toUpperCase()) {
    const value = BASE32.indexOf(char);
    if (value < 0) {
      throw new Error("not a Base32 secret");
    }
    bits += value.toString(2).padStart(5, "0");
  }
  const bytes: number[] = [];
  for (let i = 0; i + 8 <= bits.length; i += 8) {
    bytes.push(parseInt(bits.slice(i, i + 8), 2));
  }
  return Buffer.from(bytes);
}

export function totpStep(timeMs: number): number {
  return Math.floor(timeMs / STEP_MS);
}

export function totpCodeAt(secret: string, step: number): string {
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(step));
  const mac = createHmac("sha1", decodeBase32(secret)).update(counter).digest();
  const offset = (mac[mac.length - 1] ?? 0) & 0x0f;
  const value = mac.readUInt32BE(offset) & 0x7fffffff;
  return String(value % 10 ** DIGITS).padStart(DIGITS, "0");
}

export function totpCode(secret: string, timeMs: number): string {
  return totpCodeAt(secret, totpStep(timeMs));
}

/**
 * The step a code belongs to, accepting one step of clock drift either way,
 * or undefined when it matches none.
 */
export function matchingTotpStep(secret: string, code: string, timeMs: number): number | undefined {
  if (!/^\d{6}$/.test(code)) {
    return undefined;
  }
  const now = totpStep(timeMs);
  return [now - 1, now, now + 1].find((step) => totpCodeAt(secret, step) === code);
}

/** Ten distinct one-time backup codes of 32 upper-case hexadecimal digits. */
export function newBackupCodes(): string[] {
  const codes = new Set<string>();
  while (codes.size < 10) {
    codes.add(randomBytes(16).toString("hex").toUpperCase());
  }
  return [...codes];
}
