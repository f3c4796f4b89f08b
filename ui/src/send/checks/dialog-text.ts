// What the authorisation dialog says about a failure of authorising or signing.
import { failureText } from "../../shared/outside-text";

/** The codes the native core answers approved Bitcoin signing with. */
export const SEND_CODES = [
  "SEND_AUTH_TOKEN_PARSE_FAILED",
  "SEND_AUTH_PINNED_KEY_MISSING",
  "SEND_AUTH_SIGNATURE_INVALID",
  "SEND_AUTH_BINDING_HASH_MISMATCH",
  "SEND_AUTH_WALLET_MISMATCH",
  "SEND_AUTH_KIND_MISMATCH",
  "SEND_AUTH_EXPIRED",
  "SEND_AUTH_CAPABILITY_INVALID",
  "SEND_APPROVAL_MISMATCH",
  "SEND_PSBT_VALIDATION_FAILED",
  "SEND_LOCAL_SIGNING_FAILED",
  "SEND_WALLET_LOCKED",
  "SEND_WATCH_ONLY",
] as const;
export type SendCode = (typeof SEND_CODES)[number];

// A refusal's text as the dialog reads it, without direction characters; a
// thrown value that is neither a text nor an error has none.
function refusalText(error: unknown): string {
  return typeof error === "string" || error instanceof Error ? failureText(error) : "";
}

/** The SEND code an error is: its text (a string, or an error's message) equals one exactly. */
export function sendCodeOf(error: unknown): SendCode | undefined {
  const text = refusalText(error);
  return SEND_CODES.find((code) => code === text);
}

/** A dialog message: a text of the dictionary (with the code for "unavailable with code"), or the error's own text. */
export type DialogMessage =
  | { readonly key: "txAuthExpired" | "txIncorrectPassword" | "txInvalidAuthenticator" | "txAuthUnavailable" | "txPasswordRequired" }
  | { readonly key: "txAuthUnavailableCode"; readonly code: SendCode }
  | { readonly key: "raw"; readonly text: string };

/** The dialog's message for an error, by the first rule that applies. */
export function dialogMessage(error: unknown): DialogMessage {
  const code = sendCodeOf(error);
  if (code === "SEND_AUTH_EXPIRED") {
    return { key: "txAuthExpired" };
  }
  if (code !== undefined) {
    return { key: "txAuthUnavailableCode", code };
  }
  const text = refusalText(error);
  const lower = text.toLowerCase();
  if (lower.includes("vault authentication failed")) {
    return { key: "txIncorrectPassword" };
  }
  if (lower.includes("authenticator factor rejected") || lower.includes("fresh authenticator factor required")) {
    return { key: "txInvalidAuthenticator" };
  }
  if (lower.includes("authorization challenge is expired") || lower.includes("authorization is expired")) {
    return { key: "txAuthExpired" };
  }
  return text === "" ? { key: "txAuthUnavailable" } : { key: "raw", text };
}
