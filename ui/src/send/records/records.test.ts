import { describe, expect, it } from "vitest";

import { GuardedStorage } from "../../storage/page-storage";
import type { PaymentPresentation } from "../send-api";
import type { PaymentIdentity } from "./identity";
import { presentationPath, reopenUrl, statusPath } from "./identity";
import type { StatusAnswer } from "./judgement";
import { acceptanceFailure, CLOSED_UNRECORDED_TRANSFER, JUDGEMENT_TEXTS, judgeStatus, settlementOf } from "./judgement";
import { checkPresentation, EXTERNAL_HOLD_MS, PRESENTATION_TEXTS } from "./presentation";
import {
  HISTORY_PREFIX,
  OriginalPaymentStore,
  QUARANTINE_PREFIX,
  RECORD_PREFIX,
  ROUTE_IDS_PREFIX,
  STORE_TEXTS,
} from "./store";

const WALLET = "wallet-a";
const ID = "6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f";
const OTHER_ID = "11111111-2222-4333-8444-555555555555";
const TXID = "b".repeat(64);
/** The same UUID as the service may write it. */
const UPPER_ID = ID.toUpperCase();

const privateId: PaymentIdentity = { walletId: WALLET, kind: "private", operationId: ID };
const bitcoinId: PaymentIdentity = { walletId: WALLET, kind: "bitcoinClient", operationId: ID };
const routeId: PaymentIdentity = { walletId: WALLET, kind: "balanceRoute", operationId: ID };
/** A wallet the service names by a UUID, as it does. */
const UUID_WALLET = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const UUID_WALLET_ID: PaymentIdentity = { walletId: UUID_WALLET, kind: "private", operationId: ID };

function memoryStorage(): Storage {
  const values = new Map<string, string>();
  return {
    get length() {
      return values.size;
    },
    clear: () => values.clear(),
    key: (index: number) => [...values.keys()][index] ?? null,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
    removeItem: (key: string) => void values.delete(key),
  };
}

describe("identity paths", () => {
  it("encode the id into every path", () => {
    const odd: PaymentIdentity = { walletId: WALLET, kind: "private", operationId: "a/b?c" };
    expect(statusPath(odd)).toBe("/transfers/a%2Fb%3Fc/status");
    expect(statusPath(bitcoinId)).toBe(`/bitcoin/noncustodial/approvals/${ID}`);
    expect(statusPath(routeId)).toBe(`/balance-routing/${ID}`);
    expect(presentationPath(odd)).toBe("/payments/presentation/private/a%2Fb%3Fc");
    expect(reopenUrl(bitcoinId)).toBe(`/send?payment=${ID}&kind=bitcoinClient`);
  });
});

