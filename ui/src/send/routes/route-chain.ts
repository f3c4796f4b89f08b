// The steps of a balance route from review to submission, over injected
// service, native and record ports, so tests drive them without a screen.
import { ApiRuntimeError } from "../../api/runtime-error";
import type { ApprovalEnvelope } from "../../native/native-wallet";
import type { RouteQuoteTerms } from "./bindings";
import {
  AUTHORISATION_EXPIRED,
  bindingDescribesRoute,
  compareBindings,
  proposeBinding,
  RENEWED_MEMBERS,
  requireAuthorizeLifetime,
  requireSameTerms,
  reviewAgainstQuote,
  resumeBinding,
  REVIEWED_ROUTE_MISMATCH,
  ROUTE_POLICY_VERSION_MISMATCH,
} from "./bindings";
import type { AuthorizationPreview, BridgeApproval, RouteApi, SecondFactorCodes } from "./route-api";
import type { Route, RouteBinding, RouteDirection } from "./route-model";
import { isUuid, sameId } from "../../shared/uuid";
import { isTxid, mergeRoute, namesRoute, routeIdOf, TERMINAL_FAILURE_STATES } from "./route-model";
import { pollAttempts, POLL_INTERVAL_MS, targetStates } from "./route-rules";
import type { ShownRouteTerms } from "./route-terms";
import { isShownRoute } from "./route-terms";
import { ROUTE_TEXTS_EN } from "./route-texts-en";
import { failureText } from "../../shared/outside-text";

export const NOT_PREPARED_SAFELY = "The balance route could not be prepared safely. No funds were submitted.";
export const POLICY_UNAVAILABLE = "The original customer policy is unavailable.";
export const PREPARATION_NOT_CLOSED =
  "The original preparation could not yet be closed. Check that operation before sending again.";
export const NOT_SUBMITTED = "The signed transfer was not submitted.";
export const STILL_SETTLING = "The route is still settling. Activity will continue monitoring it.";
export const OPERATION_IDENTITY_UNAVAILABLE = "Original operation identity is unavailable.";

/**
 * The service answered a new route with an id this wallet already knows:
 * that id is an earlier payment's at the service. Nothing is kept, signed
 * or cancelled under it, so the earlier payment keeps its own terms; the
 * new request's hold expires by itself.
 */
export class KnownRouteId extends Error {
  override readonly name = "KnownRouteId";

  constructor() {
    super(ROUTE_TEXTS_EN.newRouteIdKnown);
  }
}

/** The native commands a route signs with. */
export interface RouteNative {
  authorizeSend(binding: string, password: string): Promise<string>;
  signApprovedBitcoin(
    envelope: ApprovalEnvelope,
    psbt: string,
    binding: string,
    capability: string,
    authorization: string,
  ): Promise<string>;
  signCanonical(payload: string, binding: string, capability: string, authorization: string): Promise<string | undefined>;
}

/** The original-payment record of the current wallet, as far as routes use it. */
export interface RouteRecords {
  /**
   * Keeps `signedUnder` as the terms the route is signed under, then writes
   * {walletId, "balanceRoute", routeId} as the original payment; throws when
   * either cannot be kept or another payment is recorded, and
   * `KnownRouteId` when terms are already kept for `routeId`.
   */
  write(routeId: string, signedUnder: RouteBinding): void;
  /**
   * True when the wallet already knows `routeId` (in either case): terms
   * kept for it, its original-payment record, or an entry of its payment
   * history, of any kind. Throws when those stores cannot be read.
   */
  knows(routeId: string): boolean;
  /** The terms kept for the route when it was first signed; undefined when none were kept. */
  signedTerms(routeId: string): RouteBinding | undefined;
  /** Closes the record with a route read back as cancelled; true when it was closed. */
  closeCancelled(route: Route): boolean;
}

export interface RouteChainDeps {
  readonly api: RouteApi;
  readonly native: RouteNative;
  readonly records: RouteRecords;
  /** Reads a route through the desktop session, which must still be this wallet's. */
  readonly readRoute: (routeId: string) => Promise<Route>;
  readonly now: () => Date;
  readonly randomUUID: () => string;
  readonly sha256Hex: (text: string) => Promise<string>;
  readonly sleep: (ms: number) => Promise<void>;
}

