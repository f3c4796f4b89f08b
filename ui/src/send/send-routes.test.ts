// @vitest-environment node
// The Send screen's controller carrying balance routes: one mainnet-to-private
// route end to end against the development service, then the transitions a
// route's failures and later states make, with a scripted route session.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { phraseWallet, TEST_PHRASE } from "../../../tools/wallet-service/send-support";
import { call, newTestWallet, signIn, signText, testService } from "../../../tools/wallet-service/test-support";
import { ApiRuntimeError } from "../api/runtime-error";
import { sha256Hex } from "../crypto/sha256-hex";
import { bytesToWords, encodeBech32 } from "../payments/bech32";
import type { DesktopSession } from "../session/service-session";
import { serviceSendEnvironment } from "../testing/service-send-environment";
import { sessionCancels } from "../testing/session-cancels";
import { GuardedStorage } from "../storage/page-storage";
import { bindingOf, chainDeps, fakeNative as fakeRouteNative, fakeRecords, ROUTE_ID, sampleRoute, scriptedRoutes } from "../testing/route-fixtures";
import { OriginalPaymentStore } from "./records/store";
import type { RouteTransport } from "./routes/route-api";
import { routeApi, withPendingCancels } from "./routes/route-api";
import type { DialogOutcome, RouteChainDeps, RouteContext, SignedRoute, SubmissionOutcome } from "./routes/route-chain";
import { PREPARATION_NOT_CLOSED, STILL_SETTLING } from "./routes/route-chain";
import { ORIGINAL_CHANGED, resumeRoute } from "./routes/existing-routes";
import { fieldMismatch } from "./routes/bindings";
import { gatedRouteDeps } from "./routes/route-gate";
import { ROUTE_TEXTS_EN } from "./routes/route-texts-en";
import type { Route } from "./routes/route-model";
import { storeRouteRecords } from "./routes/route-records";
import type { RouteSessionPort } from "./routes/route-session";
import { BalanceRouteSession } from "./routes/route-session";
import type { SendEnvironment, SendNative } from "./send-controller";
import { SendController } from "./send-controller";
import { sendView } from "./send-view";

const PRIVATE = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(7))], "bech32m");
const OTHER_PRIVATE = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(9))], "bech32m");
const BCRT = encodeBech32("bcrt", [0, ...bytesToWords(new Uint8Array(20).fill(3))], "bech32");
const OTHER_BCRT = encodeBech32("bcrt", [0, ...bytesToWords(new Uint8Array(20).fill(4))], "bech32");

function memoryStore(): { store: Map<string, string>; storage: OriginalPaymentStore } {
  const store = new Map<string, string>();
  const storage = new OriginalPaymentStore(
    new GuardedStorage({
      getItem: (key) => store.get(key) ?? null,
      setItem: (key, value) => void store.set(key, value),
      removeItem: (key) => void store.delete(key),
    }),
  );
  return { store, storage };
}

function fakeNative(signPsbt: (psbt: string) => string): SendNative {
  return {
    isWatchOnly: () => Promise.resolve(false),
    publicBitcoinAccount: () => Promise.reject(new Error("not used")),
    authorizeSend: () => Promise.resolve("capability"),
    signAuthorizedTransaction: () => Promise.reject(new Error("not used")),
    signAuthorizedApprovedBitcoin: (_envelope, psbt) => Promise.resolve(signPsbt(psbt)),
    securityState: () => Promise.resolve("UNLOCKED"),
    onSecurityChange: () => Promise.resolve(() => undefined),
  };
}

let controllers: SendController[] = [];
beforeEach(() => {
  vi.useFakeTimers({ now: Date.parse("2026-01-15T12:00:00Z") });
});
afterEach(() => {
  for (const c of controllers) {
    c.dispose();
  }
  controllers = [];
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** The real session with some of its steps replaced. */
function overridden(real: BalanceRouteSession, over: Partial<RouteSessionPort>): RouteSessionPort {
  return {
    get reviewed() {
      return real.reviewed;
    },
    preview: (quote) => real.preview(quote),
    open: (version) => real.open(version),
    confirm: (context, entry) => real.confirm(context, entry),
    submit: (signed, shown) => real.submit(signed, shown),
    resume: (routeId, walletId, network) => real.resume(routeId, walletId, network),
    openResumed: (resumed, walletId) => real.openResumed(resumed, walletId),
    confirmExisting: (context, entry) => real.confirmExisting(context, entry),
    cancel: (routeId) => real.cancel(routeId),
    read: (routeId) => real.read(routeId),
    active: () => real.active(),
    drop: () => real.drop(),
    ...over,
  };
}

/** A hostile service: rewrites the development service's answer to a request, or refuses it with an error. */
type Tamper = (method: string, path: string, reply: Record<string, unknown>) => Record<string, unknown> | Error;

interface WorldOptions {
  /** Steps of the route session replaced by the test. */
  readonly over?: (storage: OriginalPaymentStore, walletId: string, real: BalanceRouteSession) => Partial<RouteSessionPort>;
  /** A route recorded as the original payment before the screen opens. */
  readonly recorded?: boolean;
  readonly tamper?: Tamper;
  /** Requests the service never receives: they fail as if it were unreachable. */
  readonly refuse?: (method: string, path: string) => boolean;
}

/** A signed-in wallet of the development service with confirmed outputs and no private balance. */
async function serviceWorld(options: WorldOptions = {}) {
  const { service, clock } = testService({ sessionSeconds: 86_400 });
  const holder = newTestWallet();
  const { walletId, deviceId, token } = await signIn(service, holder);
  const wallet = phraseWallet(TEST_PHRASE);
  await call(service, "POST", "/api/bitcoin/noncustodial/account", { token, body: wallet.account });
  service.network.fund(walletId, [50_000n, 30_000n]);
  /** The service's answer after the test's tampering: a status and its JSON text. */
  const answer = async (method: string, path: string, body: string | undefined) => {
    if (options.refuse?.(method, path) === true) {
      return { status: 503, json: { error: "unavailable" } as Record<string, unknown> };
    }
    const reply = await call(service, method, path, { token, ...(body === undefined ? {} : { body }) });
    const json = reply.json;
    const tampered = reply.status < 300 && json !== undefined && json !== null && options.tamper !== undefined ? options.tamper(method, path, json) : json;
    if (tampered instanceof Error) {
      return { status: 503, json: { error: tampered.message } as Record<string, unknown> };
    }
    return { status: reply.status, json: tampered };
  };
  vi.stubGlobal(
    "fetch",
    vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      const target = url.replace(/^[a-z]+:\/\/[^/]+/, "");
      const reply = await answer((init?.method ?? "GET").toUpperCase(), target, typeof init?.body === "string" ? init.body : undefined);
      return new Response(reply.json === undefined ? null : JSON.stringify(reply.json), { status: reply.status, headers: { "content-type": "application/json" } });
    }),
  );
  const transport: RouteTransport = async (path, init) => {
    const reply = await answer(init.method, `/api${path}`, init.body);
    if (reply.status >= 300) {
      throw new ApiRuntimeError("REQUEST_REJECTED", String(reply.json?.error), { endpoint: path, status: reply.status, payload: reply.json });
    }
    return reply.json ?? null;
  };
  /** The native signing calls of the route steps, in order, and the bindings `authorize_send` was given. */
  const signing: string[] = [];
  const authorised: string[] = [];
  const { store, storage } = memoryStore();
  const session: DesktopSession = { walletId, deviceId, accessToken: token, mfaComplete: true, local: {} as DesktopSession["local"] };
  const api = routeApi(transport);
  const cancels = sessionCancels(() => Promise.resolve(session));
  const deps: RouteChainDeps = {
    // As in the page, the route's cancels go through the wallet's pending cancels.
    api: withPendingCancels(api, cancels(walletId)),
    records: storeRouteRecords(storage, walletId),
    native: {
      authorizeSend: (binding) => {
        authorised.push(binding);
        return Promise.resolve("capability");
      },
      signApprovedBitcoin: (_envelope, psbt) => {
        signing.push("funding");
        return Promise.resolve(wallet.sign(psbt));
      },
      // The customer policy is signed with the device key the service knows.
      signCanonical: (payload) => {
        signing.push("payout");
        return Promise.resolve(signText(holder.device, payload));
      },
    },
    readRoute: (routeId) => api.read(routeId),
    now: () => new Date(clock.now()),
    randomUUID: () => crypto.randomUUID(),
    sha256Hex: (text) => sha256Hex(text),
    sleep: () => Promise.resolve(),
  };
  const toasts: [string, string][] = [];
  const env: SendEnvironment = serviceSendEnvironment({
    native: fakeNative((psbt) => wallet.sign(psbt)),
    session: () => Promise.resolve(session),
    readWithSession: (task) => task(session),
    storage,
    now: () => clock.now(),
    toast: (title, description) => toasts.push([title, description]),
    cancels,
    routes: (_session, gate) => {
      const real = new BalanceRouteSession(gatedRouteDeps(deps, gate));
      return overridden(real, options.over?.(storage, walletId, real) ?? {});
    },
  });
  if (options.recorded === true) {
    storage.writeRecord({ walletId, kind: "balanceRoute", operationId: ROUTE_ID });
  }
  const open = async () => {
    const controller = new SendController(env, { walletId, recoveryOnly: false, query: {} });
    controllers.push(controller);
    controller.start();
    await vi.advanceTimersByTimeAsync(0);
    return controller;
  };
  const c = await open();
  /** The program started again: the screen's memory is gone, the page's storage and the service stay. */
  const restart = async (): Promise<SendController> => {
    c.dispose();
    return open();
  };
  return { c, store, storage, walletId, toasts, service, signing, authorised, restart };
}

