// Sizes and limits of the development network's transactions, shared by the
// wallets' sends and the reserve's payouts.

/** Outputs below this are not relayed: no change is made smaller. */
export const DUST_SATS = 294n;

/** A transaction's vsize estimate for P2WPKH inputs and the given outputs, rounded up. */
export function estimateVbytes(inputs: number, outputs: number): bigint {
  return BigInt(Math.ceil(10.5 + 68 * inputs + 31 * outputs));
}