/** The quote and the service's binding for it, both frozen, as the user reviewed them. */
export interface ReviewedRoute {
  readonly quote: RouteQuoteTerms;
  readonly policyVersion: string;
  readonly binding: RouteBinding;
}

/** What the authorisation dialog of a route signs under. */
export interface RouteContext {
  readonly kind: "balanceRoute";
  readonly binding: RouteBinding;
  readonly preview: { readonly binding: RouteBinding; readonly challengeId: string };
  /** The route being resumed or continued; absent for a new route. */
  readonly operation?: Route;
  /** The next signature is the payout authorisation. */
  readonly continuation: boolean;
  /** The next signature is the funding PSBT of an existing route. */
  readonly bridgeResume: boolean;
}

/** A route signed and ready to submit; kept whole so a retry resubmits exactly the same. */
export interface SignedRoute {
  readonly context: RouteContext;
  readonly routeId: string;
  readonly direction: RouteDirection;
  readonly route: Route;
  readonly authorization: string;
  readonly bridge?: { readonly approval: BridgeApproval; readonly signedPsbt: string };
  readonly customerSignature?: string;
}

/** The review of a new route at preview time. */
export async function reviewNewRoute(
  deps: Pick<RouteChainDeps, "api" | "now" | "randomUUID">,
  quote: RouteQuoteTerms,
  policyVersion: string,
): Promise<ReviewedRoute> {
  const proposed = proposeBinding({ quote, policyVersion, now: deps.now(), randomUUID: deps.randomUUID });
  const answer = await deps.api.authorizationPreview(proposed);
  const binding = await confirmedBinding(deps, proposed, answer, (confirmed) => reviewAgainstQuote(confirmed, quote, policyVersion));
  return Object.freeze({ quote, policyVersion, binding });
}

/** "Authorise & Sign Transfer" for a new route: the send-authorisation challenge for the reviewed binding. */
export async function openNewRoute(
  deps: Pick<RouteChainDeps, "api">,
  reviewed: ReviewedRoute | undefined,
  feePolicyVersion: string,
): Promise<RouteContext> {
  if (reviewed === undefined) {
    throw new Error(AUTHORISATION_EXPIRED);
  }
  if (reviewed.binding.policyVersion !== feePolicyVersion) {
    throw new Error(ROUTE_POLICY_VERSION_MISMATCH);
  }
  const answer = await deps.api.sendAuthorizationPreview(reviewed.binding, feePolicyVersion);
  const binding = await confirmedBinding(deps, reviewed.binding, answer, (confirmed) =>
    reviewAgainstQuote(confirmed, reviewed.quote, reviewed.policyVersion),
  );
  return Object.freeze({
    kind: "balanceRoute",
    binding,
    preview: Object.freeze({ binding, challengeId: answer.challengeId }),
    continuation: false,
    bridgeResume: false,
  });
}

export interface DialogEntry {
  /** Handed to `authorize_send` and dropped; the caller has already emptied its field. */
  readonly password: string;
  readonly codes: SecondFactorCodes;
}

export interface NewRouteEntry extends DialogEntry {
  readonly idempotencyKey: string;
  readonly tierId: string;
}

/** The outcome of a failed dialog step, for the screen to show. */
export interface RouteDialogFailure {
  readonly error: unknown;
  /** A cancelled preparation the service reported and the record closed with: the toast's text. */
  readonly preparationClosed?: string;
  /** The route this attempt created stays recorded with this message. */
  readonly originalPaymentMessage?: string;
  /** The route this attempt created was confirmed cancelled: a retry needs a new payment identity. */
  readonly renewIdentity: boolean;
}

export type DialogOutcome =
  | { readonly ok: true; readonly signed: SignedRoute }
  | { readonly ok: false; readonly failure: RouteDialogFailure };

function bindingText(binding: RouteBinding): string {
  return JSON.stringify(binding);
}

async function capabilityFor(deps: RouteChainDeps, context: RouteContext, password: string): Promise<string> {
  // The token the service issues lives 10 minutes, and the core refuses a
  // binding that expires first: check before anything is created.
  requireAuthorizeLifetime(context.preview.binding, deps.now());
  return deps.native.authorizeSend(bindingText(context.preview.binding), password);
}

function policyOperationId(policy: string): unknown {
  try {
    const parsed: unknown = JSON.parse(policy);
    return typeof parsed === "object" && parsed !== null ? (parsed as Record<string, unknown>).operationId : undefined;
  } catch {
    return undefined;
  }
}

