// An activity entry's description, read into labelled parts where it names a
// transaction id, a fee, a recipient or a number of confirmations.

export type DescriptionLabel = "recipient" | "minerFee" | "serviceFee" | "totalDebit" | "networkFee";

export type DescriptionPart =
  | { readonly kind: "txid"; readonly txid: string }
  | { readonly kind: "labelled"; readonly label: DescriptionLabel; readonly value: string }
  | { readonly kind: "confirmations"; readonly count: string }
  | { readonly kind: "plain"; readonly text: string };

const TXID = /^TXID\s+([0-9a-fA-F]{64})$/;
const CONFIRMATIONS = /^(\d+)\s+confirmation(?:s|\(s\))?$/i;
const LABELS: readonly (readonly [string, DescriptionLabel])[] = [
  ["recipient", "recipient"],
  ["miner fee", "minerFee"],
  ["service fee", "serviceFee"],
  ["total debit", "totalDebit"],
  ["network fee", "networkFee"],
];

function readPart(text: string): DescriptionPart {
  const txid = TXID.exec(text);
  if (txid?.[1] !== undefined) {
    return { kind: "txid", txid: txid[1] };
  }
  const confirmations = CONFIRMATIONS.exec(text);
  if (confirmations?.[1] !== undefined) {
    return { kind: "confirmations", count: confirmations[1] };
  }
  const lower = text.toLowerCase();
  for (const [prefix, label] of LABELS) {
    if (lower.startsWith(prefix)) {
      const value = text.slice(prefix.length).replace(/^\s*:?\s*/, "");
      if (value !== "") {
        return { kind: "labelled", label, value };
      }
    }
  }
  return { kind: "plain", text };
}

/** The description's parts, or null when none is labelled (it is then shown as plain text). */
export function describeEntry(description: string): DescriptionPart[] | null {
  const parts = description
    .split(/\s*·\s*/)
    .filter((part) => part !== "")
    .map(readPart);
  return parts.some((part) => part.kind !== "plain") ? parts : null;
}
