// @vitest-environment node
import { createHash } from "node:crypto";

import { describe, expect, it } from "vitest";

import { bitcoin } from "../../ui/scripts/dev-service-bitcoin";
import { RESERVE_ADDRESS } from "./balance-routes";
import { BITCOIN_RECIPIENT, PRIVATE_RECIPIENT, routeActivity, routeWallet } from "./route-support";
import type { WalletService } from "./service";
import { signText } from "./test-support";

/**
 * Checks that the route's reported payout txid is a real transaction from
 * the reserve, signed by it, paying the destination the amount with the
 * quoted miner fee, and the one the signed customer policy names.
 */
function expectReservePayout(service: WalletService, routeId: string, policyText: string, txid: unknown): void {
  const route = service.balanceRoutes.routes.get(routeId);
  const payout = route?.payout;
  expect(payout?.hex).toBeDefined();
  const tx = bitcoin.Transaction.fromHex(payout?.hex ?? "");
  expect(tx.getId()).toBe(txid);
  expect((JSON.parse(policyText) as { psbtHash?: string }).psbtHash).toBe(payout?.psbtSha256);
  const regtest = bitcoin.networks.regtest;
  expect(bitcoin.address.fromOutputScript(tx.outs[0]?.script ?? new Uint8Array(), regtest)).toBe(route?.destination);
  expect(tx.outs[0]?.value).toBe(route?.amountSats);
  expect(bitcoin.address.fromOutputScript(tx.outs[1]?.script ?? new Uint8Array(), regtest)).toBe(RESERVE_ADDRESS);
  const spent = payout?.inputs.reduce((sum, input) => sum + input.valueSats, 0n) ?? 0n;
  expect(spent - (tx.outs[0]?.value ?? 0n) - (tx.outs[1]?.value ?? 0n)).toBe(route?.minerFeeSats);
  // Every input carries a witness: the reserve's signature and key.
  expect(tx.ins.every((input) => input.witness.length === 2)).toBe(true);
  expect(payout?.inputs.every((input) => input.spentBy === txid)).toBe(true);
}

function payloadOf(envelope: { payloadBase64: string }): Record<string, unknown> {
  return JSON.parse(Buffer.from(envelope.payloadBase64, "base64").toString("utf8")) as Record<string, unknown>;
}

describe("route quotes", () => {
  it.each([
    ["a private recipient without private funds", PRIVATE_RECIPIENT, 0n, "MAINNET_TO_PRIVATE", "0"],
    ["a private recipient with some private funds", PRIVATE_RECIPIENT, 5_000n, "MAINNET_TO_PRIVATE", "5000"],
    ["a Bitcoin recipient paid privately", BITCOIN_RECIPIENT, 100_000n, "PRIVATE_TO_MAINNET", "100000"],
    ["a Bitcoin recipient paid from both", BITCOIN_RECIPIENT, 5_000n, "MIXED_TO_MAINNET", "5000"],
  ])("%s", async (_name, destination, privateSats, direction, contribution) => {
    const { post } = await routeWallet([50_000n, 30_000n], privateSats);
    const reply = await post("balance-routing/preview", { destination, amountSats: "20000", tierId: "standard", jointFundingVersion: 1 });
    expect(reply.json).toMatchObject({ direction, requiresRouting: true, network: "regtest" });
    const quote = reply.json ?? {};
    const n = (member: string) => BigInt(String(quote[member]));
    expect(n("privateContributionSats") <= BigInt(contribution)).toBe(true);
    if (direction === "MIXED_TO_MAINNET") {
      expect(n("privateContributionSats") + n("mainnetContributionSats")).toBe(n("amountSats") + n("serviceFeeSats") + n("minerFeeSats"));
      expect(n("totalRequiredSats")).toBe(n("privateContributionSats") + n("mainnetContributionSats") + n("fundingFeeMaxSats"));
    } else {
      expect(n("totalRequiredSats")).toBe(n("amountSats") + n("serviceFeeSats") + n("minerFeeSats"));
    }
  });
});

