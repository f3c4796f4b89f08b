import { describe, expect, it } from "vitest";

import { ApiRuntimeError } from "../../api/runtime-error";
import {
  bindingOf,
  chainDeps,
  fakeNative,
  fakeRecords,
  NOW,
  OTHER_ROUTE_ID,
  ROUTE_ID,
  sampleRoute,
  scriptedRoutes,
  shownTerms,
  TXID,
  WALLET,
} from "../../testing/route-fixtures";
import type { RouteQuoteTerms } from "./bindings";
import { AUTHORISATION_EXPIRED, CANONICAL_BINDING_CHANGED, FEE_EXEMPTION_MISMATCH, fieldMismatch, REVIEWED_ROUTE_MISMATCH } from "./bindings";
import type { ReviewedRoute, RouteContext, SignedRoute } from "./route-chain";
import {
  confirmExistingRoute,
  confirmNewRoute,
  KnownRouteId,
  NOT_PREPARED_SAFELY,
  openNewRoute,
  PayoutRefused,
  POLICY_UNAVAILABLE,
  PREPARATION_NOT_CLOSED,
  reviewNewRoute,
  STILL_SETTLING,
  submitRoute,
} from "./route-chain";
import type { Route } from "./route-model";
import { storeRouteRecords } from "./route-records";
import { ROUTE_TEXTS_EN } from "./route-texts-en";
import type { PaymentIdentity } from "../records/identity";
import { OriginalPaymentStore } from "../records/store";
import { GuardedStorage } from "../../storage/page-storage";
import { memoryStorage } from "../../testing/memory-storage";

const QUOTE: RouteQuoteTerms = {
  direction: "PRIVATE_TO_MAINNET",
  network: "regtest",
  destination: "bcrt1qrecipient",
  amountSats: "500",
  serviceFeeSats: "20",
  minerFeeSats: "30",
  totalRequiredSats: "550",
  privateContributionSats: "0",
  mainnetContributionSats: "0",
  fundingFeeMaxSats: "0",
  tierId: "standard",
};
const ROUTE_PATH = `/balance-routing/${ROUTE_ID}`;
const POLICY = JSON.stringify({ version: 1, kind: "customer", operationId: ROUTE_ID });
/** The payout policy of another route of the service's. */
const OTHER_POLICY = JSON.stringify({ version: 1, kind: "customer", operationId: OTHER_ROUTE_ID });

function issued(binding: Readonly<Record<string, unknown>>) {
  return { ...binding, kind: "balance_route", walletId: WALLET };
}

async function reviewedContext(scripted: ReturnType<typeof scriptedRoutes>, quote = QUOTE): Promise<RouteContext> {
  const deps = chainDeps(scripted, fakeRecords(), fakeNative());
  scripted.on("POST /balance-routing/authorization/preview", (body: { binding: Record<string, unknown> }) => ({
    binding: issued(body.binding),
    challengeId: "challenge-0",
  }));
  const reviewed = await reviewNewRoute(deps, quote, "7");
  scripted.on("POST /bitcoin/send-authorization/preview", (body: { binding: Record<string, unknown> }) => ({
    binding: body.binding,
    challengeId: "challenge-1",
  }));
  return openNewRoute(deps, reviewed, "7");
}

const ENTRY = { password: "pw", codes: { totpCode: "123456" }, idempotencyKey: "idem-1", tierId: "standard" };

describe("a new route's review", () => {
  it("refuses a service binding whose expiry differs by a millisecond", async () => {
    const scripted = scriptedRoutes();
    const deps = chainDeps(scripted, fakeRecords(), fakeNative());
    scripted.on("POST /balance-routing/authorization/preview", (body: { binding: Record<string, unknown> }) => ({
      binding: { ...body.binding, expiresAt: "2026-12-14T20:15:00.001Z" },
      challengeId: "c",
    }));
    await expect(reviewNewRoute(deps, QUOTE, "7")).rejects.toThrow(fieldMismatch("expiresAt"));
  });

  it("needs a reviewed route and the reviewed policy version to open the dialog", async () => {
    const deps = chainDeps(scriptedRoutes(), fakeRecords(), fakeNative());
    await expect(openNewRoute(deps, undefined, "7")).rejects.toThrow(AUTHORISATION_EXPIRED);
  });
});

