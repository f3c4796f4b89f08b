// What an original route called off gave back, by the terms the wallet kept.
import { describe, expect, it } from "vitest";

import type { Route } from "../routes/route-model";
import { returnedToPrivate } from "./route-returned";

const FUNDING_TXID = "a".repeat(64);
const MIXED_TERMS = { kind: "balance_route", routeDirection: "MIXED_TO_MAINNET", privateContributionSats: "300", mainnetContributionSats: "250" };
const PRIVATE_TERMS = { kind: "balance_route", routeDirection: "PRIVATE_TO_MAINNET", privateContributionSats: "590", mainnetContributionSats: "0" };

function route(direction: string, state: string, fundingTxid: string | null = null): Route {
  return { id: "0e9d8c7b-6a59-4483-b271-605f4e3d2c1b", direction, state, fundingTxid };
}

describe("what a route called off gave back to the private balance", () => {
  it.each([
    ["a funded mixed route: both shares", MIXED_TERMS, route("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", FUNDING_TXID), 550n],
    ["a mixed route confirmed at the bridge", MIXED_TERMS, route("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", FUNDING_TXID), 550n],
    ["a mixed route never funded: its private share", MIXED_TERMS, route("MIXED_TO_MAINNET", "FUNDING_PREPARED"), 300n],
    ["a private route prepared for its payout", PRIVATE_TERMS, route("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED"), 590n],
    ["no terms kept", undefined, route("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", FUNDING_TXID), undefined],
    ["no route shown", MIXED_TERMS, null, undefined],
    ["before its private share is taken", PRIVATE_TERMS, route("PRIVATE_TO_MAINNET", "CREATED"), undefined],
    ["while its funding is confirming", MIXED_TERMS, route("MIXED_TO_MAINNET", "FUNDING_CONFIRMING", FUNDING_TXID), undefined],
    ["terms of another direction than the route's", PRIVATE_TERMS, route("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", FUNDING_TXID), undefined],
    ["a route paid into the private balance", { ...MIXED_TERMS, routeDirection: "MAINNET_TO_PRIVATE" }, route("MAINNET_TO_PRIVATE", "PRIVATE_CREDITED", FUNDING_TXID), undefined],
    ["terms whose share is not a decimal", { ...MIXED_TERMS, privateContributionSats: "3e2" }, route("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", FUNDING_TXID), undefined],
    ["funded, terms without a Bitcoin share", { ...MIXED_TERMS, mainnetContributionSats: undefined }, route("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", FUNDING_TXID), undefined],
  ])("%s", (_name, terms, before, returned) => {
    expect(returnedToPrivate(terms, before)).toBe(returned);
  });
});