describe("judgeStatus", () => {
  it.each([
    ["a private answer for another id", privateId, { paymentIntentId: OTHER_ID, status: "completed" }, false, JUDGEMENT_TEXTS.identity],
    ["a missing state", privateId, { paymentIntentId: ID }, false, JUDGEMENT_TEXTS.missing],
    ["an unknown state", bitcoinId, { approvalId: ID, state: "LOST" }, false, JUDGEMENT_TEXTS.unknown],
    ["a private state of another kind", privateId, { paymentIntentId: ID, status: "CONFIRMED" }, false, JUDGEMENT_TEXTS.unknown],
    ["a pending transfer left unfound", privateId, { paymentIntentId: ID, status: "not_found" }, false, JUDGEMENT_TEXTS.notFound],
    [
      "a conflicted approval",
      bitcoinId,
      { approvalId: ID, state: "CONFLICTED" },
      false,
      "Original status: \u2066CONFLICTED\u2069. Completion or safe release has not been established. Keep this reference and contact support for an authoritative review; do not send a replacement.",
    ],
    [
      "a route still funding",
      routeId,
      { routeId: ID, state: "FUNDING_BROADCAST" },
      false,
      "Original status: \u2066FUNDING_BROADCAST\u2069. The original operation is still pending. Nothing new was submitted. Check again after it progresses; do not send a replacement.",
    ],
    [
      "a completed transfer",
      privateId,
      { paymentIntentId: ID, status: "completed" },
      true,
      `Original payment \u2066${ID}\u2069: \u2066completed\u2069. It completed. Do not repeat it. Check Activity for its original outcome.`,
    ],
    [
      "a rejected approval",
      bitcoinId,
      { approvalId: ID, state: "REJECTED" },
      true,
      `Original payment \u2066${ID}\u2069: \u2066REJECTED\u2069. The server confirms this operation is closed without completion. You may return to Send; nothing new was submitted.`,
    ],
    [
      "a completed transfer answered under its id in capitals",
      privateId,
      { paymentIntentId: UPPER_ID, status: "completed" },
      true,
      `Original payment \u2066${ID}\u2069: \u2066completed\u2069. It completed. Do not repeat it. Check Activity for its original outcome.`,
    ],
    // A route answer naming this route as its id and another as its routeId names no one route.
    ["a completed route whose routeId names another route", routeId, { id: ID, routeId: OTHER_ID, state: "COMPLETED" }, false, JUDGEMENT_TEXTS.identity],
    ["a cancelled route whose id names another route", routeId, { id: OTHER_ID, routeId: ID, state: "CANCELLED" }, false, JUDGEMENT_TEXTS.identity],
    [
      "a cancelled route recorded in capitals",
      { ...routeId, operationId: UPPER_ID },
      { id: ID, state: "CANCELLED" },
      true,
      `Original payment \u2066${UPPER_ID}\u2069: \u2066CANCELLED\u2069. The server confirms this operation is closed without completion. You may return to Send; nothing new was submitted.`,
    ],
  ])("judges %s", (_name, identity: PaymentIdentity, answer: StatusAnswer, verified, message) => {
    const judgement = judgeStatus(identity, answer);
    expect(judgement.verified).toBe(verified);
    expect(judgement.message).toBe(message);
  });

  it("closes the one unrecorded transfer the service names, in either case, and no other", () => {
    const named: PaymentIdentity = { ...privateId, operationId: CLOSED_UNRECORDED_TRANSFER };
    expect(judgeStatus(named, { paymentIntentId: CLOSED_UNRECORDED_TRANSFER, status: "not_found" }).outcome).toBe("closed");
    const capitals: PaymentIdentity = { ...privateId, operationId: CLOSED_UNRECORDED_TRANSFER.toUpperCase() };
    expect(judgeStatus(capitals, { paymentIntentId: CLOSED_UNRECORDED_TRANSFER, status: "not_found" }).outcome).toBe("closed");
    expect(judgeStatus(privateId, { paymentIntentId: ID, status: "not_found" }).outcome).toBe("open");
  });
});

