// Route bindings: the one object the service, this interface and the native
// core must agree on. Members are compared as JSON values with their types.
import { restatesFeeExemption } from "../checks/fee-exemption";
import type { Route, RouteBinding } from "./route-model";
import { carriesSplit } from "./route-model";

/** The members every route binding comparison reads. */
export const COMPARED_MEMBERS = [
  "routeDirection",
  "network",
  "recipient",
  "amountSats",
  "serviceFeeSats",
  "tierId",
  "maxFeeSats",
  "totalDebitSats",
  "policyVersion",
  "prepareNonce",
  "expiresAt",
  "operationId",
  "customerPolicySha256",
  "feeExemptionRevision",
  "feeExempt",
] as const;

/** The members compared as well when private funds take part. */
export const SPLIT_MEMBERS = [
  "privateContributionSats",
  "mainnetContributionSats",
  "withdrawalMinerFeeSats",
  "fundingFeeMaxSats",
] as const;

export const NEW_BINDING_LIFETIME_MS = 15 * 60_000;
// A send-authorisation token lives 10 minutes from its issue and the core
// refuses a binding that expires before its token, so a resume binding made
// "now + 10 minutes" could never pass. It gets the new-route lifetime instead.
export const RESUME_BINDING_LIFETIME_MS = NEW_BINDING_LIFETIME_MS;
/** The least time a binding must have left when `authorize_send` is asked. */
export const MIN_LIFETIME_AT_AUTHORIZE_MS = 11 * 60_000;

export const AUTHORISATION_EXPIRED = "Transfer authorisation expired. Review the transfer again.";
export const CANONICAL_BINDING_CHANGED = "canonical balance route authorization binding changed";
export const REVIEWED_ROUTE_MISMATCH = "balance route authorization binding no longer matches reviewed route";
export const FEE_EXEMPTION_MISMATCH = "MAINNET_TO_PRIVATE fee exemption quote no longer matches authorization";
export const POLICY_VERSION_MISMATCH = "authorization fee policy version no longer matches preview";
export const ROUTE_POLICY_VERSION_MISMATCH = "route binding fee policy version no longer matches preview";
export const AUTHORIZED_DETAILS_UNVERIFIED = "The original payment's authorized details could not be verified.";

export function fieldMismatch(member: string): string {
  return `balance route authorization binding field ${member} no longer matches preview`;
}

/** Equality of JSON values: same type and content, objects by their member sets. */
export function jsonEqual(a: unknown, b: unknown): boolean {
  if (a === b) {
    return true;
  }
  if (Array.isArray(a) || Array.isArray(b)) {
    return (
      Array.isArray(a) &&
      Array.isArray(b) &&
      a.length === b.length &&
      a.every((item, index) => jsonEqual(item, b[index]))
    );
  }
  if (a === null || b === null || typeof a !== "object" || typeof b !== "object") {
    return false;
  }
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = Object.keys(left);
  return (
    keys.length === Object.keys(right).length &&
    keys.every((key) => Object.hasOwn(right, key) && jsonEqual(left[key], right[key]))
  );
}

function freezeBinding(binding: RouteBinding): RouteBinding {
  return Object.freeze(structuredClone(binding) as Record<string, unknown>);
}

function comparedMembers(reference: RouteBinding): readonly string[] {
  return carriesSplit(reference.routeDirection, reference.privateContributionSats)
    ? [...COMPARED_MEMBERS, ...SPLIT_MEMBERS]
    : COMPARED_MEMBERS;
}

/**
 * Compares a binding the service returned (`answer`) with the one this side
 * proposed or saved (`reference`), and answers the service's, frozen. Throws
 * naming the first member that differs; a reference already issued by the
 * service (kind "balance_route") must also have exactly the answer's members.
 */
export function compareBindings(reference: RouteBinding, answer: RouteBinding): RouteBinding {
  for (const member of comparedMembers(reference)) {
    if (!jsonEqual(reference[member], answer[member])) {
      throw new Error(fieldMismatch(member));
    }
  }
  if (reference.kind === "balance_route" && !jsonEqual(reference, answer)) {
    throw new Error(CANONICAL_BINDING_CHANGED);
  }
  return freezeBinding(answer);
}

/** The members a binding for an existing route is made anew with: its expiry, the route it names and the policy it pays. */
export const RENEWED_MEMBERS: readonly string[] = ["expiresAt", "operationId", "customerPolicySha256"];

