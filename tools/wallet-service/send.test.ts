// @vitest-environment node
import { createHash, verify } from "node:crypto";
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { describe, expect, it } from "vitest";

import { bip32, bitcoin } from "../../ui/scripts/dev-service-bitcoin";
import { bindingHash, canonicalJson, tokenSignedText } from "./send-tokens";
import { OTHER_PHRASE, phraseWallet, TEST_PHRASE } from "./send-support";
import { publicKeyFromRaw } from "./signatures";
import { intentText } from "./routes/transfers";
import { call, newTestWallet, signIn, signText, testService } from "./test-support";
import { totpCode } from "./totp";

const RECIPIENT = "bcrt1q6rz28mcfaxtmd6v789l9rrlrusdprr9pz3cppk";
const pinnedKeyC = (() => {
  const cmake = readFileSync(fileURLToPath(new URL("../../CMakeLists.txt", import.meta.url)), "utf8");
  return /set\(OMBREVALE_DEV_SERVER_KEY_C "([0-9a-f]{64})"\)/.exec(cmake)?.[1] ?? "";
})();

/** Whether `signature` (Base64) is key C's, as the desktop pins it, over `message`. */
function signedByPinnedC(message: Uint8Array, signature: string): boolean {
  return verify(null, message, publicKeyFromRaw(Buffer.from(pinnedKeyC, "hex")), Buffer.from(signature, "base64"));
}

interface Approval {
  approvalId: string;
  psbt: string;
  envelope: { payloadBase64: string; signatureBase64: string };
}

/** A signed-in wallet of TEST_PHRASE whose account is registered and funded. */
async function fundedWallet(amounts: bigint[] = [50_000n, 30_000n], totp = false) {
  // Sessions of a day: some tests wait out hours on the test clock.
  const { service, clock } = testService({ sessionSeconds: 86_400 });
  const { walletId, token } = await signIn(service);
  const secret = totp ? service.store.enableTotp(walletId).secret : undefined;
  const wallet = phraseWallet(TEST_PHRASE);
  const registered = await call(service, "POST", "/api/bitcoin/noncustodial/account", { token, body: wallet.account });
  expect(registered.status).toBe(200);
  service.network.fund(walletId, amounts);

  const prepare = async (body: Record<string, unknown>) =>
    call(service, "POST", "/api/bitcoin/noncustodial/prepare", {
      token,
      body: { recipient: RECIPIENT, tierId: "standard", policyVersion: service.feePolicy.version, ...body },
    });
  /** An approval for `amountSats` and an authorisation issued for it. */
  const authorised = async (amountSats = "60000") => {
    const approval = (await prepare({ amountSats })).json as unknown as Approval;
    const preview = await call(service, "POST", "/api/bitcoin/send-authorization/preview", {
      token,
      body: { kind: "NONCUSTODIAL", approvalId: approval.approvalId, feePolicyVersion: service.feePolicy.version },
    });
    const codes = secret === undefined ? {} : { totpCode: totpCode(secret, clock.now()) };
    const issued = await call(service, "POST", "/api/bitcoin/send-authorization", {
      token,
      body: { kind: "NONCUSTODIAL", approvalId: approval.approvalId, challengeId: preview.json?.challengeId, ...codes },
    });
    return { approval, preview, issued, authorization: String(issued.json?.authorization) };
  };
  const submit = (approval: Approval, psbt: string, authorization: string) =>
    call(service, "POST", "/api/bitcoin/noncustodial/submit", {
      token,
      body: { approvalId: approval.approvalId, psbt, envelope: approval.envelope, authorization },
    });
  return { service, clock, walletId, token, wallet, prepare, authorised, submit };
}

function payloadOf(approval: Approval): Record<string, unknown> {
  return JSON.parse(Buffer.from(approval.envelope.payloadBase64, "base64").toString("utf8")) as Record<string, unknown>;
}