describe("acceptance and settlement", () => {
  it.each([
    ["a queued transfer", privateId, { paymentIntentId: ID, status: "queued" }, undefined],
    ["a transfer of another wallet", privateId, { paymentIntentId: ID, status: "completed", walletId: "wallet-b" }, JUDGEMENT_TEXTS.otherWallet],
    ["an approval broadcasting without txid", bitcoinId, { approvalId: ID, state: "BROADCASTING" }, JUDGEMENT_TEXTS.notAccepted],
    ["an approval broadcasting with a txid", bitcoinId, { approvalId: ID, state: "BROADCASTING", txid: TXID }, undefined],
    ["a signed approval", bitcoinId, { approvalId: ID, state: "SIGNED", txid: TXID }, JUDGEMENT_TEXTS.notAccepted],
    [
      "a funded route to Private",
      routeId,
      { id: ID, direction: "MAINNET_TO_PRIVATE", state: "FUNDING_CONFIRMING", fundingTxid: TXID },
      undefined,
    ],
    ["a route withdrawal being prepared", routeId, { id: ID, direction: "PRIVATE_TO_MAINNET", state: "RESERVE_WITHDRAWAL_PREPARED" }, undefined],
    [
      "a mixed route withdrawal without its funding",
      routeId,
      { id: ID, direction: "MIXED_TO_MAINNET", state: "RESERVE_WITHDRAWAL_BROADCAST", reserveWithdrawalTxid: TXID },
      JUDGEMENT_TEXTS.notAccepted,
    ],
    ["a route whose id changed", routeId, { id: ID, routeId: OTHER_ID, direction: "PRIVATE_TO_MAINNET", state: "CREATED" }, JUDGEMENT_TEXTS.identityChanged],
    [
      "a completed route whose routeId names another route",
      routeId,
      { id: ID, routeId: OTHER_ID, direction: "MIXED_TO_MAINNET", state: "COMPLETED" },
      JUDGEMENT_TEXTS.identityChanged,
    ],
    ["a route of unknown direction", routeId, { id: ID, direction: "ELSEWHERE", state: "CREATED" }, JUDGEMENT_TEXTS.unknownRoute],
    ["a queued transfer answered in capitals", privateId, { paymentIntentId: UPPER_ID, status: "queued" }, undefined],
    ["an approval broadcasting, answered in capitals", bitcoinId, { approvalId: UPPER_ID, state: "BROADCASTING", txid: TXID }, undefined],
    [
      "a route naming its own id in both cases",
      routeId,
      { id: ID, routeId: UPPER_ID, direction: "PRIVATE_TO_MAINNET", state: "RESERVE_WITHDRAWAL_PREPARED" },
      undefined,
    ],
    ["a route recorded in capitals", { ...routeId, operationId: UPPER_ID }, { routeId: ID, direction: "PRIVATE_TO_MAINNET", state: "RESERVE_WITHDRAWAL_PREPARED" }, undefined],
    ["a transfer of this wallet's UUID in capitals", UUID_WALLET_ID, { paymentIntentId: ID, status: "queued", walletId: UUID_WALLET.toUpperCase() }, undefined],
  ])("%s", (_name, identity: PaymentIdentity, answer: StatusAnswer, failure) => {
    expect(acceptanceFailure(identity, answer)).toBe(failure);
  });

  it.each([
    ["a failed transfer", privateId, { paymentIntentId: ID, status: "failed" }, { kind: "closed", state: "failed" }],
    ["a reversed transfer", privateId, { paymentIntentId: ID, status: "reversed" }, { kind: "closed", state: "reversed" }],
    ["an expired approval", bitcoinId, { approvalId: ID, state: "EXPIRED" }, { kind: "closed", state: "EXPIRED" }],
    ["a rejected approval", bitcoinId, { approvalId: ID, state: "REJECTED" }, { kind: "closed", state: "REJECTED" }],
    ["a broadcast approval", bitcoinId, { approvalId: ID, state: "BROADCAST", txid: TXID }, { kind: "receipt" }],
    ["a queued transfer", privateId, { paymentIntentId: ID, status: "queued" }, { kind: "receipt" }],
    [
      "an issued approval",
      bitcoinId,
      { approvalId: ID, state: "ISSUED" },
      { kind: "pending", message: JUDGEMENT_TEXTS.notAccepted },
    ],
  ])("settles %s as %j, never a receipt for a closed payment", (_name, identity: PaymentIdentity, answer: StatusAnswer, settlement) => {
    expect(settlementOf(identity, answer)).toEqual(settlement);
  });
});