describe("a new route's binding on every path, one member changed by the service", () => {
  const FUNDED_FROM_BITCOIN: RouteQuoteTerms = { ...QUOTE, direction: "MAINNET_TO_PRIVATE", destination: "umbra1recipient", serviceFeeSats: "0", totalRequiredSats: "530", mainnetContributionSats: "500", fundingFeeMaxSats: "30", feeExemptionRevision: "1", feeExempt: false };
  const paths: ReadonlyArray<[string, RouteQuoteTerms]> = [
    ["a private transfer funded from Bitcoin", FUNDED_FROM_BITCOIN],
    ["a private-first payout", QUOTE],
    ["a mixed payout", { ...QUOTE, direction: "MIXED_TO_MAINNET", totalRequiredSats: "590", privateContributionSats: "300", mainnetContributionSats: "250", fundingFeeMaxSats: "40" }],
  ];
  const members: ReadonlyArray<[string, unknown]> = [
    ["recipient", "bcrt1qother"],
    ["amountSats", "501"],
    ["serviceFeeSats", "21"],
    ["maxFeeSats", "31"],
    ["totalDebitSats", "551"],
    ["network", "signet"],
    ["tierId", "express"],
    ["policyVersion", "8"],
    ["routeDirection", "PRIVATE_TO_PRIVATE"],
  ];
  const cases = paths.flatMap(([path, quote]) =>
    members.flatMap(([member, value]) => (["review", "authorisation"] as const).map((stage) => [`${path}, ${member}, at ${stage}`, quote, member, value, stage] as const)),
  );

  it.each(cases)("%s is refused before anything is created or signed", async (_name, quote, member, value, stage) => {
    const scripted = scriptedRoutes();
    const native = fakeNative();
    const deps = chainDeps(scripted, fakeRecords(), native);
    const change = (binding: Record<string, unknown>) => ({ ...binding, [member]: value });
    scripted.on("POST /balance-routing/authorization/preview", (body: { binding: Record<string, unknown> }) => ({
      binding: stage === "review" ? change(issued(body.binding)) : issued(body.binding),
      challengeId: "challenge-0",
    }));
    const opened = (async () => {
      const reviewed = await reviewNewRoute(deps, quote, "7");
      scripted.on("POST /bitcoin/send-authorization/preview", (body: { binding: Record<string, unknown> }) => ({
        binding: change(body.binding),
        challengeId: "challenge-1",
      }));
      return openNewRoute(deps, reviewed, "7");
    })();
    const cancelled = `POST /bitcoin/send-authorization/${stage === "review" ? "challenge-0" : "challenge-1"}/cancel`;
    scripted.on(cancelled, {});
    await expect(opened).rejects.toThrow(fieldMismatch(member));
    expect(native.calls).toEqual([]);
    expect(scripted.sent.map((request) => request.key)).not.toContain("POST /balance-routing/authorize");
    // The challenge the refused answer opened is cancelled.
    scripted.done();
  });

  it.each([
    [
      "at review, an exemption revision the quote cannot give",
      { ...FUNDED_FROM_BITCOIN, feeExemptionRevision: "0" },
      (reviewed: ReviewedRoute) => reviewed,
      "challenge-0",
      FEE_EXEMPTION_MISMATCH,
    ],
    [
      "at authorisation, a reviewed quote its binding no longer describes",
      QUOTE,
      (reviewed: ReviewedRoute) => ({ ...reviewed, quote: { ...reviewed.quote, amountSats: "501" } }),
      "challenge-1",
      REVIEWED_ROUTE_MISMATCH,
    ],
  ] as const)("an answer that restates the binding but fails its review %s has its challenge cancelled", async (_name, quote, held, challenge, text) => {
    const scripted = scriptedRoutes();
    const deps = chainDeps(scripted, fakeRecords(), fakeNative());
    scripted.on("POST /balance-routing/authorization/preview", (body: { binding: Record<string, unknown> }) => ({
      binding: issued(body.binding),
      challengeId: "challenge-0",
    }));
    if (challenge === "challenge-1") {
      scripted.on("POST /bitcoin/send-authorization/preview", (body: { binding: Record<string, unknown> }) => ({
        binding: body.binding,
        challengeId: "challenge-1",
      }));
    }
    scripted.on(`POST /bitcoin/send-authorization/${challenge}/cancel`, {});
    const opened = (async () => openNewRoute(deps, held(await reviewNewRoute(deps, quote, "7")), "7"))();
    await expect(opened).rejects.toThrow(text);
    scripted.done();
  });
});