describe("a mainnet-to-private route through the Send screen", () => {
  it("is previewed, signed, shown in progress, and closed with its receipt by the watch", async () => {
    const { c, storage, walletId, toasts } = await serviceWorld();
    c.edit({ transferType: "private", recipient: PRIVATE, amount: "0.0002" });
    await vi.advanceTimersByTimeAsync(500);
    expect(c.snapshot().funds?.state).toBe("ready");
    await c.preview();
    expect(toasts).toEqual([]);
    expect(c.snapshot().preview).toMatchObject({ kind: "balanceRoute", amountSats: "20000", route: { direction: "MAINNET_TO_PRIVATE" } });
    // Funded from Bitcoin alone, nothing is charged: no tier rate beside a fee of 0.
    expect(c.snapshot().preview).toMatchObject({ serviceFeeSats: "0", feePercent: 0 });
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    expect(c.snapshot().dialog).toMatchObject({ kind: "balanceRoute", authenticator: "off" });
    // The funding's signature is no payout's.
    expect(c.snapshot().dialog?.payout).toBeUndefined();
    await c.confirm("password", "", "");
    const shown = c.snapshot();
    expect(shown.dialog).toBeNull();
    expect(shown.record).toMatchObject({ kind: "balanceRoute" });
    expect(shown.route?.state).toBe("FUNDING_CONFIRMING");
    expect(sendView(shown, false)).toBe("routeProgress");
    // The watch reads the route every 5 s; the service's plan moves it one step per read.
    await vi.advanceTimersByTimeAsync(5_000 * 3);
    const done = c.snapshot();
    expect(sendView(done, false)).toBe("receipt");
    expect(done.receipt).toMatchObject({ direction: "MAINNET_TO_PRIVATE", status: "COMPLETED", amountSats: "20000" });
    expect(storage.readRecord(walletId)).toBeNull();
    expect(storage.readHistory(walletId)).toEqual([{ walletId, kind: "balanceRoute", operationId: done.receipt?.reference }]);
  });
});

async function reviewedRoute(options: WorldOptions) {
  const world = await serviceWorld(options);
  const { c } = world;
  c.edit({ transferType: "private", recipient: PRIVATE, amount: "0.0002" });
  await vi.advanceTimersByTimeAsync(500);
  await c.preview();
  await c.openDialog();
  await vi.advanceTimersByTimeAsync(0);
  expect(c.snapshot().dialog?.kind).toBe("balanceRoute");
  return world;
}

const failed = (failure: Partial<Extract<DialogOutcome, { ok: false }>["failure"]>): DialogOutcome => ({
  ok: false,
  failure: { error: new Error("SEND_PSBT_VALIDATION_FAILED"), renewIdentity: false, ...failure },
});

describe("a route's dialog step that fails", () => {
  it.each([
    {
      name: "a created route that could not be cancelled stays the original payment",
      outcome: failed({ originalPaymentMessage: "The original preparation could not yet be closed. Check that operation before sending again." }),
      writesRecord: true,
      view: "status",
      statusMessage: "The original preparation could not yet be closed. Check that operation before sending again.",
      renewed: false,
      toast: undefined,
    },
    {
      name: "a created route confirmed cancelled renews the payment identity",
      outcome: failed({ renewIdentity: true }),
      writesRecord: false,
      view: "form",
      statusMessage: null,
      renewed: true,
      toast: undefined,
    },
    {
      name: "a preparation the service closed shows why",
      outcome: failed({ preparationClosed: "Request a fresh preview." }),
      writesRecord: false,
      view: "form",
      statusMessage: null,
      renewed: false,
      toast: ["Payment was not prepared", "Request a fresh preview."],
    },
  ])("$name", async ({ outcome, writesRecord, view, statusMessage, renewed, toast }) => {
    const { c, toasts } = await reviewedRoute({
      over: (storage, walletId) => ({
        confirm: () => {
          if (writesRecord) {
            storage.writeRecord({ walletId, kind: "balanceRoute", operationId: ROUTE_ID });
          }
          return Promise.resolve(outcome);
        },
      }),
    });
    const before = c.paymentIdentity.idempotencyKey;
    await c.confirm("password", "", "");
    const s = c.snapshot();
    expect(sendView(s, false)).toBe(view);
    expect(s.statusMessage).toBe(statusMessage);
    expect(c.paymentIdentity.idempotencyKey !== before).toBe(renewed);
    expect(toasts[0]).toEqual(toast);
    if (view === "form") {
      expect(s.dialog?.error).toEqual({ key: "txAuthUnavailableCode", code: "SEND_PSBT_VALIDATION_FAILED" });
    }
  });
});