describe("the reserve behind payouts", () => {
  it("quotes no route to Bitcoin that its free outputs cannot pay", async () => {
    const { post } = await routeWallet([], 300_000_000n);
    const reply = await post("balance-routing/preview", { destination: BITCOIN_RECIPIENT, amountSats: "200000000", tierId: "standard", jointFundingVersion: 1 });
    expect([reply.status, reply.json?.code]).toEqual([409, "SEND_RESERVE_UNAVAILABLE"]);
    const small = await post("balance-routing/preview", { destination: BITCOIN_RECIPIENT, amountSats: "100000000", tierId: "standard", jointFundingVersion: 1 });
    expect(small.json?.direction).toBe("PRIVATE_TO_MAINNET");
  });
});

describe("a mainnet-to-private route", () => {
  it("echoes the proposed binding to the millisecond and adds only kind, wallet and network fee", async () => {
    const { walletId, authorised } = await routeWallet([50_000n, 30_000n]);
    const { proposed, reviewed, preview } = await authorised(PRIVATE_RECIPIENT, "20000");
    expect(reviewed.binding).toEqual({ ...proposed, kind: "balance_route", walletId, networkFeeSats: proposed.maxFeeSats });
    expect(preview.binding).toEqual(reviewed.binding);
  });

  it("prepares a funding PSBT the core's balance-route rule accepts, and settles after the signed funding", async () => {
    const { service, wallet, post, get, create, prepareBridge } = await routeWallet([50_000n, 30_000n]);
    const { route, preview, authorization } = await create(PRIVATE_RECIPIENT, "20000");
    expect(route).toMatchObject({ direction: "MAINNET_TO_PRIVATE", state: "AUTHORIZED", signingAttempted: false });
    const routeId = String(route.id);
    const binding = preview.binding as Record<string, string>;
    const bridge = await prepareBridge(routeId, binding);
    const payload = payloadOf(bridge.envelope);
    const outputs = payload.outputs as { role: string; address: string; amountSats: number }[];
    const inputs = (payload.inputs as { amountSats: number }[]).reduce((sum, input) => sum + input.amountSats, 0);
    const debit = inputs - (payload.change as { amountSats: number }).amountSats;
    const reserve = BigInt(outputs[0]?.amountSats ?? 0);
    const fee = BigInt(Number(payload.minerFeeSats));
    // The core's rule for a route without private funds: r = a + f, 1 <= F <= n <= m, r + F = debit, t = a + f + n.
    expect(outputs).toEqual([{ role: "reserve_funding", address: RESERVE_ADDRESS, amountSats: Number(reserve) }]);
    expect(reserve).toBe(BigInt(binding.amountSats ?? "") + BigInt(binding.serviceFeeSats ?? ""));
    expect(fee >= 1n && fee <= BigInt(binding.networkFeeSats ?? "")).toBe(true);
    expect(reserve + fee).toBe(BigInt(debit));
    expect(BigInt(binding.totalDebitSats ?? "")).toBe(reserve + BigInt(binding.networkFeeSats ?? ""));
    expect(payload).toMatchObject({ maximum: 0, walletId: binding.walletId, network: "regtest" });

    const submitted = await post("bitcoin/noncustodial/submit", {
      approvalId: bridge.approvalId,
      psbt: wallet.sign(bridge.psbt),
      envelope: bridge.envelope,
      authorization,
    });
    expect(submitted.json).toMatchObject({ state: "BROADCAST" });
    const states: unknown[] = [];
    for (let read = 0; read < 5; read += 1) {
      states.push((await get(`balance-routing/${routeId}`)).json?.state);
    }
    expect(states).toEqual(["FUNDING_CONFIRMING", "BRIDGE_CONFIRMED", "PRIVATE_CREDITED", "COMPLETED", "COMPLETED"]);
    const fundingTxid = service.balanceRoutes.routes.get(routeId)?.fundingTxid;
    expect(fundingTxid).toMatch(/^[0-9a-f]{64}$/);
    const item = await routeActivity(get, routeId);
    expect(item).toMatchObject({ status: "completed", authoritativeStatus: "COMPLETED", transactionType: "private", amountSats: "-20000" });
    expect(String(item?.description)).toMatch(new RegExp(`TXID ${String(fundingTxid)}$`));
    expect((await get("balance-routing/active?direction=JOINT_FUNDING")).json).toBeNull();
    expect((await get(`payments/presentation/balanceRoute/${routeId}`)).json).toMatchObject({
      kind: "balanceRoute",
      operationId: routeId,
      direction: "MAINNET_TO_PRIVATE",
      completed: true,
      showOnSend: false,
      reason: "VERIFIED_COMPLETION",
    });
  });

  it("cancels a route never signed, and keeps the scripted states tests set", async () => {
    const { service, post, get, create } = await routeWallet([50_000n]);
    const { route } = await create(PRIVATE_RECIPIENT, "20000");
    const routeId = String(route.id);
    expect((await get("balance-routing/active?direction=JOINT_FUNDING")).json?.id).toBe(routeId);
    expect((await post(`balance-routing/${routeId}/cancel`, {})).json?.state).toBe("CANCELLED");
    const record = service.balanceRoutes.routes.get(routeId);
    if (record !== undefined) {
      record.plan = ["FROZEN"];
    }
    expect((await get(`balance-routing/${routeId}`)).json?.state).toBe("FROZEN");
  });

  it("refuses a binding whose figures are not the current quote", async () => {
    const { post, authorised } = await routeWallet([50_000n]);
    const { proposed } = await authorised(PRIVATE_RECIPIENT, "20000");
    const reply = await post("balance-routing/authorization/preview", { binding: { ...proposed, maxFeeSats: "1" } });
    expect(reply.json?.code).toBe("SEND_QUOTE_CHANGED");
  });
});