describe("a new route's confirm step", () => {
  it.each([
    ["as the route is named", POLICY],
    ["by its UUID in capitals", JSON.stringify({ version: 1, kind: "customer", operationId: ROUTE_ID.toUpperCase() })],
  ])("records the route as soon as it exists and signs the policy that names it %s", async (_name, policy) => {
    const scripted = scriptedRoutes();
    const context = await reviewedContext(scripted);
    const records = fakeRecords();
    const native = fakeNative();
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on("POST /balance-routing/authorize", { id: ROUTE_ID, authorization: policy });
    const outcome = await confirmNewRoute(chainDeps(scripted, records, native), context, ENTRY);
    expect(outcome.ok).toBe(true);
    expect(records.recorded).toBe(ROUTE_ID);
    expect(native.calls[1]).toBe(`sign_authorized_canonical_authorization ${policy}`);
    expect(scripted.sent.find((request) => request.key === "POST /balance-routing/authorization")?.body).toMatchObject({
      challengeId: "challenge-1",
      totpCode: "123456",
    });
    scripted.done();
  });

  it("refuses to ask the core once the binding has less than 11 minutes left", async () => {
    const scripted = scriptedRoutes();
    const context = await reviewedContext(scripted);
    const native = fakeNative();
    const late = () => new Date(NOW.getTime() + 4 * 60_000 + 1);
    const outcome = await confirmNewRoute(chainDeps(scripted, fakeRecords(), native, late), context, ENTRY);
    expect(outcome).toMatchObject({ ok: false, failure: { renewIdentity: false } });
    expect(outcome.ok ? undefined : (outcome.failure.error as Error).message).toBe(AUTHORISATION_EXPIRED);
    expect(native.calls).toEqual([]);
  });

  it.each([
    ["a policy naming another operation", JSON.stringify({ operationId: "other" }), {}],
    ["a policy naming another route", OTHER_POLICY, {}],
    ["no policy", null, {}],
    ["no policy, read back cancelled under its id in capitals", null, { id: ROUTE_ID.toUpperCase() }],
  ])("cancels a created route with %s and closes its record once it reads cancelled", async (_name, policy, readBack) => {
    const scripted = scriptedRoutes();
    const context = await reviewedContext(scripted);
    const records = fakeRecords();
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on("POST /balance-routing/authorize", { id: ROUTE_ID, authorization: policy });
    scripted.on(`POST ${ROUTE_PATH}/cancel`, {});
    scripted.on(`GET ${ROUTE_PATH}`, sampleRoute("PRIVATE_TO_MAINNET", "CANCELLED", readBack));
    const outcome = await confirmNewRoute(chainDeps(scripted, records, fakeNative()), context, ENTRY);
    expect(outcome).toMatchObject({ ok: false, failure: { renewIdentity: true } });
    expect(outcome.ok ? undefined : (outcome.failure.error as Error).message).toBe(NOT_PREPARED_SAFELY);
    expect(records.recorded).toBeUndefined();
    scripted.done();
  });

  it.each([
    ["the cancel fails", () => Promise.reject(new Error("offline")), undefined],
    ["the route does not read cancelled", {}, sampleRoute("PRIVATE_TO_MAINNET", "CREATED")],
  ])("keeps the original-payment record when %s", async (_name, cancelAnswer, readBack) => {
    const scripted = scriptedRoutes();
    const context = await reviewedContext(scripted);
    const records = fakeRecords();
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on("POST /balance-routing/authorize", { id: ROUTE_ID });
    scripted.on(`POST ${ROUTE_PATH}/cancel`, cancelAnswer);
    if (readBack !== undefined) {
      scripted.on(`GET ${ROUTE_PATH}`, readBack);
    }
    const outcome = await confirmNewRoute(chainDeps(scripted, records, fakeNative()), context, ENTRY);
    expect(outcome).toMatchObject({
      ok: false,
      failure: { originalPaymentMessage: PREPARATION_NOT_CLOSED, renewIdentity: false },
    });
    expect(records.recorded).toBe(ROUTE_ID);
    scripted.done();
  });
});

describe("a new route the service answers with an id the wallet already knows", () => {
  const OLDER_TERMS = bindingOf(sampleRoute("PRIVATE_TO_MAINNET", "CREATED"), { prepareNonce: "6f1d6c1e-0d0a-4c55-9b3a-999999999999" });
  const older = (kind: PaymentIdentity["kind"] = "balanceRoute"): PaymentIdentity => ({ walletId: WALLET, kind, operationId: ROUTE_ID });
  const known: ReadonlyArray<[string, (store: OriginalPaymentStore) => void]> = [
    ["an earlier route whose signed terms are kept", (store) => store.signedTerms.keep(WALLET, ROUTE_ID, OLDER_TERMS)],
    ["the recorded original payment, without kept terms", (store) => store.writeRecord(older())],
    ["an entry of the payment history", (store) => store.appendToHistory(older())],
    ["an approval of the payment history", (store) => store.appendToHistory(older("bitcoinClient"))],
  ];
  const answers: ReadonlyArray<[string, string]> = [
    ["", ROUTE_ID],
    [" in capitals", ROUTE_ID.toUpperCase()],
  ];
  const cases = known.flatMap(([name, remember]) => answers.map(([spelt, id]) => [`${name}${spelt}`, remember, id] as const));

  it.each(cases)("%s: is refused before anything is kept, signed or cancelled", async (_name, remember, id) => {
    const raw = memoryStorage();
    const store = new OriginalPaymentStore(new GuardedStorage(raw));
    remember(store);
    const before = new Map(raw.entries);
    const scripted = scriptedRoutes();
    const context = await reviewedContext(scripted);
    const native = fakeNative();
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on("POST /balance-routing/authorize", { id, authorization: JSON.stringify({ operationId: id }) });
    // Any other request (a cancel, a route read) fails the test.
    const outcome = await confirmNewRoute(chainDeps(scripted, storeRouteRecords(store, WALLET), native), context, ENTRY);
    expect(outcome.ok).toBe(false);
    const failure = outcome.ok ? undefined : outcome.failure;
    expect(failure?.error).toBeInstanceOf(KnownRouteId);
    expect(failure).toEqual({ error: failure?.error, renewIdentity: false });
    expect(native.calls.filter((call) => call.startsWith("sign_"))).toEqual([]);
    expect(raw.entries).toEqual(before);
    scripted.done();
  });

  it("reported as the preparation the service closed, is not closed by it: the earlier route keeps its terms", async () => {
    const raw = memoryStorage();
    const store = new OriginalPaymentStore(new GuardedStorage(raw));
    store.signedTerms.keep(WALLET, ROUTE_ID, OLDER_TERMS);
    store.appendToHistory(older());
    const before = new Map(raw.entries);
    const scripted = scriptedRoutes();
    const context = await reviewedContext(scripted);
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on("POST /balance-routing/authorize", () => {
      throw new ApiRuntimeError(
        "REQUEST_REJECTED",
        "The preparation was closed.",
        { endpoint: "authorize", status: 409, payload: { closedOperation: { id: ROUTE_ID, state: "CANCELLED" } } },
        "SEND_PREPARATION_CLOSED",
      );
    });
    const outcome = await confirmNewRoute(chainDeps(scripted, storeRouteRecords(store, WALLET), fakeNative()), context, ENTRY);
    expect(outcome.ok ? undefined : outcome.failure).toMatchObject({ renewIdentity: false });
    expect(outcome.ok ? undefined : outcome.failure.preparationClosed).toBeUndefined();
    expect(scripted.sent.map((request) => request.key)).not.toContain(`GET ${ROUTE_PATH}`);
    expect(raw.entries).toEqual(before);
    scripted.done();
  });

  it("funded from Bitcoin, prepares no funding for it", async () => {
    const store = new OriginalPaymentStore(new GuardedStorage(memoryStorage()));
    store.appendToHistory(older());
    const scripted = scriptedRoutes();
    const context = await reviewedContext(scripted, {
      ...QUOTE,
      direction: "MAINNET_TO_PRIVATE",
      destination: "umbra1recipient",
      serviceFeeSats: "0",
      totalRequiredSats: "530",
      mainnetContributionSats: "500",
      fundingFeeMaxSats: "30",
    });
    const native = fakeNative();
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on("POST /balance-routing/authorize", { routeId: ROUTE_ID });
    const outcome = await confirmNewRoute(chainDeps(scripted, storeRouteRecords(store, WALLET), native), context, ENTRY);
    expect(outcome.ok ? undefined : outcome.failure.error).toBeInstanceOf(KnownRouteId);
    expect(scripted.sent.map((request) => request.key)).not.toContain(`POST ${ROUTE_PATH}/bridge-prepare`);
    expect(native.calls.filter((call) => call.startsWith("sign_"))).toEqual([]);
    expect(store.signedTerms.read(WALLET, ROUTE_ID)).toBeUndefined();
    expect(store.readRecord(WALLET)).toBeNull();
    scripted.done();
  });
});

