// Figures that read left to right (amounts with their currency, BTC and sats
// figures) inside text of either direction. The isolate keeps the figure one
// unit: in Arabic "US$ 97,500.00" would otherwise come apart into "$US".
const LEFT_TO_RIGHT_ISOLATE = "\u2066";
const POP_DIRECTIONAL_ISOLATE = "\u2069";

/** `text` as one left-to-right unit wherever it is placed; "" stays "". */
export function ltrIsolate(text: string): string {
  return text === "" ? "" : `${LEFT_TO_RIGHT_ISOLATE}${text}${POP_DIRECTIONAL_ISOLATE}`;
}
