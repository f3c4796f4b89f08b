import { type Clock, sleep as timerSleep, systemClock } from "./clock";
import { CorsPolicy } from "./cors";
import { loadDevServerKeys, type ServerKeys } from "./dev-keys";
import { DevNetwork } from "./dev-network";
import { withEntityTag } from "./etag";
import { defaultFeePolicy, type FeePolicy } from "./fee-policy";
import { type Fault, FaultTable, replacesEndpoint } from "./faults";
import {
  errorResponse,
  JSON_TYPE,
  ServiceRefusal,
  type ServiceRequest,
  type ServiceResponse,
} from "./http";
import { BalanceRoutes } from "./balance-routes";
import { Ledger } from "./ledger";
import { Payments } from "./payments";
import { RouteSettlement } from "./route-settlement";
import { parseJsonBody, routeContext, Router } from "./router";
import { AnnouncementBoard, announcementRoutes } from "./routes/announcement";
import { auditRoutes } from "./routes/audit";
import { balanceRouteBinding, balanceRoutingRoutes } from "./routes/balance-routing";
import { feePolicyRoutes } from "./routes/fee-policy";
import { noncustodialRoutes } from "./routes/noncustodial";
import { presentationRoutes } from "./routes/presentation";
import { defaultMarket, type MarketState, publicRoutes } from "./routes/public";
import { recoveryPackageRoutes } from "./routes/recovery-packages";
import { restoreRoutes } from "./routes/restore";
import { restoreAuthorizeRoutes } from "./routes/restore-authorize";
import { regionRoutes } from "./routes/region";
import { receiveRoutes } from "./routes/receive";
import { sendAuthorizationRoutes } from "./routes/send-authorization";
import { sessionRoutes } from "./routes/session";
import { signInRoutes } from "./routes/sign-in";
import { signedStatementRoutes } from "./routes/signed-statements";
import { totpRoutes } from "./routes/totp";
import { transferRoutes } from "./routes/transfers";
import { walletRoutes } from "./routes/wallet";
import { Sessions } from "./sessions";
import { Store } from "./store";

export const API_BASE = "/api";
export const APPLICATION_ORIGIN = "app://localhost";

export interface WalletServiceOptions {
  readonly clock?: Clock;
  /** Waits for a fault's delay; the global timer by default, so fake timers drive it. */
  readonly sleep?: (ms: number) => Promise<void>;
  /** Bearer token lifetime, 1 to 86400 s; 900 s by default. */
  readonly sessionSeconds?: number;
  readonly challengeSeconds?: number;
  /** Origins whose pages may call the service; the desktop application's by default. */
  readonly allowedOrigins?: readonly string[];
  /** The statement keys; the development set by default. */
  readonly serverKeys?: ServerKeys;
  /**
   * Confirmed outputs (sats) each wallet's Bitcoin account is funded with on
   * the development network when it first registers; none by default.
   */
  readonly fundOnRegistration?: readonly bigint[];
  /** Told of every request: method, endpoint or path, status and time taken. Never bodies or tokens. */
  readonly onRequest?: (entry: RequestLogEntry) => void;
}

export interface RequestLogEntry {
  readonly method: string;
  /** The endpoint's pattern, or the path of a request that matched none. */
  readonly endpoint: string;
  readonly status: number;
  readonly ms: number;
}

export interface WalletService {
  handle(request: ServiceRequest): Promise<ServiceResponse>;
  readonly store: Store;
  readonly sessions: Sessions;
  readonly market: MarketState;
  readonly announcements: AnnouncementBoard;
  readonly faults: FaultTable;
  readonly serverKeys: ServerKeys;
  /** The development Bitcoin network: registered accounts and their outputs; tests fund wallets here. */
  readonly network: DevNetwork;
  /** Approvals, transfers and send authorisations; tests move their states on here. */
  readonly payments: Payments;
  /** The balance routes; tests script their states through it. */
  readonly balanceRoutes: BalanceRoutes;
  /** The wallets' activity from the service's own records; credits private transfers received. */
  readonly ledger: Ledger;
  readonly feePolicy: FeePolicy;
  /** Every endpoint, as faults name them. */
  readonly endpoints: ReadonlySet<string>;
}

function faultResponse(fault: Fault): ServiceResponse {
  return errorResponse(fault.status ?? 500, fault.code ?? "FAULT", fault.error ?? "scripted fault");
}

function applyFaultBody(fault: Fault | undefined, response: ServiceResponse): ServiceResponse {
  if (fault === undefined || (fault.body === undefined && fault.contentType === undefined)) {
    return response;
  }
  return {
    status: response.status,
    headers: { ...response.headers, "content-type": fault.contentType ?? response.headers["content-type"] ?? JSON_TYPE },
    body: fault.body ?? response.body,
  };
}

