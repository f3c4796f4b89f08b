// The fee-policy version a payment is bound to, as text.
import type { Checked } from "./approval";

export const POLICY_VERSION_ERROR = "invalid route-bound fee policy version";

/** The directions a bound version is read for (the rule is the same for each). */
export type PaymentDirection = "PRIVATE_TO_PRIVATE" | "MAINNET_TO_MAINNET" | "MAINNET_TO_PRIVATE" | "PRIVATE_TO_MAINNET" | "MIXED_TO_MAINNET";

/**
 * A version as decimal text: a number must be a safe integer above 0; the
 * text must match ^[1-9][0-9]*$.
 */
export function feePolicyVersion(_direction: PaymentDirection, version: unknown): Checked<string> {
  let text: string | undefined;
  if (typeof version === "number") {
    text = Number.isSafeInteger(version) && version > 0 ? String(version) : undefined;
  } else if (typeof version === "string") {
    text = version;
  }
  return text !== undefined && /^[1-9][0-9]*$/.test(text) ? { ok: true, value: text } : { ok: false, error: POLICY_VERSION_ERROR };
}
