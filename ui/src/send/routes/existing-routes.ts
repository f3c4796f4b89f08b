// Routes left unfinished: taking one up again, and cancelling one that was
// never signed.
import { QuoteRejected } from "../preview/preview-failure";
import { requireResumedRoute, ROUTE_FIGURES_UNVERIFIED } from "../preview/quote-review";
import { bindingDescribesRoute, checkFreshResumeBinding, RENEWED_MEMBERS, requireSameTerms, resumeBinding, verifyRouteBinding } from "./bindings";
import type { AuthorizationPreview } from "./route-api";
import type { RouteChainDeps, RouteContext } from "./route-chain";
import { confirmedBinding, POLICY_UNAVAILABLE } from "./route-chain";
import type { Route, RouteBinding } from "./route-model";
import { decimalSats, mergeRoute, namesRoute, routeIdOf } from "./route-model";
import { isContinuation, isResumable } from "./route-rules";
import { bindingText, routeFeeBps } from "./route-terms";
import { failureText } from "../../shared/outside-text";

export const NOT_RESUMABLE = "The original operation is still confirming or its signing result needs verification.";
export const REVIEW_AGAIN = "Review the original payment again.";
export const ORIGINAL_CHANGED = "The original payment changed. Check Activity before continuing.";
export const CANCEL_NOT_CONFIRMED = "The server has not confirmed cancellation of the original payment.";
export const ANOTHER_ORIGINAL = "Another original payment still needs verification.";
export const NO_SIGNED_TERMS = "No terms were kept for this route when it was signed.";

/**
 * A route taken up again, refused before anything more is asked or signed
 * for it: the service's route or binding no longer carries the terms the
 * user signed it under, or (`unreviewed`) this wallet kept none for it. The
 * message names what differs; the screen says what the user can do. The
 * route stays recorded.
 */
export class ResumeRefused extends Error {
  override readonly name = "ResumeRefused";
  readonly unreviewed: boolean;

  constructor(unreviewed: boolean, message: string) {
    super(message);
    this.unreviewed = unreviewed;
  }
}

/** A route taken up again: the binding the service confirmed for it and the route as read. */
export interface ResumedRoute {
  readonly saved: RouteBinding;
  readonly operation: Route;
  readonly continuation: boolean;
  readonly bridgeResume: boolean;
}

type ResumeDeps = Pick<RouteChainDeps, "api" | "now" | "sha256Hex" | "readRoute" | "records">;

/** The terms the route was first signed under, as this wallet kept them. */
function signedTermsOf(deps: ResumeDeps, routeId: string): RouteBinding {
  const signed = deps.records.signedTerms(routeId);
  if (signed === undefined) {
    throw new ResumeRefused(true, NO_SIGNED_TERMS);
  }
  return signed;
}

/**
 * A binding the service gives for a route taken up again must authorise
 * what the user signed: only its expiry, the operation it names and the
 * policy digest may be new, as for a new route's payout.
 */
function holdToSignedTerms(signed: RouteBinding, binding: RouteBinding | null | undefined): void {
  try {
    requireSameTerms(signed, binding ?? {}, RENEWED_MEMBERS);
  } catch (error: unknown) {
    throw new ResumeRefused(false, failureText(error));
  }
}

/**
 * The service's answer for a resume binding: exactly the binding asked for,
 * held to the signed terms. Otherwise the challenge it opened is cancelled
 * and the route refused as changed.
 */
async function confirmedResume(deps: ResumeDeps, binding: RouteBinding, answer: AuthorizationPreview, signed: RouteBinding): Promise<RouteBinding> {
  try {
    return await confirmedBinding(deps, binding, answer, (candidate) => holdToSignedTerms(signed, candidate));
  } catch (error: unknown) {
    throw error instanceof ResumeRefused ? error : new ResumeRefused(false, failureText(error));
  }
}

function policyOf(route: Route): string {
  const policy = route.authorization;
  if (typeof policy !== "string" || policy === "") {
    throw new Error(POLICY_UNAVAILABLE);
  }
  return policy;
}

async function freshBinding(deps: ResumeDeps, saved: RouteBinding, route: Route, continuation: boolean): Promise<RouteBinding> {
  const routeId = routeIdOf(route) ?? "";
  return resumeBinding({
    saved,
    routeId,
    now: deps.now(),
    ...(continuation ? { customerPolicySha256: await deps.sha256Hex(policyOf(route)) } : {}),
  });
}

/**
 * What a route must be before it is shown again or anything is asked for
 * it: its saved binding is this route's for this wallet and carries the
 * terms it was `signed` under, its figures close, a rate can be read from
 * its fee, and it is on `network`. Answers that binding.
 */
function requireTakenUp(route: Route, serverWalletId: string, network: string, signed: () => RouteBinding): RouteBinding {
  const saved = route.authorizationBinding;
  verifyRouteBinding(saved, route, serverWalletId);
  const binding = saved as RouteBinding;
  holdToSignedTerms(signed(), binding);
  requireResumedRoute(route, binding, {
    recipient: route.destination ?? "",
    amountSats: decimalSats(route.amountSats) ?? 0n,
    tierId: bindingText(binding.tierId) ?? "",
    network,
  });
  if (routeFeeBps(route) === undefined) {
    throw new QuoteRejected(ROUTE_FIGURES_UNVERIFIED);
  }
  return binding;
}

