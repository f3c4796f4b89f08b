// The fee exemption a quote gives, which whatever follows the quote (a
// route's binding, a private transfer's preview) must restate exactly: the
// exemption and its revision go into what is signed.

const REVISION = /^[1-9][0-9]*$/;

/** A fee exemption as any answer of the service carries it. */
export interface FeeExemptionTerms {
  readonly feeExemptionRevision?: unknown;
  readonly feeExempt?: unknown;
}

function revisionText(value: unknown): string | undefined {
  return typeof value === "string" || typeof value === "number" ? String(value) : undefined;
}

/**
 * Whether `stated` restates the exemption `quote` gives. When neither names
 * one there is nothing to restate; otherwise the quote's revision must be a
 * positive decimal, its exemption a boolean, and `stated` must carry the
 * same revision (compared as text) and the same exemption. An exemption the
 * quote does not give is never taken from what follows it.
 */
export function restatesFeeExemption(quote: FeeExemptionTerms, stated: FeeExemptionTerms): boolean {
  const members = [quote.feeExemptionRevision, quote.feeExempt, stated.feeExemptionRevision, stated.feeExempt];
  if (members.every((value) => value === undefined)) {
    return true;
  }
  const revision = revisionText(quote.feeExemptionRevision);
  return (
    revision !== undefined &&
    REVISION.test(revision) &&
    typeof quote.feeExempt === "boolean" &&
    revisionText(stated.feeExemptionRevision) === revision &&
    stated.feeExempt === quote.feeExempt
  );
}
