import { describe, expect, it } from "vitest";

import type { PaymentIdentity } from "../send/records/identity";
import type { StatusAnswer } from "../send/records/judgement";
import { progressStateName, progressStateText } from "./progress-state-name";
import type { ProgressDeps } from "./progress-tracker";
import { outcomeOf, PaymentsProgressTracker, PROGRESS_PERIOD_MS } from "./progress-tracker";

const WALLET = "srv-wallet-1";
const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
const bitcoin = (n: number): PaymentIdentity => ({ walletId: WALLET, kind: "bitcoinClient", operationId: id(n) });
const privateTransfer = (n: number): PaymentIdentity => ({ walletId: WALLET, kind: "private", operationId: id(n) });
const route = (n: number): PaymentIdentity => ({ walletId: WALLET, kind: "balanceRoute", operationId: id(n) });

describe("what one status answer means", () => {
  it.each<[string, PaymentIdentity, StatusAnswer, { verified: true } | { state: string | null; review: boolean }]>([
    ["a broadcast approval stays", bitcoin(1), { approvalId: id(1), state: "BROADCAST", txid: "ab".repeat(32) }, { state: "BROADCAST", review: false }],
    ["a confirmed approval is verified", bitcoin(1), { approvalId: id(1), state: "CONFIRMED", walletId: WALLET }, { verified: true }],
    ["an expired approval is closed, so verified", bitcoin(1), { approvalId: id(1), state: "EXPIRED" }, { verified: true }],
    ["a private transfer not found stays", privateTransfer(2), { paymentIntentId: id(2), status: "not_found" }, { state: "not_found", review: false }],
    [
      "the one closed unrecorded transfer is verified",
      { walletId: WALLET, kind: "private", operationId: "6405b8da-2589-4e98-aedf-ef99730816c1" },
      { paymentIntentId: "6405b8da-2589-4e98-aedf-ef99730816c1", status: "not_found" },
      { verified: true },
    ],
    ["a completed route is verified", route(3), { id: id(3), state: "COMPLETED" }, { verified: true }],
    ["a route at BRIDGE_CONFIRMED is for review", route(3), { routeId: id(3), state: "BRIDGE_CONFIRMED" }, { state: "BRIDGE_CONFIRMED", review: true }],
    ["a route at RESERVE_WITHDRAWAL_PREPARED is for review", route(3), { id: id(3), state: "RESERVE_WITHDRAWAL_PREPARED" }, { state: "RESERVE_WITHDRAWAL_PREPARED", review: true }],
    ["a confirming route is not for review", route(3), { id: id(3), state: "FUNDING_CONFIRMING" }, { state: "FUNDING_CONFIRMING", review: false }],
    ["another wallet's answer is a failure, even when completed", bitcoin(1), { approvalId: id(1), state: "CONFIRMED", walletId: "srv-wallet-2" }, { state: null, review: false }],
    ["an answer about another payment is a failure", bitcoin(1), { approvalId: id(9), state: "CONFIRMED" }, { state: null, review: false }],
    ["a completed route answer whose routeId names another route is a failure", route(3), { id: id(3), routeId: id(9), state: "COMPLETED" }, { state: null, review: false }],
    [
      "an answer naming the payment in capitals is its account",
      { ...route(3), operationId: "7c2e9a41-5b3d-4e8f-a1c6-2d4b6f8e0a13" },
      { id: "7C2E9A41-5B3D-4E8F-A1C6-2D4B6F8E0A13", state: "COMPLETED" },
      { verified: true },
    ],
    [
      "an answer naming the wallet's UUID in capitals is the wallet's",
      { ...bitcoin(1), walletId: "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d" },
      { approvalId: id(1), state: "CONFIRMED", walletId: "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D" },
      { verified: true },
    ],
    ["an answer without a state is a failure", bitcoin(1), { approvalId: id(1) }, { state: null, review: false }],
    ["an unknown state is shown as received", bitcoin(1), { approvalId: id(1), state: "PARKED" }, { state: "PARKED", review: false }],
  ])("%s", (_name, identity, answer, expected) => {
    const outcome = outcomeOf(identity, answer);
    expect(outcome.verified ? { verified: true } : { state: outcome.entry.state, review: outcome.entry.review }).toEqual(expected);
  });
});

