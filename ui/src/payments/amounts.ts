// BTC texts, satoshis and fiat minor units, all in exact integer arithmetic.

export const SATS_PER_BTC = 100_000_000n;
export const MAX_SUPPLY_SATS = 2_100_000_000_000_000n;
export const BTC_AMOUNT_PATTERN = /^(?:0|[1-9]\d*)(?:\.\d{1,8})?$/;
export const INVALID_CONVERSION = "invalid conversion input";

/** Satoshis of a BTC text that matches the amount pattern; undefined otherwise. */
export function btcTextToSats(text: string): bigint | undefined {
  if (!BTC_AMOUNT_PATTERN.test(text)) {
    return undefined;
  }
  const [whole = "0", fraction = ""] = text.split(".");
  return BigInt(whole) * SATS_PER_BTC + BigInt(fraction.padEnd(8, "0"));
}

/** The form's BTC text: always 8 decimals after "."; a negative amount keeps its sign. Shown to the user through the formatter of i18n/numbers. */
export function satsToBtcText(sats: bigint): string {
  const sign = sats < 0n ? "-" : "";
  const magnitude = sats < 0n ? -sats : sats;
  return `${sign}${(magnitude / SATS_PER_BTC).toString()}.${(magnitude % SATS_PER_BTC).toString().padStart(8, "0")}`;
}

/** A signed integer text as BigInt, or undefined for anything else. */
export function parseSatsText(text: unknown): bigint | undefined {
  return typeof text === "string" && /^-?\d{1,30}$/.test(text) ? BigInt(text) : undefined;
}

function checkConversion(amount: bigint, rate: bigint): void {
  if (amount < 0n || rate <= 0n) {
    throw new RangeError(INVALID_CONVERSION);
  }
}

/** Sats to fiat minor units at `rate` minor units per BTC, halves rounded up. */
export function satsToFiatMinor(sats: bigint, rate: bigint): bigint {
  checkConversion(sats, rate);
  return (sats * rate + SATS_PER_BTC / 2n) / SATS_PER_BTC;
}

/** Fiat minor units to sats at `rate`, halves rounded up. */
export function fiatMinorToSats(minor: bigint, rate: bigint): bigint {
  checkConversion(minor, rate);
  return (minor * SATS_PER_BTC + rate / 2n) / rate;
}