describe("a preparation the service closed", () => {
  async function closedBy(change: Partial<Route>, bindingChange: Record<string, unknown> = {}) {
    const scripted = scriptedRoutes();
    const context = await reviewedContext(scripted);
    const records = fakeRecords();
    const closed = new ApiRuntimeError(
      "REQUEST_REJECTED",
      "The preparation was closed.",
      { endpoint: "authorize", status: 409, payload: { closedOperation: { id: ROUTE_ID, state: "CANCELLED" } } },
      "SEND_PREPARATION_CLOSED",
    );
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on("POST /balance-routing/authorize", () => {
      throw closed;
    });
    const binding = context.binding;
    scripted.on(
      `GET ${ROUTE_PATH}`,
      sampleRoute("PRIVATE_TO_MAINNET", "CANCELLED", {
        authorizationBinding: { ...binding, ...bindingChange },
        ...change,
      }),
    );
    const outcome = await confirmNewRoute(chainDeps(scripted, records, fakeNative()), context, ENTRY);
    return outcome.ok ? undefined : outcome.failure;
  }

  it.each<[string, Partial<Route>]>([
    ["as reported", {}],
    ["read back under its id in capitals", { id: ROUTE_ID.toUpperCase() }],
  ])("shows its text when every listed member matches, %s", async (_name, change) => {
    expect(await closedBy(change)).toMatchObject({ preparationClosed: "The preparation was closed." });
  });

  it.each<[string, Partial<Route>, Record<string, unknown>]>([
    ["another destination", { destination: "bcrt1qother" }, {}],
    ["another miner fee", { minerFeeSats: "31" }, {}],
    ["signing attempted", { signingAttempted: true }, {}],
    ["a funding txid", { fundingTxid: TXID }, {}],
    ["another nonce", {}, { prepareNonce: "other" }],
    ["another wallet", {}, { walletId: "wallet-2" }],
    ["still open", { state: "CREATED" }, {}],
    ["another route's id", { id: OTHER_ROUTE_ID }, {}],
  ])("falls back to the dialog's error with %s", async (_name, change, bindingChange) => {
    const failure = await closedBy(change, bindingChange);
    expect(failure?.preparationClosed).toBeUndefined();
  });
});

/** The binding a mixed route's funding was signed under, and the preview that showed it. */
const MIXED_BINDING = bindingOf(sampleRoute("MIXED_TO_MAINNET", "FUNDING_PREPARED"));
const MIXED_SHOWN = shownTerms(sampleRoute("MIXED_TO_MAINNET", "FUNDING_PREPARED"), MIXED_BINDING);