describe("state names", () => {
  it.each([
    ["BROADCAST", { kind: "status", key: "broadcast" }],
    ["funding_broadcast", { kind: "status", key: "broadcast" }],
    ["CREATED", { kind: "status", key: "notSent" }],
    ["not sent", { kind: "status", key: "notSent" }],
    ["ISSUED", { kind: "status", key: "authorised" }],
    ["PRIVATE_TRANSFER_SUBMITTED", { kind: "status", key: "processing" }],
    ["RESERVE_WITHDRAWAL_PREPARED", { kind: "status", key: "awaitingSignature" }],
    ["FUNDING_SIGNED", { kind: "status", key: "signed" }],
    ["Awaiting Bitcoin Confirmation", { kind: "status", key: "awaitingConfirmation" }],
    ["BRIDGE_CONFIRMED", { kind: "status", key: "fundingConfirmed" }],
    ["FROZEN", { kind: "own", key: "walletFrozen" }],
    ["not_found", { kind: "own", key: "paymentNotFound" }],
    ["queued", { kind: "status", key: "queued" }],
    ["CONFLICTED", { kind: "status", key: "conflicted" }],
    ["PARKED", { kind: "text", text: "PARKED" }],
    ["constructor", { kind: "text", text: "constructor" }],
    [null, { kind: "own", key: "statusUnavailable" }],
  ] as const)("%s", (state, expected) => {
    expect(progressStateName(state)).toEqual(expected);
  });

  // A state as received sits in sentences ("Status: {state}"): without its
  // direction characters and isolated in its own direction.
  it.each([
    ["a known state by its label", "FUNDING_PREPARED", "en-US", "Awaiting signature"],
    ["an unknown state with an override", "PAR\u202EKED", "en-US", "\u2066PARKED\u2069"],
    ["an unknown right-to-left state", "\u200Eمعلق", "ar", "\u2067معلق\u2069"],
  ] as const)("writes %s", (_case, state, locale, shown) => {
    expect(progressStateText(state, locale)).toBe(shown);
  });
});

interface Pending {
  readonly identity: PaymentIdentity;
  resolve(answer: StatusAnswer): void;
  reject(error: Error): void;
}

/** A tracker over a history and a status read that the test answers by hand. */
function harness(history: PaymentIdentity[] | (() => PaymentIdentity[])) {
  const pending: Pending[] = [];
  let tick: (() => void) | null = null;
  let reads = 0;
  let inFlight = 0;
  let mostInFlight = 0;
  const deps: ProgressDeps = {
    walletId: WALLET,
    readHistory: (walletId) => {
      expect(walletId).toBe(WALLET);
      return typeof history === "function" ? history() : history;
    },
    readStatus: (identity) =>
      new Promise<StatusAnswer>((resolve, reject) => {
        reads += 1;
        inFlight += 1;
        mostInFlight = Math.max(mostInFlight, inFlight);
        const settle = () => (inFlight -= 1);
        pending.push({
          identity,
          resolve: (answer) => {
            settle();
            resolve(answer);
          },
          reject: (error) => {
            settle();
            reject(error);
          },
        });
      }),
    timers: {
      setInterval: (callback, ms) => {
        expect(ms).toBe(PROGRESS_PERIOD_MS);
        tick = callback;
        return 1 as unknown as ReturnType<typeof setInterval>;
      },
      clearInterval: () => {
        tick = null;
      },
    },
  };
  const tracker = new PaymentsProgressTracker(deps);
  const flush = async () => {
    for (let i = 0; i < 10; i += 1) {
      await Promise.resolve();
    }
  };
  /** Answers every read on its way with `answer(identity)`, as reads keep starting. */
  const answerAll = async (answer: (identity: PaymentIdentity) => StatusAnswer | Error) => {
    while (pending.length > 0) {
      const read = pending.shift() as Pending;
      const reply = answer(read.identity);
      if (reply instanceof Error) {
        read.reject(reply);
      } else {
        read.resolve(reply);
      }
      await flush();
    }
  };
  return {
    tracker,
    pending,
    flush,
    answerAll,
    tick: () => tick?.(),
    ticking: () => tick !== null,
    reads: () => reads,
    mostInFlight: () => mostInFlight,
  };
}

const approval = (state: string) => (identity: PaymentIdentity): StatusAnswer => ({ approvalId: identity.operationId, state });
const states = (h: ReturnType<typeof harness>) => h.tracker.getSnapshot().entries.map((entry) => entry.state);

