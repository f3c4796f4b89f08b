import { describe, expect, it } from "vitest";

import { GuardedStorage } from "../../storage/page-storage";
import { memoryStorage } from "../../testing/memory-storage";
import type { PaymentIdentity } from "./identity";
import { MAX_SIGNED_TERMS, SIGNED_TERMS_PREFIX, SignedTermsStore, TermsAlreadyKept } from "./signed-terms";
import { OriginalPaymentStore, STORE_TEXTS } from "./store";

const WALLET = "wallet-a";
const ROUTE = "6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f";
const BINDING = { kind: "balance_route", recipient: "bcrt1qrecipient", amountSats: "500", prepareNonce: "n-1" };
const routeId = (n: number) => `00000000-0000-4000-8000-${n.toString().padStart(12, "0")}`;

function stores() {
  const raw = memoryStorage();
  const storage = new GuardedStorage(raw);
  return { raw, terms: new SignedTermsStore(storage), records: new OriginalPaymentStore(storage) };
}

describe("the signed terms of a wallet's routes", () => {
  // The id the terms are kept under, and the one they are asked for by: a UUID is the same route in either case.
  it.each([
    ["as kept", ROUTE, ROUTE],
    ["kept in capitals, asked for in lower case", ROUTE.toUpperCase(), ROUTE],
    ["kept in lower case, asked for in capitals", ROUTE, ROUTE.toUpperCase()],
  ])("keeps a route's terms for that wallet only, and forgets them: %s", (_name, kept, asked) => {
    const { terms } = stores();
    terms.keep(WALLET, kept, BINDING);
    expect(terms.read(WALLET, asked)).toEqual(BINDING);
    expect(terms.holds(WALLET, asked)).toBe(true);
    expect(terms.read("wallet-b", asked)).toBeUndefined();
    expect(terms.holds("wallet-b", asked)).toBe(false);
    terms.forget(WALLET, asked);
    expect(terms.read(WALLET, kept)).toBeUndefined();
    expect(terms.holds(WALLET, kept)).toBe(false);
  });

  it.each([
    ["the same id", ROUTE],
    ["the same id in capitals", ROUTE.toUpperCase()],
  ])("never replaces terms kept for a route offered again under %s", (_name, again) => {
    const { raw, terms } = stores();
    terms.keep(WALLET, ROUTE, BINDING);
    const before = raw.getItem(SIGNED_TERMS_PREFIX + WALLET);
    expect(() => terms.keep(WALLET, again, { ...BINDING, recipient: "bcrt1qother", amountSats: "501" })).toThrow(TermsAlreadyKept);
    expect(raw.getItem(SIGNED_TERMS_PREFIX + WALLET)).toBe(before);
    expect(terms.read(WALLET, ROUTE)).toEqual(BINDING);
  });

  it(`keeps the last ${String(MAX_SIGNED_TERMS)} routes, dropping the oldest`, () => {
    const { terms } = stores();
    for (let n = 0; n <= MAX_SIGNED_TERMS; n += 1) {
      terms.keep(WALLET, routeId(n), { ...BINDING, prepareNonce: String(n) });
    }
    expect(terms.read(WALLET, routeId(0))).toBeUndefined();
    expect(terms.read(WALLET, routeId(1))).toMatchObject({ prepareNonce: "1" });
    expect(terms.read(WALLET, routeId(MAX_SIGNED_TERMS))).toMatchObject({ prepareNonce: String(MAX_SIGNED_TERMS) });
  });

  it.each([
    ["not JSON", "{"],
    ["not a list", JSON.stringify({ [ROUTE]: BINDING })],
    ["an entry without a route id", JSON.stringify([{ binding: BINDING }])],
    ["an entry whose binding is not an object", JSON.stringify([{ routeId: ROUTE, binding: "x" }])],
  ])("reads content that is %s as no terms kept", (_name, text) => {
    const { raw, terms } = stores();
    raw.setItem(SIGNED_TERMS_PREFIX + WALLET, text);
    expect(terms.read(WALLET, ROUTE)).toBeUndefined();
  });

  it.each([
    ["a route id that is not a UUID", "route-1", new GuardedStorage(memoryStorage()), STORE_TEXTS.identityInvalid],
    ["a storage that refuses the write", ROUTE, new GuardedStorage({ getItem: () => null, setItem: () => { throw new Error("full"); } }), STORE_TEXTS.notSaved],
  ])("refuses to keep terms under %s", (_name, route, storage, text) => {
    expect(() => new SignedTermsStore(storage).keep(WALLET, route, BINDING)).toThrow(text);
  });
});

describe("the signed terms beside the original-payment record", () => {
  const identity: PaymentIdentity = { walletId: WALLET, kind: "balanceRoute", operationId: ROUTE };
  const route = (state: string, extra: Record<string, string> = {}) => ({ id: ROUTE, direction: "MIXED_TO_MAINNET", state, ...extra });

  it.each([
    // Accepted, yet its payout may still be taken up from Activity.
    ["an accepted route that may still be taken up", route("RESERVE_WITHDRAWAL_PREPARED", { fundingTxid: "a".repeat(64) }), true],
    ["a completed route", route("COMPLETED"), false],
    ["a cancelled route", route("CANCELLED"), false],
  ])("outlive the record moved to the history for %s only while it can go on", (_name, answer, kept) => {
    const { records } = stores();
    records.signedTerms.keep(WALLET, ROUTE, BINDING);
    records.writeRecord(identity);
    records.moveToHistory(identity, answer);
    expect(records.readRecord(WALLET)).toBeNull();
    expect(records.signedTerms.read(WALLET, ROUTE) !== undefined).toBe(kept);
  });

  it("go with a route closed as cancelled", () => {
    const { records } = stores();
    records.signedTerms.keep(WALLET, ROUTE, BINDING);
    records.writeRecord(identity);
    expect(records.closeRoute(identity, route("CANCELLED"))).toBe(true);
    expect(records.signedTerms.read(WALLET, ROUTE)).toBeUndefined();
  });
});