describe("checkPresentation", () => {
  const created = Date.parse("2026-12-14T10:00:00.000Z");
  function external(elapsedMs: number, change: Partial<PaymentPresentation> = {}): PaymentPresentation {
    const expired = elapsedMs >= EXTERNAL_HOLD_MS;
    return {
      version: 1,
      walletId: WALLET,
      kind: "bitcoinClient",
      operationId: ID,
      state: "BROADCAST",
      direction: "MAINNET_TO_MAINNET",
      createdAt: new Date(created).toISOString(),
      serverNow: new Date(created + elapsedMs).toISOString(),
      external: true,
      completed: false,
      showOnSend: !expired,
      externalSendDeadline: new Date(created + EXTERNAL_HOLD_MS).toISOString(),
      reason: expired ? "EXTERNAL_THREE_HOURS" : "PENDING",
      financialStateChanged: false,
      statusCheckIntervalSeconds: 120,
      ...change,
    };
  }

  it.each([
    ["3 h − 1 ms after creation", EXTERNAL_HOLD_MS - 1, false, "PENDING"],
    ["3 h after creation", EXTERNAL_HOLD_MS, true, "EXTERNAL_THREE_HOURS"],
  ])("keeps or releases an external payment %s", (_name, elapsed, released, reason) => {
    expect(checkPresentation(bitcoinId, external(elapsed))).toEqual({ ok: true, released, reason });
  });

  it("reads the deadline as a point in time, whatever its spelling", () => {
    const offset = external(60_000, { externalSendDeadline: "2026-12-14T14:00:00+01:00" });
    expect(checkPresentation(bitcoinId, offset)).toEqual({ ok: true, released: false, reason: "PENDING" });
  });

  it.each<[string, PaymentIdentity, Partial<PaymentPresentation>]>([
    ["its id in capitals", bitcoinId, { operationId: UPPER_ID }],
    ["a record in capitals", { ...bitcoinId, operationId: UPPER_ID }, {}],
    ["its wallet's UUID in capitals", { ...bitcoinId, walletId: UUID_WALLET }, { walletId: UUID_WALLET.toUpperCase() }],
  ])("takes a presentation naming the payment by %s", (_name, identity, change) => {
    expect(checkPresentation(identity, external(60_000, change))).toEqual({ ok: true, released: false, reason: "PENDING" });
  });

  it("releases a confirmed payment at once", () => {
    const confirmed = external(60_000, { state: "CONFIRMED", completed: true, showOnSend: false, reason: "VERIFIED_COMPLETION" });
    expect(checkPresentation(bitcoinId, confirmed)).toEqual({ ok: true, released: true, reason: "VERIFIED_COMPLETION" });
  });

  it("keeps a private transfer with no deadline until it completes", () => {
    const privateOne = external(EXTERNAL_HOLD_MS * 2, {
      kind: "private",
      direction: "PRIVATE_TO_PRIVATE",
      state: "queued",
      external: false,
      showOnSend: true,
      externalSendDeadline: null,
      reason: "PENDING",
    });
    expect(checkPresentation(privateId, privateOne)).toEqual({ ok: true, released: false, reason: "PENDING" });
  });

  it.each([
    ["a check interval of 60 s", { statusCheckIntervalSeconds: 60 }, PRESENTATION_TEXTS.identity],
    ["another version", { version: 2 }, PRESENTATION_TEXTS.identity],
    ["another wallet", { walletId: "wallet-b" }, PRESENTATION_TEXTS.identity],
    ["a changed financial state", { financialStateChanged: true }, PRESENTATION_TEXTS.identity],
    ["another direction", { direction: "PRIVATE_TO_PRIVATE" }, PRESENTATION_TEXTS.direction],
    ["an unreadable time", { serverNow: "soon" }, PRESENTATION_TEXTS.time],
    ["a time without its offset", { createdAt: "2026-12-14T10:00:00" }, PRESENTATION_TEXTS.time],
    ["a creation after the server's now", { serverNow: "2026-12-14T09:00:00.000Z" }, PRESENTATION_TEXTS.time],
    ["a wrong deadline", { externalSendDeadline: "2026-12-14T13:00:00.001Z" }, PRESENTATION_TEXTS.policy],
    ["a missing deadline", { externalSendDeadline: null }, PRESENTATION_TEXTS.policy],
    ["a release before its time", { showOnSend: false }, PRESENTATION_TEXTS.policy],
    ["another reason", { reason: "VERIFIED_COMPLETION" }, PRESENTATION_TEXTS.policy],
  ])("refuses %s", (_name, change: Partial<PaymentPresentation>, error) => {
    expect(checkPresentation(bitcoinId, external(60_000, change))).toEqual({ ok: false, error });
  });
});

