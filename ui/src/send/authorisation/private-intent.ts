// The intent a private transfer signs, made from its reviewed preview, and
// the check that the service's binding restates it.

import type { TransactionIntent } from "../../native/native-wallet";

export const INTENT_LIFETIME_MS = 900_000;

/** The private network a private transfer's intent is signed for; a plain private quote names it too. */
export const PRIVATE_NETWORK = "ombrevale-test";

/** The program's private-transfer intent, always with the fee exemption pair its preview quoted. */
export type PrivateIntent = Omit<TransactionIntent, "feeExemptionRevision" | "feeExempt"> & {
  feeExemptionRevision: string;
  feeExempt: boolean;
};

/** The reviewed preview's terms an intent carries. */
export interface IntentTerms {
  readonly amountSats: string;
  readonly serviceFeeSats: string;
  readonly totalDeductedSats: string;
  readonly feeBps: number;
  readonly selectedTierId: string;
  readonly completionDelaySeconds: number;
  readonly timingText: string;
  readonly internalFeeEnabled: boolean;
  readonly feeRateGbpMinorPerBtc: string;
  readonly feePolicyVersion: string;
  readonly feeExemptionRevision?: string;
  readonly feeExempt?: boolean;
}

export interface IntentInputs {
  readonly senderWalletId: string;
  /** The form's recipient, not the service's echo of it. */
  readonly recipient: string;
  readonly terms: IntentTerms;
  readonly paymentIntentId: string;
  readonly nonce: string;
  readonly nowMs: number;
}

/** The intent, issued now and valid for 15 minutes; a preview without fee quote terms makes none. */
export function privateIntent({ senderWalletId, recipient, terms, paymentIntentId, nonce, nowMs }: IntentInputs): PrivateIntent {
  if (terms.feeExemptionRevision === undefined || terms.feeExempt === undefined) {
    throw new Error("Authenticated private transfer preview omitted fee quote terms");
  }
  return {
    protocolVersion: 1,
    network: PRIVATE_NETWORK,
    senderWalletId,
    recipient,
    amountSats: terms.amountSats,
    feeBps: terms.feeBps,
    tierId: terms.selectedTierId,
    completionDelaySeconds: terms.completionDelaySeconds,
    timingText: terms.timingText,
    internalFeeEnabled: terms.internalFeeEnabled,
    serviceFeeSats: terms.serviceFeeSats,
    feeRateGbpMinorPerBtc: terms.feeRateGbpMinorPerBtc,
    feeExemptionRevision: terms.feeExemptionRevision,
    feeExempt: terms.feeExempt,
    feePolicyVersion: terms.feePolicyVersion,
    paymentIntentId,
    nonce,
    issuedAt: new Date(nowMs).toISOString(),
    expiresAt: new Date(nowMs + INTENT_LIFETIME_MS).toISOString(),
  };
}

/** The private transfer's binding must restate the intent and the preview it was made from. */
export function bindingMatchesIntent(binding: Record<string, unknown>, intent: PrivateIntent, terms: IntentTerms): boolean {
  const text = (name: string) => {
    const value = binding[name];
    return typeof value === "string" || typeof value === "number" ? String(value) : undefined;
  };
  return (
    text("recipient") === intent.recipient &&
    text("amountSats") === terms.amountSats &&
    binding["feeBps"] === terms.feeBps &&
    text("policyVersion") === terms.feePolicyVersion &&
    text("serviceFeeSats") === terms.serviceFeeSats &&
    text("totalDebitSats") === terms.totalDeductedSats &&
    text("feeExemptionRevision") === intent.feeExemptionRevision &&
    binding["feeExempt"] === intent.feeExempt
  );
}