async function signFunding(
  deps: RouteChainDeps,
  context: RouteContext,
  routeId: string,
  capability: string,
  authorization: string,
): Promise<SignedRoute["bridge"]> {
  const binding = context.binding;
  const approval = await deps.api.bridgePrepare(routeId, String(binding.tierId), binding.policyVersion);
  const signedPsbt = await deps.native.signApprovedBitcoin(
    approval.envelope,
    approval.psbt,
    bindingText(context.preview.binding),
    capability,
    authorization,
  );
  return { approval, signedPsbt };
}

/**
 * The dialog's confirm step of a new route: authorise, create the route,
 * then sign its funding PSBT or its customer policy. A route this attempt
 * created is recorded at once and cancelled on failure.
 */
export async function confirmNewRoute(
  deps: RouteChainDeps,
  context: RouteContext,
  entry: NewRouteEntry,
): Promise<DialogOutcome> {
  let created: string | undefined;
  try {
    const capability = await capabilityFor(deps, context, entry.password);
    const binding = context.binding;
    const authorization = await deps.api.authorization(binding, context.preview.challengeId, entry.codes);
    const route = await deps.api.authorize({
      destination: String(binding.recipient),
      amountSats: String(binding.amountSats),
      idempotencyKey: entry.idempotencyKey,
      authorization,
      prepareNonce: String(binding.prepareNonce),
      tierId: entry.tierId,
    });
    const routeId = routeIdOf(route);
    if (routeId === undefined) {
      throw new Error(NOT_PREPARED_SAFELY);
    }
    // A new route's id must be new to this wallet: a known one would put the
    // earlier payment under these terms.
    if (deps.records.knows(routeId)) {
      throw new KnownRouteId();
    }
    created = routeId;
    // What `authorize_send` was given is kept before anything is signed: a
    // resume, even after a restart, is held to it.
    deps.records.write(routeId, context.preview.binding);
    const direction = binding.routeDirection as RouteDirection;
    if (direction === "PRIVATE_TO_MAINNET") {
      const policy = route.authorization;
      // The policy names the operation it pays; it must be this very route.
      if (typeof policy !== "string" || policy === "" || !sameId(policyOperationId(policy), routeId)) {
        throw new Error(NOT_PREPARED_SAFELY);
      }
      const signature = await deps.native.signCanonical(policy, bindingText(context.preview.binding), capability, authorization);
      if (signature === undefined) {
        throw new Error(NOT_PREPARED_SAFELY);
      }
      return { ok: true, signed: { context, routeId, direction, route, authorization, customerSignature: signature } };
    }
    const bridge = await signFunding(deps, context, routeId, capability, authorization);
    return { ok: true, signed: { context, routeId, direction, route, authorization, bridge } };
  } catch (error: unknown) {
    return { ok: false, failure: await newRouteFailure(deps, context, created, error) };
  }
}

interface ClosedOperation {
  readonly id: string;
}

function closedOperationOf(error: unknown): ClosedOperation | undefined {
  if (!(error instanceof ApiRuntimeError) || error.code !== "SEND_PREPARATION_CLOSED") {
    return undefined;
  }
  const payload = error.details.payload;
  const closed =
    typeof payload === "object" && payload !== null ? (payload as Record<string, unknown>).closedOperation : undefined;
  if (typeof closed !== "object" || closed === null) {
    return undefined;
  }
  const { state, id } = closed as Record<string, unknown>;
  return state === "CANCELLED" && isUuid(id) ? { id } : undefined;
}

function absent(value: string | null | undefined): boolean {
  return value === undefined || value === null || value === "";
}

/** True when a route the service reports as closed is the very preparation of this binding. */
export function isSameCancelledPreparation(route: Route, closedId: string, binding: RouteBinding): boolean {
  const saved = route.authorizationBinding;
  return (
    namesRoute(route, closedId) &&
    route.state === "CANCELLED" &&
    route.direction === binding.routeDirection &&
    route.network === binding.network &&
    route.destination === binding.recipient &&
    route.amountSats === binding.amountSats &&
    route.serviceFeeSats === binding.serviceFeeSats &&
    route.minerFeeSats === binding.maxFeeSats &&
    route.totalDebitSats === binding.totalDebitSats &&
    route.signingAttempted === false &&
    saved !== undefined &&
    saved !== null &&
    saved.prepareNonce === binding.prepareNonce &&
    saved.walletId === binding.walletId &&
    absent(route.fundingTxid) &&
    absent(route.reserveWithdrawalTxid)
  );
}