/** A development wallet service that keeps its state in memory. */
export function createWalletService(options: WalletServiceOptions = {}): WalletService {
  const clock = options.clock ?? systemClock;
  const wait = options.sleep ?? timerSleep;
  const store = new Store(clock, (options.challengeSeconds ?? 300) * 1000);
  const sessions = new Sessions(clock, store, options.sessionSeconds ?? 900);
  const market = defaultMarket(clock.now());
  const announcements = new AnnouncementBoard();
  const cors = new CorsPolicy(new Set(options.allowedOrigins ?? [APPLICATION_ORIGIN]));
  const serverKeys = options.serverKeys ?? loadDevServerKeys();
  const funded = new Set<string>();
  const network = new DevNetwork((walletId, confirmedSats) => {
    const wallet = store.wallet(walletId);
    if (wallet !== undefined) {
      wallet.balances = { ...wallet.balances, confirmedDepositSats: confirmedSats };
    }
  }, clock);
  const payments = new Payments(clock, network);
  const feePolicy = defaultFeePolicy();
  const fundOnRegistration = options.fundOnRegistration ?? [];
  const balanceRoutes = new BalanceRoutes(clock, payments, feePolicy, market, new RouteSettlement(store, payments, clock));
  const ledger = new Ledger(store, network, payments, balanceRoutes);

  const router = new Router();
  router.add(signInRoutes(store, sessions, clock));
  router.add(restoreRoutes(store, sessions, clock, serverKeys.B));
  router.add(restoreAuthorizeRoutes(store, clock, serverKeys.B));
  router.add(recoveryPackageRoutes(sessions, clock));
  router.add(sessionRoutes(sessions));
  router.add(auditRoutes(sessions));
  router.add(walletRoutes(sessions, (wallet) => ledger.items(wallet)));
  router.add(publicRoutes(market));
  router.add(announcementRoutes(announcements));
  router.add(regionRoutes(sessions));
  router.add(totpRoutes(store, sessions, clock));
  router.add(signedStatementRoutes(store, sessions, clock, serverKeys.A));
  router.add(receiveRoutes(sessions));
  router.add(feePolicyRoutes(feePolicy));
  router.add(
    noncustodialRoutes(store, sessions, clock, serverKeys.C, payments, feePolicy, (walletId) => {
      if (fundOnRegistration.length > 0 && !funded.has(walletId)) {
        funded.add(walletId);
        network.fund(walletId, fundOnRegistration);
      }
    }),
  );
  router.add(
    sendAuthorizationRoutes(store, sessions, clock, serverKeys.C, payments, feePolicy, market, (wallet, binding) =>
      balanceRouteBinding(balanceRoutes, wallet, binding),
    ),
  );
  router.add(
    transferRoutes(
      store,
      sessions,
      clock,
      serverKeys.C,
      payments,
      feePolicy,
      market,
      (wallet, destination, tierId, amount) => {
        const quote = balanceRoutes.quote(wallet, destination, tierId, amount);
        return quote === undefined ? undefined : BalanceRoutes.quoteJson(quote, feePolicy.version);
      },
      (transfer, sender) => {
        ledger.deliverPrivate(transfer, sender.ombrevaleAddress, clock.now());
      },
    ),
  );
  router.add(balanceRoutingRoutes(store, sessions, clock, serverKeys.C, payments, feePolicy, balanceRoutes));
  router.add(
    presentationRoutes(store, sessions, clock, payments, (walletId, routeId) => {
      const route = balanceRoutes.routes.get(routeId);
      return route === undefined || route.walletId !== walletId
        ? undefined
        : { state: route.state, direction: route.direction, createdAt: route.createdAt, completed: route.state === "COMPLETED" };
    }),
  );
  const endpoints = router.ids();
  const faults = new FaultTable(endpoints);

  async function dispatch(request: ServiceRequest): Promise<{ endpoint: string; response: ServiceResponse }> {
    if (cors.isPreflight(request)) {
      return { endpoint: "(preflight)", response: cors.refusal(request) ?? cors.preflight() };
    }
    const refusal = cors.refusal(request);
    if (refusal !== undefined) {
      return { endpoint: "(foreign origin)", response: refusal };
    }
    const inBase = request.path === API_BASE || request.path.startsWith(`${API_BASE}/`);
    const match = inBase ? router.match(request.method, request.path.slice(API_BASE.length)) : { kind: "none" as const };
    if (match.kind === "none") {
      return { endpoint: "unknown", response: errorResponse(404, "NOT_FOUND", "no such endpoint") };
    }
    if (match.kind === "wrong-method") {
      return {
        endpoint: "unknown",
        response: errorResponse(405, "METHOD_NOT_ALLOWED", "method not allowed", {}, { allow: match.allowed.join(", ") }),
      };
    }

    const { route, params } = match;
    const fault = faults.take(route.id);
    if (fault?.delayMs !== undefined) {
      await wait(fault.delayMs);
    }
    if (fault !== undefined && replacesEndpoint(fault)) {
      return { endpoint: route.pattern, response: applyFaultBody(fault, faultResponse(fault)) };
    }
    const parsed = parseJsonBody(request);
    if (!parsed.ok) {
      return { endpoint: route.pattern, response: parsed.response };
    }
    let response: ServiceResponse;
    try {
      response = await route.handler(routeContext(request, params, parsed.value));
    } catch (error) {
      if (!(error instanceof ServiceRefusal)) {
        // The reason stays inside the service: a reply never carries a stack or an internal text.
        response = errorResponse(500, "INTERNAL", "internal error");
      } else {
        response = error.toResponse();
      }
    }
    return { endpoint: route.pattern, response: applyFaultBody(fault, withEntityTag(request, response)) };
  }

  return {
    store,
    sessions,
    market,
    announcements,
    faults,
    endpoints,
    serverKeys,
    network,
    payments,
    feePolicy,
    balanceRoutes,
    ledger,
    async handle(request) {
      const started = clock.now();
      const { endpoint, response } = await dispatch(request);
      const decorated = cors.decorate(request, response);
      options.onRequest?.({
        method: request.method,
        endpoint: endpoint === "unknown" ? request.path : endpoint,
        status: decorated.status,
        ms: clock.now() - started,
      });
      return decorated;
    },
  };
}
