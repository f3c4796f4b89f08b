// The authenticator's formats: setup keys (RFC 4648 Base32), the enrolment
// address, entered codes and the service's sets of backup codes.

export const BACKUP_CODE_FORMAT = "hex128-v2";
export const INVALID_SETUP_KEY = "The server returned an invalid Authenticator setup key.";
export const MISSING_ACCOUNT = "Authenticator account and issuer are required.";
export const AUTHENTICATOR_ISSUER = "Ombrevale";
export const AUTHENTICATOR_ACCOUNT = "customer";

const BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

/** The bytes of an unpadded upper-case Base32 text, or undefined when it does not decode. */
export function decodeBase32(text: string): Uint8Array | undefined {
  const bytes: number[] = [];
  let buffer = 0;
  let bits = 0;
  for (const char of text) {
    const value = BASE32.indexOf(char);
    if (value < 0) {
      return undefined;
    }
    buffer = ((buffer << 5) | value) & 0xffff;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      bytes.push((buffer >> bits) & 0xff);
    }
  }
  // Leftover bits must be padding zeros, and no whole quintet may be left over.
  if (bits >= 5 || (buffer & ((1 << bits) - 1)) !== 0) {
    return undefined;
  }
  return Uint8Array.from(bytes);
}

/**
 * The setup key as the panel shows it: upper-cased, without white space,
 * "-" and trailing "=", 16 to 128 Base32 characters that decode; otherwise
 * the error the panel shows.
 */
export function normaliseSetupKey(secret: unknown): string {
  if (typeof secret !== "string") {
    throw new Error(INVALID_SETUP_KEY);
  }
  const key = secret.toUpperCase().replace(/[\s-]/g, "").replace(/=+$/, "");
  if (!/^[A-Z2-7]{16,128}$/.test(key) || decodeBase32(key) === undefined) {
    throw new Error(INVALID_SETUP_KEY);
  }
  return key;
}

/** The address an authenticator app reads from the QR code. */
export function otpauthAddress(
  key: string,
  issuer: string = AUTHENTICATOR_ISSUER,
  account: string = AUTHENTICATOR_ACCOUNT,
): string {
  const cleanIssuer = issuer.trim();
  const cleanAccount = account.trim();
  if (cleanIssuer === "" || cleanAccount === "") {
    throw new Error(MISSING_ACCOUNT);
  }
  const i = encodeURIComponent(cleanIssuer);
  return (
    `otpauth://totp/${i}:${encodeURIComponent(cleanAccount)}?secret=${encodeURIComponent(key)}` +
    `&issuer=${i}&algorithm=SHA1&digits=6&period=30`
  );
}

export function isAuthenticatorCode(code: string): boolean {
  return /^\d{6}$/.test(code);
}

/** A backup code as typed: 10 or 32 hexadecimal digits, either case. */
export function isBackupCode(code: string): boolean {
  return /^(?:[0-9a-fA-F]{10}|[0-9a-fA-F]{32})$/.test(code);
}

/** A backup-mode field as typed: upper-cased, only 0-9 and A-F kept, at most 32. */
export function backupCodeInput(text: string): string {
  return text.toUpperCase().replace(/[^0-9A-F]/g, "").slice(0, 32);
}

/** An authenticator field as typed: digits only, at most six. */
export function authenticatorCodeInput(text: string): string {
  return text.replace(/\D/g, "").slice(0, 6);
}

/** A set of backup codes from the service: exactly 10 distinct upper-case codes of 10 or 32 hex digits. */
export function isBackupCodeSet(codes: unknown): codes is readonly string[] {
  return (
    Array.isArray(codes) &&
    codes.length === 10 &&
    new Set(codes).size === 10 &&
    codes.every((code) => typeof code === "string" && /^(?:[0-9A-F]{10}|[0-9A-F]{32})$/.test(code))
  );
}

/** The factor members of a request: six digits as an authenticator code, anything else as an upper-cased backup code. */
export function factorMembers(code: string): { totpCode: string } | { backupCode: string } {
  return isAuthenticatorCode(code) ? { totpCode: code } : { backupCode: code.toUpperCase() };
}

/** The storage key of the "Not now" marker of a native wallet. */
export function dismissalKey(walletId: string): string {
  return `ombrevale.authenticator.dismissed.${walletId}`;
}