async function newRouteFailure(
  deps: RouteChainDeps,
  context: RouteContext,
  created: string | undefined,
  error: unknown,
): Promise<RouteDialogFailure> {
  if (error instanceof KnownRouteId) {
    // Cancelling by that id would call off the earlier payment; nothing is recorded under it either.
    return { error, renewIdentity: false };
  }
  if (context.binding.routeDirection === "PRIVATE_TO_MAINNET") {
    const closed = closedOperationOf(error);
    if (closed !== undefined && (sameId(created, closed.id) || (created === undefined && !knownTo(deps.records, closed.id)))) {
      try {
        const route = await deps.readRoute(closed.id);
        if (isSameCancelledPreparation(route, closed.id, context.binding) && deps.records.closeCancelled(route)) {
          const text = error instanceof Error && failureText(error).trim() !== "" ? failureText(error) : "Request a fresh preview.";
          return { error, preparationClosed: text, renewIdentity: sameId(created, closed.id) };
        }
      } catch {
        // The report could not be verified; the route's own clean-up follows.
      }
    }
  }
  if (created === undefined) {
    return { error, renewIdentity: false };
  }
  const closed = await cancelCreated(deps, created);
  return closed
    ? { error, renewIdentity: true }
    : { error, originalPaymentMessage: PREPARATION_NOT_CLOSED, renewIdentity: false };
}

/**
 * True when the wallet knows `routeId` or cannot tell: a closed operation
 * the service reports under such an id is an earlier payment's, and closing
 * the local record by it would drop that payment's record and terms.
 */
function knownTo(records: RouteRecords, routeId: string): boolean {
  try {
    return records.knows(routeId);
  } catch {
    return true;
  }
}

/** Cancels a route this attempt created; true only when it reads back cancelled and the record closed. */
async function cancelCreated(deps: RouteChainDeps, routeId: string): Promise<boolean> {
  try {
    await deps.api.cancel(routeId);
    const route = await deps.readRoute(routeId);
    return namesRoute(route, routeId) && route.state === "CANCELLED" && deps.records.closeCancelled(route);
  } catch {
    return false;
  }
}

/** The dialog's confirm step while resuming or continuing an existing route. */
export async function confirmExistingRoute(
  deps: RouteChainDeps,
  context: RouteContext,
  entry: DialogEntry,
): Promise<SignedRoute> {
  const capability = await capabilityFor(deps, context, entry.password);
  const binding = context.binding;
  const authorization = await deps.api.authorization(binding, context.preview.challengeId, entry.codes);
  const operation = context.operation;
  const routeId = operation === undefined ? undefined : routeIdOf(operation);
  if (operation === undefined || routeId === undefined) {
    throw new Error(OPERATION_IDENTITY_UNAVAILABLE);
  }
  await deps.api.reauthorize(routeId, authorization, binding);
  const direction = operation.direction as RouteDirection;
  if (context.continuation) {
    const policy = operation.authorization;
    // The policy names the operation it pays: one of another route (or of none) is not this route's to sign.
    if (typeof policy !== "string" || policy === "" || !sameId(policyOperationId(policy), routeId)) {
      throw new Error(POLICY_UNAVAILABLE);
    }
    const signature = await deps.native.signCanonical(policy, bindingText(context.preview.binding), capability, authorization);
    if (signature === undefined) {
      throw new Error(NOT_PREPARED_SAFELY);
    }
    return { context, routeId, direction, route: operation, authorization, customerSignature: signature };
  }
  const bridge = await signFunding(deps, context, routeId, capability, authorization);
  return { context, routeId, direction, route: operation, authorization, bridge };
}

export type SubmissionOutcome =
  | {
      readonly kind: "submitted";
      /** The route as last known; its state is the payment status. */
      readonly route: Route;
      readonly status: string;
      readonly txid: string | undefined;
      /** A read of the route named another route (or none) and was passed over: the screen says so. */
      readonly unusableRead: boolean;
    }
  /** A mixed route's bridge confirmed: the dialog opens again for the payout signature. */
  | { readonly kind: "continue"; readonly context: RouteContext };