/**
 * Checks that `candidate` authorises what `reference` did: every member
 * other than the `renewed` ones equal, with the same member names. Throws
 * naming the first compared member that differs, else the canonical text.
 */
export function requireSameTerms(reference: RouteBinding, candidate: RouteBinding, renewed: readonly string[]): void {
  for (const member of comparedMembers(reference)) {
    if (!renewed.includes(member) && !jsonEqual(reference[member], candidate[member])) {
      throw new Error(fieldMismatch(member));
    }
  }
  const kept = (binding: RouteBinding) =>
    Object.fromEntries(Object.entries(binding).filter(([member]) => !renewed.includes(member)));
  if (!jsonEqual(kept(reference), kept(candidate))) {
    throw new Error(CANONICAL_BINDING_CHANGED);
  }
}

/**
 * Checks a fresh resume binding against the binding saved when the resume
 * began: the route and its authorised figures are unchanged; only the expiry
 * is new.
 */
export function checkFreshResumeBinding(saved: RouteBinding, fresh: RouteBinding): void {
  requireSameTerms(saved, fresh, ["expiresAt"]);
}

/** The figures of a route quote that a binding is made from and reviewed against. */
export interface RouteQuoteTerms {
  readonly direction: string;
  readonly network: string;
  readonly destination: string;
  readonly amountSats: string;
  readonly serviceFeeSats: string;
  readonly minerFeeSats: string;
  readonly totalRequiredSats: string;
  readonly privateContributionSats: string;
  readonly mainnetContributionSats: string;
  readonly fundingFeeMaxSats: string;
  readonly tierId: string;
  readonly feeExemptionRevision?: unknown;
  readonly feeExempt?: unknown;
  /** The fee rate the quote charged, for the preview to show; no member of a binding. */
  readonly feeBps?: number;
}

export interface ProposalInputs {
  readonly quote: RouteQuoteTerms;
  /** The quote's policy version as the version rule writes it. */
  readonly policyVersion: string;
  readonly now: Date;
  readonly randomUUID: () => string;
}

/** The binding proposed for a new route from its quote. */
export function proposeBinding({ quote, policyVersion, now, randomUUID }: ProposalInputs): RouteBinding {
  const binding: Record<string, unknown> = {
    routeDirection: quote.direction,
    network: quote.network,
    recipient: quote.destination,
    amountSats: quote.amountSats,
    serviceFeeSats: quote.serviceFeeSats,
    tierId: quote.tierId,
    maxFeeSats: quote.minerFeeSats,
    totalDebitSats: quote.totalRequiredSats,
  };
  if (quote.direction === "MAINNET_TO_PRIVATE") {
    const revision = quote.feeExemptionRevision;
    if (typeof revision === "string" || typeof revision === "number") {
      binding.feeExemptionRevision = String(revision);
    } else if (revision !== undefined) {
      binding.feeExemptionRevision = revision;
    }
    if (quote.feeExempt !== undefined) {
      binding.feeExempt = quote.feeExempt;
    }
  }
  if (carriesSplit(quote.direction, quote.privateContributionSats)) {
    binding.privateContributionSats = quote.privateContributionSats;
    binding.mainnetContributionSats = quote.mainnetContributionSats;
    binding.withdrawalMinerFeeSats = quote.direction === "MIXED_TO_MAINNET" ? quote.minerFeeSats : "0";
    binding.fundingFeeMaxSats = quote.fundingFeeMaxSats;
  }
  binding.policyVersion = policyVersion;
  binding.prepareNonce = randomUUID();
  binding.expiresAt = new Date(now.getTime() + NEW_BINDING_LIFETIME_MS).toISOString();
  return freezeBinding(binding);
}

/**
 * Reviews a compared binding against the quote it was proposed from; throws
 * the first rule that fails.
 */
