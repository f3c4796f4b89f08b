// @vitest-environment node
import { describe, expect, it } from "vitest";

import { BITCOIN_RECIPIENT, routeActivity, routeWallet } from "./route-support";
import { call, newTestWallet, signIn } from "./test-support";

const FUNDING = [50_000n, 30_000n];

/** The route wallet and a second wallet of the same service, whose private address a route may pay. */
async function twoWallets(outputs: bigint[], privateSats: bigint) {
  const sender = await routeWallet(outputs, privateSats);
  const other = newTestWallet();
  const { walletId, token } = await signIn(sender.service, other);
  const privateOf = (id: string) => sender.service.store.requireWallet(id).balances.privateSats;
  const receivedBy = async (ownToken: string | undefined, routeId: string) => {
    const read = ownToken === undefined ? sender.get("activity?pageSize=100") : call(sender.service, "GET", "/api/activity?pageSize=100", { token: ownToken });
    const items = ((await read).json?.items ?? []) as Record<string, unknown>[];
    return items.filter((item) => item.id === `received:${routeId}`);
  };
  return { sender, other: { walletId, token, address: other.address }, privateOf, receivedBy };
}

describe("a completed route in the ledgers", () => {
  it.each([
    { name: "Bitcoin to another wallet's private address", to: "other", privateSats: 0n, direction: "MAINNET_TO_PRIVATE" },
    { name: "Bitcoin and private funds to the wallet's own private address", to: "self", privateSats: 5_000n, direction: "MAINNET_TO_PRIVATE" },
    { name: "the private balance to a Bitcoin address", to: "bitcoin", privateSats: 100_000n, direction: "PRIVATE_TO_MAINNET" },
    { name: "private and Bitcoin funds to a Bitcoin address", to: "bitcoin", privateSats: 5_000n, direction: "MIXED_TO_MAINNET" },
  ])("$name: credits the destination and debits each contribution, once", async ({ to, privateSats, direction }) => {
    const outputs = direction === "PRIVATE_TO_MAINNET" ? [] : FUNDING;
    const { sender, other, privateOf, receivedBy } = await twoWallets(outputs, privateSats);
    const destination = to === "other" ? other.address : to === "self" ? sender.testWallet.address : BITCOIN_RECIPIENT;
    const before = await sender.balances();
    const { route, fundingDebitSats } = await sender.complete(destination, "20000");
    expect(route.direction).toBe(direction);
    const privateContribution = BigInt(String(route.privateContributionSats));
    expect(privateContribution > 0n).toBe(privateSats > 0n);
    expect(fundingDebitSats > 0n).toBe(direction !== "PRIVATE_TO_MAINNET");
    const expected = {
      privateSats: before.privateSats - privateContribution + (to === "self" ? 20_000n : 0n),
      bitcoinSats: before.bitcoinSats - fundingDebitSats,
    };
    const settled = async () => {
      expect(await sender.balances()).toEqual(expected);
      expect(privateOf(other.walletId)).toBe(to === "other" ? 20_000n : 0n);
      const credited = await receivedBy(to === "other" ? other.token : undefined, String(route.id));
      expect(credited.map((item) => [item.amountSats, item.description])).toEqual(
        to === "bitcoin" ? [] : [["20000", `From ${sender.testWallet.address}`]],
      );
    };
    await settled();
    // Later reads of the completed route and of the logs move nothing again.
    await sender.get(`balance-routing/${String(route.id)}`);
    await sender.get(`balance-routing/${String(route.id)}`);
    await settled();
  });
});

describe("a route called off or failed", () => {
  it.each([
    { name: "a route to a private address whose funding was never signed", reached: "prepared", end: "cancel", privateSats: 5_000n, toBitcoin: false },
    { name: "a route to Bitcoin from the private balance, never signed", reached: "created", end: "cancel", privateSats: 100_000n, toBitcoin: true },
    { name: "a mixed route after its bridge confirmed", reached: "bridge", end: "cancel", privateSats: 5_000n, toBitcoin: true },
    { name: "a route to a private address that failed after its funding", reached: "funded", end: "fail", privateSats: 0n, toBitcoin: false },
  ])("$name: its private share is held while it waits, then given back with any funding, once", async ({ reached, end, privateSats, toBitcoin }) => {
    const outputs = reached === "created" ? [] : FUNDING;
    const { sender, other, privateOf } = await twoWallets(outputs, privateSats);
    const { service } = sender;
    const before = await sender.balances();
    const { route, preview, authorization } = await sender.create(toBitcoin ? BITCOIN_RECIPIENT : other.address, "20000");
    const routeId = String(route.id);
    const binding = preview.binding as Record<string, unknown>;
    let fundingDebit = 0n;
    let funded = 0n;
    if (reached === "prepared") {
      await sender.prepareBridge(routeId, binding);
    } else if (reached !== "created") {
      const approval = service.payments.approvals.get((await sender.fundBridge(routeId, binding, authorization)).approvalId);
      fundingDebit = approval?.totalDebitSats ?? 0n;
      funded = approval?.recipientAmountSats ?? 0n;
    }
    if (reached === "bridge") {
      await sender.readUntil(routeId, "BRIDGE_CONFIRMED");
    }
    const privateContribution = BigInt(String(route.privateContributionSats));
    expect((await sender.balances()).privateSats).toBe(before.privateSats - privateContribution);

    const record = service.balanceRoutes.routes.get(routeId);
    if (end === "cancel") {
      expect((await sender.post(`balance-routing/${routeId}/cancel`, {})).json?.state).toBe("CANCELLED");
    } else if (record !== undefined) {
      record.plan = ["FAILED"];
      await sender.readUntil(routeId, "FAILED");
    }
    // Funding that reached the reserve comes back as private balance; its network fee is spent.
    const expected = { privateSats: before.privateSats + funded, bitcoinSats: before.bitcoinSats - fundingDebit };
    expect(await sender.balances()).toEqual(expected);
    expect(service.payments.reservedOutpoints(sender.walletId).size).toBe(0);
    const returned = privateContribution + funded;
    expect(returned > 0n).toBe(true);
    expect(String((await routeActivity(sender.get, routeId))?.description)).toContain(`Returned to Ombrevale Private: ${returned.toString()} sats`);

    // Once ended, a completion scripted after it moves nothing.
    if (record !== undefined) {
      record.plan = ["COMPLETED"];
    }
    await sender.readUntil(routeId, "COMPLETED");
    expect(await sender.balances()).toEqual(expected);
    expect(privateOf(other.walletId)).toBe(0n);
  });
});