describe("a private-to-mainnet route", () => {
  it("names itself in the customer policy, which the device signs and the service verifies", async () => {
    const { service, walletId, testWallet, post, get, create } = await routeWallet([], 100_000n);
    const { route, authorization } = await create(BITCOIN_RECIPIENT, "20000");
    const policy = JSON.parse(String(route.authorization)) as Record<string, unknown>;
    expect(policy).toMatchObject({ version: 1, kind: "customer", operationId: route.id, network: "regtest", amountSats: "20000" });
    expect(policy.customerPublicKey).toBe(Buffer.from(testWallet.device.publicText, "base64").toString("hex"));
    const wrong = await post(`balance-routing/${String(route.id)}/submit`, { customerSignature: "AAAA", sendAuthorization: authorization });
    expect(wrong.json?.code).toBe("SEND_SIGNATURE_INVALID");
    const signature = signText(testWallet.device, String(route.authorization));
    const submitted = await post(`balance-routing/${String(route.id)}/submit`, { customerSignature: signature, sendAuthorization: authorization });
    expect(submitted.json).toMatchObject({ state: "RESERVE_WITHDRAWAL_SIGNED", signingAttempted: true });
    expect(await routeActivity(get, String(route.id))).toMatchObject({ status: "processing", authoritativeStatus: "RESERVE_WITHDRAWAL_SIGNED" });
    const reserveBefore = service.network.reserve.balance();
    const broadcast = (await get(`balance-routing/${String(route.id)}`)).json ?? {};
    expect(broadcast).toMatchObject({ state: "RESERVE_WITHDRAWAL_BROADCAST" });
    expectReservePayout(service, String(route.id), String(route.authorization), broadcast.reserveWithdrawalTxid);
    expect(service.network.reserve.balance()).toBe(reserveBefore);
    expect(service.store.requireWallet(walletId).balances.privateSats).toBe(100_000n - BigInt(String(route.totalDebitSats)));
    const item = await routeActivity(get, String(route.id));
    expect(item).toMatchObject({
      status: "broadcast",
      authoritativeStatus: "RESERVE_WITHDRAWAL_BROADCAST",
      direction: "outgoing",
      type: "sent",
      transactionType: "external-bitcoin",
      amountSats: "-20000",
    });
    expect(String(item?.description)).toContain(`Recipient: ${BITCOIN_RECIPIENT}`);
    expect(String(item?.description)).toContain(`TXID ${String(broadcast.reserveWithdrawalTxid)}`);
    await get(`balance-routing/${String(route.id)}`);
    expect(await routeActivity(get, String(route.id))).toMatchObject({ status: "completed", authoritativeStatus: "COMPLETED" });
  });

  it("holds reserve outputs for a prepared payout and frees them when the route is called off", async () => {
    const { service, post, create } = await routeWallet([], 100_000n);
    const { route } = await create(BITCOIN_RECIPIENT, "20000");
    const held = () => service.network.reserve.unspent().filter((utxo) => utxo.heldBy === route.id).length;
    expect(held()).toBe(1);
    expect((await post(`balance-routing/${String(route.id)}/cancel`, {})).json?.state).toBe("CANCELLED");
    expect(held()).toBe(0);
  });
});

