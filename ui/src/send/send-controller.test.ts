// The Send controller driven through a fake wallet service (a plain fetch
// stub keyed by method and path) and a fake native bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { bytesToWords, encodeBech32 } from "../payments/bech32";
import type { DesktopSession } from "../session/service-session";
import { pageTimers } from "../shared/timers";
import { OTHER_ROUTE_ID, ROUTE_ID, sampleRoute } from "../testing/route-fixtures";
import { sessionCancels } from "../testing/session-cancels";
import { GuardedStorage } from "../storage/page-storage";
import { OriginalPaymentStore } from "./records/store";
import type { ReviewedRoute } from "./routes/route-chain";
import type { RouteSessionPort } from "./routes/route-session";
import { quoteTerms } from "./routes/route-session";
import type { RouteQuote } from "./send-api";
import type { PrivateIntent, SendEnvironment, SendNative, SendSnapshot } from "./send-controller";
import { SendController } from "./send-controller";

const PRIVATE = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(7))], "bech32m");
const OTHER_PRIVATE = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(9))], "bech32m");
const BCRT = encodeBech32("bcrt", [0, ...bytesToWords(new Uint8Array(20).fill(3))], "bech32");
const OTHER_BCRT = encodeBech32("bcrt", [0, ...bytesToWords(new Uint8Array(20).fill(4))], "bech32");
const WALLET = "srv-wallet-1";
const TXID = "ab".repeat(32);

interface Sent {
  readonly method: string;
  readonly path: string;
  readonly body: string | undefined;
}

type Handler = (body: Record<string, unknown>, path: string) => unknown;

/** A reply with a status other than 200, or a failure to connect. */
class Reply {
  constructor(
    readonly status: number,
    readonly payload: unknown,
  ) {}
}
const UNREACHABLE = Symbol("unreachable");

function payloadBase64(payload: unknown): string {
  return btoa(JSON.stringify(payload));
}

function approvalFor(approvalId: string, recipient: string, amount: number, expiresAt: number) {
  const miner = 141;
  const payload = {
    approvalId,
    walletId: WALLET,
    network: "regtest",
    expiresAt,
    outputs: [{ role: "recipient", address: recipient, amountSats: amount }],
    change: { address: OTHER_BCRT, amountSats: 5000 },
    minerFeeSats: miner,
    serviceFeeSats: 0,
    totalDebitSats: amount + miner,
    policyVersion: 3,
    tierId: "standard",
  };
  return { approvalId, psbt: "cHNidP8=", envelope: { payloadBase64: payloadBase64(payload), signatureBase64: "c2ln" } };
}

function world(options: { privateBalance?: string; totp?: boolean | "fail" } = {}) {
  const sent: Sent[] = [];
  const unexpected: string[] = [];
  const held = { challenges: new Set<string>(), approvals: new Set<string>() };
  let counter = 0;
  let approvalCounter = 0;
  const routes = new Map<string, Handler>();
  const route = (key: string, handler: Handler) => routes.set(key, handler);

  route("GET /api/bitcoin/status", () => ({
    available: true,
    configuredNetwork: "regtest",
    chain: "regtest",
    chainCurrent: true,
    verificationProgress: 1,
    nonCustodialEnabled: true,
  }));
  route("GET /api/fee-policy", () => ({
    version: 3,
    internalFeeEnabled: true,
    serviceFeeCapGbpMinor: 5000,
    tiers: [{ id: "standard", enabled: true, order: 1, feeBps: 100, completionDelaySeconds: 86400 }],
  }));
  route("GET /api/wallet/summary", () => ({ walletId: WALLET, walletName: "w", availableSats: options.privateBalance ?? "5000000" }));
  route("POST /api/balance-routing/preview", (body) => {
    const amount = BigInt(body["amountSats"] as string);
    const fee = (amount * 100n + 9999n) / 10000n;
    return {
      direction: "PRIVATE_TO_PRIVATE",
      // The private network, as the service names it for a transfer that stays private.
      network: "ombrevale-test",
      destination: body["destination"],
      amountSats: amount.toString(),
      serviceFeeSats: fee.toString(),
      minerFeeSats: "0",
      totalRequiredSats: (amount + fee).toString(),
      privateAvailableSats: "5000000",
      confirmedClientSats: "0",
      combinedAvailableSats: "5000000",
      privateContributionSats: "0",
      mainnetContributionSats: "0",
      fundingFeeMaxSats: "0",
      feeExemptionRevision: "1",
      feeExempt: false,
      requiresRouting: false,
      sufficient: true,
      signerAvailable: true,
      tierId: body["tierId"],
      policyVersion: 3,
    };
  });
  route("POST /api/transfers/preview", (body) => {
    const amount = BigInt(body["amountSats"] as string);
    const fee = (amount * 100n + 9999n) / 10000n;
    return {
      amountSats: amount.toString(),
      serviceFeeSats: fee.toString(),
      minerFeeSats: "0",
      totalDeductedSats: (amount + fee).toString(),
      feeBps: 100,
      selectedTierId: "standard",
      feeExemptionRevision: "1",
      feeExempt: false,
      feeRateGbpMinorPerBtc: "5000000",
    };
  });
  route("POST /api/bitcoin/send-authorization/preview", (body) => {
    const challengeId = `ch-${String(++counter)}`;
    held.challenges.add(challengeId);
    if (body["kind"] === "PRIVATE") {
      const intent = body["intent"] as PrivateIntent;
      return {
        challengeId,
        binding: {
          recipient: intent.recipient,
          amountSats: intent.amountSats,
          feeBps: intent.feeBps,
          policyVersion: intent.feePolicyVersion,
          serviceFeeSats: intent.serviceFeeSats,
          totalDebitSats: (BigInt(intent.amountSats) + BigInt(intent.serviceFeeSats)).toString(),
          feeExemptionRevision: intent.feeExemptionRevision,
          feeExempt: intent.feeExempt,
        },
      };
    }
    return { challengeId, binding: { approvalId: body["approvalId"] } };
  });
  route("POST /api/bitcoin/send-authorization", () => ({ authorizationId: "auth-1", authorization: "token-1" }));
  route("GET /api/auth/totp/status", () => {
    if (options.totp === "fail") {
      return new Reply(500, { error: "down" });
    }
    return { enabled: options.totp ?? false };
  });
  route("POST /api/bitcoin/noncustodial/account", () => ({}));
  route("POST /api/bitcoin/noncustodial/prepare", (body) => {
    const approvalId = `00000000-0000-4000-8000-00000000000${String(++approvalCounter)}`;
    held.approvals.add(approvalId);
    const amount = body["maximum"] === true ? 250_000 : Number(body["amountSats"]);
    return approvalFor(approvalId, body["recipient"] as string, amount, Math.floor(Date.now() / 1000) + 600);
  });

  async function answer(method: string, path: string, body: string | undefined): Promise<Response> {
    const cancel = /^\/api\/bitcoin\/send-authorization\/([^/]+)\/cancel$/.exec(path);
    if (method === "POST" && cancel?.[1] !== undefined) {
      held.challenges.delete(decodeURIComponent(cancel[1]));
      return json(200, {});
    }
    const approvalCancel = /^\/api\/bitcoin\/noncustodial\/approvals\/([^/]+)\/cancel$/.exec(path);
    if (method === "POST" && approvalCancel?.[1] !== undefined) {
      held.approvals.delete(decodeURIComponent(approvalCancel[1]));
      return json(200, {});
    }
    const handler = routes.get(`${method} ${path}`);
    if (handler === undefined) {
      unexpected.push(`${method} ${path}`);
      return json(404, { error: "not scripted" });
    }
    const reply = await handler(body === undefined ? {} : (JSON.parse(body) as Record<string, unknown>), path);
    if (reply === UNREACHABLE) {
      throw new TypeError("Failed to fetch");
    }
    return reply instanceof Reply ? json(reply.status, reply.payload) : json(200, reply);
  }

  function json(status: number, payload: unknown): Response {
    return new Response(new TextEncoder().encode(JSON.stringify(payload)), {
      status,
      headers: { "content-type": "application/json" },
    });
  }

  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      const path = url.split("?")[0] ?? url;
      const method = (init?.method ?? "GET").toUpperCase();
      const body = typeof init?.body === "string" ? init.body : undefined;
      sent.push({ method, path, body });
      return answer(method, path, body);
    }),
  );

  const store = new Map<string, string>();
  const storage = new OriginalPaymentStore(
    new GuardedStorage({
      getItem: (key) => store.get(key) ?? null,
      setItem: (key, value) => void store.set(key, value),
      removeItem: (key) => void store.delete(key),
    }),
  );
  let securityHandler: (() => void) | undefined;
  const native = {
    isWatchOnly: vi.fn(() => Promise.resolve(false)),
    publicBitcoinAccount: vi.fn((network: string) =>
      Promise.resolve({
        network,
        account_xpub: "tpub",
        receive_descriptor: "wpkh(r)",
        change_descriptor: "wpkh(c)",
        first_receive_address: BCRT,
        first_change_address: OTHER_BCRT,
      }),
    ),
    authorizeSend: vi.fn<(binding: string, password: string) => Promise<string>>(() => Promise.resolve("capability")),
    signAuthorizedTransaction: vi.fn(() => Promise.resolve("signature")),
    signAuthorizedApprovedBitcoin: vi.fn(() => Promise.resolve("c2lnbmVk")),
    securityState: vi.fn(() => Promise.resolve("UNLOCKED")),
    onSecurityChange: vi.fn((handler: () => void) => {
      securityHandler = handler;
      return Promise.resolve(() => undefined);
    }),
  } satisfies SendNative;

  const session: DesktopSession = {
    walletId: WALLET,
    deviceId: "device-1",
    accessToken: "access-1",
    mfaComplete: true,
    local: {} as DesktopSession["local"],
  };
  let uuid = 0;
  const clock = { now: Date.parse("2026-12-14T12:00:00Z") };
  const cancels = sessionCancels(() => Promise.resolve(session));
  const toasts: Array<[string, string]> = [];
  const env: SendEnvironment = {
    requests: undefined as never,
    native,
    session: () => Promise.resolve(session),
    readWithSession: (task) => task(session),
    desktop: true,
    isNormalAccessCurrent: () => true,
    storage,
    timers: pageTimers,
    now: () => clock.now,
    randomUUID: () => `10000000-0000-4000-8000-${String(++uuid).padStart(12, "0")}`,
    refreshQueries: vi.fn(),
    toast: (title, description) => toasts.push([title, description]),
    navigate: vi.fn(),
    cancels,
  };
  return { sent, unexpected, held, routes, route, native, env, store, clock, toasts, cancels, security: () => securityHandler?.() };
}

