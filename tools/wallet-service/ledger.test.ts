// @vitest-environment node
import { describe, expect, it } from "vitest";

import { seedDemoWallet } from "./demo-activity";
import { phraseWallet, TEST_PHRASE } from "./send-support";
import { call, signIn, testService } from "./test-support";

const RECIPIENT = "bcrt1q6rz28mcfaxtmd6v789l9rrlrusdprr9pz3cppk";

interface Item {
  id: string;
  title: string;
  description: string;
  direction: string;
  type: string;
  status: string;
  transactionType: string;
  asset: string;
  amountSats: string;
  createdAt: string;
}

/** A signed-in wallet of TEST_PHRASE and its activity, read as the interface reads it. */
async function ledgerWallet(fundOnRegistration: bigint[] = []) {
  const { service, clock } = testService({ sessionSeconds: 86_400, fundOnRegistration });
  const { walletId, token } = await signIn(service);
  const wallet = phraseWallet(TEST_PHRASE);
  const register = () => call(service, "POST", "/api/bitcoin/noncustodial/account", { token, body: wallet.account });
  const activity = async (query = "") =>
    (await call(service, "GET", `/api/activity?pageSize=100${query}`, { token })).json as unknown as { items: Item[]; total: number };
  return { service, clock, walletId, token, wallet, register, activity };
}

describe("the activity of the service's own ledger", () => {
  it("starts empty and lists each deposit, from registration funding and from funding asked before or after", async () => {
    const { service, clock, walletId, register, activity } = await ledgerWallet([25_000n]);
    expect((await activity()).total).toBe(0);
    service.network.fund(walletId, [7_000n]);
    clock.advance(60_000);
    expect((await register()).status).toBe(200);
    clock.advance(60_000);
    service.network.fund(walletId, [3_000n]);
    const { items, total } = await activity("&sort=oldest");
    expect(total).toBe(3);
    expect(items.map((item) => item.amountSats).sort()).toEqual(["25000", "3000", "7000"]);
    const addresses = service.network.unspent(walletId).map((utxo) => utxo.key.address);
    for (const item of items) {
      expect(item).toMatchObject({ title: "Regtest deposit", direction: "incoming", type: "received", status: "confirmed", asset: "REGTEST BTC" });
      expect(item.description).toMatch(/^To bcrt1\w+ · TXID [0-9a-f]{64}$/);
      expect(addresses.some((address) => item.description.includes(address))).toBe(true);
    }
    expect(items.at(-1)?.createdAt).toBe(new Date(clock.now()).toISOString());
    expect(new Set(items.map((item) => item.id)).size).toBe(3);
  });

  it("lists a Bitcoin send once submitted, its status following the approval's state", async () => {
    const { service, walletId, token, wallet, register, activity } = await ledgerWallet();
    await register();
    service.network.fund(walletId, [50_000n, 30_000n]);
    const prepared = await call(service, "POST", "/api/bitcoin/noncustodial/prepare", {
      token,
      body: { recipient: RECIPIENT, amountSats: "60000", tierId: "standard", policyVersion: service.feePolicy.version },
    });
    const approvalId = String(prepared.json?.approvalId);
    const sends = async () => (await activity()).items.filter((item) => item.type === "sent");
    expect(await sends()).toEqual([]);

    const preview = await call(service, "POST", "/api/bitcoin/send-authorization/preview", {
      token,
      body: { kind: "NONCUSTODIAL", approvalId, feePolicyVersion: service.feePolicy.version },
    });
    const issued = await call(service, "POST", "/api/bitcoin/send-authorization", {
      token,
      body: { kind: "NONCUSTODIAL", approvalId, challengeId: preview.json?.challengeId },
    });
    const submitted = await call(service, "POST", "/api/bitcoin/noncustodial/submit", {
      token,
      body: { approvalId, psbt: wallet.sign(String(prepared.json?.psbt)), envelope: prepared.json?.envelope, authorization: issued.json?.authorization },
    });
    expect(submitted.json?.state).toBe("BROADCAST");
    const approval = service.payments.approvals.get(approvalId);
    const [sent] = await sends();
    expect(sent).toMatchObject({
      id: approvalId,
      title: "External Bitcoin Send",
      direction: "outgoing",
      status: "broadcast",
      transactionType: "external-bitcoin",
      asset: "REGTEST BTC",
      amountSats: "-60000",
    });
    expect(sent?.description).toBe(
      `Recipient: ${RECIPIENT} · Miner fee: ${String(approval?.minerFeeSats)} sats · Total debit: ${String(approval?.totalDebitSats)} sats · TXID ${String(approval?.txid)}`,
    );
    expect((await activity(`&transactionSearch=${String(approval?.txid)}`)).items.map((item) => item.id)).toEqual([approvalId]);
    expect((await activity("&type=outgoing&status=broadcast")).total).toBe(1);

    for (const [state, status] of [["CONFIRMED", "confirmed"], ["CONFLICTED", "conflicted"]] as const) {
      if (approval !== undefined) {
        service.payments.setApprovalState(approval, state);
      }
      expect((await sends())[0]?.status).toBe(status);
    }
  });

  it("keeps a seeded demonstration history beside the ledger's own items", async () => {
    const { service, clock, walletId, activity } = await ledgerWallet();
    seedDemoWallet(service.store.requireWallet(walletId), clock.now());
    service.network.fund(walletId, [1_000n]);
    const wallet = phraseWallet(TEST_PHRASE);
    service.network.register(walletId, wallet.account);
    const { total } = await activity();
    expect(total).toBe(261);
  });
});