describe("a mixed route", () => {
  it("funds its bridge, continues with a customer policy and takes the payout signature under a resume binding", async () => {
    const { service, clock, wallet, testWallet, post, get, create, prepareBridge } = await routeWallet([50_000n, 30_000n], 5_000n);
    const { route, preview, authorization } = await create(BITCOIN_RECIPIENT, "20000");
    expect(route.direction).toBe("MIXED_TO_MAINNET");
    const routeId = String(route.id);
    const binding = preview.binding as Record<string, string>;
    const bridge = await prepareBridge(routeId, binding);
    const payload = payloadOf(bridge.envelope);
    const reserve = (payload.outputs as { amountSats: number }[])[0]?.amountSats;
    // The core's mixed rule: r = c, F <= u, S + n = p + c, t = p + c + u.
    expect(String(reserve)).toBe(binding.mainnetContributionSats);
    expect(Number(payload.minerFeeSats)).toBeLessThanOrEqual(Number(binding.fundingFeeMaxSats));
    const big = (member: string) => BigInt(binding[member] ?? "");
    expect(big("amountSats") + big("serviceFeeSats") + big("networkFeeSats")).toBe(big("privateContributionSats") + big("mainnetContributionSats"));
    expect(big("totalDebitSats")).toBe(big("privateContributionSats") + big("mainnetContributionSats") + big("fundingFeeMaxSats"));

    await post("bitcoin/noncustodial/submit", { approvalId: bridge.approvalId, psbt: wallet.sign(bridge.psbt), envelope: bridge.envelope, authorization });
    expect((await get(`balance-routing/${routeId}`)).json?.state).toBe("FUNDING_CONFIRMING");
    expect((await get(`balance-routing/${routeId}`)).json).toMatchObject({ state: "BRIDGE_CONFIRMED", signingAttempted: false });

    const continued = (await post(`balance-routing/${routeId}/continue`, {})).json ?? {};
    expect(continued.state).toBe("RESERVE_WITHDRAWAL_PREPARED");
    const policy = String(continued.authorization);
    const saved = continued.authorizationBinding as Record<string, unknown>;
    const resume = {
      ...saved,
      operationId: routeId,
      expiresAt: new Date(clock.now() + 15 * 60_000).toISOString(),
      customerPolicySha256: createHash("sha256").update(policy, "utf8").digest("hex"),
    };
    const answered = (await post("balance-routing/authorization/preview", { binding: resume })).json ?? {};
    expect(answered.binding).toEqual(resume);
    const refused = await post("balance-routing/authorization/preview", { binding: { ...resume, amountSats: "1" } });
    expect(refused.json?.code).toBe("ROUTE_BINDING_CHANGED");
    const token = String((await post("balance-routing/authorization", { binding: resume, challengeId: answered.challengeId })).json?.authorization);
    expect((await post(`balance-routing/${routeId}/reauthorize`, { authorization: token, binding: resume })).status).toBe(200);
    const paid = await post(`balance-routing/${routeId}/submit`, {
      customerSignature: signText(testWallet.device, policy),
      sendAuthorization: token,
    });
    expect(paid.json).toMatchObject({ state: "RESERVE_WITHDRAWAL_SIGNED" });
    const broadcast = (await get(`balance-routing/${routeId}`)).json ?? {};
    expect(broadcast.state).toBe("RESERVE_WITHDRAWAL_BROADCAST");
    expectReservePayout(service, routeId, policy, broadcast.reserveWithdrawalTxid);
    // The bridge funding became the reserve's.
    const fundingTxid = String(broadcast.fundingTxid);
    expect(service.network.reserve.unspent().some((utxo) => utxo.txid === fundingTxid && utxo.valueSats === BigInt(String(reserve)))).toBe(true);
    const item = await routeActivity(get, routeId);
    expect(item).toMatchObject({ status: "broadcast", authoritativeStatus: "RESERVE_WITHDRAWAL_BROADCAST", transactionType: "external-bitcoin" });
    expect(String(item?.description)).toContain(`Funding transaction ${fundingTxid}`);
  });
});
