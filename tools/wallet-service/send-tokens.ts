// The send authorisation as the desktop's native library checks it: the
// canonical JSON of a send binding and its hash, and the token the service
// signs with key C for one binding.
import { createHash } from "node:crypto";

import type { ServerKey } from "./dev-keys";

const BINDING_TAG = "OMBREVALE-BITCOIN-SEND-AUTH-BINDING-v1";
const TOKEN_TAG = "OMBREVALE-BITCOIN-SEND-AUTH-v1";

/** How long a token lives; the desktop refuses any other lifetime. */
export const TOKEN_LIFETIME_MS = 600_000;

export type SendKind = "private" | "noncustodial" | "balance_route";

function canonicalString(text: string): string {
  let out = '"';
  for (const char of text) {
    const code = char.codePointAt(0) ?? 0;
    if (char === '"' || char === "\\") {
      out += `\\${char}`;
    } else if (code < 0x20) {
      const named: Record<number, string> = { 8: "b", 9: "t", 10: "n", 12: "f", 13: "r" };
      out += named[code] !== undefined ? `\\${named[code]}` : `\\u00${code.toString(16).padStart(2, "0")}`;
    } else {
      out += char;
    }
  }
  return `${out}"`;
}

function compareUtf8(a: string, b: string): number {
  return Buffer.compare(Buffer.from(a, "utf8"), Buffer.from(b, "utf8"));
}

/**
 * Canonical JSON: object keys sorted by their UTF-8 bytes, no whitespace,
 * only the quote, the backslash and control characters escaped. The service
 * builds its bindings from texts, integers, booleans and null only, so a
 * fraction is refused rather than given a second number format.
 */
export function canonicalJson(value: unknown): string {
  if (value === null) {
    return "null";
  }
  switch (typeof value) {
    case "boolean":
      return value ? "true" : "false";
    case "bigint":
      return value.toString();
    case "number":
      if (!Number.isSafeInteger(value)) {
        throw new Error("canonical JSON of the service holds integers only");
      }
      return String(value);
    case "string":
      return canonicalString(value);
    case "object":
      if (Array.isArray(value)) {
        return `[${value.map(canonicalJson).join(",")}]`;
      }
      return `{${Object.entries(value as Record<string, unknown>)
        .filter(([, member]) => member !== undefined)
        .sort(([a], [b]) => compareUtf8(a, b))
        .map(([key, member]) => `${canonicalString(key)}:${canonicalJson(member)}`)
        .join(",")}}`;
    default:
      throw new Error(`no canonical JSON for ${typeof value}`);
  }
}

/** Lowercase hex SHA-256 of the binding tag line and the binding's canonical JSON. */
export function bindingHash(binding: unknown): string {
  return createHash("sha256").update(`${BINDING_TAG}\n${canonicalJson(binding)}`, "utf8").digest("hex");
}

export interface SendToken {
  readonly authorizationId: string;
  readonly walletId: string;
  readonly deviceId: string;
  readonly kind: SendKind;
  readonly bindingHash: string;
  readonly issuedAtUnixMs: number;
  readonly expiresAtUnixMs: number;
  readonly requiresTotp: boolean;
}

/** The nine lines key C signs. */
export function tokenSignedText(token: SendToken): string {
  return [
    TOKEN_TAG,
    `authorization=${token.authorizationId}`,
    `wallet=${token.walletId}`,
    `device=${token.deviceId}`,
    `kind=${token.kind}`,
    `binding=${token.bindingHash}`,
    `issuedAtUnixMs=${String(token.issuedAtUnixMs)}`,
    `expiresAtUnixMs=${String(token.expiresAtUnixMs)}`,
    `requires_totp=${token.requiresTotp ? "true" : "false"}`,
  ].join("\n");
}

/** The token text: its JSON, members in the desktop's order, as unpadded URL-safe Base64. */
export function encodeToken(token: SendToken, keyC: ServerKey): string {
  const json = JSON.stringify({
    authorizationId: token.authorizationId,
    walletId: token.walletId,
    deviceId: token.deviceId,
    kind: token.kind,
    bindingHash: token.bindingHash,
    issuedAtUnixMs: token.issuedAtUnixMs,
    expiresAtUnixMs: token.expiresAtUnixMs,
    requiresTotp: token.requiresTotp,
    signature: keyC.sign(tokenSignedText(token)),
  });
  return Buffer.from(json, "utf8").toString("base64url");
}

const TOKEN_TEXT = /^[A-Za-z0-9_-]+$/;

/**
 * A token text this service issued, read back: undefined unless it decodes,
 * has every member with its type and carries key C's signature of its lines.
 */
export function decodeToken(text: string, keyC: ServerKey): SendToken | undefined {
  if (!TOKEN_TEXT.test(text) || text.length > 4096) {
    return undefined;
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(Buffer.from(text, "base64url").toString("utf8"));
  } catch {
    return undefined;
  }
  if (typeof parsed !== "object" || parsed === null) {
    return undefined;
  }
  const t = parsed as Record<string, unknown>;
  const texts = ["authorizationId", "walletId", "deviceId", "kind", "bindingHash", "signature"];
  if (
    !texts.every((name) => typeof t[name] === "string") ||
    !Number.isSafeInteger(t.issuedAtUnixMs) ||
    !Number.isSafeInteger(t.expiresAtUnixMs) ||
    typeof t.requiresTotp !== "boolean" ||
    !["private", "noncustodial", "balance_route"].includes(t.kind as string)
  ) {
    return undefined;
  }
  const token: SendToken = {
    authorizationId: t.authorizationId as string,
    walletId: t.walletId as string,
    deviceId: t.deviceId as string,
    kind: t.kind as SendKind,
    bindingHash: t.bindingHash as string,
    issuedAtUnixMs: t.issuedAtUnixMs as number,
    expiresAtUnixMs: t.expiresAtUnixMs as number,
    requiresTotp: t.requiresTotp,
  };
  // Ed25519 signing is deterministic: the service's own signature of the lines is the only valid one.
  return keyC.sign(tokenSignedText(token)) === t.signature ? token : undefined;
}
