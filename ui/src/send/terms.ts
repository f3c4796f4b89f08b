// What identifies the terms the user reviewed, the form a funds check was
// made for, and the payment being made: the keys that decide when earlier
// work no longer applies.

/** The terms last shown in a preview. Members a kind has not are left out. */
export interface ReviewedTerms {
  readonly transferType: string;
  readonly routeDirection?: string;
  readonly sourceBalance: "private" | "confirmed-mainnet";
  /** "ombrevale-private" or the Bitcoin network. */
  readonly destinationType: string;
  /** Balance routes only. */
  readonly network?: string;
  readonly recipient: string;
  readonly amountSats: string;
  readonly serviceFeeSats: string;
  readonly minerFeeSats: string;
  /** Balance routes. */
  readonly totalRequiredSats?: string;
  /** Direct transfers. */
  readonly totalDeductedSats?: string;
  readonly tierId: string;
  readonly policyVersion: string;
  /** Direct transfers. */
  readonly feeBps?: number;
  /** Private destinations. */
  readonly feeExemptionRevision?: string;
  readonly feeExempt?: boolean;
}

const TERMS_ORDER: readonly (keyof ReviewedTerms)[] = [
  "transferType",
  "routeDirection",
  "sourceBalance",
  "destinationType",
  "network",
  "recipient",
  "amountSats",
  "serviceFeeSats",
  "minerFeeSats",
  "totalRequiredSats",
  "totalDeductedSats",
  "tierId",
  "policyVersion",
  "feeBps",
  "feeExemptionRevision",
  "feeExempt",
];

/** Compact JSON of the terms, members in a fixed order, absent members left out. */
export function reviewedTermsKey(terms: ReviewedTerms): string {
  const ordered: Record<string, unknown> = {};
  for (const name of TERMS_ORDER) {
    if (terms[name] !== undefined) {
      ordered[name] = terms[name];
    }
  }
  return JSON.stringify(ordered);
}

/** The form as a funds check sees it. */
export interface FundsCheckInput {
  readonly walletId: string | null;
  readonly type: "private" | "bitcoin";
  readonly recipient: string;
  readonly amount: string;
  readonly tierId: string | undefined;
  readonly policyVersion: string | undefined;
  readonly externalFundingSource: "private-first" | "mainnet-only";
}

/** Compact JSON of the form's check inputs, the recipient trimmed; a record made for another counts as absent. */
export function fundsCheckFingerprint(input: FundsCheckInput): string {
  return JSON.stringify({
    walletId: input.walletId,
    type: input.type,
    recipient: input.recipient.trim(),
    amount: input.amount,
    tierId: input.tierId ?? null,
    policyVersion: input.policyVersion ?? null,
    externalFundingSource: input.externalFundingSource,
  });
}

/** The identity of one payment the user is making. */
export interface PaymentTriple {
  readonly paymentIntentId: string;
  readonly idempotencyKey: string;
  readonly nonce: string;
}

/** Three fresh UUIDs from the given random source. */
export function newPaymentTriple(randomUUID: () => string): PaymentTriple {
  return { paymentIntentId: randomUUID(), idempotencyKey: randomUUID(), nonce: randomUUID() };
}

/**
 * Keeps the last reviewed terms: `review` answers whether they changed, in
 * which case the caller cancels what the service holds for the old terms
 * and renews the payment identity before going on.
 */
export class ReviewedTermsMemory {
  #key: string | undefined;

  /** Stores the new key; true when there was a previous key and it differs. */
  review(terms: ReviewedTerms): boolean {
    const key = reviewedTermsKey(terms);
    const changed = this.#key !== undefined && this.#key !== key;
    this.#key = key;
    return changed;
  }

  /** Forgets the terms (a completed payment, "Send another payment"). */
  clear(): void {
    this.#key = undefined;
  }
}