export function reviewAgainstQuote(binding: RouteBinding, quote: RouteQuoteTerms, policyVersion: string): void {
  const pairs: readonly (readonly [string, unknown])[] = [
    ["routeDirection", quote.direction],
    ["network", quote.network],
    ["recipient", quote.destination],
    ["amountSats", quote.amountSats],
    ["serviceFeeSats", quote.serviceFeeSats],
    ["tierId", quote.tierId],
    ["maxFeeSats", quote.minerFeeSats],
    ["totalDebitSats", quote.totalRequiredSats],
    ["policyVersion", policyVersion],
  ];
  const split: readonly (readonly [string, unknown])[] = carriesSplit(quote.direction, quote.privateContributionSats)
    ? [
        ["privateContributionSats", quote.privateContributionSats],
        ["mainnetContributionSats", quote.mainnetContributionSats],
        ["fundingFeeMaxSats", quote.fundingFeeMaxSats],
      ]
    : [];
  if (![...pairs, ...split].every(([member, value]) => jsonEqual(binding[member], value))) {
    throw new Error(REVIEWED_ROUTE_MISMATCH);
  }
  if (quote.direction === "MAINNET_TO_PRIVATE") {
    checkFeeExemption(binding, quote);
  }
  if (binding.policyVersion !== policyVersion) {
    throw new Error(POLICY_VERSION_MISMATCH);
  }
}

function checkFeeExemption(binding: RouteBinding, quote: RouteQuoteTerms): void {
  if (!restatesFeeExemption(quote, binding)) {
    throw new Error(FEE_EXEMPTION_MISMATCH);
  }
}

export interface ResumeInputs {
  readonly saved: RouteBinding;
  readonly routeId: string;
  readonly now: Date;
  /** Lowercase hex SHA-256 of the canonical customer policy text, when one is given. */
  readonly customerPolicySha256?: string;
}

/** The binding for resuming an existing route, made from the one it was authorised with. */
export function resumeBinding({ saved, routeId, now, customerPolicySha256 }: ResumeInputs): RouteBinding {
  const binding: Record<string, unknown> = { ...saved };
  delete binding.customerPolicySha256;
  binding.operationId = routeId;
  binding.expiresAt = new Date(now.getTime() + RESUME_BINDING_LIFETIME_MS).toISOString();
  if (customerPolicySha256 !== undefined) {
    binding.customerPolicySha256 = customerPolicySha256;
  }
  return freezeBinding(binding);
}

/**
 * Checks that a route's saved binding describes that very route for this
 * wallet; throws the text that says the original's details cannot be verified.
 */
export function verifyRouteBinding(binding: RouteBinding | null | undefined, route: Route, serverWalletId: string): void {
  if (!bindingDescribesRoute(binding, route, serverWalletId)) {
    throw new Error(AUTHORIZED_DETAILS_UNVERIFIED);
  }
}

/** True when `binding` is a route binding of this wallet whose direction, network, recipient, amounts and fee limits are the route's. */
export function bindingDescribesRoute(binding: RouteBinding | null | undefined, route: Route, serverWalletId: string): boolean {
  if (binding === null || binding === undefined) {
    return false;
  }
  const pairs: readonly (readonly [string, unknown])[] = [
    ["kind", "balance_route"],
    ["walletId", serverWalletId],
    ["routeDirection", route.direction],
    ["network", route.network],
    ["recipient", route.destination],
    ["amountSats", route.amountSats],
    ["serviceFeeSats", route.serviceFeeSats],
    ["maxFeeSats", route.minerFeeSats],
    ["totalDebitSats", route.totalDebitSats],
  ];
  const split: readonly (readonly [string, unknown])[] = carriesSplit(route.direction, route.privateContributionSats)
    ? [
        ["privateContributionSats", route.privateContributionSats],
        ["mainnetContributionSats", route.mainnetContributionSats],
        ["fundingFeeMaxSats", route.fundingFeeMaxSats],
      ]
    : [];
  return [...pairs, ...split].every(([member, value]) => value !== undefined && binding[member] === value);
}

/** The binding's expiry in Unix milliseconds, read as the core reads it; undefined when unreadable. */
export function bindingExpiryMs(binding: RouteBinding): number | undefined {
  const value = binding.expiresAt;
  if (typeof value === "number") {
    return Number.isSafeInteger(value) && value >= 0 && value <= 10_000_000_000 ? value * 1000 : undefined;
  }
  if (typeof value !== "string" || !/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$/i.test(value)) {
    return undefined;
  }
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? undefined : ms;
}

/**
 * Refuses a binding that would not outlive the send-authorisation token
 * about to be asked for, before anything is created at the service.
 */
export function requireAuthorizeLifetime(binding: RouteBinding, now: Date): void {
  const expiry = bindingExpiryMs(binding);
  if (expiry === undefined || expiry - now.getTime() < MIN_LIFETIME_AT_AUTHORIZE_MS) {
    throw new Error(AUTHORISATION_EXPIRED);
  }
}