function signedMixed(): SignedRoute {
  const route = sampleRoute("MIXED_TO_MAINNET", "FUNDING_PREPARED", { authorizationBinding: MIXED_BINDING });
  return {
    context: {
      kind: "balanceRoute",
      binding: MIXED_BINDING,
      preview: { binding: MIXED_BINDING, challengeId: "c" },
      continuation: false,
      bridgeResume: false,
    },
    routeId: ROUTE_ID,
    direction: "MIXED_TO_MAINNET",
    route,
    authorization: "token-1",
    bridge: {
      approval: { approvalId: "approval-1", psbt: "cHNidA==", envelope: { payloadBase64: "e30=", signatureBase64: "c2ln" } },
      signedPsbt: "c2lnbmVk",
    },
  };
}

describe("submission of a mixed route", () => {
  it("reopens the dialog for the payout when the bridge confirms within 10 reads", async () => {
    const scripted = scriptedRoutes();
    const records = fakeRecords(ROUTE_ID);
    const signed = signedMixed();
    scripted.on("POST /bitcoin/noncustodial/submit", { state: "BROADCAST", txid: TXID });
    for (let read = 0; read < 9; read += 1) {
      scripted.on(`GET ${ROUTE_PATH}`, sampleRoute("MIXED_TO_MAINNET", "FUNDING_CONFIRMING"));
    }
    scripted.on(`GET ${ROUTE_PATH}`, sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED"));
    scripted.on(`POST ${ROUTE_PATH}/continue`, sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { authorization: POLICY }));
    scripted.on(`GET ${ROUTE_PATH}`, { ...signed.route, state: "RESERVE_WITHDRAWAL_PREPARED" });
    scripted.on("POST /balance-routing/authorization/preview", (body: { binding: Record<string, unknown> }) => ({
      binding: body.binding,
      challengeId: "challenge-2",
    }));
    const outcome = await submitRoute(chainDeps(scripted, records, fakeNative()), signed, MIXED_SHOWN);
    expect(outcome.kind).toBe("continue");
    if (outcome.kind === "continue") {
      expect(outcome.context).toMatchObject({ continuation: true, bridgeResume: false, preview: { challengeId: "challenge-2" } });
      expect(outcome.context.binding).toMatchObject({ operationId: ROUTE_ID, expiresAt: "2026-12-14T20:15:00.000Z" });
      expect(outcome.context.operation?.authorization).toBe(POLICY);
    }
    expect(records.recorded).toBe(ROUTE_ID);
    scripted.done();
  });

  it("ends with the settling text, the record kept, when the bridge does not confirm in 10 reads", async () => {
    const scripted = scriptedRoutes();
    const records = fakeRecords(ROUTE_ID);
    scripted.on("POST /bitcoin/noncustodial/submit", { state: "BROADCASTING" });
    for (let read = 0; read < 10; read += 1) {
      scripted.on(`GET ${ROUTE_PATH}`, sampleRoute("MIXED_TO_MAINNET", "FUNDING_CONFIRMING"));
    }
    await expect(submitRoute(chainDeps(scripted, records, fakeNative()), signedMixed(), MIXED_SHOWN)).rejects.toThrow(STILL_SETTLING);
    expect(records.recorded).toBe(ROUTE_ID);
    scripted.done();
  });

  it("answers the route's error code when it fails", async () => {
    const scripted = scriptedRoutes();
    scripted.on("POST /bitcoin/noncustodial/submit", { state: "BROADCAST" });
    scripted.on(`GET ${ROUTE_PATH}`, sampleRoute("MIXED_TO_MAINNET", "FROZEN", { errorCode: "ROUTE_FROZEN" }));
    await expect(submitRoute(chainDeps(scripted, fakeRecords(ROUTE_ID), fakeNative()), signedMixed(), MIXED_SHOWN)).rejects.toThrow(
      "ROUTE_FROZEN",
    );
  });
});