describe("a signed route's submission", () => {
  it.each([
    ["never reaches a target state keeps the record with the settling text", STILL_SETTLING],
    ["is read back only under other routes' ids keeps the record and says the answers could not be used", ROUTE_TEXTS_EN.routeReadUnusable],
  ])("that %s", async (_name, text) => {
    const { c, storage, walletId } = await reviewedRoute({ over: () => ({ submit: () => Promise.reject(new Error(text)) }) });
    await c.confirm("password", "", "");
    expect(c.snapshot().statusMessage).toBe(text);
    expect(sendView(c.snapshot(), false)).toBe("status");
    expect(storage.readRecord(walletId)?.kind).toBe("balanceRoute");
  });

  it("whose bridge confirmed reopens the dialog for the payout signature", async () => {
    let submitted: SignedRoute | undefined;
    const { c } = await reviewedRoute({
      over: () => ({
        submit: (signed) => {
          submitted = signed;
          const context: RouteContext = { ...signed.context, operation: signed.route, continuation: true };
          return Promise.resolve<SubmissionOutcome>({ kind: "continue", context });
        },
      }),
    });
    await c.confirm("password", "", "");
    await vi.advanceTimersByTimeAsync(0);
    expect(submitted).toBeDefined();
    const s = c.snapshot();
    expect(s.dialog).toMatchObject({ kind: "balanceRoute", busy: false, error: null });
    expect(s.record?.operationId).toBe(submitted?.routeId);
  });
});

describe("a submitted route's reads that name another route", () => {
  /** An earlier route of the wallet's, with its own recipient and amount. */
  const OLDER = "7c2e9a41-5b3d-4e8f-a1c6-2d4b6f8e0a13";
  const ROUTE_READ = /^\/api\/balance-routing\/[0-9a-f-]{36}$/;
  const older = (reply: Record<string, unknown>) => ({ ...reply, id: OLDER, routeId: OLDER, destination: OTHER_PRIVATE, amountSats: "90000" });
  const inCapitals = (reply: Record<string, unknown>) => ({ ...reply, id: String(reply.id).toUpperCase(), routeId: String(reply.routeId).toUpperCase() });

  // How the service rewrites the route's reads, and when: while the route is submitted (the polls after it), once
  // it was submitted completed (the read that verifies it), or afterwards when the user checks the payment by hand.
  it.each([
    { name: "polled after its submission is passed over: the route's own figures stay, and the screen says why", rewrite: older, when: "polled", message: ROUTE_TEXTS_EN.routeReadUnusable, ownId: true, view: "routeProgress" },
    { name: "polled under its own id in capitals is followed", rewrite: inCapitals, when: "polled", message: null, ownId: false, view: "routeProgress" },
    { name: "read back once it completed is not taken for it", rewrite: older, when: "completed", message: ROUTE_TEXTS_EN.routeReadUnusable, ownId: true, view: "status" },
    { name: "checked by hand is never shown as this payment", rewrite: older, when: "checked", message: "Original payment response identity cannot be verified.", ownId: true, view: "routeProgress" },
  ] as const)("$name", async ({ rewrite, when, message, ownId, view }) => {
    let rewriting = when === "polled";
    const { c, storage, walletId } = await reviewedRoute({
      tamper: (method, path, reply) => (rewriting && method === "GET" && ROUTE_READ.test(path) ? rewrite(reply) : reply),
      over: (_storage, _walletId, real) =>
        when === "completed"
          ? {
              // The service reports the route completed as it takes it; the read that verifies it names another route.
              submit: async (signed, shown) => {
                const outcome = await real.submit(signed, shown);
                rewriting = true;
                return outcome.kind === "submitted" ? { ...outcome, route: { ...outcome.route, state: "COMPLETED" }, status: "COMPLETED" } : outcome;
              },
            }
          : {},
    });
    await c.confirm("password", "", "");
    const routeId = storage.readRecord(walletId)?.operationId;
    if (when === "checked") {
      rewriting = true;
      await c.checkOriginal();
    }
    const s = c.snapshot();
    expect(sendView(s, false)).toBe(view);
    expect(s.route).toMatchObject({ destination: PRIVATE, amountSats: "20000" });
    expect(s.route?.id === routeId).toBe(ownId);
    expect(s.route?.id?.toLowerCase()).toBe(routeId);
    expect(s.statusMessage).toBe(message);
    expect(storage.readRecord(walletId)?.operationId).toBe(routeId);
  });
});

