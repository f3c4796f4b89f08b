import { describe, expect, it, vi } from "vitest";

import { bindingOf, chainDeps, fakeNative, fakeRecords, OTHER_ROUTE_ID, ROUTE_ID, sampleRoute, scriptedRoutes, WALLET } from "../../testing/route-fixtures";
import { REQUEST_MISMATCH } from "../checks/request-match";
import { ROUTE_FIGURES_UNVERIFIED } from "../preview/quote-review";
import { AUTHORIZED_DETAILS_UNVERIFIED, CANONICAL_BINDING_CHANGED, fieldMismatch } from "./bindings";
import { POLICY_UNAVAILABLE } from "./route-chain";
import type { Route } from "./route-model";
import { RouteWatch } from "./route-watch";
import type { RouteWatchPorts, WatchedRecord } from "./route-watch";
import {
  ANOTHER_ORIGINAL,
  CANCEL_NOT_CONFIRMED,
  NOT_RESUMABLE,
  openResumedRoute,
  ORIGINAL_CHANGED,
  resumeRoute,
  cancelRoute,
} from "./existing-routes";

const ROUTE_PATH = `/balance-routing/${ROUTE_ID}`;
const POLICY = JSON.stringify({ version: 1, kind: "customer", operationId: ROUTE_ID });
/** The payout policy of another route of the service's. */
const OTHER_POLICY = JSON.stringify({ version: 1, kind: "customer", operationId: OTHER_ROUTE_ID });

/** The binding a route was saved with when it was first authorised. */
const savedBinding = (route: Route) =>
  bindingOf(route, { prepareNonce: "nonce-1", expiresAt: "2026-12-14T19:00:00.000Z", customerPolicySha256: "old" });

function withBinding(route: Route): Route {
  return { ...route, authorizationBinding: savedBinding(route) };
}

/** A resume refused because the service's `member` is not the one signed. */
const changedTerms = (member: string) => ({ name: "ResumeRefused", unreviewed: false, message: fieldMismatch(member) });

/** The records of a wallet that signed `route` under its saved binding. */
const signedRecords = (route: Route) => fakeRecords(ROUTE_ID, [[ROUTE_ID, savedBinding(route)]]);

const echo = (body: { binding: Record<string, unknown> }) => ({ binding: body.binding, challengeId: "challenge-r" });
const CANCEL_RESUME_CHALLENGE = "POST /bitcoin/send-authorization/challenge-r/cancel";

/** A route funded from Bitcoin alone: nothing Private-funded, so no service fee. */
const bitcoinFunded = (state: string) => sampleRoute("MAINNET_TO_PRIVATE", state, { serviceFeeSats: "0", totalDebitSats: "530" });

