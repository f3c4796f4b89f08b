// Whether a failure means the funds fall short, and how.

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