describe("OriginalPaymentStore", () => {
  function setUp() {
    const raw = memoryStorage();
    const store = new OriginalPaymentStore(new GuardedStorage(raw), () => 1_700_000_000_000);
    return { raw, store };
  }

  it("writes, reads and removes the one original payment of a wallet", () => {
    const { raw, store } = setUp();
    store.writeRecord(bitcoinId);
    expect(JSON.parse(raw.getItem(RECORD_PREFIX + WALLET) ?? "")).toEqual(bitcoinId);
    expect(store.readRecord(WALLET)).toEqual(bitcoinId);
    expect(store.readRecord("wallet-b")).toBeNull();
    store.writeRecord(bitcoinId);
    expect(() => store.writeRecord({ ...bitcoinId, operationId: OTHER_ID })).toThrow(STORE_TEXTS.verifyFirst);
    store.removeRecord({ ...bitcoinId, kind: "private" });
    expect(store.readRecord(WALLET)).toEqual(bitcoinId);
    store.removeRecord(bitcoinId);
    expect(store.readRecord(WALLET)).toBeNull();
  });

  it("accepts an id in capitals and refuses one that is no UUID", () => {
    const { store } = setUp();
    store.writeRecord({ ...privateId, operationId: ID.toUpperCase() });
    expect(store.readRecord(WALLET)?.operationId).toBe(ID.toUpperCase());
    expect(() => store.writeRecord({ ...routeId, walletId: "wallet-b", operationId: "route-1" })).toThrow(STORE_TEXTS.identityInvalid);
  });

  // What local storage holds (by this interface or an earlier one, in either case) stays the same payment
  // for every operation that names it in the other case; nothing stored is rewritten to be found.
  const spellings: ReadonlyArray<[string, string, string]> = [
    ["kept in capitals, named in lower case", UPPER_ID, ID],
    ["kept in lower case, named in capitals", ID, UPPER_ID],
  ];
  const operations: ReadonlyArray<[string, (store: OriginalPaymentStore, raw: Storage, kept: string, named: string) => void]> = [
    [
      "the record is written again as the same payment, and read",
      (store, raw, kept, named) => {
        raw.setItem(RECORD_PREFIX + WALLET, JSON.stringify({ ...routeId, operationId: kept }));
        expect(store.readRecord(WALLET)?.operationId).toBe(kept);
        store.writeRecord({ ...routeId, operationId: named });
        expect(store.readRecord(WALLET)?.operationId).toBe(named);
      },
    ],
    [
      "the record is removed",
      (store, raw, kept, named) => {
        raw.setItem(RECORD_PREFIX + WALLET, JSON.stringify({ ...routeId, operationId: kept }));
        store.removeRecord({ ...routeId, operationId: named });
        expect(store.readRecord(WALLET)).toBeNull();
      },
    ],
    [
      "the record moves to the history, once",
      (store, raw, kept, named) => {
        raw.setItem(RECORD_PREFIX + WALLET, JSON.stringify({ ...bitcoinId, operationId: kept }));
        raw.setItem(HISTORY_PREFIX + WALLET, JSON.stringify([{ ...bitcoinId, operationId: kept }]));
        store.moveToHistory({ ...bitcoinId, operationId: named }, { approvalId: named, state: "BROADCAST", txid: TXID });
        expect(store.readRecord(WALLET)).toBeNull();
        expect(store.readHistory(WALLET)).toEqual([{ ...bitcoinId, operationId: kept }]);
      },
    ],
    [
      "a route closes its record and forgets the terms it was signed under",
      (store, raw, kept, named) => {
        raw.setItem(RECORD_PREFIX + WALLET, JSON.stringify({ ...routeId, operationId: kept }));
        store.signedTerms.keep(WALLET, kept, { kind: "balance_route" });
        expect(store.signedTerms.read(WALLET, named)).toEqual({ kind: "balance_route" });
        expect(store.closeRoute({ ...routeId, operationId: named }, { id: kept, state: "CANCELLED" })).toBe(true);
        expect(store.readRecord(WALLET)).toBeNull();
        expect(store.signedTerms.holds(WALLET, kept)).toBe(false);
      },
    ],
    [
      "a route id an earlier interface kept is one history entry with the same route in the history",
      (store, raw, kept, named) => {
        raw.setItem(HISTORY_PREFIX + WALLET, JSON.stringify([{ ...routeId, operationId: kept }]));
        raw.setItem(ROUTE_IDS_PREFIX + WALLET, JSON.stringify([named]));
        expect(store.readHistory(WALLET)).toEqual([{ ...routeId, operationId: kept }]);
        store.appendToHistory({ ...routeId, operationId: named });
        expect(JSON.parse(raw.getItem(HISTORY_PREFIX + WALLET) ?? "")).toEqual([{ ...routeId, operationId: kept }]);
      },
    ],
    [
      "a past payment is selected from the URL, with the record already naming it",
      (store, raw, kept, named) => {
        raw.setItem(HISTORY_PREFIX + WALLET, JSON.stringify([{ ...bitcoinId, operationId: kept }]));
        raw.setItem(RECORD_PREFIX + WALLET, JSON.stringify({ ...bitcoinId, operationId: kept }));
        expect(store.selectFromUrl(WALLET, new URLSearchParams({ payment: named, kind: "bitcoinClient" }))?.operationId).toBe(kept);
      },
    ],
    [
      "a record of the wallet's UUID is read for the wallet",
      (store, raw, kept, named) => {
        const wallet = named === ID ? UUID_WALLET : UUID_WALLET.toUpperCase();
        const storedWallet = kept === ID ? UUID_WALLET : UUID_WALLET.toUpperCase();
        raw.setItem(RECORD_PREFIX + wallet, JSON.stringify({ ...privateId, walletId: storedWallet }));
        expect(store.readRecord(wallet)).toEqual({ ...privateId, walletId: wallet });
      },
    ],
  ];
  it.each(operations.flatMap(([operation, run]) => spellings.map(([spelling, kept, named]) => [`${operation}: ${spelling}`, run, kept, named] as const)))(
    "%s",
    (_name, run, kept, named) => {
      const { raw, store } = setUp();
      run(store, raw, kept, named);
    },
  );

  it("refuses a record of another wallet and a text that is not JSON", () => {
    const { raw, store } = setUp();
    raw.setItem(RECORD_PREFIX + WALLET, JSON.stringify({ ...privateId, walletId: "wallet-b" }));
    expect(() => store.readRecord(WALLET)).toThrow(STORE_TEXTS.recordUnverifiable);
    raw.setItem(RECORD_PREFIX + WALLET, "{");
    expect(() => store.readRecord(WALLET)).toThrow(SyntaxError);
  });

  it("refuses a write the storage did not keep", () => {
    const refusing = new OriginalPaymentStore(
      new GuardedStorage({
        getItem: () => null,
        setItem: () => {
          throw new Error("quota");
        },
      }),
    );
    expect(() => refusing.writeRecord(privateId)).toThrow(STORE_TEXTS.notSaved);
  });

  it("reads the history with the saved route ids after it, without duplicates", () => {
    const { raw, store } = setUp();
    raw.setItem(HISTORY_PREFIX + WALLET, JSON.stringify([{ ...privateId, extra: 1 }, privateId, routeId]));
    raw.setItem(ROUTE_IDS_PREFIX + WALLET, JSON.stringify([ID, OTHER_ID]));
    expect(store.readHistory(WALLET)).toEqual([privateId, routeId, { walletId: WALLET, kind: "balanceRoute", operationId: OTHER_ID }]);
  });

  it.each([
    [HISTORY_PREFIX, JSON.stringify([{ ...privateId, walletId: "wallet-b" }]), STORE_TEXTS.historyUnreadable],
    [HISTORY_PREFIX, JSON.stringify({}), STORE_TEXTS.historyUnreadable],
    [ROUTE_IDS_PREFIX, JSON.stringify(["route-1"]), STORE_TEXTS.routeIdsUnreadable],
  ])("refuses a %s store holding %s", (prefix, value, error) => {
    const { raw, store } = setUp();
    raw.setItem(prefix + WALLET, value);
    expect(() => store.readHistory(WALLET)).toThrow(error);
  });

  it("moves an accepted payment to the history and leaves an unaccepted one", () => {
    const { store } = setUp();
    store.writeRecord(bitcoinId);
    expect(() => store.moveToHistory(bitcoinId, { approvalId: ID, state: "BROADCASTING" })).toThrow(JUDGEMENT_TEXTS.notAccepted);
    expect(store.readRecord(WALLET)).toEqual(bitcoinId);
    store.moveToHistory(bitcoinId, { approvalId: ID, state: "BROADCAST", txid: TXID });
    expect(store.readRecord(WALLET)).toBeNull();
    expect(store.readHistory(WALLET)).toEqual([bitcoinId]);
  });

  it("refuses to move a payment whose record another screen replaced", () => {
    const { store } = setUp();
    store.writeRecord(privateId);
    store.removeRecord(privateId);
    store.writeRecord({ ...privateId, operationId: OTHER_ID });
    expect(() => store.moveToHistory(privateId, { paymentIntentId: ID, status: "queued" })).toThrow(STORE_TEXTS.foregroundChanged);
    expect(store.readRecord(WALLET)?.operationId).toBe(OTHER_ID);
  });

  it("keeps a submitted payment whose record was replaced in the history", () => {
    const { store } = setUp();
    store.writeRecord({ ...privateId, operationId: OTHER_ID });
    store.appendToHistory(privateId);
    store.appendToHistory(privateId);
    expect(store.readHistory(WALLET)).toEqual([privateId]);
    expect(store.readRecord(WALLET)?.operationId).toBe(OTHER_ID);
  });

  it("closes a cancelled route only", () => {
    const { store } = setUp();
    store.writeRecord(routeId);
    expect(store.closeRoute(routeId, { id: ID, state: "FUNDING_BROADCAST" })).toBe(false);
    expect(store.closeRoute(routeId, { id: ID, state: "CANCELLED" })).toBe(true);
    expect(store.readRecord(WALLET)).toBeNull();
  });

  it("selects a past payment from the URL and makes it the record", () => {
    const { store } = setUp();
    store.appendToHistory(bitcoinId);
    const query = new URLSearchParams({ payment: ID, kind: "bitcoinClient" });
    expect(store.selectFromUrl(WALLET, query)).toEqual(bitcoinId);
    expect(store.readRecord(WALLET)).toEqual(bitcoinId);
    expect(() => store.selectFromUrl(WALLET, new URLSearchParams({ payment: OTHER_ID, kind: "private" }))).toThrow(
      STORE_TEXTS.selectFromActivity,
    );
    expect(store.selectFromUrl(WALLET, new URLSearchParams())).toEqual(bitcoinId);
  });

  it("releases a payment by its presentation only when it says so", () => {
    const { store } = setUp();
    store.writeRecord(privateId);
    const presentation: PaymentPresentation = {
      version: 1,
      walletId: WALLET,
      kind: "private",
      operationId: ID,
      state: "queued",
      direction: "PRIVATE_TO_PRIVATE",
      createdAt: "2026-12-14T10:00:00.000Z",
      serverNow: "2026-12-14T10:01:00.000Z",
      external: false,
      completed: false,
      showOnSend: true,
      externalSendDeadline: null,
      reason: "PENDING",
      financialStateChanged: false,
      statusCheckIntervalSeconds: 120,
    };
    expect(() => store.releaseByPresentation(privateId, presentation)).toThrow(STORE_TEXTS.remainsOnSend);
    store.releaseByPresentation(privateId, {
      ...presentation,
      state: "COMPLETED",
      completed: true,
      showOnSend: false,
      reason: "VERIFIED_COMPLETION",
    });
    expect(store.readRecord(WALLET)).toBeNull();
    expect(store.readHistory(WALLET)).toEqual([privateId]);
  });

  it("sets unreadable stores aside under quarantine keys and leaves readable ones", () => {
    const { raw, store } = setUp();
    raw.setItem(RECORD_PREFIX + WALLET, "{broken");
    raw.setItem(HISTORY_PREFIX + WALLET, JSON.stringify([privateId]));
    raw.setItem(ROUTE_IDS_PREFIX + WALLET, JSON.stringify(["not-a-uuid"]));
    expect(store.unreadableStores(WALLET)).toEqual(["record", "routeIds"]);

    const keys = store.quarantineUnreadable(WALLET);
    expect(keys).toEqual([
      `${QUARANTINE_PREFIX}record.${WALLET}.1700000000000`,
      `${QUARANTINE_PREFIX}routeIds.${WALLET}.1700000000000`,
    ]);
    expect(raw.getItem(keys[0] ?? "")).toBe("{broken");
    expect(raw.getItem(keys[1] ?? "")).toBe(JSON.stringify(["not-a-uuid"]));
    expect(raw.getItem(RECORD_PREFIX + WALLET)).toBeNull();
    expect(raw.getItem(ROUTE_IDS_PREFIX + WALLET)).toBeNull();
    expect(store.unreadableStores(WALLET)).toEqual([]);
    expect(store.readHistory(WALLET)).toEqual([privateId]);
  });

  it("clears nothing when the quarantine copy could not be kept", () => {
    const raw = memoryStorage();
    raw.setItem(RECORD_PREFIX + WALLET, "{broken");
    const store = new OriginalPaymentStore(
      new GuardedStorage({
        getItem: (key) => raw.getItem(key),
        setItem: () => {
          throw new Error("quota");
        },
        removeItem: (key) => raw.removeItem(key),
      }),
    );
    expect(() => store.quarantineUnreadable(WALLET)).toThrow(STORE_TEXTS.notSaved);
    expect(raw.getItem(RECORD_PREFIX + WALLET)).toBe("{broken");
  });
});