describe("the payments tracker", () => {
  it("reads at once and every 15 s, skipping what it found verified until a refresh", async () => {
    const h = harness([bitcoin(1), bitcoin(2)]);
    h.tracker.start();
    await h.answerAll((identity) => approval(identity.operationId === id(1) ? "CONFIRMED" : "BROADCAST")(identity));
    expect(states(h)).toEqual(["BROADCAST"]);
    expect(h.reads()).toBe(2);

    h.tick();
    await h.answerAll(approval("BROADCAST"));
    expect(h.reads()).toBe(3);

    h.tracker.refresh();
    await h.answerAll(approval("BROADCAST"));
    expect(h.reads()).toBe(5);
    expect(states(h)).toEqual(["BROADCAST", "BROADCAST"]);
    h.tracker.dispose();
  });

  it("skips a payment found verified when the history names it again in another case", async () => {
    const kept: PaymentIdentity = { ...bitcoin(1), operationId: "7c2e9a41-5b3d-4e8f-a1c6-2d4b6f8e0a13" };
    const spellings = [{ ...kept, operationId: kept.operationId.toUpperCase() }, kept];
    const h = harness(() => [spellings.shift() ?? kept]);
    h.tracker.start();
    await h.answerAll(approval("CONFIRMED"));
    h.tick();
    await h.answerAll(approval("CONFIRMED"));
    expect(h.reads()).toBe(1);
    expect(states(h)).toEqual([]);
    h.tracker.dispose();
  });

  it("reads four at a time and keeps the history's order", async () => {
    const history = [1, 2, 3, 4, 5, 6].map(bitcoin);
    const h = harness(history);
    h.tracker.start();
    await h.flush();
    expect(h.pending).toHaveLength(4);
    // Answered last first: the order shown is still the history's.
    for (const read of h.pending.splice(0).reverse()) {
      read.resolve(approval("ISSUED")(read.identity));
      await h.flush();
    }
    await h.answerAll(approval("ISSUED"));
    expect(h.mostInFlight()).toBe(4);
    expect(h.tracker.getSnapshot().entries.map((entry) => entry.identity.operationId)).toEqual(history.map((entry) => entry.operationId));
    h.tracker.dispose();
  });

  it.each([
    ["one failed read among others shows that entry unavailable", [new Error("offline"), "BROADCAST"], [null, "BROADCAST"], false],
    ["every read failed: the whole round failed", [new Error("offline"), new Error("offline")], [null, null], true],
    ["everything verified: nothing outstanding, no failure", ["CONFIRMED", "CANCELLED"], [], false],
  ] as const)("%s", async (_name, replies, shown, roundFailed) => {
    const h = harness([bitcoin(1), bitcoin(2)]);
    h.tracker.start();
    await h.flush();
    await h.answerAll((identity) => {
      const reply = replies[identity.operationId === id(1) ? 0 : 1];
      return reply instanceof Error ? reply : approval(reply)(identity);
    });
    expect(states(h)).toEqual(shown);
    expect(h.tracker.getSnapshot().roundFailed).toBe(roundFailed);
    h.tracker.dispose();
  });

  it("reports an unreadable history as a failed round, and recovers when it reads again", async () => {
    let broken = true;
    const h = harness(() => {
      if (broken) {
        throw new Error("Saved payment identities could not be read. Check Activity before sending.");
      }
      return [bitcoin(1)];
    });
    h.tracker.start();
    await h.flush();
    expect(h.tracker.getSnapshot()).toMatchObject({
      entries: [],
      roundFailed: true,
      historyError: "Saved payment identities could not be read. Check Activity before sending.",
    });
    broken = false;
    h.tick();
    await h.answerAll(approval("SIGNED"));
    expect(h.tracker.getSnapshot()).toMatchObject({ roundFailed: false, historyError: null, reading: false });
    expect(states(h)).toEqual(["SIGNED"]);
    h.tracker.dispose();
  });

  it("starts no second round while one is reading", async () => {
    const h = harness([bitcoin(1)]);
    h.tracker.start();
    await h.flush();
    h.tick();
    await h.flush();
    expect(h.reads()).toBe(1);
    h.tracker.dispose();
  });

  it("drops a round that a refresh overtook", async () => {
    const h = harness([bitcoin(1)]);
    h.tracker.start();
    await h.flush();
    const stale = h.pending.shift() as Pending;
    h.tracker.refresh();
    await h.flush();
    stale.resolve({ approvalId: id(1), state: "CONFIRMED" });
    await h.flush();
    expect(states(h)).toEqual([]);
    await h.answerAll(approval("BROADCASTING"));
    expect(states(h)).toEqual(["BROADCASTING"]);
    h.tracker.dispose();
  });

  it("after dispose stops its timer and drops answers on their way", async () => {
    const h = harness([bitcoin(1)]);
    let told = 0;
    h.tracker.subscribe(() => (told += 1));
    h.tracker.start();
    await h.flush();
    const before = h.tracker.getSnapshot();
    const toldBefore = told;
    h.tracker.dispose();
    expect(h.ticking()).toBe(false);
    await h.answerAll(approval("BROADCAST"));
    expect(h.tracker.getSnapshot()).toBe(before);
    expect(told).toBe(toldBefore);
    h.tracker.refresh();
    expect(h.reads()).toBe(1);
  });
});
