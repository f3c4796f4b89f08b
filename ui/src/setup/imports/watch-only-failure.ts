// The core's refusals of a watch-only source that a newcomer meets most
// (a key or an address mistyped, or of the other network), as sentences that
// say what to check; any other refusal is shown as the core wrote it.
import { failureText } from "../../shared/outside-text";
import type { SetupKey } from "../texts/setup-texts";

const REFUSAL_PREFIX = "watch-only import is invalid: ";

const REFUSAL_KEYS: Readonly<Record<string, SetupKey>> = {
  "invalid extended public key": "watchOnlyBadExtendedKey",
  "invalid bitcoin address": "watchOnlyBadAddress",
  "address belongs to another network": "watchOnlyAddressNetwork",
};

/** The text that says what to check for `failure`, or undefined to show it as it came. */
export function watchOnlyRefusalKey(failure: unknown): SetupKey | undefined {
  const text = failureText(failure);
  return text.startsWith(REFUSAL_PREFIX) && Object.hasOwn(REFUSAL_KEYS, text.slice(REFUSAL_PREFIX.length))
    ? REFUSAL_KEYS[text.slice(REFUSAL_PREFIX.length)]
    : undefined;
}
