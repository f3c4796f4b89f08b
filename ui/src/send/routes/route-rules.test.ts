import { describe, expect, it } from "vitest";

import { ROUTE_ID, sampleRoute, TXID, WALLET } from "../../testing/route-fixtures";
import {
  completedRouteReceipt,
  fundingSplit,
  isCancellable,
  isResumable,
  routeProgress,
  routeStatusDetails,
  routeWithdrawalReceipt,
} from "./route-rules";

describe("resumable and cancellable routes", () => {
  it.each([
    ["MAINNET_TO_PRIVATE", "FUNDING_PREPARED", {}, true, true],
    ["MAINNET_TO_PRIVATE", "FUNDING_PREPARED", { approvalState: "SIGNED" }, false, false],
    ["MAINNET_TO_PRIVATE", "CREATED", { signingAttempted: true }, false, false],
    ["MAINNET_TO_PRIVATE", "PRIVATE_CREDITED", {}, false, true],
    ["MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", {}, true, true],
    ["PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", {}, true, true],
    ["PRIVATE_TO_MAINNET", "CREATED", {}, false, true],
    ["PRIVATE_TO_MAINNET", "CREATED", { fundingTxid: TXID }, false, false],
    ["MAINNET_TO_PRIVATE", "FUNDING_BROADCAST", {}, false, false],
  ])("%s at %s %o", (direction, state, extra, resumable, cancellable) => {
    const route = sampleRoute(direction, state, extra);
    expect([isResumable(route), isCancellable(route)]).toEqual([resumable, cancellable]);
  });
});

