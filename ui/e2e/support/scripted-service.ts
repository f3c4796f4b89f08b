// A scripted wallet service for a browser page: every request the page sends
// to the service origin is answered by the handler scripted for its method
// and path, with the CORS headers the real service sends. The defaults sign
// one wallet in with full access; a test replaces what it needs. A request
// without a handler is answered 404 and kept in `unexpected`.
import type { BrowserContext, Request, Route } from "playwright-core";

export interface ServiceReply {
  readonly status?: number;
  readonly body?: unknown;
  readonly headers?: Readonly<Record<string, string>>;
}

/** A scripted answer; "hold" never answers (the page waits until it gives up). */
export type ServiceAnswer = ServiceReply | "hold" | ((request: ServiceRequest) => ServiceReply | "hold");

export interface ServiceRequest {
  readonly method: string;
  /** The path with its query, as the page sent it ("/api/activity?pageSize=25"). */
  readonly path: string;
  readonly headers: Readonly<Record<string, string>>;
  readonly body: unknown;
  /** Whether the request carries a bearer token. */
  readonly signedIn: boolean;
}

export const SERVER_WALLET_ID = "srv-wallet-1";
export const ACCESS_TOKEN = "token-1";

export const OPEN_REGION = { normalAccess: true, canCreateWallet: true, recoveryAvailable: true, code: null };

export const HEALTHY_BITCOIN = {
  available: true,
  configuredNetwork: "mainnet",
  chain: "mainnet",
  chainCurrent: true,
  verificationProgress: 1,
};

/** The preferences the service keeps for the wallet, in the theme and language of a run. */
export function preferences(theme: string, language: string): Record<string, unknown> {
  return {
    theme,
    language,
    preferredFiat: "USD",
    autoLock: "15m",
    notificationsEnabled: false,
    incomingTransactionNotifications: true,
    completedTransactionNotifications: true,
    securityNotifications: true,
    updateNotifications: true,
    showTransactionAmounts: false,
  };
}

function defaults(theme: string, language: string): Map<string, ServiceAnswer> {
  return new Map<string, ServiceAnswer>([
    ["GET /api/region/access", { body: OPEN_REGION }],
    ["POST /api/auth/register", { status: 201, body: { walletId: SERVER_WALLET_ID, deviceId: "device-1" } }],
    ["POST /api/auth/challenge", { body: { challengeId: "challenge-1", challenge: "challenge text" } }],
    ["POST /api/auth/authenticate", { body: { accessToken: ACCESS_TOKEN, expiresInSeconds: 900, mfaComplete: true } }],
    ["GET /api/auth/wallet-access-status", { body: { walletId: SERVER_WALLET_ID, status: "ACTIVE" } }],
    ["POST /api/auth/session/revoke", { body: { revoked: true } }],
    ["POST /api/audit/events", (request) => ({ body: { accepted: true, acceptedCount: eventCount(request.body) } })],
    ["GET /api/wallet/preferences", { body: preferences(theme, language) }],
    ["GET /api/wallet/announcement", { body: null }],
    ["GET /api/bitcoin/status", { body: HEALTHY_BITCOIN }],
    ["GET /api/activity", { body: { items: [], total: 0, page: 1 } }],
  ]);
}

function eventCount(body: unknown): number {
  const events = (body as { events?: unknown } | null)?.events;
  return Array.isArray(events) ? events.length : 0;
}

export class ScriptedService {
  readonly #answers: Map<string, ServiceAnswer>;
  readonly requests: ServiceRequest[] = [];
  readonly unexpected: string[] = [];

  constructor(
    readonly origin: string,
    theme: string,
    language: string,
  ) {
    this.#answers = defaults(theme, language);
  }

  /** Scripts the answer to method and path (without the query). */
  answer(method: string, path: string, answer: ServiceAnswer): this {
    this.#answers.set(`${method} ${path}`, answer);
    return this;
  }

  /** Answers the page's service requests in context from now on. */
  async attach(context: BrowserContext): Promise<void> {
    await context.route((url) => url.origin === this.origin, (route, request) => this.#respond(route, request));
  }

  async #respond(route: Route, request: Request): Promise<void> {
    const pageOrigin = request.headers().origin ?? "*";
    const cors = {
      "Access-Control-Allow-Origin": pageOrigin,
      "Access-Control-Allow-Headers": "authorization, content-type, accept, if-none-match",
      "Access-Control-Allow-Methods": "GET, POST, PUT, DELETE, OPTIONS",
      "Access-Control-Expose-Headers": "ETag",
      Vary: "Origin",
    };
    if (request.method() === "OPTIONS") {
      await route.fulfill({ status: 204, headers: cors });
      return;
    }
    const url = new URL(request.url());
    const text = request.postData();
    const seen: ServiceRequest = {
      method: request.method(),
      path: url.pathname + url.search,
      headers: request.headers(),
      body: text === null ? undefined : (JSON.parse(text) as unknown),
      signedIn: (request.headers().authorization ?? "").startsWith("Bearer "),
    };
    this.requests.push(seen);
    const key = `${seen.method} ${url.pathname}`;
    const scripted = this.#answers.get(key);
    if (scripted === undefined) {
      this.unexpected.push(key);
    }
    const answer = typeof scripted === "function" ? scripted(seen) : (scripted ?? { status: 404, body: { code: "NOT_FOUND" } });
    if (answer === "hold") {
      // Never answered: the page's own time limit or a later test step ends it.
      return;
    }
    await route.fulfill({
      status: answer.status ?? 200,
      headers: { ...cors, "Content-Type": "application/json", ...answer.headers },
      body: JSON.stringify(answer.body ?? null),
    });
  }
}