describe("resuming a route", () => {
  it("takes up a funding route with a fresh binding and the route's id as operation", async () => {
    const scripted = scriptedRoutes();
    const route = withBinding(bitcoinFunded("FUNDING_PREPARED"));
    scripted.on(`GET ${ROUTE_PATH}`, route);
    scripted.on("POST /balance-routing/authorization/preview", echo);
    // The challenge that confirmed the binding is not the dialog's: it is cancelled at once.
    scripted.on(CANCEL_RESUME_CHALLENGE, {});
    const deps = chainDeps(scripted, signedRecords(route), fakeNative());
    const resumed = await resumeRoute(deps, ROUTE_ID, WALLET, "regtest");
    expect(resumed).toMatchObject({ continuation: false, bridgeResume: true });
    expect(scripted.sent.at(-1)?.key).toBe(CANCEL_RESUME_CHALLENGE);
    expect(resumed.saved).not.toHaveProperty("customerPolicySha256");
    expect(resumed.saved).toMatchObject({ operationId: ROUTE_ID, expiresAt: "2026-12-14T20:15:00.000Z" });

    scripted.on(`GET ${ROUTE_PATH}`, route);
    scripted.on("POST /balance-routing/authorization/preview", echo);
    const context = await openResumedRoute(deps, resumed, WALLET);
    expect(context).toMatchObject({ bridgeResume: true, preview: { challengeId: "challenge-r" } });
    scripted.done();
  });

  const CONTINUED: Route = { id: ROUTE_ID, state: "RESERVE_WITHDRAWAL_PREPARED", authorization: POLICY };
  const UPPER_ID = ROUTE_ID.toUpperCase();

  // The id the record names the route by, the route as first read, the continue answer and the read after it.
  it.each<[string, string, Partial<Route>, Route, Partial<Route>]>([
    ["as the service names it", ROUTE_ID, {}, CONTINUED, {}],
    ["recorded under its id in capitals", UPPER_ID, {}, CONTINUED, {}],
    ["read under its id in capitals", ROUTE_ID, { id: UPPER_ID }, CONTINUED, { id: UPPER_ID }],
    ["continued under its id in capitals", ROUTE_ID, {}, { ...CONTINUED, id: UPPER_ID }, {}],
    ["continued under its routeId alone", ROUTE_ID, {}, { ...CONTINUED, id: undefined, routeId: ROUTE_ID }, {}],
  ])("continues a mixed route at its bridge and binds the customer policy: %s", async (_name, recordedId, first, continued, reread) => {
    const scripted = scriptedRoutes();
    const route = withBinding(sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED"));
    scripted.on(`GET /balance-routing/${recordedId}`, { ...route, ...first });
    scripted.on(`POST /balance-routing/${recordedId}/continue`, JSON.parse(JSON.stringify(continued)) as Route);
    scripted.on(`GET /balance-routing/${recordedId}`, { ...route, ...reread, state: "RESERVE_WITHDRAWAL_PREPARED", authorization: POLICY });
    scripted.on("POST /balance-routing/authorization/preview", echo);
    scripted.on(CANCEL_RESUME_CHALLENGE, {});
    const resumed = await resumeRoute(chainDeps(scripted, signedRecords(route), fakeNative()), recordedId, WALLET, "regtest");
    expect(resumed.continuation).toBe(true);
    expect(resumed.operation.authorization).toBe(POLICY);
    expect(resumed.saved.customerPolicySha256).toMatch(/^sha-of-/);
    scripted.done();
  });

  // A change of the continue answer, and of the read after it (null: refused before that read is asked for).
  it.each<[string, Partial<Route>, Partial<Route> | null, string]>([
    // The route and its binding moved together: the terms it was signed under find it.
    ["read back on another network", {}, withBinding(sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { network: "signet" })), fieldMismatch("network")],
    ["read back with a higher service fee", {}, { serviceFeeSats: "21", mainnetContributionSats: "251", totalDebitSats: "591" }, AUTHORIZED_DETAILS_UNVERIFIED],
    ["read back naming another route", {}, { id: OTHER_ROUTE_ID }, NOT_RESUMABLE],
    ["read back naming another route beside its own", {}, { routeId: OTHER_ROUTE_ID }, NOT_RESUMABLE],
    // Another route's payout policy, which the read after it would leave in place.
    ["continued under another route's id", { id: OTHER_ROUTE_ID, authorization: OTHER_POLICY }, null, ORIGINAL_CHANGED],
    ["continued under another route's id beside its own", { routeId: OTHER_ROUTE_ID, authorization: OTHER_POLICY }, null, ORIGINAL_CHANGED],
    ["continued under no id", { id: undefined, authorization: OTHER_POLICY }, null, ORIGINAL_CHANGED],
  ])("checks a mixed route again as continued: one %s is refused before a binding is asked for", async (_name, continued, reread, text) => {
    const scripted = scriptedRoutes();
    const route = withBinding(sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED"));
    scripted.on(`GET ${ROUTE_PATH}`, route);
    scripted.on(`POST ${ROUTE_PATH}/continue`, JSON.parse(JSON.stringify({ ...CONTINUED, ...continued })) as Route);
    if (reread !== null) {
      scripted.on(`GET ${ROUTE_PATH}`, { ...route, ...reread, state: "RESERVE_WITHDRAWAL_PREPARED", authorization: POLICY });
    }
    const native = fakeNative();
    await expect(resumeRoute(chainDeps(scripted, signedRecords(route), native), ROUTE_ID, WALLET, "regtest")).rejects.toThrow(text);
    expect(scripted.sent.map((request) => request.key)).not.toContain("POST /balance-routing/authorization/preview");
    expect(native.calls).toEqual([]);
    scripted.done();
  });

  it.each<[string, Route, string]>([
    ["a signed route", withBinding(sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_PREPARED", { signingAttempted: true })), NOT_RESUMABLE],
    ["a continuation without policy", withBinding(sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED")), POLICY_UNAVAILABLE],
    [
      "a binding of another wallet",
      { ...sampleRoute("MAINNET_TO_PRIVATE", "CREATED"), authorizationBinding: { ...savedBinding(sampleRoute("MAINNET_TO_PRIVATE", "CREATED")), walletId: "w2" } },
      "The original payment's authorized details could not be verified.",
    ],
  ])("refuses %s", async (_name, route, text) => {
    const scripted = scriptedRoutes();
    scripted.on(`GET ${ROUTE_PATH}`, route);
    await expect(resumeRoute(chainDeps(scripted, signedRecords(route), fakeNative()), ROUTE_ID, WALLET, "regtest")).rejects.toThrow(text);
  });

  it("refuses a service answer that gained a member", async () => {
    const scripted = scriptedRoutes();
    scripted.on(`GET ${ROUTE_PATH}`, withBinding(bitcoinFunded("CREATED")));
    scripted.on("POST /balance-routing/authorization/preview", (body: { binding: Record<string, unknown> }) => ({
      binding: { ...body.binding, feeNote: "x" },
      challengeId: "c",
    }));
    scripted.on("POST /bitcoin/send-authorization/c/cancel", {});
    await expect(resumeRoute(chainDeps(scripted, signedRecords(bitcoinFunded("CREATED")), fakeNative()), ROUTE_ID, WALLET, "regtest")).rejects.toThrow(
      CANONICAL_BINDING_CHANGED,
    );
    // The challenge opened for the refused answer is cancelled.
    scripted.done();
  });

  it.each<[string, Route, string]>([
    ["on another network", withBinding(sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { network: "signet", authorization: POLICY })), REQUEST_MISMATCH],
    ["whose debit does not close", withBinding(sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { totalDebitSats: "551", authorization: POLICY })), ROUTE_FIGURES_UNVERIFIED],
    ["charging a fee on nothing Private-funded", withBinding(sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_PREPARED")), ROUTE_FIGURES_UNVERIFIED],
    ["charging a fee above what it is charged on", withBinding(sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", { serviceFeeSats: "501", totalDebitSats: "1031", authorization: POLICY })), ROUTE_FIGURES_UNVERIFIED],
    // A mixed route's payout is continued at the service only once the route as first read passes.
    ["at its bridge on another network", withBinding(sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", { network: "signet" })), REQUEST_MISMATCH],
    [
      "at its bridge whose binding names another wallet",
      { ...sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED"), authorizationBinding: { ...savedBinding(sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED")), walletId: "w2" } },
      AUTHORIZED_DETAILS_UNVERIFIED,
    ],
    ["at its bridge without a binding", sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED"), AUTHORIZED_DETAILS_UNVERIFIED],
    ["at its bridge whose split does not close", withBinding(sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", { mainnetContributionSats: "249", totalDebitSats: "589" })), ROUTE_FIGURES_UNVERIFIED],
  ])("refuses a route %s before anything is asked for it", async (_name, route, text) => {
    const scripted = scriptedRoutes();
    scripted.on(`GET ${ROUTE_PATH}`, route);
    await expect(resumeRoute(chainDeps(scripted, signedRecords(route), fakeNative()), ROUTE_ID, WALLET, "regtest")).rejects.toThrow(text);
    expect(scripted.sent.map((request) => request.key)).toEqual([`GET ${ROUTE_PATH}`]);
  });
});

describe("a route taken up again, held to the terms it was signed under", () => {
  const bridged = withBinding(sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED"));
  const signedUnder = savedBinding(bridged);
  const continued = { ...bridged, state: "RESERVE_WITHDRAWAL_PREPARED", authorization: POLICY };

  /** The route and its binding changed together, as a hostile service answers them. */
  const changed = (route: Route, member: string, value: string, routeMember: keyof Route | null = null): Route => ({
    ...route,
    ...(routeMember === null ? {} : { [routeMember]: value }),
    authorizationBinding: { ...route.authorizationBinding, [member]: value },
  });
  // The binding's member, its new value, and the route's member that changes with it.
  const CHANGES: [string, string, keyof Route | null][] = [
    ["recipient", "bcrt1qother", "destination"],
    ["amountSats", "501", "amountSats"],
    ["privateContributionSats", "301", "privateContributionSats"],
    ["tierId", "express", null],
    ["network", "signet", "network"],
    ["prepareNonce", "6f1d6c1e-0d0a-4c55-9b3a-333333333333", null],
    ["policyVersion", "8", null],
  ];

  it.each(CHANGES)("refuses one read first with another %s, naming it, before anything is asked", async (member, value, routeMember) => {
    const scripted = scriptedRoutes();
    scripted.on(`GET ${ROUTE_PATH}`, changed(bridged, member, value, routeMember));
    const refusal = resumeRoute(chainDeps(scripted, fakeRecords(ROUTE_ID, [[ROUTE_ID, signedUnder]]), fakeNative()), ROUTE_ID, WALLET, "regtest");
    await expect(refusal).rejects.toMatchObject(changedTerms(member));
    expect(scripted.sent.map((request) => request.key)).toEqual([`GET ${ROUTE_PATH}`]);
  });

  it.each(CHANGES)("refuses one continued with another %s, naming it, before a binding is asked for", async (member, value, routeMember) => {
    const scripted = scriptedRoutes();
    scripted.on(`GET ${ROUTE_PATH}`, bridged);
    scripted.on(`POST ${ROUTE_PATH}/continue`, changed(continued, member, value, routeMember));
    scripted.on(`GET ${ROUTE_PATH}`, changed(continued, member, value, routeMember));
    const refusal = resumeRoute(chainDeps(scripted, fakeRecords(ROUTE_ID, [[ROUTE_ID, signedUnder]]), fakeNative()), ROUTE_ID, WALLET, "regtest");
    await expect(refusal).rejects.toMatchObject(changedTerms(member));
    expect(scripted.sent.map((request) => request.key)).not.toContain("POST /balance-routing/authorization/preview");
    scripted.done();
  });

  it("refuses one this wallet kept no terms for, before anything is asked", async () => {
    const scripted = scriptedRoutes();
    scripted.on(`GET ${ROUTE_PATH}`, bridged);
    const refusal = resumeRoute(chainDeps(scripted, fakeRecords(ROUTE_ID), fakeNative()), ROUTE_ID, WALLET, "regtest");
    await expect(refusal).rejects.toMatchObject({ name: "ResumeRefused", unreviewed: true });
    expect(scripted.sent.map((request) => request.key)).toEqual([`GET ${ROUTE_PATH}`]);
  });
});

describe("a resumed route read again at authorisation", () => {
  const route = withBinding(sampleRoute("MIXED_TO_MAINNET", "FUNDING_PREPARED"));

  async function resumed() {
    const scripted = scriptedRoutes();
    scripted.on(`GET ${ROUTE_PATH}`, route);
    scripted.on("POST /balance-routing/authorization/preview", echo);
    scripted.on(CANCEL_RESUME_CHALLENGE, {});
    const deps = chainDeps(scripted, signedRecords(route), fakeNative());
    return { scripted, deps, taken: await resumeRoute(deps, ROUTE_ID, WALLET, "regtest") };
  }

  it.each<[string, Partial<Route>]>([
    ["a higher service fee, its debit closing", { serviceFeeSats: "21", mainnetContributionSats: "251", totalDebitSats: "591" }],
    ["another recipient", { destination: "bcrt1qother" }],
    ["another amount", { amountSats: "501", mainnetContributionSats: "251", totalDebitSats: "591" }],
    ["another miner fee", { minerFeeSats: "31", mainnetContributionSats: "251", totalDebitSats: "591" }],
    ["another funding fee allowance", { fundingFeeMaxSats: "41", totalDebitSats: "591" }],
    ["another network", { network: "signet" }],
    ["another split", { privateContributionSats: "301", mainnetContributionSats: "249" }],
  ])("with %s is refused before a challenge is asked for", async (_name, change) => {
    const { scripted, deps, taken } = await resumed();
    scripted.on(`GET ${ROUTE_PATH}`, { ...route, ...change });
    await expect(openResumedRoute(deps, taken, WALLET)).rejects.toThrow(ORIGINAL_CHANGED);
    expect(scripted.sent.filter((request) => request.key === "POST /balance-routing/authorization/preview")).toHaveLength(1);
    scripted.done();
  });

  it.each([
    ["tierId", "express"],
    ["prepareNonce", "6f1d6c1e-0d0a-4c55-9b3a-333333333333"],
  ])("whose binding alone names another %s is refused as changed terms, before a challenge is asked for", async (member, value) => {
    const { scripted, deps, taken } = await resumed();
    scripted.on(`GET ${ROUTE_PATH}`, { ...route, authorizationBinding: { ...route.authorizationBinding, [member]: value } });
    await expect(openResumedRoute(deps, taken, WALLET)).rejects.toMatchObject(changedTerms(member));
    expect(scripted.sent.filter((request) => request.key === "POST /balance-routing/authorization/preview")).toHaveLength(1);
    scripted.done();
  });

  it("as it was opens the dialog's challenge; an answer that differs has its challenge cancelled", async () => {
    const { scripted, deps, taken } = await resumed();
    scripted.on(`GET ${ROUTE_PATH}`, route);
    scripted.on("POST /balance-routing/authorization/preview", echo);
    await expect(openResumedRoute(deps, taken, WALLET)).resolves.toMatchObject({ preview: { challengeId: "challenge-r" } });
    scripted.on(`GET ${ROUTE_PATH}`, route);
    scripted.on("POST /balance-routing/authorization/preview", (body: { binding: Record<string, unknown> }) => ({
      binding: { ...body.binding, serviceFeeSats: "21" },
      challengeId: "challenge-x",
    }));
    scripted.on("POST /bitcoin/send-authorization/challenge-x/cancel", {});
    await expect(openResumedRoute(deps, taken, WALLET)).rejects.toThrow(fieldMismatch("serviceFeeSats"));
    scripted.done();
  });
});

describe("cancelling a route", () => {
  it.each<[string, Route, string | undefined, string | undefined]>([
    ["read back cancelled", sampleRoute("MAINNET_TO_PRIVATE", "CANCELLED"), ROUTE_ID, undefined],
    ["read back cancelled under its id in capitals", sampleRoute("MAINNET_TO_PRIVATE", "CANCELLED", { id: ROUTE_ID.toUpperCase() }), ROUTE_ID, undefined],
    ["still open", sampleRoute("MAINNET_TO_PRIVATE", "CREATED"), ROUTE_ID, CANCEL_NOT_CONFIRMED],
    ["while another record is held", sampleRoute("MAINNET_TO_PRIVATE", "CANCELLED"), "1b6a4d1e-2f3c-4a5b-8c7d-9e0f1a2b3c4d", ANOTHER_ORIGINAL],
  ])("closes the record only when %s", async (_name, readBack, recorded, failure) => {
    const scripted = scriptedRoutes();
    const records = fakeRecords(recorded);
    scripted.on(`POST ${ROUTE_PATH}/cancel`, {});
    scripted.on(`GET ${ROUTE_PATH}`, readBack);
    const cancelling = cancelRoute(chainDeps(scripted, records, fakeNative()), ROUTE_ID);
    if (failure === undefined) {
      await cancelling;
      expect(records.recorded).toBeUndefined();
    } else {
      await expect(cancelling).rejects.toThrow(failure);
      expect(records.recorded).toBe(recorded);
    }
  });
});

function watchPorts(record: WatchedRecord, overrides: Partial<RouteWatchPorts> = {}) {
  const seen: string[] = [];
  const ports: RouteWatchPorts = {
    timers: { setInterval: vi.fn(), clearInterval: vi.fn() },
    busy: () => false,
    readRecord: () => record,
    readRoute: () => Promise.resolve(sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST")),
    readActive: () => Promise.resolve(sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST")),
    inHistory: () => false,
    released: () => Promise.resolve(false),
    recordToHistory: () => seen.push("history"),
    adopt: (_route, message) => seen.push(`adopt ${message}`),
    finish: (routeId) => seen.push(`finish ${routeId}`),
    show: (route) => seen.push(`show ${route.state ?? ""}`),
    fail: (message) => seen.push(`fail ${message}`),
    ...overrides,
  };
  return { ports, seen };
}

describe("the active-route watch", () => {
  const recorded: WatchedRecord = { kind: "route", routeId: ROUTE_ID };
  it.each<[string, WatchedRecord, Partial<RouteWatchPorts>, string[]]>([
    ["shows a recorded route on its way", recorded, {}, ["show FUNDING_BROADCAST"]],
    ["finishes a recorded route that completed", recorded, { readRoute: () => Promise.resolve(sampleRoute("MAINNET_TO_PRIVATE", "COMPLETED")) }, [`finish ${ROUTE_ID}`]],
    ["fails on a recorded route answered with another id", recorded, { readRoute: () => Promise.resolve({ ...sampleRoute("MAINNET_TO_PRIVATE", "CREATED"), id: "x" }) }, ["fail The original payment identity changed."]],
    ["fails on a recorded route answered with another route's id beside its own", recorded, { readRoute: () => Promise.resolve(sampleRoute("MAINNET_TO_PRIVATE", "CREATED", { routeId: OTHER_ROUTE_ID })) }, ["fail The original payment identity changed."]],
    ["shows a recorded route read under its id in capitals", recorded, { readRoute: () => Promise.resolve(sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST", { id: ROUTE_ID.toUpperCase() })) }, ["show FUNDING_BROADCAST"]],
    [
      "finishes a route recorded in capitals that completed",
      { kind: "route", routeId: ROUTE_ID.toUpperCase() },
      { readRoute: () => Promise.resolve(sampleRoute("MAINNET_TO_PRIVATE", "COMPLETED")) },
      [`finish ${ROUTE_ID.toUpperCase()}`],
    ],
    ["adopts an active route", { kind: "none" }, {}, ["adopt An existing payment is pending. Check or resume that original payment before sending again."]],
    ["moves a released active route to the history", { kind: "none" }, { released: () => Promise.resolve(true) }, ["history"]],
    ["ignores an active route already in the history", { kind: "none" }, { inHistory: () => true }, []],
    ["stops at a record of another kind", { kind: "other" }, {}, []],
    ["skips a round while busy", recorded, { busy: () => true }, []],
  ])("%s", async (_name, record, overrides, expected) => {
    const { ports, seen } = watchPorts(record, overrides);
    await new RouteWatch(ports).round();
    expect(seen).toEqual(expected);
  });

  it("drops an answer that arrives after the record changed", async () => {
    let record: WatchedRecord = { kind: "route", routeId: ROUTE_ID };
    const { ports, seen } = watchPorts(record, {
      readRecord: () => record,
      readRoute: () => {
        record = { kind: "none" };
        return Promise.resolve(sampleRoute("MAINNET_TO_PRIVATE", "COMPLETED"));
      },
    });
    await new RouteWatch(ports).round();
    expect(seen).toEqual([]);
  });

  it("runs every 5 s until disposed", () => {
    vi.useFakeTimers();
    try {
      const readRecord = vi.fn((): WatchedRecord => ({ kind: "other" }));
      const { ports } = watchPorts({ kind: "other" }, { timers: globalThis, readRecord });
      const watch = new RouteWatch(ports);
      watch.start();
      vi.advanceTimersByTime(10_000);
      watch.dispose();
      vi.advanceTimersByTime(10_000);
      expect(readRecord).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