type World = ReturnType<typeof world>;

async function controllerOf(w: World, recoveryOnly = false, query: { payment?: string; kind?: string } = {}): Promise<SendController> {
  const { pagePaymentRequests } = await import("./payment-requests");
  const controller = new SendController({ ...w.env, requests: pagePaymentRequests }, { walletId: WALLET, recoveryOnly, query });
  controller.start();
  await vi.advanceTimersByTimeAsync(0);
  return controller;
}

async function composePrivate(c: SendController, amount = "0.001", recipient = PRIVATE): Promise<void> {
  c.edit({ transferType: "private", recipient, amount });
  await vi.advanceTimersByTimeAsync(500);
}

async function reviewPrivate(c: SendController, amount = "0.001"): Promise<void> {
  await composePrivate(c, amount);
  expect(c.snapshot().funds?.state).toBe("ready");
  await c.preview();
  expect(c.snapshot().phase).toBe("preview");
}

async function reviewBitcoin(c: SendController, amount = "0.001"): Promise<void> {
  c.edit({ transferType: "bitcoin", recipient: BCRT, amount });
  await vi.advanceTimersByTimeAsync(500);
  await c.preview();
  expect(c.snapshot().phase).toBe("preview");
}

const posts = (w: World, path: string) => w.sent.filter((s) => s.method === "POST" && s.path === path);