describe("a mixed route's payout after its bridge confirmed", () => {
  const prepared = sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { authorization: POLICY, authorizationBinding: MIXED_BINDING });

  const CONTINUED: Route = { id: ROUTE_ID, state: "RESERVE_WITHDRAWAL_PREPARED", authorization: POLICY };

  /**
   * Scripts the submission up to the route read after the continue answer (none when `reread` is null, for a
   * continue answer refused before it); `answer` is the authorisation preview's.
   */
  function bridged(reread: Route | null, answer?: (binding: Record<string, unknown>) => Record<string, unknown>, continued: Route = CONTINUED) {
    const scripted = scriptedRoutes();
    scripted.on("POST /bitcoin/noncustodial/submit", { state: "BROADCAST", txid: TXID });
    scripted.on(`GET ${ROUTE_PATH}`, { ...signedMixed().route, state: "BRIDGE_CONFIRMED" });
    scripted.on(`POST ${ROUTE_PATH}/continue`, continued);
    if (reread !== null) {
      scripted.on(`GET ${ROUTE_PATH}`, reread);
    }
    if (answer !== undefined) {
      scripted.on("POST /balance-routing/authorization/preview", (body: { binding: Record<string, unknown> }) => ({
        binding: answer(body.binding),
        challengeId: "challenge-2",
      }));
    }
    return scripted;
  }

  it.each<[string, Route, Route]>([
    ["as read back", prepared, CONTINUED],
    // The same route: its UUID in capitals is its id.
    ["read back under its id in capitals", { ...prepared, id: ROUTE_ID.toUpperCase() }, CONTINUED],
    ["continued under its id in capitals", prepared, { ...CONTINUED, id: ROUTE_ID.toUpperCase() }],
    ["continued under its routeId alone", prepared, { ...CONTINUED, id: undefined, routeId: ROUTE_ID }],
  ])("opens the payout %s under the reviewed binding, renewed only in expiry, operation and policy", async (_name, reread, continued) => {
    const scripted = bridged(JSON.parse(JSON.stringify(reread)) as Route, (binding) => binding, JSON.parse(JSON.stringify(continued)) as Route);
    const outcome = await submitRoute(chainDeps(scripted, fakeRecords(ROUTE_ID), fakeNative()), signedMixed(), MIXED_SHOWN);
    expect(outcome.kind === "continue" ? outcome.context.binding : undefined).toEqual({
      ...MIXED_BINDING,
      operationId: ROUTE_ID,
      expiresAt: "2026-12-14T20:15:00.000Z",
      customerPolicySha256: `sha-of-${String(POLICY.length)}`.padEnd(64, "0"),
    });
    scripted.done();
  });

  // The service changes one member of the route's binding (and the route with it, so the two still agree).
  const changed = (member: string, value: unknown, routeMember?: keyof Route): [string, Route, string] => [
    `${member} changed`,
    { ...prepared, ...(routeMember === undefined ? {} : { [routeMember]: value }), authorizationBinding: { ...MIXED_BINDING, [member]: value } },
    fieldMismatch(member),
  ];
  it.each<[string, Route, string]>([
    changed("recipient", "bcrt1qother", "destination"),
    changed("amountSats", "501", "amountSats"),
    changed("serviceFeeSats", "21", "serviceFeeSats"),
    changed("maxFeeSats", "31", "minerFeeSats"),
    changed("totalDebitSats", "591", "totalDebitSats"),
    changed("network", "signet", "network"),
    changed("routeDirection", "PRIVATE_TO_MAINNET", "direction"),
    changed("privateContributionSats", "301", "privateContributionSats"),
    changed("mainnetContributionSats", "249", "mainnetContributionSats"),
    changed("fundingFeeMaxSats", "41", "fundingFeeMaxSats"),
    changed("withdrawalMinerFeeSats", "31"),
    changed("tierId", "express"),
    changed("policyVersion", "8"),
    changed("prepareNonce", "6f1d6c1e-0d0a-4c55-9b3a-333333333333"),
    ["walletId changed", { ...prepared, authorizationBinding: { ...MIXED_BINDING, walletId: "wallet-2" } }, CANONICAL_BINDING_CHANGED],
    ["a member added", { ...prepared, authorizationBinding: { ...MIXED_BINDING, note: "x" } }, CANONICAL_BINDING_CHANGED],
    ["a member dropped", { ...prepared, authorizationBinding: { ...MIXED_BINDING, networkFeeSats: undefined } }, CANONICAL_BINDING_CHANGED],
    ["the route's fee alone changed", { ...prepared, serviceFeeSats: "21", totalDebitSats: "591" }, REVIEWED_ROUTE_MISMATCH],
    ["the route's recipient alone changed", { ...prepared, destination: "bcrt1qother" }, REVIEWED_ROUTE_MISMATCH],
    ["another route's id read back", { ...prepared, id: OTHER_ROUTE_ID }, REVIEWED_ROUTE_MISMATCH],
    ["another route's id beside its own", { ...prepared, routeId: OTHER_ROUTE_ID }, REVIEWED_ROUTE_MISMATCH],
    ["only another route's id", { ...prepared, id: undefined, routeId: OTHER_ROUTE_ID }, REVIEWED_ROUTE_MISMATCH],
    ["no id read back", { ...prepared, id: undefined }, REVIEWED_ROUTE_MISMATCH],
  ])("is refused before anything is asked for it: %s", async (_name, reread, text) => {
    const scripted = bridged(JSON.parse(JSON.stringify(reread)) as Route);
    const records = fakeRecords(ROUTE_ID);
    const native = fakeNative();
    const refusal = submitRoute(chainDeps(scripted, records, native), signedMixed(), MIXED_SHOWN);
    await expect(refusal).rejects.toThrow(PayoutRefused);
    await expect(refusal).rejects.toThrow(text);
    expect(scripted.sent.map((request) => request.key)).not.toContain("POST /balance-routing/authorization/preview");
    expect(native.calls).toEqual([]);
    expect(records.recorded).toBe(ROUTE_ID);
    scripted.done();
  });

  it.each<[string, Route]>([
    ["another route's id", { ...CONTINUED, id: OTHER_ROUTE_ID, authorization: OTHER_POLICY }],
    ["another route's id beside its own", { ...CONTINUED, routeId: OTHER_ROUTE_ID, authorization: OTHER_POLICY }],
    ["no id", { ...CONTINUED, id: undefined, authorization: OTHER_POLICY }],
  ])("is refused, before anything of it is merged, when the continue answer names %s", async (_name, continued) => {
    const scripted = bridged(null, undefined, JSON.parse(JSON.stringify(continued)) as Route);
    const native = fakeNative();
    const refusal = submitRoute(chainDeps(scripted, fakeRecords(ROUTE_ID), native), signedMixed(), MIXED_SHOWN);
    await expect(refusal).rejects.toThrow(PayoutRefused);
    await expect(refusal).rejects.toThrow(REVIEWED_ROUTE_MISMATCH);
    expect(scripted.sent.map((request) => request.key)).not.toContain("POST /balance-routing/authorization/preview");
    expect(native.calls).toEqual([]);
    scripted.done();
  });

  it.each<[string, (shown: typeof MIXED_SHOWN) => typeof MIXED_SHOWN]>([
    ["another recipient", (shown) => ({ ...shown, recipient: "bcrt1qother" })],
    ["another service fee", (shown) => ({ ...shown, serviceFeeSats: "19" })],
    ["another tier", (shown) => ({ ...shown, selectedTierId: "express" })],
    ["another policy version", (shown) => ({ ...shown, feePolicyVersion: "6" })],
  ])("is refused when the preview showed %s", async (_name, change) => {
    const scripted = bridged(prepared);
    const refusal = submitRoute(chainDeps(scripted, fakeRecords(ROUTE_ID), fakeNative()), signedMixed(), change(MIXED_SHOWN));
    await expect(refusal).rejects.toThrow(REVIEWED_ROUTE_MISMATCH);
    scripted.done();
  });

  it("cancels the challenge of a service answer that differs from the binding asked for", async () => {
    const scripted = bridged(prepared, (binding) => ({ ...binding, amountSats: "501" }));
    scripted.on("POST /bitcoin/send-authorization/challenge-2/cancel", {});
    const refusal = submitRoute(chainDeps(scripted, fakeRecords(ROUTE_ID), fakeNative()), signedMixed(), MIXED_SHOWN);
    await expect(refusal).rejects.toThrow(fieldMismatch("amountSats"));
    await expect(refusal).rejects.toThrow(PayoutRefused);
    scripted.done();
  });
});

