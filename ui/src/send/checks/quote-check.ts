// The route quote check: the service's figures must close exactly before a
// funds check passes or a balance route goes on. Reasons are English in
// every locale.
import type { RouteQuote } from "../send-api";
import { BRIDGE_MINIMUMS, decimalSats, isFeeBps, maxSats, minSats, NETWORK_MINIMUM_SATS, serviceFeeFor } from "./sats";

export type CheckResult = { readonly ok: true } | { readonly ok: false; readonly reason: string };

export const QUOTE_REASONS = {
  amounts: "The quoted amounts could not be verified.",
  insufficient: "The server cannot confirm enough spendable Bitcoin and fees.",
  privateBalance: "Not enough spendable Ombrevale Private balance.",
  signer: "The Bitcoin signing service is unavailable.",
  feeTerms: "The Private-funded fee terms could not be verified. Update the server and request a fresh quote.",
  feeMismatch: "The service fee does not match the Private-funded amount. Request a fresh quote.",
  debit: "The quoted debit does not match the amount and fees.",
  splitTerms: "The Private-funded fee terms or balance split could not be verified. Request a fresh quote.",
  fundingMinimum: "The Bitcoin funding output is below the network minimum.",
  jointCover: "Confirmed Mainnet and available Private funds cannot cover this payment and all fees.",
  mainnetCover: "Mainnet funds cannot cover the amount and all fees.",
  combined: "Request a fresh combined-funding quote from the updated server.",
  bridgeCover: "Confirmed spendable mainnet funds cannot cover bridge funding and fees.",
  recipientMinimum: "The Bitcoin recipient output is below the network minimum.",
  privateCover: "Private funds cannot cover the transfer and network fee.",
  unknownDirection: "An authoritative spendable-balance quote is unavailable.",
} as const;

const PASS: CheckResult = { ok: true };
const fail = (reason: string): CheckResult => ({ ok: false, reason });

/**
 * Whether a quote is for a plain private transfer, which stays in the
 * private ledger, rather than a route. Every reader of the quote takes its
 * path from this one answer; a quote whose requiresRouting is not a
 * boolean fails the quote check, so the two paths never both apply.
 */
export function isPlainPrivate(quote: RouteQuote): boolean {
  return quote.requiresRouting === false;
}

/** The amounts every quote carries, read exactly. */
interface QuoteAmounts {
  readonly n: bigint;
  readonly fee: bigint;
  readonly miner: bigint;
  readonly total: bigint;
  readonly priv: bigint;
  readonly conf: bigint;
  readonly pc: bigint;
  readonly mc: bigint;
  readonly ff: bigint;
}

function readAmounts(quote: RouteQuote): QuoteAmounts | undefined {
  const values = [
    quote.amountSats,
    quote.serviceFeeSats,
    quote.minerFeeSats,
    quote.totalRequiredSats,
    quote.privateAvailableSats,
    quote.confirmedClientSats,
    quote.combinedAvailableSats,
    quote.privateContributionSats,
    quote.mainnetContributionSats,
    quote.fundingFeeMaxSats,
  ].map(decimalSats);
  if (values.some((value) => value === undefined)) {
    return undefined;
  }
  const [n, fee, miner, total, priv, conf, , pc, mc, ff] = values as bigint[];
  return { n: n!, fee: fee!, miner: miner!, total: total!, priv: priv!, conf: conf!, pc: pc!, mc: mc!, ff: ff! };
}

/** The bridge funding minimum; absent counts as "0", which no route may name. */
function bridgeMinimum(quote: RouteQuote): bigint | undefined {
  return decimalSats(quote.bridgeFundingMinimumSats ?? "0");
}

/** Fee basis and cap terms shared by the Private-funded directions; the fee rule result, or a reason. */
function feeTerms(quote: RouteQuote, a: QuoteAmounts, basis: bigint, termsReason: string): CheckResult {
  const cap = decimalSats(quote.serviceFeeCapSats);
  const feeBps = quote.feeBps;
  if (
    !(basis > 0n) ||
    !isFeeBps(feeBps) ||
    cap === undefined ||
    quote.privateFeeBasisSats !== basis.toString() ||
    quote.mainnetRecipientSats !== (a.n - basis).toString()
  ) {
    return fail(termsReason);
  }
  return a.fee === serviceFeeFor(basis, feeBps, cap) ? PASS : fail(QUOTE_REASONS.feeMismatch);
}