function bridgeShownState(direction: RouteDirection, answerState: string): string {
  return direction === "MIXED_TO_MAINNET" || answerState === "CONFIRMED" ? "FUNDING_CONFIRMING" : "FUNDING_BROADCAST";
}

/**
 * Submits a signed route (its original-payment record already written),
 * follows it for a few reads and answers what the screen shows next.
 * `shown` is the preview the user reviewed it under, which a mixed route's
 * payout must still be. An answer about the route that names another route
 * (or none) is no account of this one: it is passed over, never shown as
 * this payment, followed or continued, and the route stays as it was
 * submitted.
 */
export async function submitRoute(deps: RouteChainDeps, signed: SignedRoute, shown: ShownRouteTerms): Promise<SubmissionOutcome> {
  const { routeId, direction } = signed;
  if (routeId === "") {
    throw new Error(NOT_PREPARED_SAFELY);
  }
  const targets = targetStates(direction);
  let submitted = false;
  let unusableRead = false;
  let answer: Route | undefined;
  let bridgeTxid: string | undefined;
  if (signed.bridge !== undefined) {
    const reply = await deps.api.submitBridge(signed.bridge.approval, signed.bridge.signedPsbt, signed.authorization);
    if (reply.state === "BROADCAST" || reply.state === "CONFIRMED") {
      submitted = true;
      answer = mergeRoute(signed.route, { state: bridgeShownState(direction, reply.state) });
      bridgeTxid = reply.txid ?? undefined;
    }
  } else {
    const reply = await deps.api.submit(routeId, signed.customerSignature ?? "", signed.authorization);
    if (namesRoute(reply, routeId)) {
      answer = reply;
      submitted = reply.state !== undefined && targets.includes(reply.state);
    } else {
      unusableRead = true;
    }
  }
  const poll = await pollRoute(deps, routeId, direction, submitted);
  const { polled, reachedBridge } = poll;
  unusableRead ||= poll.unusableRead;
  if (reachedBridge !== undefined) {
    const reviewed = { binding: signed.context.binding, shown };
    return { kind: "continue", context: await continuationContext(deps, routeId, reachedBridge, reviewed) };
  }
  const last = polled ?? answer ?? signed.route;
  if (last.state !== undefined && TERMINAL_FAILURE_STATES.includes(last.state)) {
    throw new Error(last.errorCode !== undefined && last.errorCode !== null && last.errorCode !== "" ? last.errorCode : NOT_SUBMITTED);
  }
  const reachedTarget = polled?.state !== undefined && targets.includes(polled.state);
  if (!submitted && !reachedTarget) {
    throw new Error(unusableRead ? ROUTE_TEXTS_EN.routeReadUnusable : STILL_SETTLING);
  }
  const result = reachedTarget && polled !== undefined ? polled : (answer ?? signed.route);
  const txid =
    direction === "MAINNET_TO_PRIVATE" ? (bridgeTxid ?? result.fundingTxid ?? undefined) : (result.reserveWithdrawalTxid ?? undefined);
  return { kind: "submitted", route: result, status: result.state ?? "", txid: isTxid(txid) ? txid : undefined, unusableRead };
}

interface PollResult {
  /** The last read of this very route, if any. */
  readonly polled: Route | undefined;
  readonly reachedBridge: Route | undefined;
  /** A read named another route (or none) and was passed over. */
  readonly unusableRead: boolean;
}

async function pollRoute(deps: RouteChainDeps, routeId: string, direction: RouteDirection, submitted: boolean): Promise<PollResult> {
  const targets = targetStates(direction);
  let polled: Route | undefined;
  let unusableRead = false;
  for (let attempt = 0; attempt < pollAttempts(direction); attempt += 1) {
    await deps.sleep(POLL_INTERVAL_MS);
    let read: Route;
    try {
      read = await deps.api.read(routeId);
    } catch (error: unknown) {
      if (submitted) {
        break;
      }
      throw error;
    }
    // Another route's figures and state say nothing of this one, as in the route watch.
    if (!namesRoute(read, routeId)) {
      unusableRead = true;
      continue;
    }
    polled = read;
    const state = polled.state ?? "";
    if (direction === "MIXED_TO_MAINNET" && state === "BRIDGE_CONFIRMED") {
      return { polled, reachedBridge: polled, unusableRead };
    }
    if (targets.includes(state) || TERMINAL_FAILURE_STATES.includes(state)) {
      break;
    }
  }
  return { polled, reachedBridge: undefined, unusableRead };
}