describe("a route that fails after its payout was signed", () => {
  it.each([
    { name: "private to Bitcoin", privateSats: 100_000n, direction: "PRIVATE_TO_MAINNET" },
    { name: "mixed to Bitcoin", privateSats: 5_000n, direction: "MIXED_TO_MAINNET" },
  ])("$name: the payout the reserve made stands, and nothing is given back", async ({ privateSats, direction }) => {
    const outputs = direction === "PRIVATE_TO_MAINNET" ? [] : FUNDING;
    const sender = await routeWallet(outputs, privateSats);
    const { service } = sender;
    const before = await sender.balances();
    const { route, preview, authorization } = await sender.create(BITCOIN_RECIPIENT, "20000");
    expect(route.direction).toBe(direction);
    const routeId = String(route.id);
    let fundingDebit = 0n;
    let payout = { policy: String(route.authorization), token: authorization };
    if (direction === "MIXED_TO_MAINNET") {
      const bridge = await sender.fundBridge(routeId, preview.binding as Record<string, unknown>, authorization);
      fundingDebit = service.payments.approvals.get(bridge.approvalId)?.totalDebitSats ?? 0n;
      await sender.readUntil(routeId, "BRIDGE_CONFIRMED");
      payout = await sender.continuePayout(routeId);
    }
    // The service fails the route on its first read after the payout was signed and made.
    service.balanceRoutes.plans = { ...service.balanceRoutes.plans, payout: ["FAILED"] };
    expect((await sender.submitPayout(routeId, payout.policy, payout.token)).json?.state).toBe("RESERVE_WITHDRAWAL_SIGNED");
    const paid = service.balanceRoutes.routes.get(routeId)?.payout;
    expect(paid?.hex).toBeDefined();
    await sender.readUntil(routeId, "FAILED");

    const privateContribution = BigInt(String(route.privateContributionSats));
    const expected = { privateSats: before.privateSats - privateContribution, bitcoinSats: before.bitcoinSats - fundingDebit };
    expect(await sender.balances()).toEqual(expected);
    expect(String((await routeActivity(sender.get, routeId))?.description)).not.toContain("Returned to Ombrevale Private");
    // The payout's outputs stay spent: the reserve does not get them back either.
    expect(paid?.inputs.every((utxo) => utxo.spentBy === paid.txid)).toBe(true);
    // Later reads of the failed route move nothing.
    await sender.get(`balance-routing/${routeId}`);
    expect(await sender.balances()).toEqual(expected);
  });
});

describe("a private share the balance no longer holds", () => {
  it("refuses a route to Bitcoin from the private balance and holds nothing for it", async () => {
    const { service, walletId, post, authorised } = await routeWallet([], 100_000n);
    const { proposed, authorization } = await authorised(BITCOIN_RECIPIENT, "20000");
    service.store.requireWallet(walletId).balances.privateSats = 10_000n;
    const refused = await post("balance-routing/authorize", {
      destination: BITCOIN_RECIPIENT,
      amountSats: "20000",
      idempotencyKey: "idem-1",
      authorization,
      prepareNonce: proposed.prepareNonce,
      tierId: "standard",
      jointFundingVersion: 1,
    });
    expect([refused.status, refused.json?.code]).toEqual([409, "SEND_INSUFFICIENT_FUNDS"]);
    expect(service.balanceRoutes.routes.size).toBe(0);
    expect(service.network.reserve.unspent().every((utxo) => utxo.heldBy === undefined)).toBe(true);
    expect(service.store.requireWallet(walletId).balances.privateSats).toBe(10_000n);
  });

  it("refuses a mixed route's bridge funding and prepares none", async () => {
    const { service, walletId, create, prepareBridge } = await routeWallet(FUNDING, 5_000n);
    const { route, preview } = await create(BITCOIN_RECIPIENT, "20000");
    service.store.requireWallet(walletId).balances.privateSats = 1_000n;
    const refused = (await prepareBridge(String(route.id), preview.binding as Record<string, unknown>)) as unknown as Record<string, unknown>;
    expect(refused.code).toBe("SEND_INSUFFICIENT_FUNDS");
    expect(service.balanceRoutes.routes.get(String(route.id))?.state).toBe("AUTHORIZED");
    expect(service.payments.approvals.size).toBe(0);
    expect(service.store.requireWallet(walletId).balances.privateSats).toBe(1_000n);
  });
});