describe("a submitted route followed by its reads", () => {
  const route = sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED");
  const signedState = { ...route, state: "RESERVE_WITHDRAWAL_SIGNED" };
  const broadcast = { ...route, state: "RESERVE_WITHDRAWAL_BROADCAST", reserveWithdrawalTxid: TXID };
  /** An earlier route of the wallet's, already paid out, with figures and a transaction of its own. */
  const older = sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_BROADCAST", {
    id: OTHER_ROUTE_ID,
    destination: "bcrt1qolder",
    amountSats: "900",
    totalDebitSats: "950",
    reserveWithdrawalTxid: "cd".repeat(32),
  });
  const mixedFunded = { ...signedMixed().route, state: "FUNDING_CONFIRMING" };

  function signedPayout(): SignedRoute {
    const signed: SignedRoute = { ...signedMixed(), direction: "PRIVATE_TO_MAINNET", route, customerSignature: "sig" };
    delete (signed as { bridge?: unknown }).bridge;
    return signed;
  }

  const submitted = (shown: Route, unusableRead: boolean) => ({
    kind: "submitted",
    route: shown,
    status: shown.state,
    txid: shown.reserveWithdrawalTxid ?? undefined,
    unusableRead,
  });

  // What the service answers the submission (a payout's; a mixed route's funding is broadcast), the route
  // reads that follow it, and what the screen is handed: an outcome, or the text it fails with.
  it.each<[string, () => SignedRoute, Route | undefined, Route[], ReturnType<typeof submitted> | string]>([
    ["reports the payout transaction once the route reaches a target state", signedPayout, signedState, [broadcast], submitted(broadcast, false)],
    ["takes a read of it under its id in capitals", signedPayout, signedState, [{ ...broadcast, id: ROUTE_ID.toUpperCase() }], submitted({ ...broadcast, id: ROUTE_ID.toUpperCase() }, false)],
    ["takes a read naming it in both cases", signedPayout, signedState, [{ ...broadcast, routeId: ROUTE_ID.toUpperCase() }], submitted({ ...broadcast, routeId: ROUTE_ID.toUpperCase() }, false)],
    ["passes over another route's read and follows its own", signedPayout, signedState, [older, broadcast], submitted(broadcast, true)],
    ["passes over a read naming it beside another route's id", signedPayout, signedState, [{ ...broadcast, routeId: OTHER_ROUTE_ID }, broadcast], submitted(broadcast, true)],
    ["passes over a read naming no route", signedPayout, signedState, [{ ...broadcast, id: undefined }, broadcast], submitted(broadcast, true)],
    ["keeps its own figures when, once the service took it, every read names another route", signedPayout, broadcast, [older, older, older, older], submitted(broadcast, true)],
    ["passes over a submission answer naming another route", signedPayout, older, [broadcast], submitted(broadcast, true)],
    ["says the answers could not be used when none of them is its own", signedPayout, signedState, [older, older, older, older], ROUTE_TEXTS_EN.routeReadUnusable],
    ["is never failed by another route's failure", signedPayout, signedState, [{ ...older, state: "FAILED", errorCode: "OLDER_FAILED" }, broadcast], submitted(broadcast, true)],
    [
      "opens no payout for another route's confirmed bridge",
      signedMixed,
      undefined,
      [{ ...mixedFunded, id: OTHER_ROUTE_ID, state: "BRIDGE_CONFIRMED" }, ...Array.from({ length: 9 }, () => mixedFunded)],
      submitted(mixedFunded, true),
    ],
  ])("%s", async (_name, signed, submitAnswer, reads, expected) => {
    const scripted = scriptedRoutes();
    if (submitAnswer === undefined) {
      scripted.on("POST /bitcoin/noncustodial/submit", { state: "BROADCAST", txid: TXID });
    } else {
      scripted.on(`POST ${ROUTE_PATH}/submit`, JSON.parse(JSON.stringify(submitAnswer)) as Route);
    }
    for (const read of reads) {
      scripted.on(`GET ${ROUTE_PATH}`, JSON.parse(JSON.stringify(read)) as Route);
    }
    const native = fakeNative();
    const outcome = submitRoute(chainDeps(scripted, fakeRecords(ROUTE_ID), native), signed(), shownTerms(route, MIXED_BINDING));
    if (typeof expected === "string") {
      await expect(outcome).rejects.toThrow(expected);
    } else {
      expect(await outcome).toEqual(JSON.parse(JSON.stringify(expected)));
    }
    if (submitAnswer !== undefined) {
      expect(scripted.sent[0]?.body).toEqual({ customerSignature: "sig", sendAuthorization: "token-1" });
    }
    expect(native.calls).toEqual([]);
    scripted.done();
  });
});