/**
 * The service's answer for a binding, compared with the binding asked for
 * and then put to `review` (a new route's against its quote); the challenge
 * the answer opened is cancelled when either fails, so none is left behind
 * for a refused binding.
 */
export async function confirmedBinding(
  deps: Pick<RouteChainDeps, "api">,
  binding: RouteBinding,
  answer: AuthorizationPreview,
  review: (confirmed: RouteBinding) => void = () => undefined,
): Promise<RouteBinding> {
  try {
    const confirmed = compareBindings(binding, answer.binding);
    review(confirmed);
    return confirmed;
  } catch (error: unknown) {
    await deps.api.cancelChallenge(answer.challengeId).catch(() => undefined);
    throw error;
  }
}

/**
 * A mixed route's payout refused before its dialog opens: the route or the
 * binding the service offers for it is not what the user reviewed. The
 * funded route stays the original payment; nothing more is signed for it.
 */
export class PayoutRefused extends Error {}

/** What the user reviewed a route under: the binding its funding was signed with and the preview. */
export interface ReviewedPayout {
  readonly binding: RouteBinding;
  readonly shown: ShownRouteTerms;
}

/**
 * The route after its continue answer, and the binding it was authorised
 * with, held to what the user reviewed: the binding authorises the same
 * terms (only its expiry, operation and policy digest made anew), the route
 * is the one the binding describes, and both are what the preview showed.
 */
function requireReviewedPayout(operation: Route, saved: RouteBinding, reviewed: ReviewedPayout): void {
  try {
    requireSameTerms(reviewed.binding, saved, RENEWED_MEMBERS);
  } catch (error: unknown) {
    throw new PayoutRefused(error instanceof Error ? failureText(error) : REVIEWED_ROUTE_MISMATCH);
  }
  const walletId = reviewed.binding.walletId;
  if (
    typeof walletId !== "string" ||
    !bindingDescribesRoute(saved, operation, walletId) ||
    !isShownRoute(operation, saved, reviewed.shown)
  ) {
    throw new PayoutRefused(REVIEWED_ROUTE_MISMATCH);
  }
}

/**
 * After a mixed route's bridge confirmed: the payout's context, made from
 * the continue answer once the route (still the one continued) and its
 * binding are checked against what the user reviewed. A challenge the service opened for a binding
 * that then fails its comparison is cancelled.
 */
async function continuationContext(deps: RouteChainDeps, routeId: string, bridged: Route, reviewed: ReviewedPayout): Promise<RouteContext> {
  const continued = await deps.api.continueRoute(routeId);
  // Its policy is signed for this payout: an answer naming another route (or none) is refused before it is merged.
  if (!namesRoute(continued, routeId)) {
    throw new PayoutRefused(REVIEWED_ROUTE_MISMATCH);
  }
  const policy = continued.authorization;
  if (continued.state !== "RESERVE_WITHDRAWAL_PREPARED" || typeof policy !== "string" || policy === "") {
    throw new Error(NOT_PREPARED_SAFELY);
  }
  const reread = await deps.api.read(routeId);
  const operation = mergeRoute(mergeRoute(bridged, reread), continued);
  // The payout is signed for the id the operation carries: it must be the route being continued.
  if (!namesRoute(reread, routeId) || !namesRoute(operation, routeId)) {
    throw new PayoutRefused(REVIEWED_ROUTE_MISMATCH);
  }
  const saved = operation.authorizationBinding;
  if (saved === undefined || saved === null) {
    throw new Error(NOT_PREPARED_SAFELY);
  }
  requireReviewedPayout(operation, saved, reviewed);
  const binding = resumeBinding({
    saved,
    routeId,
    now: deps.now(),
    customerPolicySha256: await deps.sha256Hex(policy),
  });
  const preview = await deps.api.authorizationPreview(binding);
  const answer = await confirmedBinding(deps, binding, preview).catch((error: unknown) => {
    throw new PayoutRefused(error instanceof Error ? failureText(error) : REVIEWED_ROUTE_MISMATCH);
  });
  return Object.freeze({
    kind: "balanceRoute",
    binding: answer,
    preview: Object.freeze({ binding: answer, challengeId: preview.challengeId }),
    operation,
    continuation: true,
    bridgeResume: false,
  });
}