/**
 * "Review and resume original payment": reads the route, checks that it may
 * be taken up, that its saved binding is this route's with the terms this
 * wallet kept when it was signed, and that it is on the configured
 * `network`, before anything is asked for it (a mixed route's payout is
 * continued only then, and checked again as continued), and has the
 * service confirm a resume binding for it, held to the same terms. The
 * challenge that confirms the binding is cancelled at once: "Authorise &
 * Sign Transfer" asks for the dialog's own.
 */
export async function resumeRoute(deps: ResumeDeps, routeId: string, serverWalletId: string, network: string): Promise<ResumedRoute> {
  let route = await deps.readRoute(routeId);
  if (!namesRoute(route, routeId) || !isResumable(route)) {
    throw new Error(NOT_RESUMABLE);
  }
  const signed = () => signedTermsOf(deps, routeId);
  let saved = requireTakenUp(route, serverWalletId, network, signed);
  const continuation = isContinuation(route);
  if (continuation && route.direction === "MIXED_TO_MAINNET") {
    const continued = await deps.api.continueRoute(routeId);
    // The answer carries the payout policy the core is asked to sign: one that names another route (or
    // none) is refused before anything of it is merged, whatever the read after it says.
    if (!namesRoute(continued, routeId)) {
      throw new Error(ORIGINAL_CHANGED);
    }
    const reread = await deps.readRoute(routeId);
    route = mergeRoute(mergeRoute(route, continued), reread);
    // Its payout is later signed for the id the route carries: still the one taken up.
    if (!namesRoute(reread, routeId) || !namesRoute(route, routeId)) {
      throw new Error(NOT_RESUMABLE);
    }
    saved = requireTakenUp(route, serverWalletId, network, signed);
  }
  if (continuation) {
    policyOf(route);
  }
  const binding = await freshBinding(deps, saved, route, continuation);
  const answer = await deps.api.authorizationPreview(binding);
  const confirmed = await confirmedResume(deps, binding, answer, signed());
  await deps.api.cancelChallenge(answer.challengeId).catch(() => undefined);
  return Object.freeze({
    saved: confirmed,
    operation: route,
    continuation,
    bridgeResume: !continuation,
  });
}

/**
 * "Authorise & Sign Transfer" while resuming. The route is read again and
 * must still be the one the saved binding describes (its amounts and fees
 * included), and the saved binding and the route's own still carry the
 * terms it was signed under; a fresh binding is made (only its expiry may
 * differ from the saved one) and the service's answer for it, held to the
 * same terms, becomes the binding signed under; the saved binding's older
 * expiry is not used again, since the token is bound to the binding hash
 * that `authorize_send` is given.
 */
export async function openResumedRoute(deps: ResumeDeps, resumed: ResumedRoute, serverWalletId: string): Promise<RouteContext> {
  if (resumed.saved.walletId !== serverWalletId) {
    throw new Error(REVIEW_AGAIN);
  }
  const routeId = routeIdOf(resumed.operation);
  const route = routeId === undefined ? undefined : await deps.readRoute(routeId);
  if (route === undefined || routeId === undefined || !namesRoute(route, routeId) || !isResumable(route)) {
    throw new Error(ORIGINAL_CHANGED);
  }
  const operation = mergeRoute(resumed.operation, route);
  if (!bindingDescribesRoute(resumed.saved, operation, serverWalletId)) {
    throw new Error(ORIGINAL_CHANGED);
  }
  const signed = signedTermsOf(deps, routeId);
  holdToSignedTerms(signed, resumed.saved);
  holdToSignedTerms(signed, operation.authorizationBinding);
  const fresh = await freshBinding(deps, resumed.saved, operation, resumed.continuation);
  checkFreshResumeBinding(resumed.saved, fresh);
  const answer = await deps.api.authorizationPreview(fresh);
  const binding = await confirmedResume(deps, fresh, answer, signed);
  return Object.freeze({
    kind: "balanceRoute",
    binding,
    preview: Object.freeze({ binding, challengeId: answer.challengeId }),
    operation,
    continuation: resumed.continuation,
    bridgeResume: resumed.bridgeResume,
  });
}

/**
 * "Cancel original unsigned payment": the route must read back cancelled and
 * the local record close with it. The caller then resets the screen with a
 * new payment identity.
 */
export async function cancelRoute(
  deps: Pick<RouteChainDeps, "api" | "readRoute" | "records">,
  routeId: string,
): Promise<Route> {
  await deps.api.cancel(routeId);
  const route = await deps.readRoute(routeId);
  if (!namesRoute(route, routeId) || route.state !== "CANCELLED") {
    throw new Error(CANCEL_NOT_CONFIRMED);
  }
  if (!deps.records.closeCancelled(route)) {
    throw new Error(ANOTHER_ORIGINAL);
  }
  return route;
}