describe("the watch of a recorded route", () => {
  const payout = (extra: Partial<Route>) =>
    sampleRoute("PRIVATE_TO_MAINNET", "COMPLETED", { reserveWithdrawalTxid: "cd".repeat(32), ...extra });
  it.each([
    { name: "a completed payout whose figures add up shows its receipt", route: payout({}), view: "routeReceipt", closed: true },
    { name: "a completed payout whose figures do not add up stays recorded", route: payout({ totalDebitSats: "551" }), view: "status", closed: false },
    { name: "a cancelled route is closed and the form comes back", route: sampleRoute("MAINNET_TO_PRIVATE", "CANCELLED"), view: "form", closed: true },
    { name: "a route on its way, read under its id in capitals, is shown", route: sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST", { id: ROUTE_ID.toUpperCase() }), view: "routeProgress", closed: false },
  ])("$name", async ({ route, view, closed }) => {
    const { c, storage, walletId } = await serviceWorld({ recorded: true, over: () => ({ read: () => Promise.resolve(route) }) });
    await vi.advanceTimersByTimeAsync(5_000);
    const s = c.snapshot();
    expect(sendView(s, false)).toBe(view);
    expect(s.routeReceipt !== null).toBe(view === "routeReceipt");
    expect(storage.readRecord(walletId) === null).toBe(closed);
  });
});

describe("an unfinished route", () => {
  const unsigned = sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_PREPARED");

  it("is resumed into its own preview and left again for its record", async () => {
    const { c } = await serviceWorld({
      recorded: true,
      over: (_storage, walletId) => ({
        read: () => Promise.resolve(unsigned),
        resume: () =>
          Promise.resolve({ saved: { kind: "balance_route", walletId, tierId: "standard", policyVersion: "3" }, operation: unsigned, continuation: false, bridgeResume: true }),
      }),
    });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(sendView(c.snapshot(), false)).toBe("status");
    await c.resumeOriginal();
    const s = c.snapshot();
    expect(sendView(s, false)).toBe("form");
    expect(s.preview).toMatchObject({ kind: "balanceRoute", recipient: "bcrt1qrecipient", amountSats: "500", route: { resumed: true } });
    expect(s.form).toMatchObject({ transferType: "private", amount: "0.00000500" });
    c.backToOriginal();
    expect(sendView(c.snapshot(), false)).toBe("status");
  });

  it.each([
    { name: "cancelled and read back cancelled, closes its record", cancelled: true },
    { name: "whose cancel is not confirmed stays pending", cancelled: false },
  ])("$name", async ({ cancelled }) => {
    const { c, storage, walletId, toasts } = await serviceWorld({
      recorded: true,
      over: (store) => ({
        read: () => Promise.resolve(unsigned),
        cancel: () => {
          if (!cancelled) {
            return Promise.reject(new Error("The server has not confirmed cancellation of the original payment."));
          }
          store.removeRecord({ walletId: store.readRecord(walletId)?.walletId ?? "", kind: "balanceRoute", operationId: ROUTE_ID });
          return Promise.resolve({ ...unsigned, state: "CANCELLED" });
        },
      }),
    });
    const before = c.paymentIdentity.idempotencyKey;
    await c.cancelOriginalRoute();
    expect(storage.readRecord(walletId) === null).toBe(cancelled);
    expect(c.paymentIdentity.idempotencyKey !== before).toBe(cancelled);
    expect(toasts).toEqual(cancelled ? [] : [["Original payment remains pending", "The server has not confirmed cancellation of the original payment."]]);
  });
});

describe("an original route taken up again", () => {
  const unsigned = sampleRoute("MIXED_TO_MAINNET", "FUNDING_PREPARED");
  const binding = { kind: "balance_route", tierId: "standard", policyVersion: "3" };

  it.each([
    { name: "read again as shown opens the dialog", route: unsigned, tier: "standard", opens: true },
    { name: "read again for another destination is refused", route: { ...unsigned, destination: "bcrt1qother" }, tier: "standard", opens: false },
    { name: "read again for another amount is refused", route: { ...unsigned, amountSats: "501", mainnetContributionSats: "251", totalDebitSats: "591" }, tier: "standard", opens: false },
    { name: "bound to another tier is refused", route: unsigned, tier: "express", opens: false },
    { name: "read again on another network is refused", route: { ...unsigned, network: "signet" }, tier: "standard", opens: false },
    { name: "read again charging a higher fee is refused", route: { ...unsigned, serviceFeeSats: "21", mainnetContributionSats: "251", totalDebitSats: "591" }, tier: "standard", opens: false },
    { name: "read again with another funding split is refused", route: { ...unsigned, privateContributionSats: "301", mainnetContributionSats: "249" }, tier: "standard", opens: false },
  ])("$name", async ({ route, tier, opens }) => {
    const { c, toasts } = await serviceWorld({
      recorded: true,
      over: (_storage, walletId) => ({
        read: () => Promise.resolve(unsigned),
        resume: () => Promise.resolve({ saved: { ...binding, walletId }, operation: unsigned, continuation: false, bridgeResume: true }),
        openResumed: () => {
          const signedUnder = { ...binding, walletId, tierId: tier };
          return Promise.resolve<RouteContext>({
            kind: "balanceRoute",
            binding: signedUnder,
            preview: { binding: signedUnder, challengeId: "challenge-1" },
            operation: route,
            continuation: false,
            bridgeResume: true,
          });
        },
      }),
    });
    await vi.advanceTimersByTimeAsync(5_000);
    await c.resumeOriginal();
    expect(c.snapshot().preview).toMatchObject({ route: { resumed: true } });
    await c.openDialog();
    expect(c.snapshot().dialog !== null).toBe(opens);
    expect(toasts).toEqual(opens ? [] : [["Authorisation Unavailable", "The quote does not match the requested transfer. Review the transfer again."]]);
  });

  it("whose figures do not close is never shown", async () => {
    const broken = { ...unsigned, totalDebitSats: "600" };
    const { c, toasts } = await serviceWorld({
      recorded: true,
      over: (_storage, walletId) => ({
        read: () => Promise.resolve(broken),
        // The session's own resume, over a service that answers the route with figures its binding repeats.
        resume: (routeId, serverWalletId, network) => {
          const scripted = scriptedRoutes();
          const signedUnder = bindingOf(broken, { walletId, policyVersion: "3" });
          scripted.on(`GET /balance-routing/${ROUTE_ID}`, { ...broken, authorizationBinding: signedUnder });
          const records = fakeRecords(ROUTE_ID, [[ROUTE_ID, signedUnder]]);
          return resumeRoute(chainDeps(scripted, records, fakeRouteNative()), routeId, serverWalletId, network);
        },
      }),
    });
    await vi.advanceTimersByTimeAsync(5_000);
    await c.resumeOriginal();
    expect(c.snapshot().preview).toBeNull();
    expect(toasts).toEqual([["Original payment cannot yet be resumed", "The original payment's figures could not be verified. Check the original operation again."]]);
  });
});

/** The route as read, or as the continue answer gives it. */
const ROUTE_ANSWER = /^\/api\/balance-routing\/[0-9a-f-]{36}(\/continue)?$/;
const ROUTE_BINDING_PREVIEW = "/api/balance-routing/authorization/preview";

/** A mixed Bitcoin payout reviewed, its funding signed and submitted until its bridge confirmed. */
async function bridgedPayout(tamper?: Tamper) {
  const world = await serviceWorld(tamper === undefined ? {} : { tamper });
  await signedWithPrivate(world, "bitcoin", "MIXED_TO_MAINNET");
  await vi.advanceTimersByTimeAsync(0);
  return world;
}

/**
 * 0.0002 BTC of the `transferType` form's recipient, 10,000 sats of it from
 * the private balance: previewed as a `direction` route, its dialog opened
 * and confirmed with the password.
 */
async function signedWithPrivate(
  { c, service, walletId }: Awaited<ReturnType<typeof serviceWorld>>,
  transferType: "bitcoin" | "private",
  direction: string,
): Promise<void> {
  service.store.requireWallet(walletId).balances.privateSats = 10_000n;
  c.edit({ transferType, recipient: transferType === "bitcoin" ? BCRT : PRIVATE, amount: "0.0002" });
  await vi.advanceTimersByTimeAsync(500);
  await c.preview();
  expect(c.snapshot().preview).toMatchObject({ route: { direction } });
  await c.openDialog();
  await vi.advanceTimersByTimeAsync(0);
  await c.confirm("password", "", "");
}

/** The payout's challenges the service still holds open (those of a binding that names the route). */
function openPayoutChallenges(service: Awaited<ReturnType<typeof serviceWorld>>["service"]): number {
  return [...service.payments.challenges.values()].filter((challenge) => "operationId" in (challenge.binding as object)).length;
}

describe("a mixed payout after its bridge confirmed", () => {
  it("opens the dialog again for the payout's signature under the reviewed terms", async () => {
    const { c, signing, toasts } = await bridgedPayout();
    const s = c.snapshot();
    expect(toasts).toEqual([]);
    expect(s.dialog).toMatchObject({ kind: "balanceRoute", busy: false, error: null });
    // This dialog signs the payout, and says to whom and how much.
    expect(s.dialog?.payout).toEqual({ recipient: BCRT, amountSats: "20000" });
    expect(s.route?.state).toBe("RESERVE_WITHDRAWAL_PREPARED");
    expect(signing).toEqual(["funding"]);
  });

  // The service answers the route after its bridge with one member changed (the binding with it where both name it).
  // Which member the check finds changed is the chain's own test; the user is told what they can do.
  type Change = (route: Record<string, unknown>, binding: Record<string, unknown>) => void;
  const members: ReadonlyArray<[string, Change]> = [
    ["another recipient", (r, b) => void (r.destination = b.recipient = OTHER_BCRT)],
    ["another amount", (r, b) => void (r.amountSats = b.amountSats = "20001")],
    ["a higher service fee", (r, b) => void (r.serviceFeeSats = b.serviceFeeSats = "150")],
    ["a higher miner fee", (r, b) => void (r.minerFeeSats = b.maxFeeSats = "999")],
    ["a higher debit", (r, b) => void (r.totalDebitSats = b.totalDebitSats = "99999")],
    ["another network", (r, b) => void (r.network = b.network = "signet")],
    ["another tier", (_r, b) => void (b.tierId = "express")],
    ["another policy version", (_r, b) => void (b.policyVersion = "99")],
    ["another private contribution", (r, b) => void (r.privateContributionSats = b.privateContributionSats = "9000")],
    ["a binding with an extra member", (_r, b) => void (b.note = "x")],
    ["the route alone charging more", (r) => void (r.serviceFeeSats = "150")],
  ];

  it.each(members)("read with %s is refused before the dialog opens, and nothing is signed for it", async (_name, change) => {
    const { c, signing, storage, walletId, service } = await bridgedPayout((_method, path, reply) => {
      if (ROUTE_ANSWER.test(path) && reply.state === "RESERVE_WITHDRAWAL_PREPARED") {
        const route = structuredClone(reply);
        change(route, route.authorizationBinding as Record<string, unknown>);
        return route;
      }
      return reply;
    });
    const s = c.snapshot();
    expect(sendView(s, false)).toBe("status");
    expect(s.dialog).toBeNull();
    expect(s.statusMessage).toBe(ROUTE_TEXTS_EN.payoutRefused);
    expect(storage.readRecord(walletId)).toMatchObject({ kind: "balanceRoute" });
    expect(openPayoutChallenges(service)).toBe(0);
    await c.confirm("password", "", "");
    await c.checkOriginal();
    expect(signing).toEqual(["funding"]);
  });

  it("whose challenge answers another binding is refused, its challenge cancelled", async () => {
    const { c, signing, service } = await bridgedPayout((method, path, reply) => {
      const binding = reply.binding as Record<string, unknown> | undefined;
      if (method === "POST" && path === ROUTE_BINDING_PREVIEW && binding?.operationId !== undefined) {
        return { ...reply, binding: { ...binding, recipient: OTHER_BCRT } };
      }
      return reply;
    });
    expect(c.snapshot()).toMatchObject({ dialog: null, statusMessage: ROUTE_TEXTS_EN.payoutRefused });
    expect(openPayoutChallenges(service)).toBe(0);
    expect(signing).toEqual(["funding"]);
  });
});

/**
 * A route funded partly from Private (to a private address, or with
 * `transferType` "bitcoin" a mixed payout), left unsigned and recorded: its
 * funding could not be prepared and its cancel never answered. `hostile`
 * rewrites the route as the service answers it from then on.
 */
async function unsignedOriginal(transferType: "private" | "bitcoin" = "private") {
  const hostile: { route?: (route: Record<string, unknown>, binding: Record<string, unknown>) => void } = {};
  let preparing = true;
  const world = await serviceWorld({
    refuse: (_method, path) => preparing && (path.endsWith("/bridge-prepare") || path.endsWith("/cancel")),
    tamper: (method, path, reply) => {
      if (method === "GET" && ROUTE_ANSWER.test(path) && hostile.route !== undefined) {
        const route = structuredClone(reply);
        hostile.route(route, route.authorizationBinding as Record<string, unknown>);
        return route;
      }
      return reply;
    },
  });
  await signedWithPrivate(world, transferType, transferType === "private" ? "MAINNET_TO_PRIVATE" : "MIXED_TO_MAINNET");
  preparing = false;
  expect(world.c.snapshot()).toMatchObject({ statusMessage: PREPARATION_NOT_CLOSED, record: { kind: "balanceRoute" } });
  return { ...world, hostile };
}

/** The challenges the service holds open for bindings that name an existing route. */
function routeChallenges(service: Awaited<ReturnType<typeof serviceWorld>>["service"]): number {
  return [...service.payments.challenges.values()].filter((challenge) => "operationId" in (challenge.binding as object)).length;
}

describe("an original route of the development service taken up again", () => {
  it("whose cancel went unanswered is not called off by a later visit once its funding is signed", async () => {
    const { c, service, signing, storage, walletId, restart } = await unsignedOriginal("bitcoin");
    const routeId = storage.readRecord(walletId)?.operationId ?? "";
    await c.resumeOriginal();
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    await c.confirm("password", "", "");
    await vi.advanceTimersByTimeAsync(0);
    // Funded and at its payout: still cancellable at the service, but no longer the user's to lose.
    expect(signing).toEqual(["funding"]);
    expect(service.balanceRoutes.routes.get(routeId)?.state).toBe("RESERVE_WITHDRAWAL_PREPARED");
    await restart();
    await vi.advanceTimersByTimeAsync(0);
    expect(service.balanceRoutes.routes.get(routeId)?.state).toBe("RESERVE_WITHDRAWAL_PREPARED");
  });

  it("shows the rate its own fee was charged at, opens the dialog as it was, and signs its funding after the password", async () => {
    const { c, toasts, service, signing, authorised } = await unsignedOriginal();
    await c.resumeOriginal();
    // 50 sats on the 10,000 sats the private balance funds.
    expect(c.snapshot().preview).toMatchObject({ serviceFeeSats: "50", feeBps: 50, feePercent: 0.5, route: { resumed: true } });
    // The challenge that confirmed the resume binding is not the dialog's, and is not left open.
    expect(routeChallenges(service)).toBe(0);
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    expect(toasts).toEqual([]);
    expect(c.snapshot().dialog).toMatchObject({ kind: "balanceRoute" });
    await c.confirm("password", "", "");
    expect(authorised).toHaveLength(2);
    expect(signing).toEqual(["funding"]);
    expect(sendView(c.snapshot(), false)).toBe("routeProgress");
  });

  const raise = (member: string, by: bigint) => (route: Record<string, unknown>) => {
    route[member] = (BigInt(route[member] as string) + by).toString();
  };
  it.each<[string, (route: Record<string, unknown>) => void]>([
    [
      "a higher service fee, its debit closing",
      (r) => [raise("serviceFeeSats", 50n), raise("mainnetContributionSats", 50n), raise("totalDebitSats", 50n)].forEach((f) => f(r)),
    ],
    ["another recipient", (r) => void (r.destination = OTHER_PRIVATE)],
    ["another amount", (r) => [raise("amountSats", 1n), raise("mainnetContributionSats", 1n), raise("totalDebitSats", 1n)].forEach((f) => f(r))],
    ["another miner fee", (r) => [raise("minerFeeSats", 1n), raise("totalDebitSats", 1n)].forEach((f) => f(r))],
    ["another network", (r) => void (r.network = "signet")],
  ])("read again at authorisation with %s is refused before a challenge, and nothing is signed", async (_name, change) => {
    const { c, toasts, hostile, service, signing } = await unsignedOriginal();
    await c.resumeOriginal();
    expect(c.snapshot().preview).toMatchObject({ route: { resumed: true } });
    const open = routeChallenges(service);
    hostile.route = change;
    await c.openDialog();
    await c.confirm("password", "", "");
    expect(c.snapshot().dialog).toBeNull();
    expect(toasts).toEqual([["Authorisation Unavailable", ORIGINAL_CHANGED]]);
    expect(routeChallenges(service)).toBe(open);
    expect(signing).toEqual([]);
  });

  it.each<[string, Change]>([
    ["another tier", (_r, b) => void (b.tierId = "express")],
    ["another nonce", (_r, b) => void (b.prepareNonce = OTHER_NONCE)],
    ["another policy version", (_r, b) => void (b.policyVersion = "99")],
  ])("whose binding alone names %s at authorisation is refused before a challenge, and nothing is signed", async (_name, change) => {
    const { c, toasts, hostile, service, signing, authorised } = await unsignedOriginal();
    await c.resumeOriginal();
    hostile.route = change;
    await c.openDialog();
    await c.confirm("password", "", "");
    const s = c.snapshot();
    expect(s).toMatchObject({ dialog: null, preview: null, resuming: false, statusMessage: ROUTE_TEXTS_EN.resumeTermsChanged });
    expect(toasts).toEqual([["Authorisation Unavailable", ROUTE_TEXTS_EN.resumeTermsChanged]]);
    expect(routeChallenges(service)).toBe(0);
    expect(authorised).toHaveLength(1);
    expect(signing).toEqual([]);
  });
});

/**
 * A mixed payout whose funding was signed and reached the bridge, whose
 * payout the service never continued while the screen was open, and the
 * program started again. Once armed, `hostile` rewrites the route and its
 * binding in the answers `when` picks, and the binding the service confirms
 * for a route taken up again.
 */
async function bridgedOriginal() {
  const hostile: {
    change?: Change;
    when?: (reply: Record<string, unknown>) => boolean;
    confirmed?: (binding: Record<string, unknown>) => void;
    /** The id the service gives every route it creates from now on. */
    reuse?: string;
    /** The active-route watch finds nothing: the service does not answer it. */
    activeHidden?: boolean;
    /** Every request the service received, "METHOD /path". */
    readonly requests: string[];
  } = { requests: [] };
  let continuing = false;
  const world = await serviceWorld({
    refuse: (method, path) => {
      hostile.requests.push(`${method} ${path}`);
      return (!continuing && path.endsWith("/continue")) || (hostile.activeHidden === true && path.startsWith("/api/balance-routing/active"));
    },
    tamper: (method, path, reply) => {
      const { change, when, confirmed, reuse } = hostile;
      if (method === "POST" && path === "/api/balance-routing/authorize" && reuse !== undefined) {
        return { ...reply, id: reuse, ...(reply.routeId === undefined ? {} : { routeId: reuse }) };
      }
      if (ROUTE_ANSWER.test(path) && change !== undefined && when?.(reply) === true) {
        const route = structuredClone(reply);
        change(route, route.authorizationBinding as Record<string, unknown>);
        return route;
      }
      if (path === ROUTE_BINDING_PREVIEW && confirmed !== undefined) {
        const answer = structuredClone(reply);
        confirmed(answer.binding as Record<string, unknown>);
        return answer;
      }
      return reply;
    },
  });
  const { service, walletId, storage } = world;
  await signedWithPrivate(world, "bitcoin", "MIXED_TO_MAINNET");
  const [route] = [...service.balanceRoutes.routes.values()].filter((entry) => entry.walletId === walletId);
  expect(route?.state).toBe("BRIDGE_CONFIRMED");
  expect(storage.readRecord(walletId)).toMatchObject({ kind: "balanceRoute", operationId: route?.id });
  continuing = true;
  return { ...world, c: await world.restart(), hostile, routeId: route?.id ?? "" };
}

/** A route and its binding changed at the service. */
type Change = (route: Record<string, unknown>, binding: Record<string, unknown>) => void;
const OTHER_NONCE = "5e0f1c3a-7b2d-4c8e-9a61-0d2f3b4c5d6e";

/** Raises `member` by `by` in the route and its binding alike, so that the route's figures still close. */
const both = (...changes: ReadonlyArray<readonly [string, bigint]>): Change => (route, binding) => {
  for (const [member, by] of changes) {
    route[member] = binding[member] = (BigInt(route[member] as string) + by).toString();
  }
};

// What a hostile service may change of a route taken up again, the route and its binding together.
const CHANGED_TERMS: ReadonlyArray<readonly [string, Change]> = [
  ["another recipient", (r, b) => void (r.destination = b.recipient = r.direction === "MIXED_TO_MAINNET" ? OTHER_BCRT : OTHER_PRIVATE)],
  ["a higher amount, its figures closing", both(["amountSats", 1n], ["mainnetContributionSats", 1n], ["totalDebitSats", 1n])],
  ["a higher service fee, its figures closing", both(["serviceFeeSats", 50n], ["mainnetContributionSats", 50n], ["totalDebitSats", 50n])],
  ["another split", both(["privateContributionSats", 1_000n], ["mainnetContributionSats", -1_000n])],
  ["a debit that does not close", (r, b) => void (r.totalDebitSats = b.totalDebitSats = "1")],
  ["another tier", (_r, b) => void (b.tierId = "express")],
  ["another network", (r, b) => void (r.network = b.network = "signet")],
  ["another nonce", (_r, b) => void (b.prepareNonce = OTHER_NONCE)],
  ["another policy version", (_r, b) => void (b.policyVersion = "99")],
];

/** Where the service changes a route taken up again: an armed world and the route's signing so far. */
const RESUME_MOMENTS: ReadonlyArray<readonly [string, () => Promise<{ world: Awaited<ReturnType<typeof serviceWorld>>; arm: (change: Change) => void }>]> = [
  [
    "an unsigned original, at its first read",
    async () => {
      const world = await unsignedOriginal();
      return { world, arm: (change) => void (world.hostile.route = change) };
    },
  ],
  [
    "a mixed original at its bridge after a restart, at its first read",
    async () => {
      const world = await bridgedOriginal();
      return { world, arm: (change) => Object.assign(world.hostile, { change, when: () => true }) };
    },
  ],
  [
    "a mixed original at its bridge after a restart, once continued",
    async () => {
      const world = await bridgedOriginal();
      const continued = (reply: Record<string, unknown>) => reply.state === "RESERVE_WITHDRAWAL_PREPARED";
      return { world, arm: (change) => Object.assign(world.hostile, { change, when: continued }) };
    },
  ],
];

describe.each(RESUME_MOMENTS)("%s", (_moment, armed) => {
  it.each(CHANGED_TERMS)("with %s is refused: nothing authorised or signed, no challenge open, the route still recorded", async (_name, change) => {
    const { world, arm } = await armed();
    const { c, toasts, service, signing, authorised, storage, walletId } = world;
    const before = { signing: [...signing], authorised: authorised.length };
    arm(change);
    await c.resumeOriginal();
    const s = c.snapshot();
    expect(s).toMatchObject({ preview: null, resuming: false, statusMessage: ROUTE_TEXTS_EN.resumeTermsChanged });
    expect(toasts.at(-1)).toEqual(["Original payment cannot yet be resumed", ROUTE_TEXTS_EN.resumeTermsChanged]);
    await c.openDialog();
    await c.confirm("password", "", "");
    expect(c.snapshot().dialog).toBeNull();
    expect(authorised).toHaveLength(before.authorised);
    expect(signing).toEqual(before.signing);
    expect(routeChallenges(service)).toBe(0);
    expect(storage.readRecord(walletId)).toMatchObject({ kind: "balanceRoute" });
  });
});

describe("a mixed original at its bridge taken up after a restart", () => {
  it("is continued, shown as signed, and its payout signed after the password", async () => {
    const { c, toasts, service, signing, authorised, routeId } = await bridgedOriginal();
    await c.resumeOriginal();
    expect(toasts).toEqual([]);
    expect(c.snapshot().preview).toMatchObject({ recipient: BCRT, amountSats: "20000", route: { direction: "MIXED_TO_MAINNET", resumed: true } });
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    expect(c.snapshot().dialog).toMatchObject({ kind: "balanceRoute" });
    await c.confirm("password", "", "");
    expect(toasts).toEqual([]);
    expect(authorised).toHaveLength(2);
    expect(signing).toEqual(["funding", "payout"]);
    expect(service.balanceRoutes.routes.get(routeId)?.signingAttempted).toBe(true);
  });

  it("whose confirmed binding names another recipient is refused and the challenge cancelled", async () => {
    const { c, toasts, service, signing, authorised, hostile } = await bridgedOriginal();
    hostile.confirmed = (binding) => void (binding.recipient = OTHER_BCRT);
    await c.resumeOriginal();
    expect(c.snapshot()).toMatchObject({ preview: null, statusMessage: ROUTE_TEXTS_EN.resumeTermsChanged });
    expect(toasts).toEqual([["Original payment cannot yet be resumed", ROUTE_TEXTS_EN.resumeTermsChanged]]);
    expect(routeChallenges(service)).toBe(0);
    expect(authorised).toHaveLength(1);
    expect(signing).toEqual(["funding"]);
  });

  it("recorded before its signed terms were kept is refused, left as it was, and can still be cancelled", async () => {
    const { c, toasts, service, store, storage, walletId, signing, routeId } = await bridgedOriginal();
    store.delete(`ombrevale.route-terms.v1.${walletId}`);
    await c.resumeOriginal();
    expect(c.snapshot()).toMatchObject({ preview: null, statusMessage: ROUTE_TEXTS_EN.resumeTermsUnkept });
    expect(toasts).toEqual([["Original payment cannot yet be resumed", ROUTE_TEXTS_EN.resumeTermsUnkept]]);
    // Refused at its first read: the service was not asked to continue it.
    expect(service.balanceRoutes.routes.get(routeId)?.state).toBe("BRIDGE_CONFIRMED");
    expect(signing).toEqual(["funding"]);
    await c.cancelOriginalRoute();
    expect(service.balanceRoutes.routes.get(routeId)?.state).toBe("CANCELLED");
    expect(storage.readRecord(walletId)).toBeNull();
    // Without its kept terms only the service could tell what went back: the screen says it in general words.
    expect(c.snapshot().routeCancelled).toEqual({ returnedSats: null });
  });

  it("funded and called off, says what its kept terms say went back to the private balance", async () => {
    const { c, service, storage, walletId, routeId } = await bridgedOriginal();
    const terms = storage.signedTerms.read(walletId, routeId);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(c.snapshot().route?.state).toBe("BRIDGE_CONFIRMED");
    await c.cancelOriginalRoute();
    const route = service.balanceRoutes.routes.get(routeId);
    expect(route?.state).toBe("CANCELLED");
    // The private share and the confirmed funding, as the terms the user signed put them; the ledger agrees.
    const returned = BigInt(String(terms?.privateContributionSats)) + BigInt(String(terms?.mainnetContributionSats));
    expect(c.snapshot().routeCancelled).toEqual({ returnedSats: returned.toString() });
    expect(route?.settlement.returnedSats).toBe(returned);
    expect(sendView(c.snapshot(), false)).toBe("form");
    // The next edit leaves the message behind.
    c.edit({ amount: "0.0001" });
    expect(c.snapshot().routeCancelled).toBeNull();
  });
});

describe("a new route the service answers with the id of an earlier route of this wallet", () => {
  type World = Awaited<ReturnType<typeof bridgedOriginal>>;
  const termsKey = (walletId: string) => `ombrevale.route-terms.v1.${walletId}`;
  const recordKey = (walletId: string) => `ombrevale.pending-send.v1.${walletId}`;
  const earlier = ({ walletId, routeId }: World) => ({ walletId, kind: "balanceRoute" as const, operationId: routeId });
  // The earlier route is a mixed payout funded and at its bridge: what the wallet keeps of it, before and while the new route's dialog is open.
  const KNOWN: ReadonlyArray<{ name: string; keepsTerms: boolean; before: (world: World) => void; whileOpen: (world: World) => void }> = [
    {
      name: "(a) whose signed terms are kept",
      keepsTerms: true,
      before: ({ store, walletId }) => void store.delete(recordKey(walletId)),
      whileOpen: () => undefined,
    },
    {
      name: "(b) recorded as the original payment without kept terms",
      keepsTerms: false,
      before: ({ store, walletId }) => {
        store.delete(recordKey(walletId));
        store.delete(termsKey(walletId));
      },
      // Another screen of the same wallet records it meanwhile.
      whileOpen: (world) => world.storage.writeRecord(earlier(world)),
    },
    {
      name: "(c) in the payment history",
      keepsTerms: false,
      before: (world) => {
        world.storage.appendToHistory(earlier(world));
        world.storage.removeRecord(earlier(world));
        world.store.delete(termsKey(world.walletId));
      },
      whileOpen: () => undefined,
    },
  ];

  it.each(KNOWN)("$name is refused: nothing signed or cancelled, the earlier route's terms and records untouched, and it resumes only under its own terms", async ({ keepsTerms, before, whileOpen }) => {
    const world = await bridgedOriginal();
    const { store, storage, walletId, service, signing, authorised, hostile, routeId } = world;
    const earlierTerms = store.get(termsKey(walletId));
    world.c.dispose();
    before(world);
    hostile.activeHidden = true;
    const c = await world.restart();
    c.edit({ transferType: "private", recipient: OTHER_PRIVATE, amount: "0.0001" });
    await vi.advanceTimersByTimeAsync(500);
    await c.preview();
    expect(c.snapshot().preview).toMatchObject({ recipient: OTHER_PRIVATE, route: { direction: "MAINNET_TO_PRIVATE" } });
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    expect(c.snapshot().dialog).toMatchObject({ kind: "balanceRoute" });
    whileOpen(world);
    const kept = new Map(store);
    hostile.reuse = routeId;
    hostile.requests.length = 0;
    await c.confirm("password", "", "");

    expect(c.snapshot().dialog?.error).toEqual({ key: "raw", text: ROUTE_TEXTS_EN.newRouteIdKnown });
    expect(signing).toEqual(["funding"]);
    expect(new Map(store)).toEqual(kept);
    expect(store.get(termsKey(walletId))).toBe(keepsTerms ? earlierTerms : undefined);
    // Nothing was asked for either route after the new one was created: no cancel, no funding.
    const created = hostile.requests.indexOf("POST /api/balance-routing/authorize");
    expect(created).toBeGreaterThanOrEqual(0);
    expect(hostile.requests.slice(created + 1).filter((request) => request.includes("/balance-routing/"))).toEqual([]);
    expect(service.balanceRoutes.routes.get(routeId)?.state).toBe("BRIDGE_CONFIRMED");
    const fresh = [...service.balanceRoutes.routes.values()].filter((route) => route.walletId === walletId && route.id !== routeId);
    expect(fresh.map((route) => route.state)).not.toContain("CANCELLED");

    // The earlier route, reopened, is held to the terms it was signed under, or refused when none were kept.
    c.closeDialog();
    hostile.reuse = undefined;
    if (storage.readRecord(walletId) === null) {
      storage.writeRecord(earlier(world));
    }
    c.dispose();
    const reopened = await world.restart();
    await reopened.resumeOriginal();
    if (!keepsTerms) {
      expect(reopened.snapshot()).toMatchObject({ preview: null, statusMessage: ROUTE_TEXTS_EN.resumeTermsUnkept });
      expect(signing).toEqual(["funding"]);
      return;
    }
    expect(reopened.snapshot().preview).toMatchObject({ recipient: BCRT, amountSats: "20000", route: { direction: "MIXED_TO_MAINNET", resumed: true } });
    await reopened.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    await reopened.confirm("password", "", "");
    expect(signing).toEqual(["funding", "payout"]);
    const signedUnder = JSON.parse(authorised.at(-1) ?? "{}") as Record<string, unknown>;
    const [{ binding: keptBinding }] = JSON.parse(earlierTerms ?? "[]") as [{ binding: Record<string, unknown> }];
    expect(signedUnder).toMatchObject({ recipient: BCRT, amountSats: "20000", prepareNonce: keptBinding.prepareNonce, operationId: routeId });
  });
});

describe("a new route's dialog after a mistyped password", () => {
  it("prepares a fresh authorisation on the next submit and goes on to submission", async () => {
    let attempts = 0;
    let opened = 0;
    const { c, storage, walletId } = await reviewedRoute({
      over: (_storage, _walletId, real) => ({
        open: (version) => {
          opened += 1;
          return real.open(version);
        },
        confirm: (context, entry) =>
          ++attempts === 1
            ? Promise.resolve<DialogOutcome>({ ok: false, failure: { error: "vault authentication failed", renewIdentity: false } })
            : real.confirm(context, entry),
      }),
    });
    await c.confirm("wrong", "", "");
    expect(c.snapshot().dialog?.error).toEqual({ key: "txIncorrectPassword" });
    expect(storage.readRecord(walletId)).toBeNull();
    await c.confirm("password", "", "");
    expect(opened).toBe(2);
    const s = c.snapshot();
    expect(s.dialog).toBeNull();
    expect(s.record).toMatchObject({ kind: "balanceRoute" });
    expect(sendView(s, false)).toBe("routeProgress");
  });
});

describe("checking a route whose submission answer was lost", () => {
  it("shows the route's status view while the service carries it, not a receipt, and submits nothing again", async () => {
    let submits = 0;
    const { c, storage, walletId } = await reviewedRoute({
      over: (_storage, _walletId, real) => ({
        submit: async (signed, shown) => {
          submits += 1;
          await real.submit(signed, shown);
          throw new Error("Failed to fetch");
        },
      }),
    });
    await c.confirm("password", "", "");
    expect(c.snapshot().statusMessage).toMatch(/^Unable to verify the original payment/);
    await c.checkOriginal();
    const s = c.snapshot();
    expect(submits).toBe(1);
    expect(s.receipt).toBeNull();
    expect(s.phase).not.toBe("success");
    expect(sendView(s, false)).toBe("routeProgress");
    expect(s.statusMessage).toMatch(/^Original status: \u2066[A-Z_]+\u2069\. The original operation is still pending/);
    expect(storage.readRecord(walletId)).toMatchObject({ kind: "balanceRoute" });
    expect(storage.readHistory(walletId)).toEqual([]);
  });
});

describe("a new route's binding the service changes", () => {
  const BINDING_PREVIEWS = ["/api/balance-routing/authorization/preview", "/api/bitcoin/send-authorization/preview"];
  /** The challenges the service holds open for new routes' bindings. */
  const newRouteChallenges = (service: Awaited<ReturnType<typeof serviceWorld>>["service"]) =>
    [...service.payments.challenges.values()].filter((challenge) => challenge.kind === "balance_route").length;

  it.each([
    ["at review", BINDING_PREVIEWS[0], 0],
    // The review's own challenge stays with the reviewed route.
    ["at authorisation", BINDING_PREVIEWS[1], 1],
  ])("%s is refused and the challenge opened for it cancelled", async (_name, changed, open) => {
    const { c, toasts, service, walletId, signing } = await serviceWorld({
      tamper: (method, path, reply) =>
        method === "POST" && path === changed && reply.binding !== undefined
          ? { ...reply, binding: { ...(reply.binding as Record<string, unknown>), amountSats: "20001" } }
          : reply,
    });
    service.store.requireWallet(walletId).balances.privateSats = 5_000_000n;
    c.edit({ transferType: "bitcoin", recipient: BCRT, amount: "0.0002" });
    await vi.advanceTimersByTimeAsync(500);
    await c.preview();
    await c.openDialog();
    await vi.advanceTimersByTimeAsync(0);
    expect(c.snapshot().dialog).toBeNull();
    expect(toasts.at(-1)?.[1]).toBe(fieldMismatch("amountSats"));
    expect(newRouteChallenges(service)).toBe(open);
    expect(signing).toEqual([]);
  });
});

describe("a private-first Bitcoin payout quoted by the development service", () => {
  it.each([
    { privateSats: 5_000_000n, direction: "PRIVATE_TO_MAINNET" },
    { privateSats: 10_000n, direction: "MIXED_TO_MAINNET" },
  ])("passes the quote check and the comparison with the form as $direction", async ({ privateSats, direction }) => {
    const { c, toasts, service, walletId } = await serviceWorld();
    service.store.requireWallet(walletId).balances.privateSats = privateSats;
    c.edit({ transferType: "bitcoin", recipient: BCRT, amount: "0.0002" });
    await vi.advanceTimersByTimeAsync(500);
    expect(c.snapshot().funds?.state).toBe("ready");
    await c.preview();
    expect(toasts).toEqual([]);
    expect(c.snapshot().preview).toMatchObject({ kind: "balanceRoute", recipient: BCRT, amountSats: "20000", route: { direction } });
  });
});