function mainnetToPrivate(quote: RouteQuote, a: QuoteAmounts): CheckResult {
  if (a.total !== a.n + a.fee + a.miner) {
    return fail(QUOTE_REASONS.debit);
  }
  const min = bridgeMinimum(quote);
  const cap = decimalSats(quote.serviceFeeCapSats);
  const feeBps = quote.feeBps;
  const revision = quote.feeExemptionRevision;
  const basis = minSats(a.pc, a.n);
  // A payment too small to fund the bridge expects no Private share (not a
  // negative one), so it reaches the network-minimum rule below.
  const expected = min === undefined ? undefined : minSats(a.priv, maxSats(0n, a.n + a.fee - min));
  const terms =
    min !== undefined &&
    isFeeBps(feeBps) &&
    cap !== undefined &&
    typeof revision === "string" &&
    /^[1-9]\d*$/.test(revision) &&
    typeof quote.feeExempt === "boolean" &&
    (!quote.feeExempt || feeBps === 0) &&
    quote.privateFeeBasisSats === basis.toString() &&
    quote.mainnetRecipientSats === (a.n - basis).toString() &&
    BRIDGE_MINIMUMS.includes(min) &&
    a.pc === expected &&
    a.ff === a.miner &&
    a.miner > 0n;
  if (!terms) {
    return fail(QUOTE_REASONS.splitTerms);
  }
  if (a.fee !== serviceFeeFor(basis, feeBps, cap)) {
    return fail(QUOTE_REASONS.feeMismatch);
  }
  if (a.n + a.fee < NETWORK_MINIMUM_SATS) {
    return fail(QUOTE_REASONS.fundingMinimum);
  }
  if (a.pc > 0n) {
    const joint =
      quote.jointFundingVersion === 1 &&
      a.pc <= a.priv &&
      a.mc >= min &&
      a.pc + a.mc === a.n + a.fee &&
      a.ff === a.miner &&
      a.total === a.n + a.fee + a.ff &&
      a.conf >= a.mc + a.ff;
    return joint ? PASS : fail(QUOTE_REASONS.jointCover);
  }
  return a.mc === 0n && a.conf >= a.total ? PASS : fail(QUOTE_REASONS.mainnetCover);
}

function mixedToMainnet(quote: RouteQuote, a: QuoteAmounts): CheckResult {
  const min = bridgeMinimum(quote);
  const sound =
    min !== undefined &&
    quote.jointFundingVersion === 1 &&
    a.pc > 0n &&
    a.pc <= a.priv &&
    BRIDGE_MINIMUMS.includes(min) &&
    a.pc === minSats(a.priv, a.n + a.fee + a.miner - min) &&
    a.mc >= min &&
    a.pc + a.mc === a.n + a.fee + a.miner &&
    a.total === a.pc + a.mc + a.ff;
  if (!sound) {
    return fail(QUOTE_REASONS.combined);
  }
  if (a.n < NETWORK_MINIMUM_SATS) {
    return fail(QUOTE_REASONS.fundingMinimum);
  }
  return a.conf >= a.mc + a.ff ? PASS : fail(QUOTE_REASONS.bridgeCover);
}

function privateToMainnet(a: QuoteAmounts): CheckResult {
  if (a.n < NETWORK_MINIMUM_SATS) {
    return fail(QUOTE_REASONS.recipientMinimum);
  }
  return a.miner > 0n && a.total === a.n + a.fee + a.miner && a.priv >= a.total ? PASS : fail(QUOTE_REASONS.privateCover);
}

function evaluate(quote: RouteQuote): CheckResult {
  const a = readAmounts(quote);
  if (a === undefined || typeof quote.requiresRouting !== "boolean") {
    return fail(QUOTE_REASONS.amounts);
  }
  if (quote.sufficient !== true || !(a.n > 0n) || !(a.total > 0n)) {
    return fail(QUOTE_REASONS.insufficient);
  }
  if (isPlainPrivate(quote)) {
    return a.miner === 0n && a.total === a.n + a.fee && a.priv >= a.total ? PASS : fail(QUOTE_REASONS.privateBalance);
  }
  if (quote.signerAvailable !== true) {
    return fail(QUOTE_REASONS.signer);
  }
  const direction = quote.direction;
  if (direction === "PRIVATE_TO_MAINNET" || direction === "MIXED_TO_MAINNET") {
    const basis = minSats(direction === "MIXED_TO_MAINNET" ? a.pc : a.n, a.n);
    const terms = feeTerms(quote, a, basis, QUOTE_REASONS.feeTerms);
    if (!terms.ok) {
      return terms;
    }
    return direction === "MIXED_TO_MAINNET" ? mixedToMainnet(quote, a) : privateToMainnet(a);
  }
  if (direction === "MAINNET_TO_PRIVATE") {
    return mainnetToPrivate(quote, a);
  }
  return fail(QUOTE_REASONS.unknownDirection);
}

/**
 * Checks a route quote in the fixed order; the first rule that fails gives
 * the reason. Anything that throws while evaluating counts as the last
 * failure.
 */
export function checkQuote(quote: RouteQuote): CheckResult {
  try {
    return evaluate(quote);
  } catch {
    return fail(QUOTE_REASONS.unknownDirection);
  }
}
