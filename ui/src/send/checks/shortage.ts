// Whether a failure means the funds fall short, and how, and what the funds notice then shows.
import { formatBtc } from "../../i18n/numbers";
import { btcTextToSats, MAX_SUPPLY_SATS } from "../../payments/amounts";
import { decimalSats } from "./sats";

export type ShortageKind = "none" | "insufficient";

const NO_OUTPUTS = ["no verified UTXOs are available", "no verified spendable Bitcoin outputs are available"];
const INSUFFICIENT_PHRASES = [
  "no spendable confirmed Bitcoin is available to cover this payment",
  ...["verified funds", "spendable funds", "spendable Bitcoin", "balance", "funds", "available balance", "Bitcoin balance", "private balance"].map(
    (rest) => `insufficient ${rest}`,
  ),
  ...["", "available ", "spendable "].flatMap((middle) => ["funds", "Bitcoin"].map((end) => `not enough ${middle}${end}`)),
];

/** The message begins with `phrase` (ignoring case), followed by ".", white space or the end. */
function beginsWith(message: string, phrase: string): boolean {
  if (!message.startsWith(phrase.toLowerCase())) {
    return false;
  }
  const next = message.charAt(phrase.length);
  return next === "" || next === "." || /\s/.test(next);
}

/**
 * The shortage a failure names: "none" when no verified outputs exist at
 * all, "insufficient" when they do not cover the payment, undefined when
 * the failure is no shortage.
 */
export function shortageKind(code: string | undefined, message: string | undefined): ShortageKind | undefined {
  const text = (message ?? "").trim().toLowerCase();
  if (NO_OUTPUTS.some((phrase) => beginsWith(text, phrase))) {
    return "none";
  }
  if (code === "SEND_INSUFFICIENT_FUNDS" || INSUFFICIENT_PHRASES.some((phrase) => beginsWith(text, phrase))) {
    return "insufficient";
  }
  return undefined;
}

/** What the funds notice shows: amounts as sats texts, null where unknown. */
export interface FundsNotice {
  readonly kind: ShortageKind;
  /** The form's amount in sats when it is a valid amount. */
  readonly requested: string | null;
  /** Spendable funds at the last check; "0" when no verified outputs exist. */
  readonly available: string | null;
  readonly fingerprint: string;
}

/** The notice of a shortage for the form's amount text and the available sats, if known. */
export function fundsNotice(
  kind: ShortageKind,
  amount: string,
  available: string | null | undefined,
  fingerprint: string,
): FundsNotice {
  const sats = btcTextToSats(amount);
  const requested = sats !== undefined && sats > 0n && sats <= MAX_SUPPLY_SATS ? sats.toString() : null;
  const known = decimalSats(available);
  return { kind, requested, available: kind === "none" ? "0" : known === undefined ? null : known.toString(), fingerprint };
}

/** A notice amount as BTC with 8 decimals in `locale`, or undefined (shown as not verified). */
export function noticeAmountText(sats: string | null, locale: string): string | undefined {
  return sats === null ? undefined : formatBtc(locale, BigInt(sats));
}
