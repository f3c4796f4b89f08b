import { describe, expect, it } from "vitest";

import { GuardedStorage } from "../../storage/page-storage";
import { memoryStorage } from "../../testing/memory-storage";
import { ROUTE_ID, sampleRoute, WALLET } from "../../testing/route-fixtures";
import { OriginalPaymentStore, STORE_TEXTS } from "../records/store";
import { KnownRouteId } from "./route-chain";
import { storeRouteRecords } from "./route-records";

const OTHER = "1b6a4d1e-2f3c-4a5b-8c7d-9e0f1a2b3c4d";

function records(recorded?: string) {
  const raw = memoryStorage();
  const store = new OriginalPaymentStore(new GuardedStorage(raw));
  if (recorded !== undefined) {
    store.writeRecord({ walletId: WALLET, kind: "balanceRoute", operationId: recorded });
  }
  return { raw, store, routes: storeRouteRecords(store, WALLET) };
}

const SIGNED = { kind: "balance_route", walletId: WALLET, recipient: "bcrt1qrecipient", amountSats: "500" };

describe("route records in the original-payment store", () => {
  it("records a created route under its id, with the terms it is signed under", () => {
    const { store, routes } = records();
    routes.write(ROUTE_ID, SIGNED);
    expect(store.readRecord(WALLET)).toEqual({ walletId: WALLET, kind: "balanceRoute", operationId: ROUTE_ID });
    expect(routes.signedTerms(ROUTE_ID)).toEqual(SIGNED);
    expect(routes.signedTerms(OTHER)).toBeUndefined();
    expect(() => routes.write(OTHER, SIGNED)).toThrow("Verify the original payment before creating another payment.");
  });

  it.each<[string, (store: OriginalPaymentStore, raw: ReturnType<typeof memoryStorage>) => void]>([
    ["terms kept for it", (store) => store.signedTerms.keep(WALLET, ROUTE_ID, SIGNED)],
    ["its original-payment record", (store) => store.writeRecord({ walletId: WALLET, kind: "balanceRoute", operationId: ROUTE_ID })],
    ["a history entry", (store) => store.appendToHistory({ walletId: WALLET, kind: "balanceRoute", operationId: ROUTE_ID })],
    ["a history entry of another kind", (store) => store.appendToHistory({ walletId: WALLET, kind: "bitcoinClient", operationId: ROUTE_ID })],
    ["a route id an earlier interface kept", (_store, raw) => raw.setItem(`ombrevale.broadcast-pending.v1.${WALLET}`, JSON.stringify([ROUTE_ID]))],
  ])("knows a route id by %s, in either case, and no other", (_name, remember) => {
    const { raw, store, routes } = records();
    expect(routes.knows(ROUTE_ID)).toBe(false);
    remember(store, raw);
    expect(routes.knows(ROUTE_ID)).toBe(true);
    expect(routes.knows(ROUTE_ID.toUpperCase())).toBe(true);
    expect(routes.knows(OTHER)).toBe(false);
  });

  it("refuses to record a route under an id whose terms are kept, and leaves them and the record as they were", () => {
    const { store, routes } = records();
    store.signedTerms.keep(WALLET, ROUTE_ID, SIGNED);
    expect(() => routes.write(ROUTE_ID.toUpperCase(), { ...SIGNED, recipient: "bcrt1qother" })).toThrow(KnownRouteId);
    expect(() => routes.write(ROUTE_ID, { ...SIGNED, recipient: "bcrt1qother" })).toThrow(KnownRouteId);
    expect(routes.signedTerms(ROUTE_ID)).toEqual(SIGNED);
    expect(store.readRecord(WALLET)).toBeNull();
  });

  it("records nothing when the terms cannot be kept", () => {
    const store = new OriginalPaymentStore(new GuardedStorage({ getItem: () => null, setItem: () => { throw new Error("full"); } }));
    expect(() => storeRouteRecords(store, WALLET).write(ROUTE_ID, SIGNED)).toThrow(STORE_TEXTS.notSaved);
    expect(store.readRecord(WALLET)).toBeNull();
  });

  it.each([
    ["the recorded route read back cancelled", ROUTE_ID, sampleRoute("MAINNET_TO_PRIVATE", "CANCELLED"), true, undefined],
    ["a route not yet cancelled", ROUTE_ID, sampleRoute("MAINNET_TO_PRIVATE", "CREATED"), false, ROUTE_ID],
    ["another route than the recorded one", OTHER, sampleRoute("MAINNET_TO_PRIVATE", "CANCELLED"), false, OTHER],
    ["a cancelled route with nothing recorded", undefined, sampleRoute("PRIVATE_TO_MAINNET", "CANCELLED"), true, undefined],
    ["the route recorded in capitals, read back cancelled", ROUTE_ID.toUpperCase(), sampleRoute("MAINNET_TO_PRIVATE", "CANCELLED"), true, undefined],
    ["the recorded route read back cancelled under its id in capitals", ROUTE_ID, sampleRoute("MAINNET_TO_PRIVATE", "CANCELLED", { id: ROUTE_ID.toUpperCase() }), true, undefined],
  ])("closes with %s: %s", (_name, recorded, route, closed, left) => {
    const { store, routes } = records(recorded);
    expect(routes.closeCancelled(route)).toBe(closed);
    expect(store.readRecord(WALLET)?.operationId).toBe(left);
  });
});