describe("a continuation's confirm step", () => {
  it("fails at once without the customer policy, before the core is asked to sign", async () => {
    const scripted = scriptedRoutes();
    const native = fakeNative();
    const context: RouteContext = {
      kind: "balanceRoute",
      binding: { expiresAt: "2026-12-14T20:15:00.000Z" },
      preview: { binding: { expiresAt: "2026-12-14T20:15:00.000Z" }, challengeId: "c" },
      operation: sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED"),
      continuation: true,
      bridgeResume: false,
    };
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on(`POST ${ROUTE_PATH}/reauthorize`, {});
    await expect(confirmExistingRoute(chainDeps(scripted, fakeRecords(ROUTE_ID), native), context, ENTRY)).rejects.toThrow(
      POLICY_UNAVAILABLE,
    );
    expect(native.calls.some((call) => call.startsWith("sign_"))).toBe(false);
  });

  // The payout policy the route carries names the operation it pays: only this route's is signed for it.
  it.each<[string, string, boolean]>([
    ["naming the route", POLICY, true],
    ["naming the route in capitals", JSON.stringify({ version: 1, kind: "customer", operationId: ROUTE_ID.toUpperCase() }), true],
    ["naming another route", OTHER_POLICY, false],
    ["naming no operation", JSON.stringify({ version: 1, kind: "customer" }), false],
  ])("signs a payout policy %s only when it is the route's", async (_name, policy, signs) => {
    const scripted = scriptedRoutes();
    const native = fakeNative();
    const context: RouteContext = {
      kind: "balanceRoute",
      binding: { expiresAt: "2026-12-14T20:15:00.000Z" },
      preview: { binding: { expiresAt: "2026-12-14T20:15:00.000Z" }, challengeId: "c" },
      operation: sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { authorization: policy }),
      continuation: true,
      bridgeResume: false,
    };
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on(`POST ${ROUTE_PATH}/reauthorize`, {});
    const signing = confirmExistingRoute(chainDeps(scripted, fakeRecords(ROUTE_ID), native), context, ENTRY);
    if (signs) {
      expect(await signing).toMatchObject({ routeId: ROUTE_ID, customerSignature: "signature-1" });
    } else {
      await expect(signing).rejects.toThrow(POLICY_UNAVAILABLE);
    }
    expect(native.calls.some((call) => call.startsWith("sign_"))).toBe(signs);
  });

  it("encodes the route id in every path", async () => {
    const scripted = scriptedRoutes();
    const odd = "../x?y";
    const context: RouteContext = {
      kind: "balanceRoute",
      binding: { expiresAt: "2026-12-14T20:15:00.000Z", tierId: "standard", policyVersion: "7" },
      preview: { binding: { expiresAt: "2026-12-14T20:15:00.000Z" }, challengeId: "c" },
      operation: { ...sampleRoute("MAINNET_TO_PRIVATE", "CREATED"), id: odd },
      continuation: false,
      bridgeResume: true,
    };
    scripted.on("POST /balance-routing/authorization", { authorization: "token-1" });
    scripted.on("POST /balance-routing/..%2Fx%3Fy/reauthorize", {});
    scripted.on("POST /balance-routing/..%2Fx%3Fy/bridge-prepare", {
      approvalId: "a",
      psbt: "cHNidA==",
      envelope: { payloadBase64: "e30=", signatureBase64: "c2ln" },
    });
    const signed = await confirmExistingRoute(chainDeps(scripted, fakeRecords(), fakeNative()), context, ENTRY);
    expect(signed.bridge?.signedPsbt).toBe("c2lnbmVk");
    scripted.done();
  });
});
