// @vitest-environment node
import { describe, expect, it } from "vitest";

import { restoreCompletionText } from "./routes/restore";
import {
  call,
  newKeyPair,
  newTestWallet,
  register,
  restoreCompletion,
  type RestoreCompletion,
  signText,
  testService,
} from "./test-support";

const COMPLETE = "/api/auth/wallet-restore/complete";

async function restoredSetup(sessionSeconds?: number) {
  const { service, clock } = testService({ sessionSeconds });
  const wallet = newTestWallet();
  const { walletId } = await register(service, wallet);
  return { service, clock, wallet, walletId };
}

describe("restore completion", () => {
  it("opens a 900-second session with the factor complete for the restored device", async () => {
    const { service, clock, wallet, walletId } = await restoredSetup(60);
    service.store.enableTotp(walletId);
    const completion = restoreCompletion(service, clock.now(), wallet);
    const reply = await call(service, "POST", COMPLETE, { body: completion });
    expect(reply.status).toBe(200);
    expect(reply.json).toMatchObject({ walletId, mfaComplete: true, expiresInSeconds: 900 });
    const token = String(reply.json?.accessToken);

    // A read that needs the second factor passes, until the 900 seconds are over.
    clock.advance(899_999);
    expect((await call(service, "GET", "/api/wallet/summary", { token })).status).toBe(200);
    clock.advance(1);
    expect((await call(service, "GET", "/api/wallet/summary", { token })).json?.code).toBe("SESSION_INVALID");
  });

  it("enrols the restored device, which then signs in on its own", async () => {
    const { service, clock, wallet } = await restoredSetup();
    const device = newKeyPair();
    const reply = await call(service, "POST", COMPLETE, { body: restoreCompletion(service, clock.now(), wallet, device) });
    const deviceId = String(reply.json?.deviceId);
    const challenge = await call(service, "POST", "/api/auth/challenge", { body: { deviceId } });
    expect(challenge.status).toBe(200);
  });

  it("completes each granted request once", async () => {
    const { service, clock, wallet } = await restoredSetup();
    const completion = restoreCompletion(service, clock.now(), wallet);
    expect((await call(service, "POST", COMPLETE, { body: completion })).status).toBe(200);
    const again = await call(service, "POST", COMPLETE, { body: completion });
    expect([again.status, again.json?.code]).toEqual([409, "RESTORE_ALREADY_COMPLETED"]);
  });

  type Change = (c: RestoreCompletion, context: Awaited<ReturnType<typeof restoredSetup>>) => RestoreCompletion;
  it.each<[string, Change, number, string]>([
    ["a proof by the identity key", (c, { wallet }) => ({ ...c, deviceProof: signText(wallet.identity, restoreCompletionText(c.request, c.payloadBase64, c.signatureBase64)) }), 401, "SIGNATURE_INVALID"],
    ["a proof over another grant", (c, { service, clock, wallet }) => ({ ...c, deviceProof: restoreCompletion(service, clock.now(), wallet).deviceProof }), 401, "SIGNATURE_INVALID"],
    ["a grant signed with another service key", (c, { service }) => ({ ...c, signatureBase64: service.serverKeys.A.sign(Buffer.from(c.payloadBase64, "base64")) }), 401, "RESTORE_GRANT_INVALID"],
    ["a grant with a changed payload", (c) => ({ ...c, payloadBase64: Buffer.from(`${Buffer.from(c.payloadBase64, "base64").toString()} `).toString("base64") }), 401, "RESTORE_GRANT_INVALID"],
    ["a request that is not the one granted", (c, { service, clock, wallet }) => ({ ...c, request: restoreCompletion(service, clock.now(), wallet).request }), 401, "RESTORE_GRANT_INVALID"],
    ["a request that is not a restore request", (c) => ({ ...c, request: "OMBREVALE-WALLET-RESTORE-REQUEST-v1\n[]" }), 400, "INVALID_REQUEST"],
  ])("refuses %s", async (_name, change, status, code) => {
    const context = await restoredSetup();
    const body = change(restoreCompletion(context.service, context.clock.now(), context.wallet), context);
    const reply = await call(context.service, "POST", COMPLETE, { body });
    expect([reply.status, reply.json?.code]).toEqual([status, code]);
  });

  it.each<[string, Record<string, unknown>]>([
    ["another purpose", { purpose: "OMBREVALE-WALLET-RESTORE-GRANT-v2" }],
    ["a factor without the factor requirement", { factor: "totp", mfaRequired: false }],
    ["an expiry after the request's", { expiresAtUnixMs: Date.UTC(2030, 0, 1) }],
  ])("refuses a signed grant with %s", async (_name, grant) => {
    const { service, clock, wallet } = await restoredSetup();
    const body = restoreCompletion(service, clock.now(), wallet, newKeyPair(), grant);
    const reply = await call(service, "POST", COMPLETE, { body });
    expect([reply.status, reply.json?.code]).toEqual([401, "RESTORE_GRANT_INVALID"]);
  });

  it("refuses a completion once the request has lapsed", async () => {
    const { service, clock, wallet } = await restoredSetup();
    const completion = restoreCompletion(service, clock.now(), wallet);
    clock.advance(300_000);
    const reply = await call(service, "POST", COMPLETE, { body: completion });
    expect([reply.status, reply.json?.code]).toEqual([401, "RESTORE_EXPIRED"]);
  });

  it("refuses a wallet it does not know, and a device key of another wallet", async () => {
    const { service, clock } = testService();
    const unknown = await call(service, "POST", COMPLETE, { body: restoreCompletion(service, clock.now(), newTestWallet()) });
    expect([unknown.status, unknown.json?.code]).toEqual([404, "WALLET_NOT_FOUND"]);

    const first = newTestWallet();
    const second = newTestWallet();
    await register(service, first);
    await register(service, second);
    const taken = await call(service, "POST", COMPLETE, { body: restoreCompletion(service, clock.now(), second, first.device) });
    expect([taken.status, taken.json?.code]).toEqual([409, "DEVICE_KEY_IN_USE"]);
  });
});

