// The service's published fee policy: its tiers, the service fee of a
// private transfer, and the version every quote and approval names.

export interface FeeTier {
  readonly id: string;
  readonly enabled: boolean;
  readonly order: number;
  readonly feeBps: number;
  readonly completionDelaySeconds: number;
}

export interface FeePolicy {
  version: number;
  internalFeeEnabled: boolean;
  /** The service-fee cap in pence. */
  serviceFeeCapGbpMinor: number;
  tiers: FeeTier[];
}

export function defaultFeePolicy(): FeePolicy {
  const tier = (id: string, order: number, feeBps: number, completionDelaySeconds: number): FeeTier => ({
    id,
    enabled: true,
    order,
    feeBps,
    completionDelaySeconds,
  });
  return {
    version: 3,
    internalFeeEnabled: true,
    serviceFeeCapGbpMinor: 2500,
    tiers: [
      tier("economy", 1, 50, 259_200),
      tier("standard", 2, 100, 86_400),
      tier("enhanced", 3, 150, 21_600),
      tier("priority", 4, 200, 7_200),
      tier("accelerated", 5, 250, 3_600),
      tier("express", 6, 300, 1_200),
    ],
  };
}

export function enabledTier(policy: FeePolicy, id: string): FeeTier | undefined {
  return policy.tiers.find((tier) => tier.enabled && tier.id === id);
}

/** The cap in sats at a GBP rate (pence per BTC): cap pence × 10^8 ÷ rate, rounded down. */
export function serviceFeeCapSats(policy: FeePolicy, gbpMinorPerBtc: bigint): bigint {
  return gbpMinorPerBtc > 0n ? (BigInt(policy.serviceFeeCapGbpMinor) * 100_000_000n) / gbpMinorPerBtc : 0n;
}

/** ceil(amount × bps ÷ 10000), capped; nothing when the policy charges no internal fee. */
export function serviceFeeSats(policy: FeePolicy, amountSats: bigint, feeBps: number, capSats: bigint): bigint {
  if (!policy.internalFeeEnabled) {
    return 0n;
  }
  const fee = (amountSats * BigInt(feeBps) + 9_999n) / 10_000n;
  return fee < capSats ? fee : capSats;
}