describe("the wallet's Bitcoin account", () => {
  it("is registered only when its first addresses derive from its key and its descriptors name it", async () => {
    const { service } = testService();
    const { token } = await signIn(service);
    const { account } = phraseWallet(TEST_PHRASE);
    const other = phraseWallet(OTHER_PHRASE).account;
    const cases: [string, object, number][] = [
      ["another key's first address", { ...account, firstReceiveAddress: other.firstReceiveAddress }, 400],
      ["another key's change address", { ...account, firstChangeAddress: other.firstChangeAddress }, 400],
      ["a descriptor of another key", { ...account, receiveDescriptor: other.receiveDescriptor }, 400],
      ["descriptors of two origins", { ...account, changeDescriptor: account.changeDescriptor.replace(/\[[0-9a-f]{8}/, "[00000000") }, 400],
      ["another network", { ...account, network: "mainnet" }, 400],
      ["the account itself", account, 200],
    ];
    for (const [name, body, status] of cases) {
      const reply = await call(service, "POST", "/api/bitcoin/noncustodial/account", { token, body });
      expect([name, reply.status]).toEqual([name, status]);
    }
  });

  it("holds the funded outputs: balance and change follow the accepted sends", async () => {
    const send = await fundedWallet();
    const balance = await call(send.service, "GET", "/api/bitcoin/balance", { token: send.token });
    expect(balance.json?.availableSats).toBe("80000");
  });
});

describe("preparing a send", () => {
  it("builds a PSBT over the wallet's outputs with an approval signed by the pinned key C", async () => {
    const { prepare, walletId } = await fundedWallet();
    const reply = await prepare({ amountSats: "60000" });
    expect(reply.status).toBe(200);
    const approval = reply.json as unknown as Approval;
    expect(signedByPinnedC(Buffer.from(approval.envelope.payloadBase64, "base64"), approval.envelope.signatureBase64)).toBe(true);

    const payload = payloadOf(approval);
    const psbt = bitcoin.Psbt.fromBase64(approval.psbt, { network: bitcoin.networks.regtest });
    const inputs = payload.inputs as { amountSats: number; path: string }[];
    const change = payload.change as { amountSats: number; path: string };
    const inputTotal = inputs.reduce((sum, input) => sum + input.amountSats, 0);
    expect(payload).toMatchObject({ approvalVersion: 1, walletId, network: "regtest", serviceFeeSats: 0, maximum: 0 });
    expect(payload.outputs).toEqual([{ role: "recipient", address: RECIPIENT, amountSats: 60_000 }]);
    expect(inputTotal - 60_000 - change.amountSats).toBe(payload.minerFeeSats);
    expect(payload.totalDebitSats).toBe(60_000 + (payload.minerFeeSats as number));
    expect(change.path).toMatch(/^m\/84'\/1'\/0'\/1\/\d+$/);
    expect(psbt.data.inputs.every((input) => input.witnessUtxo !== undefined && input.bip32Derivation?.length === 1)).toBe(true);
    expect(psbt.data.outputs[1]?.bip32Derivation?.[0]?.path).toBe(change.path);
  });

  it.each<[string, Record<string, unknown>, number, string]>([
    ["an amount beyond the outputs", { amountSats: "80000" }, 409, "SEND_INSUFFICIENT_FUNDS"],
    ["an amount below the network minimum", { amountSats: "293" }, 422, "SEND_AMOUNT_TOO_SMALL"],
    ["an address of another network", { amountSats: "1000", recipient: "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu" }, 400, "INVALID_BITCOIN_DESTINATION"],
    ["a past fee policy", { amountSats: "1000", policyVersion: 1 }, 409, "SEND_QUOTE_CHANGED"],
  ])("refuses %s", async (_name, body, status, code) => {
    const { prepare } = await fundedWallet();
    const reply = await prepare(body);
    expect([reply.status, reply.json?.code]).toEqual([status, code]);
  });

  it("spends everything for a maximum, keeps outputs of an open approval for it, and frees them on cancel", async () => {
    const { service, token, prepare } = await fundedWallet();
    const first = (await prepare({ amountSats: "40000" })).json as unknown as Approval;
    expect((await prepare({ amountSats: "40000" })).json?.code).toBe("SEND_INSUFFICIENT_FUNDS");
    await call(service, "POST", `/api/bitcoin/noncustodial/approvals/${first.approvalId}/cancel`, { token, body: {} });
    const maximum = payloadOf((await prepare({ maximum: true })).json as unknown as Approval);
    expect(maximum.change).toBeNull();
    expect((maximum.outputs as { amountSats: number }[])[0]?.amountSats).toBe(80_000 - (maximum.minerFeeSats as number));
  });

  it("says when no output is left at all", async () => {
    const { prepare } = await fundedWallet([]);
    const reply = await prepare({ amountSats: "1000" });
    expect(reply.json?.error).toBe("no verified UTXOs are available");
  });
});

describe("the send authorisation", () => {
  it("binds the approval as the core compares it and signs a token over the binding's hash", async () => {
    const { service, walletId, authorised } = await fundedWallet();
    const { approval, preview, issued } = await authorised();
    const payload = payloadOf(approval);
    const binding = preview.json?.binding as Record<string, unknown>;
    expect(binding).toMatchObject({
      kind: "noncustodial",
      walletId,
      approvalId: approval.approvalId,
      psbtSha256: payload.psbtSha256,
      amountSats: "60000",
      networkFeeSats: String(payload.minerFeeSats),
      totalDebitSats: String(payload.totalDebitSats),
      policyVersion: String(payload.policyVersion),
      outputs: payload.outputs,
      change: payload.change,
      expiresAt: payload.expiresAt,
    });
    expect(preview.json?.bindingHash).toBe(bindingHash(binding));

    const token = JSON.parse(Buffer.from(String(issued.json?.authorization), "base64url").toString("utf8")) as Record<string, unknown>;
    expect(Object.keys(token)).toEqual([
      "authorizationId", "walletId", "deviceId", "kind", "bindingHash", "issuedAtUnixMs", "expiresAtUnixMs", "requiresTotp", "signature",
    ]);
    expect(token).toMatchObject({ authorizationId: issued.json?.authorizationId, walletId, kind: "noncustodial", bindingHash: bindingHash(binding) });
    expect((token.expiresAtUnixMs as number) - (token.issuedAtUnixMs as number)).toBe(600_000);
    const lines = tokenSignedText(token as unknown as Parameters<typeof tokenSignedText>[0]);
    expect(lines.split("\n")[0]).toBe("OMBREVALE-BITCOIN-SEND-AUTH-v1");
    expect(signedByPinnedC(Buffer.from(lines, "utf8"), String(token.signature))).toBe(true);
    expect(service.serverKeys.C.publicHex).toBe(pinnedKeyC);
  });

  it("writes canonical JSON as the core does: sorted keys, no spaces, only quotes, backslashes and controls escaped", () => {
    expect(canonicalJson({ b: 1, a: [true, null, "x"] })).toBe('{"a":[true,null,"x"],"b":1}');
    expect(canonicalJson({ ab: 1, a: 2, B: 3 })).toBe('{"B":3,"a":2,"ab":1}');
    expect(canonicalJson("\t\u0001/é\u007f\"\\")).toBe('"\\t\\u0001/é\u007f\\"\\\\"');
    expect(() => canonicalJson(1.5)).toThrow();
  });

  it("needs the authenticator code of a wallet that has one, and refuses a wrong one", async () => {
    const { service, token, prepare, walletId } = await fundedWallet(undefined, true);
    const approval = (await prepare({ amountSats: "1000" })).json as unknown as Approval;
    const ask = async (codes: Record<string, string>) => {
      const preview = await call(service, "POST", "/api/bitcoin/send-authorization/preview", {
        token,
        body: { kind: "NONCUSTODIAL", approvalId: approval.approvalId, feePolicyVersion: 3 },
      });
      return call(service, "POST", "/api/bitcoin/send-authorization", {
        token,
        body: { kind: "NONCUSTODIAL", approvalId: approval.approvalId, challengeId: preview.json?.challengeId, ...codes },
      });
    };
    expect((await ask({})).json?.error).toBe("fresh authenticator factor required");
    expect((await ask({ totpCode: "000000" })).json?.error).toBe("authenticator factor rejected");
    const backup = service.store.requireWallet(walletId).totp?.backupCodes.values().next().value ?? "";
    // Both codes may come; the good one counts.
    const issued = await ask({ totpCode: "000000", backupCode: backup });
    expect([issued.status, issued.json?.factorUsed]).toEqual([201, "backup"]);
  });

  it("answers an expired challenge with the text the desktop maps", async () => {
    const { service, clock, token, prepare } = await fundedWallet();
    const approval = (await prepare({ amountSats: "1000" })).json as unknown as Approval;
    const preview = await call(service, "POST", "/api/bitcoin/send-authorization/preview", {
      token,
      body: { kind: "NONCUSTODIAL", approvalId: approval.approvalId, feePolicyVersion: 3 },
    });
    clock.advance(300_000);
    const reply = await call(service, "POST", "/api/bitcoin/send-authorization", {
      token,
      body: { kind: "NONCUSTODIAL", approvalId: approval.approvalId, challengeId: preview.json?.challengeId },
    });
    expect(reply.json?.error).toBe("authorization challenge is expired");
  });
});

describe("submitting a signed send", () => {
  it("accepts a PSBT signed with the keys of the known phrase, spends its outputs and keeps the change", async () => {
    const { service, token, wallet, walletId, authorised, submit } = await fundedWallet();
    const { approval, authorization } = await authorised();
    const signed = wallet.sign(approval.psbt);
    const reply = await submit(approval, signed, authorization);
    expect(reply.json).toMatchObject({ state: "BROADCAST", approvalId: approval.approvalId });
    expect(String(reply.json?.txid)).toMatch(/^[0-9a-f]{64}$/);

    const payload = payloadOf(approval);
    const change = (payload.change as { amountSats: number }).amountSats;
    expect(service.network.balance(walletId)).toBe(BigInt(80_000 - (payload.totalDebitSats as number)));
    expect(service.network.unspent(walletId).some((utxo) => utxo.txid === reply.json?.txid && utxo.valueSats === BigInt(change))).toBe(true);
    // The same signed operation again is answered the same, and nothing is spent twice.
    expect((await submit(approval, signed, authorization)).json).toEqual(reply.json);
    const status = await call(service, "GET", `/api/bitcoin/noncustodial/approvals/${approval.approvalId}`, { token });
    expect(status.json).toMatchObject({ state: "BROADCAST", txid: reply.json?.txid, recipientAmountSats: "60000" });
    const list = await call(service, "GET", "/api/bitcoin/noncustodial/approvals", { token });
    expect((list.json?.approvals as unknown[]).length).toBe(1);
  });

  type Tamper = (psbt: string, send: Awaited<ReturnType<typeof fundedWallet>>, approval: Approval) => string;
  const flipSignature: Tamper = (psbt) => {
    const parsed = bitcoin.Psbt.fromBase64(psbt, { network: bitcoin.networks.regtest });
    const entry = parsed.data.inputs[0]?.partialSig?.[0];
    if (entry !== undefined) {
      entry.signature[10] = (entry.signature[10] ?? 0) ^ 1;
    }
    return parsed.toBase64();
  };
  const changeOutput: Tamper = (_psbt, send, approval) => {
    const parsed = bitcoin.Psbt.fromBase64(approval.psbt, { network: bitcoin.networks.regtest });
    const output = parsed.txOutputs[0];
    const outs = (parsed.data.globalMap.unsignedTx as unknown as { tx: { outs: { value: bigint }[] } }).tx.outs;
    if (output !== undefined && outs[0] !== undefined) {
      outs[0].value = output.value - 1000n;
    }
    return send.wallet.sign(parsed.toBase64());
  };
  const otherKey: Tamper = (psbt) => {
    // A valid-looking entry naming a key that does not own the spent output.
    const parsed = bitcoin.Psbt.fromBase64(psbt, { network: bitcoin.networks.regtest });
    const entry = parsed.data.inputs[0]?.partialSig?.[0];
    const other = phraseWallet(OTHER_PHRASE).account.accountXpub;
    if (entry !== undefined) {
      entry.pubkey = bip32.fromBase58(other, bitcoin.networks.regtest).derive(0).derive(0).publicKey;
    }
    return parsed.toBase64();
  };
  it.each<[string, Tamper, string]>([
    ["a signature with a flipped byte", flipSignature, "SEND_SIGNATURE_INVALID"],
    ["a changed recipient output", changeOutput, "SEND_SIGNATURE_INVALID"],
    ["a signature entry of another wallet's key", otherKey, "SEND_SIGNATURE_INVALID"],
    ["no signature at all", (_psbt, _send, approval) => approval.psbt, "SEND_SIGNATURE_INVALID"],
  ])("refuses %s and spends nothing", async (_name, tamper, code) => {
    const send = await fundedWallet();
    const { approval, authorization } = await send.authorised();
    const reply = await send.submit(approval, tamper(send.wallet.sign(approval.psbt), send, approval), authorization);
    expect([reply.status, reply.json?.code]).toEqual([400, code]);
    expect(send.service.network.balance(send.walletId)).toBe(80_000n);
  });

  it("refuses an output spent elsewhere meanwhile (a double spend)", async () => {
    const send = await fundedWallet();
    const { approval, authorization } = await send.authorised();
    const input = (payloadOf(approval).inputs as { txid: string; vout: number }[])[0];
    send.service.network.spendElsewhere(send.walletId, `${input?.txid ?? ""}:${String(input?.vout)}`);
    const reply = await send.submit(approval, send.wallet.sign(approval.psbt), authorization);
    expect([reply.status, reply.json?.code]).toEqual([409, "SEND_INPUT_SPENT"]);
  });

  it("refuses without a valid authorisation for this approval, and after it was cancelled", async () => {
    const send = await fundedWallet();
    const first = await send.authorised("1000");
    const second = await send.authorised("2000");
    const signed = send.wallet.sign(first.approval.psbt);
    expect((await send.submit(first.approval, signed, second.authorization)).json?.code).toBe("SEND_AUTH_INVALID");
    expect((await send.submit(first.approval, signed, `${first.authorization}A`)).json?.code).toBe("SEND_AUTH_INVALID");
    await call(send.service, "POST", `/api/bitcoin/send-authorization/${String(first.issued.json?.authorizationId)}/cancel`, {
      token: send.token,
      body: {},
    });
    expect((await send.submit(first.approval, signed, first.authorization)).json?.code).toBe("SEND_AUTH_INVALID");
  });

  it("answers the state tests script, and presents the payment for Send until it completes or three hours pass", async () => {
    const send = await fundedWallet();
    send.service.payments.submitState = "BROADCASTING";
    const { approval, authorization } = await send.authorised();
    expect((await send.submit(approval, send.wallet.sign(approval.psbt), authorization)).json?.state).toBe("BROADCASTING");
    const present = () =>
      call(send.service, "GET", `/api/payments/presentation/bitcoinClient/${approval.approvalId}`, { token: send.token });
    expect((await present()).json).toMatchObject({ showOnSend: true, reason: "PENDING", external: true, statusCheckIntervalSeconds: 120 });
    send.clock.advance(10_800_000 - 1);
    expect((await present()).json?.showOnSend).toBe(true);
    send.clock.advance(1);
    expect((await present()).json).toMatchObject({ showOnSend: false, reason: "EXTERNAL_THREE_HOURS" });
    const record = send.service.payments.approvals.get(approval.approvalId);
    if (record !== undefined) {
      send.service.payments.setApprovalState(record, "CONFIRMED");
    }
    expect((await present()).json).toMatchObject({ completed: true, reason: "VERIFIED_COMPLETION" });
  });
});

describe("private transfers", () => {
  const intentFor = (walletId: string, recipient: string, preview: Record<string, unknown>, now: number) => ({
    protocolVersion: 1,
    network: "ombrevale-test",
    senderWalletId: walletId,
    recipient,
    amountSats: String(preview.amountSats),
    feeBps: preview.feeBps as number,
    tierId: "standard",
    completionDelaySeconds: preview.completionDelaySeconds as number,
    timingText: "up to 1 day",
    internalFeeEnabled: true,
    serviceFeeSats: String(preview.serviceFeeSats),
    feeRateGbpMinorPerBtc: String(preview.feeRateGbpMinorPerBtc),
    feeExemptionRevision: preview.feeExemptionRevision as string,
    feeExempt: preview.feeExempt as boolean,
    feePolicyVersion: "3",
    paymentIntentId: "6f1d2c3b-4a59-4e68-9f70-8192a3b4c5d6",
    nonce: "0a1b2c3d-0000-4000-8000-000000000001",
    issuedAt: new Date(now).toISOString(),
    expiresAt: new Date(now + 900_000).toISOString(),
  });

  it("writes the intent's lines as the core signs them", () => {
    const intent = intentFor("w-1", "umbra1recipient", { amountSats: "1000", feeBps: 100, completionDelaySeconds: 86_400, serviceFeeSats: "10", feeRateGbpMinorPerBtc: "5100000", feeExemptionRevision: "1", feeExempt: false }, 0);
    expect(intentText(intent)?.split("\n")).toEqual([
      "protocol=1", "network=ombrevale-test", "sender=w-1", "recipient=umbra1recipient", "amount_sats=1000", "fee_bps=100",
      "fee_exemption_revision=1", "fee_exempt=false", "service_fee_sats=10", "fee_rate_gbp_minor_per_btc=5100000",
      "tier_id=standard", "completion_delay_seconds=86400", "timing_text=up to 1 day", "internal_fee_enabled=true",
      "fee_policy_version=3", "payment_intent=6f1d2c3b-4a59-4e68-9f70-8192a3b4c5d6", "nonce=0a1b2c3d-0000-4000-8000-000000000001",
      "issued_at=1970-01-01T00:00:00.000Z", "expires_at=1970-01-01T00:15:00.000Z",
    ]);
    expect(intentText({ ...intent, recipient: "umbra1a\nb" })).toBeUndefined();
  });

  it("quotes, binds and accepts a transfer whose intent the wallet's transaction key signed, once", async () => {
    const { service, clock } = testService();
    const sender = newTestWallet();
    const { walletId, token } = await signIn(service, sender);
    service.store.requireWallet(walletId).balances.privateSats = 100_000n;
    // The recipient is a wallet of this service: the transfer reaches it.
    const recipientWallet = newTestWallet();
    const receiver = await signIn(service, recipientWallet);
    const recipient = recipientWallet.address;
    const quoteReply = await call(service, "POST", "/api/balance-routing/preview", {
      token,
      body: { destination: recipient, amountSats: "20000", tierId: "standard", jointFundingVersion: 1 },
    });
    expect(quoteReply.json).toMatchObject({ requiresRouting: false, sufficient: true, serviceFeeSats: "200", totalRequiredSats: "20200" });
    const preview = await call(service, "POST", "/api/transfers/preview", {
      token,
      body: { transferType: "private", amountSats: "20000", feeBps: 100, recipient, tierId: "standard" },
    });
    const intent = intentFor(walletId, recipient, preview.json ?? {}, clock.now());
    const challenge = await call(service, "POST", "/api/bitcoin/send-authorization/preview", {
      token,
      body: { kind: "PRIVATE", intent, feePolicyVersion: 3 },
    });
    const binding = challenge.json?.binding as Record<string, unknown>;
    expect(binding).toMatchObject({ kind: "private", totalDebitSats: "20200", networkFeeSats: "0", policyVersion: "3" });
    expect(binding.intentDigest).toBe(createHash("sha256").update(intentText(intent) ?? "").digest("hex"));
    const issued = await call(service, "POST", "/api/bitcoin/send-authorization", {
      token,
      body: { kind: "PRIVATE", intent, challengeId: challenge.json?.challengeId },
    });
    const signature = signText(sender.transaction, intentText(intent) ?? "");
    const body = { intent, signature, authorization: issued.json?.authorization };
    const forged = await call(service, "POST", "/api/transfers", { token, body: { ...body, signature: signText(sender.device, intentText(intent) ?? "") } });
    expect(forged.json?.code).toBe("TRANSFER_SIGNATURE_INVALID");
    const sent = await call(service, "POST", "/api/transfers", { token, body });
    expect([sent.status, sent.json?.status]).toEqual([201, "queued"]);
    expect((await call(service, "POST", "/api/transfers", { token, body })).json?.status).toBe("queued");
    expect(service.store.requireWallet(walletId).balances.privateSats).toBe(79_800n);
    const status = await call(service, "GET", `/api/transfers/${intent.paymentIntentId}/status`, { token });
    expect(status.json).toMatchObject({ paymentIntentId: intent.paymentIntentId, status: "queued", walletId });

    // Both logs tell it: sent from one wallet (its status the transfer's), received by the other.
    const items = async (bearer: string) =>
      ((await call(service, "GET", "/api/activity", { token: bearer })).json?.items ?? []) as Record<string, unknown>[];
    expect(service.store.requireWallet(receiver.walletId).balances.privateSats).toBe(20_000n);
    expect(await items(token)).toEqual([
      expect.objectContaining({
        id: intent.paymentIntentId,
        type: "sent",
        direction: "outgoing",
        status: "queued",
        transactionType: "private",
        asset: "PRIVATE TRANSFER",
        amountSats: "-20000",
        description: `Recipient: ${recipient} · Service fee: 200 sats · Total debit: 20200 sats`,
      }),
    ]);
    const transfer = service.payments.transfers.get(intent.paymentIntentId);
    if (transfer !== undefined) {
      transfer.status = "completed";
    }
    expect((await items(token))[0]?.status).toBe("completed");
    expect(await items(receiver.token)).toEqual([
      expect.objectContaining({
        id: `received:${intent.paymentIntentId}`,
        type: "received",
        direction: "incoming",
        status: "completed",
        amountSats: "20000",
        description: `From ${sender.address}`,
      }),
    ]);
  });
});