let controllers: SendController[] = [];
beforeEach(() => {
  vi.useFakeTimers({ now: Date.parse("2026-12-14T12:00:00Z") });
});
afterEach(() => {
  for (const c of controllers) {
    c.dispose();
  }
  controllers = [];
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** The controller with a route session of the test's own. */
async function openWithRoutes(w: World, routes: RouteSessionPort): Promise<SendController> {
  const { pagePaymentRequests } = await import("./payment-requests");
  const c = new SendController({ ...w.env, requests: pagePaymentRequests, routes: () => routes }, { walletId: WALLET, recoveryOnly: false, query: {} });
  controllers.push(c);
  c.start();
  await vi.advanceTimersByTimeAsync(0);
  return c;
}

async function open(w: World, recoveryOnly = false, query: { payment?: string; kind?: string } = {}): Promise<SendController> {
  const c = await controllerOf(w, recoveryOnly, query);
  controllers.push(c);
  return c;
}

describe("editing while the service prepares", () => {
  it.each([
    ["a Bitcoin approval being prepared", "bitcoin"],
    ["a private transfer's authorisation challenge", "private"],
  ] as const)("%s is cancelled and nothing stays outstanding", async (_name, kind) => {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    const path = kind === "bitcoin" ? "POST /api/bitcoin/noncustodial/prepare" : "POST /api/bitcoin/send-authorization/preview";
    const original = w.routes.get(path);
    let release: () => void = () => undefined;
    w.route(path, (body, p) => new Promise((resolve) => (release = () => resolve(original?.(body, p)))));
    if (kind === "bitcoin") {
      c.edit({ transferType: "bitcoin", recipient: BCRT, amount: "0.001" });
      await vi.advanceTimersByTimeAsync(500);
      const preparing = c.preview();
      await vi.advanceTimersByTimeAsync(0);
      c.edit({ recipient: OTHER_BCRT });
      release();
      await preparing;
    } else {
      await reviewPrivate(c);
      const opening = c.openDialog();
      await vi.advanceTimersByTimeAsync(0);
      c.edit({ amount: "0.002" });
      release();
      await opening;
    }
    await vi.advanceTimersByTimeAsync(0);
    expect(w.sent.filter((r) => `${r.method} ${r.path}` === path)).toHaveLength(1);
    expect(w.held.approvals.size + w.held.challenges.size).toBe(0);
    expect(c.snapshot().preview).toBeNull();
    expect(c.snapshot().dialog).toBeNull();
    expect(w.toasts).toEqual([]);
    expect(w.unexpected).toEqual([]);
  });
});

describe("the fee policy", () => {
  it("blocks the preview once it is older than 90 s, even after the funds check passed", async () => {
    const w = world();
    const c = await open(w);
    await composePrivate(c);
    expect(c.canPreview()).toBe(true);
    w.clock.now += 90_001;
    await c.preview();
    expect(c.snapshot().phase).toBe("compose");
    expect(w.toasts).toEqual([["Preview Failed", "The current fee policy is unavailable. Please try again."]]);
    expect(posts(w, "/api/transfers/preview")).toHaveLength(0);
  });

  it("a new version fetched while the dialog is open cancels nothing", async () => {
    const w = world();
    const c = await open(w);
    await reviewPrivate(c);
    await c.openDialog();
    expect(c.snapshot().dialog).not.toBeNull();
    w.route("GET /api/fee-policy", () => ({ version: 4, tiers: [{ id: "standard", feeBps: 100 }] }));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(c.snapshot().dialog).not.toBeNull();
    expect(w.held.challenges.size).toBe(1);
  });
});

describe("the payment identity", () => {
  it("stays for the same terms and is renewed, all three ids, when the terms change", async () => {
    const w = world();
    const c = await open(w);
    await reviewPrivate(c, "0.001");
    const first = c.paymentIdentity;
    c.backToEdit();
    await reviewPrivate(c, "0.001");
    expect(c.paymentIdentity).toEqual(first);
    c.backToEdit();
    await reviewPrivate(c, "0.002");
    const renewed = c.paymentIdentity;
    expect(renewed.paymentIntentId).not.toBe(first.paymentIntentId);
    expect(renewed.nonce).not.toBe(first.nonce);
    expect(renewed.idempotencyKey).not.toBe(first.idempotencyKey);
  });
});

describe("the authorisation dialog", () => {
  it("keeps submit disabled when the authenticator status cannot be read", async () => {
    const w = world({ totp: "fail" });
    const c = await open(w);
    await reviewPrivate(c);
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    expect(c.snapshot().dialog?.authenticator).toBe("unknown");
    await c.confirm("password", "", "");
    expect(c.snapshot().dialog?.error).toEqual({ key: "raw", text: "Authenticator status is unavailable. Authorization is disabled." });
    expect(w.native.authorizeSend).not.toHaveBeenCalled();
  });

  it("sends both a TOTP code and a backup code when both are entered", async () => {
    const w = world({ totp: true });
    const c = await open(w);
    await reviewPrivate(c);
    w.route("POST /api/transfers", () => ({ status: "queued" }));
    w.route(`GET /api/transfers/${c.paymentIdentity.paymentIntentId}/status`, () => ({
      paymentIntentId: c.paymentIdentity.paymentIntentId,
      status: "queued",
    }));
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    await c.confirm("password", "123456", "backup-code-1");
    const issue = JSON.parse(posts(w, "/api/bitcoin/send-authorization")[0]?.body ?? "{}") as Record<string, unknown>;
    expect(issue).toMatchObject({ kind: "PRIVATE", totpCode: "123456", backupCode: "backup-code-1" });
    expect(c.snapshot().phase).toBe("success");
    expect(c.snapshot().receipt).toMatchObject({ direction: "PRIVATE_TO_PRIVATE", amountSats: "100000", status: "queued" });
  });

  it.each([
    ["vault authentication failed", { key: "txIncorrectPassword" }],
    ["SEND_AUTH_EXPIRED", { key: "txAuthExpired" }],
    ["SEND_LOCAL_SIGNING_FAILED", { key: "txAuthUnavailableCode", code: "SEND_LOCAL_SIGNING_FAILED" }],
  ])("a refusal %j shows %j, cancels the challenge and needs the password again", async (refusal, message) => {
    const w = world();
    const c = await open(w);
    await reviewPrivate(c);
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
    w.native.authorizeSend.mockImplementationOnce(() => Promise.reject(refusal));
    await c.confirm("password", "", "");
    await vi.advanceTimersByTimeAsync(0);
    expect(c.snapshot().dialog?.error).toEqual(message);
    expect(w.held.challenges.size).toBe(0);
    await c.confirm("", "", "");
    expect(c.snapshot().dialog?.error).toEqual({ key: "txPasswordRequired" });
    expect(w.native.authorizeSend).toHaveBeenCalledTimes(1);
  });
});

// The desktop program refuses with plain strings; whichever line shows one,
// its direction characters are gone and the dialog's rules read the rest.
describe("a refusal string from the desktop program with direction characters", () => {
  const OVERRIDE = "wallet is \u202Edekcol";
  const SHOWN = "wallet is dekcol";

  it.each([
    ["shown as it reads", OVERRIDE, { key: "raw", text: SHOWN }],
    ["a wrong password behind a mark", "vault authentication\u200F failed", { key: "txIncorrectPassword" }],
    ["a code behind a mark", "\u200ESEND_LOCAL_SIGNING_FAILED", { key: "txAuthUnavailableCode", code: "SEND_LOCAL_SIGNING_FAILED" }],
  ])("in the authorisation dialog: %s", async (_case, refusal, message) => {
    const w = world();
    const c = await open(w);
    await reviewPrivate(c);
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
    w.native.authorizeSend.mockImplementationOnce(() => Promise.reject(refusal));
    await c.confirm("password", "", "");
    await vi.advanceTimersByTimeAsync(0);
    expect(c.snapshot().dialog?.error).toEqual(message);
  });

  it("in the preview's toast", async () => {
    const w = world({ privateBalance: "0" });
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
    w.native.publicBitcoinAccount.mockImplementationOnce(() => Promise.reject(OVERRIDE));
    const c = await open(w);
    await reviewBitcoin(c).catch(() => undefined);
    expect(w.toasts).toEqual([["Preview Failed", SHOWN]]);
  });

  it("in the status line of an original payment's check", async () => {
    const w = world();
    const id = "20000000-0000-4000-8000-000000000002";
    w.store.set(`ombrevale.pending-send.v1.${WALLET}`, JSON.stringify({ walletId: WALLET, kind: "private", operationId: id }));
    const { pagePaymentRequests } = await import("./payment-requests");
    const c = new SendController(
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
      { ...w.env, requests: pagePaymentRequests, readWithSession: () => Promise.reject(OVERRIDE) },
      { walletId: WALLET, recoveryOnly: true, query: {} },
    );
    controllers.push(c);
    c.start();
    await vi.advanceTimersByTimeAsync(0);
    await c.checkOriginal();
    expect(c.snapshot().statusMessage).toBe(SHOWN);
  });
});

describe("security events", () => {
  it("between signing and submission sends nothing", async () => {
    const w = world();
    const c = await open(w);
    await reviewPrivate(c);
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    let sign: (value: string) => void = () => undefined;
    w.native.signAuthorizedTransaction.mockImplementationOnce(() => new Promise<string>((resolve) => (sign = resolve)));
    const confirming = c.confirm("password", "", "");
    await vi.advanceTimersByTimeAsync(0);
    w.security();
    sign("signature");
    await confirming;
    await vi.advanceTimersByTimeAsync(0);
    expect(w.native.signAuthorizedTransaction).toHaveBeenCalledTimes(1);
    expect(posts(w, "/api/transfers")).toHaveLength(0);
    expect(w.store.size).toBe(0);
    expect(c.snapshot().dialog).toBeNull();
    expect(w.held.challenges.size).toBe(0);
  });

  it("a lock seen by the status poll closes the dialog and cancels the challenge", async () => {
    const w = world();
    const c = await open(w);
    await reviewPrivate(c);
    await c.openDialog();
    w.native.securityState.mockImplementation(() => Promise.resolve("LOCKED"));
    await vi.advanceTimersByTimeAsync(800);
    expect(c.snapshot().dialog).toBeNull();
    expect(w.held.challenges.size).toBe(0);
  });
});

describe("submission", () => {
  it("a time-out after the record is written shows the status view, and the check resubmits the same bytes", async () => {
    const w = world();
    const c = await open(w);
    await reviewPrivate(c);
    const id = c.paymentIdentity.paymentIntentId;
    let attempt = 0;
    w.route("POST /api/transfers", () => (++attempt === 1 ? UNREACHABLE : { status: "queued" }));
    w.route(`GET /api/transfers/${id}/status`, () => ({ paymentIntentId: id, status: attempt === 1 ? "not_found" : "queued" }));
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    await c.confirm("password", "", "");
    expect(c.snapshot().record).toEqual({ walletId: WALLET, kind: "private", operationId: id });
    expect(c.snapshot().statusMessage).toMatch(/^Unable to verify the original payment/);
    expect(w.store.get(`ombrevale.pending-send.v1.${WALLET}`)).toBeDefined();

    await c.checkOriginal();
    const submitted = posts(w, "/api/transfers");
    expect(submitted).toHaveLength(2);
    expect(submitted[1]?.body).toBe(submitted[0]?.body);
    expect(c.snapshot().phase).toBe("success");
    expect(w.store.has(`ombrevale.pending-send.v1.${WALLET}`)).toBe(false);
    expect(JSON.parse(w.store.get(`ombrevale.payment-history.v1.${WALLET}`) ?? "[]")).toEqual([
      { walletId: WALLET, kind: "private", operationId: id },
    ]);
  });

  it("a Bitcoin send signs the approved PSBT and shows the receipt once the approval reads BROADCAST", async () => {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    await reviewBitcoin(c);
    const approvalId = c.snapshot().approval?.approval.approvalId ?? "";
    w.route("POST /api/bitcoin/noncustodial/submit", () => ({ state: "BROADCAST", approvalId, txid: TXID }));
    w.route(`GET /api/bitcoin/noncustodial/approvals/${approvalId}`, () => ({ approvalId, state: "BROADCAST", txid: TXID }));
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    await c.confirm("password", "", "");
    expect(w.native.signAuthorizedApprovedBitcoin).toHaveBeenCalledTimes(1);
    expect(c.snapshot().receipt).toMatchObject({ direction: "MAINNET_TO_MAINNET", amountSats: "100000", txid: TXID, networkFeeSats: "141" });
  });

  it("a Bitcoin submission answered BROADCASTING keeps the record and shows the status view", async () => {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    await reviewBitcoin(c);
    const approvalId = c.snapshot().approval?.approval.approvalId ?? "";
    w.route("POST /api/bitcoin/noncustodial/submit", () => ({ state: "BROADCASTING", approvalId }));
    // Unsigned, the approval is kept for the next visit to cancel should the page go first.
    expect(w.cancels(WALLET).pending()).toEqual([{ kind: "approval", id: approvalId }]);
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    await c.confirm("password", "", "");
    expect(c.snapshot().record?.operationId).toBe(approvalId);
    // Signed, it belongs to the original payment: no later visit cancels it.
    expect(w.cancels(WALLET).pending()).toEqual([]);
    expect(c.snapshot().phase).not.toBe("success");
    w.route(`GET /api/bitcoin/noncustodial/approvals/${approvalId}`, () => ({ approvalId, state: "BROADCAST", txid: TXID }));
    await c.checkOriginal();
    expect(posts(w, "/api/bitcoin/noncustodial/submit")).toHaveLength(1);
    expect(c.snapshot().receipt).toMatchObject({ status: "BROADCAST", txid: TXID });
    expect(c.snapshot().record).toBeNull();
  });
});

describe("a signed Bitcoin approval is the original payment's, never called off by the screen", () => {
  /** A reviewed Bitcoin payment whose submission waits until the test answers it. */
  async function submitting() {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    await reviewBitcoin(c);
    const approvalId = c.snapshot().approval?.approval.approvalId ?? "";
    let answer: (reply: unknown) => void = () => undefined;
    w.route("POST /api/bitcoin/noncustodial/submit", () => new Promise((resolve) => (answer = resolve)));
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    const confirming = c.confirm("password", "", "");
    await vi.advanceTimersByTimeAsync(0);
    expect(posts(w, "/api/bitcoin/noncustodial/submit")).toHaveLength(1);
    return { w, c, approvalId, confirming, answer: (reply: unknown) => answer(reply) };
  }

  it.each([
    ["the screen left", (at: { w: World; c: SendController }) => at.c.dispose()],
    ["a lock", (at: { w: World; c: SendController }) => at.w.security()],
  ])("%s while its submission is out: no cancel goes, none is kept", async (_name, leave) => {
    const { w, c, approvalId, confirming, answer } = await submitting();
    leave({ w, c });
    await vi.advanceTimersByTimeAsync(0);
    answer({ state: "BROADCAST", approvalId, txid: TXID });
    await confirming;
    await vi.advanceTimersByTimeAsync(1_000);
    expect(posts(w, `/api/bitcoin/noncustodial/approvals/${approvalId}/cancel`)).toEqual([]);
    expect(w.cancels(WALLET).pending()).toEqual([]);
  });

  it("its submission unanswered, an edit and leaving the screen leave it for the check", async () => {
    const { w, c, approvalId, confirming, answer } = await submitting();
    answer(UNREACHABLE);
    await confirming;
    expect(c.snapshot().record).toEqual({ walletId: WALLET, kind: "bitcoinClient", operationId: approvalId });
    c.edit({ amount: "0.002" });
    c.backToEdit();
    c.dispose();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(posts(w, `/api/bitcoin/noncustodial/approvals/${approvalId}/cancel`)).toEqual([]);
    expect(w.cancels(WALLET).pending()).toEqual([]);
  });

  it("a lock before its signature reaches the service still calls it off", async () => {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    await reviewBitcoin(c);
    const approvalId = c.snapshot().approval?.approval.approvalId ?? "";
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    let sign: (value: string) => void = () => undefined;
    w.native.signAuthorizedApprovedBitcoin.mockImplementationOnce(() => new Promise<string>((resolve) => (sign = resolve)));
    const confirming = c.confirm("password", "", "");
    await vi.advanceTimersByTimeAsync(0);
    w.security();
    sign("c2lnbmVk");
    await confirming;
    await vi.advanceTimersByTimeAsync(0);
    expect(posts(w, "/api/bitcoin/noncustodial/submit")).toEqual([]);
    expect(posts(w, `/api/bitcoin/noncustodial/approvals/${approvalId}/cancel`)).toHaveLength(1);
    expect(w.held.approvals.has(approvalId)).toBe(false);
  });
});

describe("a signed result in the status view", () => {
  it("outlives a new fee policy version while its record stands, so the check retries the same operation", async () => {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    await reviewBitcoin(c);
    const approvalId = c.snapshot().approval?.approval.approvalId ?? "";
    let attempt = 0;
    w.route("POST /api/bitcoin/noncustodial/submit", () => (++attempt === 1 ? UNREACHABLE : { state: "BROADCAST", approvalId, txid: TXID }));
    w.route(`GET /api/bitcoin/noncustodial/approvals/${approvalId}`, () =>
      attempt === 1 ? { approvalId, state: "SIGNED" } : { approvalId, state: "BROADCAST", txid: TXID },
    );
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    await c.confirm("password", "", "");
    expect(c.snapshot().record?.operationId).toBe(approvalId);

    w.route("GET /api/fee-policy", () => ({ version: 4, tiers: [{ id: "standard", enabled: true, order: 1, feeBps: 100 }] }));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(c.snapshot().policy?.version).toBe(4);

    await c.checkOriginal();
    const submitted = posts(w, "/api/bitcoin/noncustodial/submit");
    expect(submitted).toHaveLength(2);
    expect(submitted[1]?.body).toBe(submitted[0]?.body);
    expect(c.snapshot().receipt).toMatchObject({ reference: approvalId, txid: TXID });
  });
});

describe("Max", () => {
  it("fills the amount without an edit: the approval stays and the flag is set", async () => {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    c.edit({ transferType: "bitcoin", recipient: BCRT });
    await c.max();
    const s = c.snapshot();
    expect(s.form.amount).toBe("0.00250000");
    expect(s.maxFlag).toBe(true);
    expect(s.phase).toBe("preview");
    expect(w.held.approvals.size).toBe(1);
    expect(JSON.parse(posts(w, "/api/bitcoin/noncustodial/prepare")[0]?.body ?? "{}")).toMatchObject({ maximum: true });
  });

  it("any edit by the user clears the flag and cancels the approval", async () => {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    c.edit({ transferType: "bitcoin", recipient: BCRT });
    await c.max();
    c.edit({ amount: "0.002" });
    await vi.advanceTimersByTimeAsync(0);
    expect(c.snapshot().maxFlag).toBe(false);
    expect(w.held.approvals.size).toBe(0);
  });

  it.each([
    ["private-first", ["Maximum Unavailable", expect.stringMatching(/^Maximum is unavailable while you have a Private balance/)]],
    ["mainnet-only", undefined],
  ] as const)("with a private balance and funding %s", async (source, toast) => {
    const w = world({ privateBalance: "1000" });
    const c = await open(w);
    c.edit({ transferType: "bitcoin", recipient: BCRT });
    c.setFundingSource(source);
    await c.max();
    if (toast === undefined) {
      expect(c.snapshot().maxFlag).toBe(true);
    } else {
      expect(w.toasts).toEqual([toast]);
      expect(posts(w, "/api/bitcoin/noncustodial/prepare")).toHaveLength(0);
    }
  });
});

describe("what the service proposes against what the user asked", () => {
  it("a quote for another recipient blocks the funds check", async () => {
    const w = world();
    const quote = w.routes.get("POST /api/balance-routing/preview");
    w.route("POST /api/balance-routing/preview", (body, p) => ({
      ...(quote?.(body, p) as object),
      destination: OTHER_PRIVATE,
    }));
    const c = await open(w);
    await composePrivate(c);
    expect(c.snapshot().funds).toMatchObject({ state: "blocked" });
    expect(c.canPreview()).toBe(false);
  });

  it("an approval paying another address is cancelled and never previewed", async () => {
    const w = world({ privateBalance: "0" });
    w.route("POST /api/bitcoin/noncustodial/prepare", () => {
      const approval = approvalFor("00000000-0000-4000-8000-0000000000aa", OTHER_BCRT, 100000, Math.floor(Date.now() / 1000) + 600);
      w.held.approvals.add(approval.approvalId);
      return approval;
    });
    const c = await open(w);
    c.edit({ transferType: "bitcoin", recipient: BCRT, amount: "0.001" });
    await vi.advanceTimersByTimeAsync(500);
    await c.preview();
    expect(c.snapshot().phase).toBe("compose");
    expect(w.held.approvals.size).toBe(0);
    expect(w.toasts[0]?.[1]).toBe("Bitcoin approval does not match the requested transfer.");
  });
});

describe("a Mainnet-only approval whose outputs or amounts the preview cannot count", () => {
  type Payload = Record<string, unknown> & { outputs: unknown[]; minerFeeSats: number; totalDebitSats: number };
  const reserve = { role: "reserve_funding", address: OTHER_BCRT, amountSats: 10_000 };
  const cases: ReadonlyArray<[string, (p: Payload) => Payload]> = [
    ["an extra reserve-funding output the debit leaves out", (p) => ({ ...p, outputs: [...p.outputs, reserve] })],
    ["an extra reserve-funding output the debit counts", (p) => ({ ...p, outputs: [...p.outputs, reserve], totalDebitSats: p.totalDebitSats + 10_000 })],
    ["an output of an unknown role", (p) => ({ ...p, outputs: [...p.outputs, { ...reserve, role: "change" }] })],
    ["no recipient output", (p) => ({ ...p, outputs: [] })],
    ["a miner fee above the supply", (p) => ({ ...p, minerFeeSats: 3e15, totalDebitSats: 3e15 + 100_000 })],
    ["a change above the supply", (p) => ({ ...p, change: { address: OTHER_BCRT, amountSats: 3e15 } })],
  ];

  it.each(cases)("with %s is cancelled, never previewed and never signed", async (_name, tamper) => {
    const w = world();
    w.route("POST /api/bitcoin/noncustodial/prepare", (body) => {
      const approval = approvalFor("00000000-0000-4000-8000-0000000000bb", body["recipient"] as string, Number(body["amountSats"]), Math.floor(Date.now() / 1000) + 600);
      const payload = JSON.parse(atob(approval.envelope.payloadBase64)) as Payload;
      w.held.approvals.add(approval.approvalId);
      return { ...approval, envelope: { ...approval.envelope, payloadBase64: payloadBase64(tamper(payload)) } };
    });
    const c = await open(w);
    c.setFundingSource("mainnet-only");
    c.edit({ transferType: "bitcoin", recipient: BCRT, amount: "0.001" });
    await vi.advanceTimersByTimeAsync(500);
    await c.preview();
    await c.openDialog();
    expect(c.snapshot()).toMatchObject({ phase: "compose", preview: null, dialog: null });
    expect(w.toasts).toEqual([["Preview Failed", "The server returned invalid Bitcoin approval economics."]]);
    expect(w.held.approvals.size).toBe(0);
    expect(w.native.authorizeSend).not.toHaveBeenCalled();
    expect(w.native.signAuthorizedApprovedBitcoin).not.toHaveBeenCalled();
  });
});

describe("recovery-only mode", () => {
  it("lets the status check through and starts no payment", async () => {
    const w = world();
    const id = "20000000-0000-4000-8000-000000000001";
    w.store.set(`ombrevale.pending-send.v1.${WALLET}`, JSON.stringify({ walletId: WALLET, kind: "private", operationId: id }));
    w.route(`GET /api/transfers/${id}/status`, () => ({ paymentIntentId: id, status: "queued" }));
    const c = await open(w, true);
    await c.checkOriginal();
    expect(c.snapshot().statusMessage).toMatch(/^Original status: \u2066queued\u2069\. No replacement has been submitted/);
    await c.preview();
    expect(posts(w, "/api/balance-routing/preview")).toHaveLength(0);
  });
});

describe("the view", () => {
  const ROUTE_RECORD = { walletId: WALLET, kind: "balanceRoute", operationId: ROUTE_ID } as const;
  const ON_ITS_WAY = sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST");
  it.each([
    ["a record in recovery-only mode", { record: { walletId: WALLET, kind: "private", operationId: "x" } }, true, "status"],
    ["nothing in recovery-only mode", {}, true, "unavailable"],
    ["a watch-only wallet", { watchOnly: true }, false, "watchOnly"],
    ["a submission under way", { submitting: true, loading: true }, false, "loading"],
    ["a status message", { statusMessage: "Original status: queued." }, false, "status"],
    ["a receipt", { phase: "success", receipt: {} }, false, "receipt"],
    ["the form", {}, false, "form"],
    ["a recorded route on its way", { record: ROUTE_RECORD, route: ON_ITS_WAY }, false, "routeProgress"],
    ["a route on its way, recorded in capitals", { record: { ...ROUTE_RECORD, operationId: ROUTE_ID.toUpperCase() }, route: ON_ITS_WAY }, false, "routeProgress"],
    // Another route's figures are never shown as the recorded payment's progress.
    ["another route on its way", { record: ROUTE_RECORD, route: { ...ON_ITS_WAY, id: OTHER_ROUTE_ID } }, false, "status"],
  ] as const)("%s", async (_name, patch, recoveryOnly, view) => {
    const { sendView } = await import("./send-view");
    const w = world();
    const c = await open(w);
    expect(sendView({ ...c.snapshot(), ...(patch as Partial<SendSnapshot>) }, recoveryOnly)).toBe(view);
  });
});

describe("unreadable payment stores", () => {
  it("block Send until the user sets them aside, and are kept for support", async () => {
    const w = world();
    w.store.set(`ombrevale.pending-send.v1.${WALLET}`, "{not json");
    const c = await open(w);
    expect(c.snapshot().recordError).not.toBeNull();
    expect(c.snapshot().unreadableStores).toBe(true);
    c.setAsideUnreadableStores();
    expect(c.snapshot()).toMatchObject({ recordError: null, unreadableStores: false, record: null });
    expect(w.store.has(`ombrevale.pending-send.v1.${WALLET}`)).toBe(false);
    expect([...w.store.values()]).toContain("{not json");
  });
});

describe("recent approvals", () => {
  it("re-reads open approvals by id and names each status", async () => {
    const { RecentApprovals } = await import("./recent-approvals");
    const w = world();
    w.route("GET /api/bitcoin/noncustodial/approvals", () => [
      { approvalId: "a-1", state: "SIGNED" },
      { approvalId: "a-2", state: "EXPIRED" },
      { approvalId: "a-3", state: "REJECTED" },
      { approvalId: "a-4", state: "CANCELLED" },
      { approvalId: "a-5", state: "ISSUED" },
    ]);
    w.route("GET /api/bitcoin/noncustodial/approvals/a-1", () => ({ approvalId: "a-1", state: "BROADCAST", txid: TXID }));
    const { pagePaymentRequests } = await import("./payment-requests");
    const list = new RecentApprovals({ requests: pagePaymentRequests, session: w.env.session, timers: pageTimers }, WALLET);
    await list.refresh();
    expect(list.snapshot().rows?.map((row) => [row.summary.approvalId, row.status, row.txid])).toEqual([
      ["a-1", "broadcast", TXID],
      ["a-2", "expired", null],
      ["a-3", "conflicted", null],
      ["a-4", "cancelled", null],
      ["a-5", "pending", null],
    ]);
    list.dispose();
  });

  // The read of an open approval, as the service may answer it.
  it.each<[string, Record<string, unknown>, [string, string | null]]>([
    ["under its id in capitals is taken", { approvalId: "7C2E9A41-5B3D-4E8F-A1C6-2D4B6F8E0A13", state: "BROADCAST", txid: TXID }, ["broadcast", TXID]],
    ["under another approval's id is passed over", { approvalId: "11111111-2222-4333-8444-555555555555", state: "CONFIRMED", txid: TXID }, ["pending", null]],
    ["under no id is passed over", { state: "CONFIRMED", txid: TXID }, ["pending", null]],
  ])("a re-read answered %s", async (_name, answer, shown) => {
    const { RecentApprovals } = await import("./recent-approvals");
    const w = world();
    const approvalId = "7c2e9a41-5b3d-4e8f-a1c6-2d4b6f8e0a13";
    w.route("GET /api/bitcoin/noncustodial/approvals", () => [{ approvalId, state: "SIGNED" }]);
    w.route(`GET /api/bitcoin/noncustodial/approvals/${approvalId}`, () => answer);
    const { pagePaymentRequests } = await import("./payment-requests");
    const list = new RecentApprovals({ requests: pagePaymentRequests, session: w.env.session, timers: pageTimers }, WALLET);
    await list.refresh();
    expect(list.snapshot().rows?.map((row) => [row.status, row.txid])).toEqual([shown]);
    list.dispose();
  });
});

describe("the presentation watch", () => {
  it("releases an original payment the service no longer shows on Send, and only then", async () => {
    const w = world();
    const id = "20000000-0000-4000-8000-000000000002";
    w.store.set(`ombrevale.pending-send.v1.${WALLET}`, JSON.stringify({ walletId: WALLET, kind: "private", operationId: id }));
    let completed = false;
    w.route(`GET /api/payments/presentation/private/${id}`, () => ({
      version: 1,
      walletId: WALLET,
      kind: "private",
      operationId: id,
      state: completed ? "COMPLETED" : "queued",
      direction: "PRIVATE_TO_PRIVATE",
      createdAt: "2026-12-14T11:00:00.000Z",
      serverNow: "2026-12-14T12:00:00.000Z",
      external: false,
      completed,
      showOnSend: !completed,
      externalSendDeadline: null,
      reason: completed ? "VERIFIED_COMPLETION" : "PENDING",
      financialStateChanged: false,
      statusCheckIntervalSeconds: 120,
    }));
    const c = await open(w);
    expect(c.snapshot().record?.operationId).toBe(id);
    completed = true;
    await vi.advanceTimersByTimeAsync(120_000);
    expect(c.snapshot().record).toBeNull();
    expect(JSON.parse(w.store.get(`ombrevale.payment-history.v1.${WALLET}`) ?? "[]")).toEqual([{ walletId: WALLET, kind: "private", operationId: id }]);
    expect(w.env.navigate).toHaveBeenCalledWith("/send");
  });
});

describe("a Bitcoin payment reopened from Activity", () => {
  it("shows its receipt once the approval and the list agree", async () => {
    const w = world();
    const id = "30000000-0000-4000-8000-000000000003";
    w.store.set(`ombrevale.payment-history.v1.${WALLET}`, JSON.stringify([{ walletId: WALLET, kind: "bitcoinClient", operationId: id }]));
    w.route(`GET /api/bitcoin/noncustodial/approvals/${id}`, () => ({ approvalId: id, state: "BROADCAST", txid: TXID }));
    w.route("GET /api/bitcoin/noncustodial/approvals", () => [
      {
        approvalId: id,
        state: "BROADCAST",
        txid: TXID,
        network: "regtest",
        recipient: BCRT,
        recipientAmountSats: "100000",
        serviceFeeSats: "0",
        minerFeeSats: "141",
        totalDebitSats: "100141",
      },
    ]);
    const c = await open(w, false, { payment: id, kind: "bitcoinClient" });
    await vi.advanceTimersByTimeAsync(0);
    const { sendView } = await import("./send-view");
    expect(sendView(c.snapshot(), false)).toBe("receipt");
    expect(c.snapshot().urlReceipt).toMatchObject({ reference: id, txid: TXID, amountSats: "100000", networkFeeSats: "141" });
  });
});

describe("every quote the preview receives, on every path", () => {
  type QuoteTerms = { destination: string; amount: bigint; feeBps: number; tierId: string; network: string };

  /** The network a quote of the path names: the private network for a plain private transfer, else the configured Bitcoin one. */
  const networkOf = (path: "private" | "payout" | "mixed") => (path === "private" ? "ombrevale-test" : "regtest");

  /** A quote of the path's direction whose figures close for `t`. */
  function quoteOf(path: "private" | "payout" | "mixed", t: QuoteTerms): Record<string, unknown> {
    const common = { destination: t.destination, tierId: t.tierId, network: t.network, feeBps: t.feeBps, policyVersion: 3, sufficient: true, signerAvailable: true };
    const n = t.amount;
    const rate = (basis: bigint) => (basis * BigInt(t.feeBps) + 9_999n) / 10_000n;
    if (path === "private") {
      const fee = rate(n);
      return {
        ...common,
        direction: "PRIVATE_TO_PRIVATE",
        amountSats: n.toString(),
        serviceFeeSats: fee.toString(),
        minerFeeSats: "0",
        totalRequiredSats: (n + fee).toString(),
        privateAvailableSats: "5000000",
        confirmedClientSats: "0",
        combinedAvailableSats: "5000000",
        privateContributionSats: "0",
        mainnetContributionSats: "0",
        fundingFeeMaxSats: "0",
        feeExemptionRevision: "1",
        feeExempt: false,
        requiresRouting: false,
      };
    }
    const routed = { ...common, requiresRouting: true, serviceFeeCapSats: "100000000", jointFundingVersion: 1, feeExemptionRevision: "1", feeExempt: false };
    if (path === "payout") {
      const fee = rate(n);
      const total = n + fee + 500n;
      return {
        ...routed,
        direction: "PRIVATE_TO_MAINNET",
        amountSats: n.toString(),
        serviceFeeSats: fee.toString(),
        minerFeeSats: "500",
        totalRequiredSats: total.toString(),
        privateAvailableSats: "5000000",
        confirmedClientSats: "0",
        combinedAvailableSats: "5000000",
        privateContributionSats: total.toString(),
        mainnetContributionSats: "0",
        fundingFeeMaxSats: "0",
        privateFeeBasisSats: n.toString(),
        mainnetRecipientSats: "0",
      };
    }
    const pc = 30_000n;
    const fee = rate(pc);
    const mc = n + fee + 500n - pc;
    return {
      ...routed,
      direction: "MIXED_TO_MAINNET",
      amountSats: n.toString(),
      serviceFeeSats: fee.toString(),
      minerFeeSats: "500",
      totalRequiredSats: (pc + mc + 200n).toString(),
      privateAvailableSats: pc.toString(),
      confirmedClientSats: "10000000",
      combinedAvailableSats: "10030000",
      privateContributionSats: pc.toString(),
      mainnetContributionSats: mc.toString(),
      fundingFeeMaxSats: "200",
      bridgeFundingMinimumSats: "294",
      privateFeeBasisSats: pc.toString(),
      mainnetRecipientSats: (n - pc).toString(),
    };
  }

  /** A route session that binds whatever quote reaches it. */
  function bindingRoutes() {
    let reviewed: ReviewedRoute | undefined;
    const preview = vi.fn((quote: RouteQuote) => {
      reviewed = { quote: quoteTerms(quote), policyVersion: "3", binding: {} };
      return Promise.resolve();
    });
    const refuse = () => Promise.reject(new Error("not in this test"));
    const port: RouteSessionPort = {
      get reviewed() {
        return reviewed;
      },
      preview,
      open: refuse,
      confirm: refuse,
      submit: refuse,
      resume: refuse,
      openResumed: refuse,
      confirmExisting: refuse,
      cancel: refuse,
      read: refuse,
      active: () => Promise.resolve(null),
      drop: () => (reviewed = undefined),
    };
    return { port, preview };
  }

  const members: ReadonlyArray<[string, (t: QuoteTerms, path: "private" | "payout" | "mixed") => QuoteTerms]> = [
    ["another destination", (t, path) => ({ ...t, destination: path === "private" ? OTHER_PRIVATE : OTHER_BCRT })],
    ["another amount", (t) => ({ ...t, amount: t.amount + 1_000n })],
    ["another tier", (t) => ({ ...t, tierId: "express" })],
    // A private quote naming the Bitcoin network is as wrong as a Bitcoin one naming another.
    ["another network", (t, path) => ({ ...t, network: path === "private" ? "regtest" : "signet" })],
    ["a 50 % service fee", (t) => ({ ...t, feeBps: 5_000 })],
  ];
  const paths = [
    ["a private transfer", "private", "private", PRIVATE],
    ["a private-first Bitcoin payout", "payout", "bitcoin", BCRT],
    ["a mixed Bitcoin payout", "mixed", "bitcoin", BCRT],
  ] as const;

  it.each(paths.flatMap(([name, path, type, recipient]) => members.map(([member, change]) => [`${name}: ${member}`, path, type, recipient, change] as const)))(
    "%s is refused with its reason before it is shown or bound, and no funds notice",
    async (_name, path, type, recipient, change) => {
      const w = world();
      let tampered = false;
      w.route("POST /api/balance-routing/preview", (body) => {
        const asked: QuoteTerms = { destination: body["destination"] as string, amount: BigInt(body["amountSats"] as string), feeBps: 100, tierId: body["tierId"] as string, network: networkOf(path) };
        return quoteOf(path, tampered ? change(asked, path) : asked);
      });
      const routes = bindingRoutes();
      const c = await openWithRoutes(w, routes.port);
      c.edit({ transferType: type, recipient, amount: "0.001" });
      await vi.advanceTimersByTimeAsync(500);
      expect(c.snapshot().funds?.state).toBe("ready");
      tampered = true;
      await c.preview();
      const s = c.snapshot();
      expect(s.phase).toBe("compose");
      expect(s.preview).toBeNull();
      expect(s.fundsNotice).toBeNull();
      expect(w.toasts).toEqual([["Preview Failed", "The quote does not match the requested transfer. Review the transfer again."]]);
      expect(routes.preview).not.toHaveBeenCalled();
      expect(posts(w, "/api/transfers/preview")).toHaveLength(0);
    },
  );

  it.each(paths)("%s as asked is shown", async (_name, path, type, recipient) => {
    const w = world();
    w.route("POST /api/balance-routing/preview", (body) =>
      quoteOf(path, { destination: body["destination"] as string, amount: BigInt(body["amountSats"] as string), feeBps: 100, tierId: body["tierId"] as string, network: networkOf(path) }),
    );
    const routes = bindingRoutes();
    const c = await openWithRoutes(w, routes.port);
    c.edit({ transferType: type, recipient, amount: "0.001" });
    await vi.advanceTimersByTimeAsync(500);
    await c.preview();
    expect(w.toasts).toEqual([]);
    expect(c.snapshot().phase).toBe("preview");
    expect(routes.preview).toHaveBeenCalledTimes(path === "private" ? 0 : 1);
  });

  it("a shortage the service reports at preview opens the funds notice, not a toast", async () => {
    const w = world();
    let short = false;
    const quote = w.routes.get("POST /api/balance-routing/preview");
    w.route("POST /api/balance-routing/preview", (body, p) =>
      short ? new Reply(409, { error: "insufficient private balance", code: "SEND_INSUFFICIENT_FUNDS" }) : quote?.(body, p),
    );
    const c = await open(w);
    await composePrivate(c);
    short = true;
    await c.preview();
    expect(w.toasts).toEqual([]);
    expect(c.snapshot().fundsNotice).toMatchObject({ kind: "insufficient" });
  });
});

describe("a plain private transfer, held to its quote and the chosen tier (1 %)", () => {
  const AMOUNT = 100_000n;
  type Answer = Record<string, unknown>;

  /** The service's plain private quote for 0.001 BTC charging `fee` (total closing), stating `feeBps` when given. */
  function plainQuote(feeBps: number | undefined, fee: bigint, extra: Answer = {}): Answer {
    const total = (AMOUNT + fee).toString();
    return {
      direction: "PRIVATE_TO_PRIVATE",
      network: "ombrevale-test",
      destination: PRIVATE,
      tierId: "standard",
      policyVersion: 3,
      amountSats: AMOUNT.toString(),
      serviceFeeSats: fee.toString(),
      minerFeeSats: "0",
      totalRequiredSats: total,
      privateAvailableSats: "5000000",
      confirmedClientSats: "0",
      combinedAvailableSats: "5000000",
      privateContributionSats: total,
      mainnetContributionSats: "0",
      fundingFeeMaxSats: "0",
      ...(feeBps === undefined ? {} : { feeBps }),
      feeExemptionRevision: "1",
      feeExempt: false,
      sufficient: true,
      requiresRouting: false,
      signerAvailable: true,
      ...extra,
    };
  }

  /** The transfer preview that restates `quote`, with `extra` changed. */
  function restating(quote: Answer, extra: Answer = {}): Answer {
    return {
      amountSats: quote["amountSats"],
      serviceFeeSats: quote["serviceFeeSats"],
      minerFeeSats: "0",
      totalDeductedSats: quote["totalRequiredSats"],
      feeBps: quote["feeBps"] ?? 100,
      selectedTierId: quote["tierId"],
      completionDelaySeconds: 86_400,
      feeExemptionRevision: quote["feeExemptionRevision"],
      feeExempt: quote["feeExempt"],
      feeRateGbpMinorPerBtc: "5000000",
      ...extra,
    };
  }

  async function composed(quote: Answer, preview: Answer = restating(quote)) {
    const w = world();
    w.route("POST /api/balance-routing/preview", () => quote);
    w.route("POST /api/transfers/preview", () => preview);
    const c = await open(w);
    await composePrivate(c);
    return { w, c };
  }

  /** A sound quote of a route funded from Bitcoin alone, charging nothing. */
  const fundedFromBitcoin: Answer = {
    ...plainQuote(100, 0n),
    direction: "MAINNET_TO_PRIVATE",
    network: "regtest",
    minerFeeSats: "500",
    totalRequiredSats: "100500",
    privateAvailableSats: "0",
    confirmedClientSats: "100500",
    combinedAvailableSats: "100500",
    privateContributionSats: "0",
    fundingFeeMaxSats: "500",
    bridgeFundingMinimumSats: "294",
    privateFeeBasisSats: "0",
    mainnetRecipientSats: "100000",
    serviceFeeCapSats: "100000000",
    feeExemptionRevision: "1",
    feeExempt: false,
    jointFundingVersion: 1,
    requiresRouting: true,
  };

  const REQUEST_MISMATCH = "The quote does not match the requested transfer. Review the transfer again.";
  const UNVERIFIED = "The quoted amounts could not be verified.";
  const FEE_MISMATCH = "The service fee does not match the Private-funded amount. Request a fresh quote.";
  const PREVIEW_MISMATCH = "The private transfer preview does not match the quote. Review the payment again.";
  const sound = plainQuote(100, 1_000n);

  it.each([
    ["names the Bitcoin network", plainQuote(100, 1_000n, { network: "regtest" }), REQUEST_MISMATCH],
    ["charges 50 % stating no rate", plainQuote(undefined, 50_000n), FEE_MISMATCH],
    ["charges 50 % stating the tier's 1 %", plainQuote(100, 50_000n), FEE_MISMATCH],
    ["charges 1 % stating 0.5 %", plainQuote(50, 1_000n), FEE_MISMATCH],
    ["states a rate above the tier's", plainQuote(150, 1_500n), REQUEST_MISMATCH],
    ["charges more than the cap it names", plainQuote(100, 1_000n, { serviceFeeCapSats: "500" }), FEE_MISMATCH],
    // Neither a plain transfer (held to the tier's fee) nor a route (reviewed and bound): no path may take it.
    ["is a route's but does not say it is routed", { ...fundedFromBitcoin, requiresRouting: undefined }, UNVERIFIED],
    ["does not say whether it is routed", plainQuote(100, 1_000n, { requiresRouting: undefined }), UNVERIFIED],
  ])("a quote that %s fails the funds check, and a preview asked anyway shows and signs nothing", async (_name, quote, reason) => {
    const { w, c } = await composed(quote);
    expect(c.snapshot().funds).toMatchObject({ state: "blocked", message: reason });
    expect(c.canPreview()).toBe(false);
    await c.preview();
    expect(c.snapshot().phase).toBe("compose");
    expect(c.snapshot().fundsNotice).toBeNull();
    expect(w.toasts).toEqual([["Preview Failed", reason]]);
    expect(posts(w, "/api/transfers/preview")).toHaveLength(0);
  });

  it.each([
    ["names another tier", restating(sound, { selectedTierId: "express" }), sound],
    ["states another rate", restating(sound, { feeBps: 5_000 }), sound],
    ["charges another fee", restating(sound, { serviceFeeSats: "50000", totalDeductedSats: "150000" }), sound],
    ["debits another total", restating(sound, { totalDeductedSats: "101001" }), sound],
    ["names another tier's delay", restating(sound, { completionDelaySeconds: 1_200 }), sound],
    ["claims a fee exemption the quote does not give", restating(sound, { feeExempt: true }), sound],
    ["names another exemption revision", restating(sound, { feeExemptionRevision: "99" }), sound],
    [
      "states an exemption its quote never gave",
      restating(sound),
      plainQuote(100, 1_000n, { feeExemptionRevision: undefined, feeExempt: undefined }),
    ],
  ])("a transfer preview that %s is refused: nothing shown, authorised or signed", async (_name, preview, quote) => {
    const { w, c } = await composed(quote, preview);
    expect(c.snapshot().funds?.state).toBe("ready");
    await c.preview();
    expect(c.snapshot().phase).toBe("compose");
    expect(c.snapshot().preview).toBeNull();
    expect(w.toasts).toEqual([["Preview Failed", PREVIEW_MISMATCH]]);
    await c.openDialog();
    expect(posts(w, "/api/bitcoin/send-authorization/preview")).toHaveLength(0);
    expect(w.native.signAuthorizedTransaction).not.toHaveBeenCalled();
  });

  it.each([
    ["at the tier's rate", plainQuote(100, 1_000n), 1],
    ["exempt from the fee", plainQuote(0, 0n, { feeExempt: true }), 0],
    ["at a lower rate it states", plainQuote(50, 500n), 0.5],
    ["capped below what the rate gives", plainQuote(100, 300n, { serviceFeeCapSats: "300" }), 0.3],
  ])("a quote %s: the form and the preview show the percent it charges, and the intent carries its tier and rate", async (_name, quote, percent) => {
    const w = world();
    w.route("POST /api/balance-routing/preview", () => quote);
    w.route("POST /api/transfers/preview", () => restating(quote));
    const c = await open(w);
    c.edit({ transferType: "private", recipient: PRIVATE, amount: "0.001" });
    expect(c.selectedTierPercent).toBe(1);
    await vi.advanceTimersByTimeAsync(500);
    expect(c.selectedTierPercent).toBe(percent);
    await c.preview();
    expect(c.snapshot().preview).toMatchObject({ feePercent: percent, selectedTierId: "standard", serviceFeeSats: quote["serviceFeeSats"] });
    await c.openDialog();
    const sent = JSON.parse(posts(w, "/api/bitcoin/send-authorization/preview")[0]?.body ?? "{}") as { intent?: PrivateIntent };
    expect(sent.intent).toMatchObject({ network: "ombrevale-test", tierId: "standard", feeBps: quote["feeBps"], serviceFeeSats: quote["serviceFeeSats"] });
    expect(w.toasts).toEqual([]);
  });

  it.each([
    ["charges internal fees", true],
    ["charges no internal fees", false],
  ])("a policy that %s: the preview and the intent take the tier's texts and the policy's fee switch, whatever the service's preview states", async (_name, charging) => {
    const w = world();
    const policy = w.routes.get("GET /api/fee-policy");
    w.route("GET /api/fee-policy", (body, p) => ({ ...(policy?.(body, p) as Answer), internalFeeEnabled: charging }));
    // With fees off the tier charges nothing, and so does the quote.
    const quote = charging ? sound : plainQuote(0, 0n);
    w.route("POST /api/balance-routing/preview", () => quote);
    w.route("POST /api/transfers/preview", () =>
      restating(quote, { tierName: "Express", estimatedWindow: "up to 20 minutes", timingText: "x", internalFeeEnabled: !charging }),
    );
    const c = await open(w);
    await composePrivate(c);
    await c.preview();
    expect(w.toasts).toEqual([]);
    expect(c.snapshot().preview).toMatchObject({ tierName: "Standard", estimatedWindow: "up to 1 day", timingText: "up to 1 day", internalFeeEnabled: charging });
    await c.openDialog();
    const sent = JSON.parse(posts(w, "/api/bitcoin/send-authorization/preview")[0]?.body ?? "{}") as { intent?: PrivateIntent };
    expect(sent.intent).toMatchObject({ timingText: "up to 1 day", internalFeeEnabled: charging, feeExemptionRevision: "1", feeExempt: false });
  });

  it("a private transfer funded from Bitcoin alone: the form shows the 0 % its route charges, not the tier's", async () => {
    const w = world({ privateBalance: "0" });
    w.route("POST /api/balance-routing/preview", () => fundedFromBitcoin);
    const c = await open(w);
    await composePrivate(c);
    expect(c.snapshot().funds?.state).toBe("ready");
    expect(c.selectedTierPercent).toBe(0);
  });
});

describe("a mistyped password or code in the authorisation dialog", () => {
  /** Scripts the service's acceptance of the payment `kind` and answers its operation id. */
  function accepting(w: World, c: SendController, kind: "private" | "bitcoin"): string {
    if (kind === "private") {
      const id = c.paymentIdentity.paymentIntentId;
      w.route("POST /api/transfers", () => ({ status: "queued" }));
      w.route(`GET /api/transfers/${id}/status`, () => ({ paymentIntentId: id, status: "queued" }));
      return id;
    }
    const approvalId = c.snapshot().approval?.approval.approvalId ?? "";
    w.route("POST /api/bitcoin/noncustodial/submit", () => ({ state: "BROADCAST", approvalId, txid: TXID }));
    w.route(`GET /api/bitcoin/noncustodial/approvals/${approvalId}`, () => ({ approvalId, state: "BROADCAST", txid: TXID }));
    return approvalId;
  }

  const mistakes = [
    ["a wrong vault password", "password"],
    ["a refused authenticator code", "code"],
    ["a missing authenticator code", "missing"],
  ] as const;

  it.each((["private", "bitcoin"] as const).flatMap((kind) => mistakes.map(([name, mistake]) => [`${kind}: ${name}`, kind, mistake] as const)))(
    "%s is corrected in the same dialog: the next submit prepares a fresh authorisation and completes",
    async (_name, kind, mistake) => {
      const w = world({ totp: true, ...(kind === "bitcoin" ? { privateBalance: "0" } : {}) });
      const issue = w.routes.get("POST /api/bitcoin/send-authorization");
      let refusals = mistake === "password" ? 0 : 1;
      w.route("POST /api/bitcoin/send-authorization", (body, p) => {
        if (refusals > 0) {
          refusals -= 1;
          return body["totpCode"] === undefined
            ? new Reply(403, { error: "fresh authenticator factor required", code: "MFA_REQUIRED" })
            : new Reply(403, { error: "authenticator factor rejected", code: "TOTP_INVALID" });
        }
        return issue?.(body, p);
      });
      const c = await open(w);
      await (kind === "private" ? reviewPrivate(c) : reviewBitcoin(c));
      const operationId = accepting(w, c, kind);
      await c.openDialog();
      await vi.advanceTimersByTimeAsync(0);
      if (mistake === "password") {
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
        w.native.authorizeSend.mockImplementationOnce(() => Promise.reject("vault authentication failed"));
      }
      await c.confirm("password", mistake === "missing" ? "" : "123456", "");
      expect(c.snapshot().dialog?.error).toEqual({ key: mistake === "password" ? "txIncorrectPassword" : "txInvalidAuthenticator" });
      // The cancel goes out once the session in force has been read.
      await vi.advanceTimersByTimeAsync(0);
      expect(w.held.challenges.size).toBe(0);

      await c.confirm("password", "654321", "");
      expect(posts(w, "/api/bitcoin/send-authorization/preview")).toHaveLength(2);
      expect(c.snapshot().dialog).toBeNull();
      expect(c.snapshot().phase).toBe("success");
      expect(c.snapshot().receipt?.reference).toBe(operationId);
      expect(w.toasts).toEqual([]);
    },
  );

  it("says expired when the approval really expired meanwhile", async () => {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    await reviewBitcoin(c);
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
    w.native.authorizeSend.mockImplementationOnce(() => Promise.reject("vault authentication failed"));
    await c.confirm("wrong", "", "");
    w.clock.now += 3_600_000;
    await c.confirm("password", "", "");
    expect(c.snapshot().dialog?.error).toEqual({ key: "raw", text: "The Bitcoin approval expired. Return and preview again." });
    expect(w.native.signAuthorizedApprovedBitcoin).not.toHaveBeenCalled();
  });

  it("after any other refusal the payment is reviewed again, nothing prepared anew", async () => {
    const w = world();
    const c = await open(w);
    await reviewPrivate(c);
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    w.native.signAuthorizedTransaction.mockImplementationOnce(() => Promise.reject(new Error("SEND_LOCAL_SIGNING_FAILED")));
    await c.confirm("password", "", "");
    await c.confirm("password", "", "");
    expect(c.snapshot().dialog?.error).toEqual({ key: "raw", text: "Transfer authorisation expired. Review the transfer again." });
    expect(posts(w, "/api/bitcoin/send-authorization/preview")).toHaveLength(1);
  });
});

describe("the form belongs to the user", () => {
  it("keeps the transfer type, recipient and amount through every refetch and poll", async () => {
    const w = world({ privateBalance: "0" });
    const c = await open(w);
    c.edit({ transferType: "bitcoin", recipient: BCRT, amount: "0.001" });
    // Two minutes of policy refreshes, funds rechecks, status and approval polls.
    await vi.advanceTimersByTimeAsync(120_000);
    expect(c.snapshot().form).toEqual({ transferType: "bitcoin", recipient: BCRT, amount: "0.001", feeTierId: undefined });
    expect(c.snapshot().phase).toBe("compose");
  });

  it("runs no funds check while the screen's own field rules refuse the input", async () => {
    const w = world();
    const c = await open(w);
    c.edit({ transferType: "private", recipient: PRIVATE, amount: "0.001" });
    c.setInputBlocked(true);
    await vi.advanceTimersByTimeAsync(500);
    expect(c.snapshot().funds).toBeNull();
    expect(posts(w, "/api/balance-routing/preview")).toHaveLength(0);
    c.setInputBlocked(false);
    await vi.advanceTimersByTimeAsync(500);
    expect(c.snapshot().funds?.state).toBe("ready");
    expect(posts(w, "/api/balance-routing/preview")).toHaveLength(1);
  });
});
