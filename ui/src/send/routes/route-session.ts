// The balance routes as the Send screen holds them: the reviewed route of the
// current preview and the chain's steps over it. Implements the screen's
// route seam; a generation check drops a review that a newer one replaced.
import type { RouteQuote } from "../send-api";
import type { RouteQuoteTerms } from "./bindings";
import { AUTHORISATION_EXPIRED } from "./bindings";
import type {
  DialogOutcome,
  NewRouteEntry,
  ReviewedRoute,
  RouteChainDeps,
  RouteContext,
  SignedRoute,
  SubmissionOutcome,
} from "./route-chain";
import { confirmExistingRoute, confirmNewRoute, openNewRoute, reviewNewRoute, submitRoute } from "./route-chain";
import type { DialogEntry } from "./route-chain";
import type { ResumedRoute } from "./existing-routes";
import { cancelRoute, openResumedRoute, resumeRoute } from "./existing-routes";
import type { Route } from "./route-model";
import type { ShownRouteTerms } from "./route-terms";

export const ROUTE_NOT_OFFERED = "The Bitcoin signing service is unavailable.";

function policyText(version: unknown): string {
  if (typeof version === "number" && Number.isSafeInteger(version) && version > 0) {
    return String(version);
  }
  if (typeof version === "string" && /^[1-9][0-9]*$/.test(version)) {
    return version;
  }
  throw new Error("invalid route-bound fee policy version");
}

/** The quote's figures a route binding is made from; a quote without them cannot be routed. */
export function quoteTerms(quote: RouteQuote): RouteQuoteTerms {
  const { direction, network, destination, tierId } = quote;
  if (direction === undefined || network === undefined || destination === undefined || tierId === undefined) {
    throw new Error(AUTHORISATION_EXPIRED);
  }
  if (direction !== "MAINNET_TO_PRIVATE" && (quote.requiresRouting !== true || quote.signerAvailable !== true)) {
    throw new Error(ROUTE_NOT_OFFERED);
  }
  return {
    direction,
    network,
    destination,
    tierId,
    amountSats: String(quote.amountSats),
    serviceFeeSats: String(quote.serviceFeeSats),
    minerFeeSats: String(quote.minerFeeSats),
    totalRequiredSats: String(quote.totalRequiredSats),
    privateContributionSats: String(quote.privateContributionSats),
    mainnetContributionSats: String(quote.mainnetContributionSats),
    fundingFeeMaxSats: String(quote.fundingFeeMaxSats),
    ...(quote.feeExemptionRevision === undefined ? {} : { feeExemptionRevision: quote.feeExemptionRevision }),
    ...(quote.feeExempt === undefined ? {} : { feeExempt: quote.feeExempt }),
    ...(quote.feeBps === undefined ? {} : { feeBps: quote.feeBps }),
  };
}

export class BalanceRouteSession {
  readonly #deps: RouteChainDeps;
  #reviewed: ReviewedRoute | undefined;
  #generation = 0;

  constructor(deps: RouteChainDeps) {
    this.#deps = deps;
  }

  /** The route the user reviewed, while there is one. */
  get reviewed(): ReviewedRoute | undefined {
    return this.#reviewed;
  }

  async preview(quote: RouteQuote): Promise<void> {
    const generation = ++this.#generation;
    this.#reviewed = undefined;
    const reviewed = await reviewNewRoute(this.#deps, quoteTerms(quote), policyText(quote.policyVersion));
    if (generation === this.#generation) {
      this.#reviewed = reviewed;
    }
  }

  /** "Authorise & Sign Transfer" for the reviewed route. */
  open(feePolicyVersion: string): Promise<RouteContext> {
    return openNewRoute(this.#deps, this.#reviewed, feePolicyVersion);
  }

  confirm(context: RouteContext, entry: NewRouteEntry): Promise<DialogOutcome> {
    return confirmNewRoute(this.#deps, context, entry);
  }

  /** Submits a signed route; `shown` is the preview it was reviewed under. */
  submit(signed: SignedRoute, shown: ShownRouteTerms): Promise<SubmissionOutcome> {
    return submitRoute(this.#deps, signed, shown);
  }

  /** "Review and resume original payment": the route read, checked (on `network`) and confirmed by the service. */
  resume(routeId: string, serverWalletId: string, network: string): Promise<ResumedRoute> {
    return resumeRoute(this.#deps, routeId, serverWalletId, network);
  }

  /** "Authorise & Sign Transfer" while resuming. */
  openResumed(resumed: ResumedRoute, serverWalletId: string): Promise<RouteContext> {
    return openResumedRoute(this.#deps, resumed, serverWalletId);
  }

  /** The dialog's confirm step while resuming or continuing; throws on failure (the route already existed). */
  confirmExisting(context: RouteContext, entry: DialogEntry): Promise<SignedRoute> {
    return confirmExistingRoute(this.#deps, context, entry);
  }

  /** "Cancel original unsigned payment": resolves once the route reads back cancelled and its record closed. */
  cancel(routeId: string): Promise<Route> {
    return cancelRoute(this.#deps, routeId);
  }

  /** Reads a route through the desktop session of this wallet. */
  read(routeId: string): Promise<Route> {
    return this.#deps.readRoute(routeId);
  }

  /** The service's active joint-funding route, or null. */
  active(): Promise<Route | null> {
    return this.#deps.api.active();
  }

  /** Drops the reviewed route (an edit, a cancel, a new preview). */
  drop(): void {
    this.#generation += 1;
    this.#reviewed = undefined;
  }

  dispose(): void {
    this.drop();
  }
}

/** What the Send screen uses of a wallet's route session (tests hand it fakes). */
export type RouteSessionPort = Pick<
  BalanceRouteSession,
  "reviewed" | "preview" | "open" | "confirm" | "submit" | "resume" | "openResumed" | "confirmExisting" | "cancel" | "read" | "active" | "drop"
>;