describe("route progress", () => {
  it.each([
    ["MAINNET_TO_PRIVATE", "FUNDING_BROADCAST", {}, ["privateSubmitted", "awaitingConfirmation", "fundingSubmitted"]],
    ["MAINNET_TO_PRIVATE", "PRIVATE_CREDITED", {}, ["privateSubmitted", "processingPrivately", "fundingProgressing"]],
    ["MIXED_TO_MAINNET", "FUNDING_CONFIRMING", {}, ["fundingInProgress", "awaitingFunding", "payoutPending"]],
    ["PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED", {}, ["payoutPreparing", "awaitingPayout", "payoutPending"]],
    [
      "PRIVATE_TO_MAINNET",
      "RESERVE_WITHDRAWAL_BROADCAST",
      { reserveWithdrawalTxid: TXID.toUpperCase() },
      ["payoutSubmitted", "awaitingConfirmation", "payoutBroadcast"],
    ],
    ["PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_BROADCAST", { reserveWithdrawalTxid: "short" }, ["payoutPreparing", "awaitingPayout", "payoutPending"]],
  ])("%s at %s", (direction, state, extra, expected) => {
    const progress = routeProgress(sampleRoute(direction, state, extra));
    expect([progress?.heading, progress?.badge, progress?.text]).toEqual(expected);
  });

  it.each([
    ["a completed route", sampleRoute("MAINNET_TO_PRIVATE", "COMPLETED")],
    ["a blank destination", sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST", { destination: " " })],
    ["a zero amount", sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST", { amountSats: "0" })],
    ["ids that disagree", sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST", { routeId: "other" })],
    ["ids naming two routes", sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST", { routeId: "1b6a4d1e-2f3c-4a5b-8c7d-9e0f1a2b3c4d" })],
  ])("shows no progress for %s", (_name, route) => {
    expect(routeProgress(route)).toBeUndefined();
  });

  it("shows a route naming its own id in both cases", () => {
    expect(routeProgress(sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_BROADCAST", { routeId: ROUTE_ID.toUpperCase() }))?.routeId).toBe(ROUTE_ID);
  });
});

describe("route status details", () => {
  it("names the reserved contribution once the route is past authorisation", () => {
    expect(routeStatusDetails(sampleRoute("MIXED_TO_MAINNET", "RESERVED")).reservedPrivateSats).toBe("300");
    expect(routeStatusDetails(sampleRoute("MIXED_TO_MAINNET", "AUTHORIZED")).reservedPrivateSats).toBeUndefined();
    expect(routeStatusDetails(sampleRoute("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", { fundingTxid: TXID })).fundingSpent).toBe(true);
  });
});

describe("route withdrawal receipt", () => {
  const record = { walletId: WALLET, kind: "balanceRoute", operationId: ROUTE_ID };
  const broadcast = sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_BROADCAST", { reserveWithdrawalTxid: TXID });

  it("is built from a route whose figures add up", () => {
    expect(routeWithdrawalReceipt(broadcast, record)).toEqual({
      walletId: WALLET,
      operationId: ROUTE_ID,
      network: "regtest",
      recipient: "bcrt1qrecipient",
      amountSats: 500n,
      serviceFeeSats: 20n,
      networkFeeLimitSats: 70n,
      totalDebitLimitSats: 590n,
      txid: TXID,
      confirmed: false,
    });
    expect(routeWithdrawalReceipt({ ...broadcast, state: "COMPLETED" }, record)?.confirmed).toBe(true);
  });

  it.each([
    ["read under its id in capitals", { ...broadcast, id: ROUTE_ID.toUpperCase() }, record],
    ["recorded in capitals", broadcast, { ...record, operationId: ROUTE_ID.toUpperCase() }],
  ])("is built for the recorded route %s", (_name, route, recorded) => {
    expect(routeWithdrawalReceipt(route, recorded)).toMatchObject({ operationId: route.id, txid: TXID });
  });

  it.each([
    ["a total that does not add up", { totalDebitSats: "591" }],
    ["contributions that do not add up", { mainnetContributionSats: "249" }],
    ["an amount over 16 digits", { amountSats: "10000000000000000" }],
    ["a zero amount", { amountSats: "0", totalDebitSats: "90" }],
    ["another network", { network: "testnet" }],
    ["a short txid", { reserveWithdrawalTxid: "ab" }],
    ["another route id", { id: "1b6a4d1e-2f3c-4a5b-8c7d-9e0f1a2b3c4d" }],
    ["a binding of another wallet", { authorizationBinding: { kind: "balance_route", walletId: "wallet-2" } }],
    ["a state before the payout", { state: "RESERVE_WITHDRAWAL_SIGNED" }],
  ])("is not shown with %s", (_name, change) => {
    expect(routeWithdrawalReceipt({ ...broadcast, ...change }, record)).toBeUndefined();
  });
});

describe("completed private credit receipt", () => {
  const completed = sampleRoute("MAINNET_TO_PRIVATE", "COMPLETED", { fundingTxid: TXID });
  it.each([
    ["as recorded", completed, ROUTE_ID],
    ["read under its id in capitals", { ...completed, id: ROUTE_ID.toUpperCase() }, ROUTE_ID],
    ["recorded in capitals", completed, ROUTE_ID.toUpperCase()],
  ])("is the Send receipt with the route's figures, %s", (_name, route, recordedId) => {
    expect(completedRouteReceipt(route, recordedId)).toMatchObject({
      status: "COMPLETED",
      reference: route.id,
      txid: TXID,
      feePercent: null,
      authorisedMaximum: true,
      amountSats: 500n,
    });
  });

  it.each([
    ["another id", completed, "other", "The original payment identity does not match. No success receipt can be shown."],
    ["another route's UUID", completed, "1b6a4d1e-2f3c-4a5b-8c7d-9e0f1a2b3c4d", "The original payment identity does not match. No success receipt can be shown."],
    ["an open route", { ...completed, state: "PRIVATE_CREDITED" }, ROUTE_ID, "Payment delivery is not yet verified. No success receipt can be shown."],
    ["a bad fee", { ...completed, minerFeeSats: "1.5" }, ROUTE_ID, "The completed payment returned invalid network fee. Check Activity before retrying."],
    ["no amount", { ...completed, amountSats: "0" }, ROUTE_ID, "The completed payment has no recipient amount."],
  ])("refuses %s", (_name, route, id, text) => {
    expect(() => completedRouteReceipt(route, id)).toThrow(text);
  });
});

describe("funding split", () => {
  it.each([
    [{ direction: "MAINNET_TO_PRIVATE", privateContributionSats: "0" }, { kind: "mainnetOnly" }],
    [{ direction: "PRIVATE_TO_MAINNET", privateContributionSats: "0" }, { kind: "none" }],
    [
      { direction: "MAINNET_TO_PRIVATE", privateContributionSats: "700", mainnetContributionSats: "250", fundingFeeMaxSats: "20" },
      { kind: "split", privateSats: 700n, privateFundedSats: 500n, mainnetFundedSats: 0n, payoutFeeSats: undefined },
    ],
    [
      { direction: "MIXED_TO_MAINNET", privateContributionSats: "300", mainnetContributionSats: "250", fundingFeeMaxSats: "40" },
      { kind: "split", privateFundedSats: 300n, mainnetFundedSats: 200n, payoutFeeSats: 30n, fundingFeeMaxSats: 40n },
    ],
  ])("%o", (terms, expected) => {
    expect(fundingSplit({ amountSats: "500", minerFeeSats: "30", mainnetContributionSats: undefined, fundingFeeMaxSats: undefined, ...terms })).toMatchObject(
      expected,
    );
  });
});
