// @vitest-environment node
import { randomBytes } from "node:crypto";

import { describe, expect, it } from "vitest";

import { restoreCompletionText, sha256Hex } from "./routes/restore";
import { RESTORE_FACTOR_ATTEMPTS } from "./routes/restore-authorize";
import { verifyBytesSignature } from "./signatures";
import { call, newKeyPair, newTestWallet, register, signText, type TestWallet, testService } from "./test-support";
import { totpCode } from "./totp";

const AUTHORIZE = "/api/auth/wallet-restore/authorize";

function restoreRequest(wallet: TestWallet, now: number, device = newKeyPair()) {
  const fields = [randomBytes(32).toString("hex"), wallet.identity.publicText, wallet.transaction.publicText, device.publicText, wallet.address, now + 300_000];
  const request = `OMBREVALE-WALLET-RESTORE-REQUEST-v1\n${JSON.stringify(fields)}`;
  return { request, proof: signText(wallet.identity, request), device };
}

async function setup(withAuthenticator: boolean) {
  const { service, clock } = testService();
  const wallet = newTestWallet();
  const { walletId } = await register(service, wallet);
  const codes = withAuthenticator ? service.store.enableTotp(walletId) : undefined;
  return { service, clock, wallet, walletId, codes };
}

describe("restore authorisation", () => {
  it("approves a wallet without an authenticator with a grant signed by key B, which completes the restore", async () => {
    const { service, clock, wallet } = await setup(false);
    const { request, proof, device } = restoreRequest(wallet, clock.now());
    const reply = await call(service, "POST", AUTHORIZE, { body: { request, proof } });
    expect(reply.json?.status).toBe("APPROVED");
    const payloadBase64 = String(reply.json?.payloadBase64);
    const signatureBase64 = String(reply.json?.signatureBase64);
    const keyB = Buffer.from(service.serverKeys.B.publicHex, "hex").toString("base64");
    expect(verifyBytesSignature(keyB, Buffer.from(payloadBase64, "base64"), signatureBase64)).toBe(true);
    expect(JSON.parse(Buffer.from(payloadBase64, "base64").toString())).toEqual({
      purpose: "OMBREVALE-WALLET-RESTORE-GRANT-v1",
      requestHash: sha256Hex(request),
      issuedAtUnixMs: clock.now(),
      expiresAtUnixMs: clock.now() + 60_000,
      mfaRequired: false,
      factor: "none",
    });
    const deviceProof = signText(device, restoreCompletionText(request, payloadBase64, signatureBase64));
    const completed = await call(service, "POST", "/api/auth/wallet-restore/complete", {
      body: { request, payloadBase64, signatureBase64, deviceProof },
    });
    expect(completed.status).toBe(200);
  });

  it("asks for the second factor, refuses a wrong one, takes an authenticator or a backup code", async () => {
    const { service, clock, wallet, codes } = await setup(true);
    const { request, proof } = restoreRequest(wallet, clock.now());
    const statusOf = async (factor: Record<string, string> = {}) =>
      (await call(service, "POST", AUTHORIZE, { body: { request, proof, ...factor } })).json;
    expect((await statusOf())?.status).toBe("MFA_REQUIRED");
    expect((await statusOf({ backupCode: "0".repeat(32) }))?.status).toBe("MFA_REJECTED");
    const totp = await statusOf({ totpCode: totpCode(codes?.secret ?? "", clock.now()) });
    expect(totp?.status).toBe("APPROVED");
    expect(JSON.parse(Buffer.from(String(totp?.payloadBase64), "base64").toString())).toMatchObject({ mfaRequired: true, factor: "totp" });
    const backup = await statusOf({ backupCode: codes?.backupCodes[0] ?? "" });
    expect(JSON.parse(Buffer.from(String(backup?.payloadBase64), "base64").toString())).toMatchObject({ factor: "backup" });
  });

  it("locks the restore after repeated wrong codes", async () => {
    const { service, clock, wallet } = await setup(true);
    const { request, proof } = restoreRequest(wallet, clock.now());
    const statuses: unknown[] = [];
    for (let i = 0; i <= RESTORE_FACTOR_ATTEMPTS; i += 1) {
      statuses.push((await call(service, "POST", AUTHORIZE, { body: { request, proof, backupCode: "0".repeat(32) } })).json?.status);
    }
    expect(statuses.slice(-2)).toEqual(["MFA_LOCKED", "MFA_LOCKED"]);
    expect(statuses.filter((s) => s === "MFA_REJECTED")).toHaveLength(RESTORE_FACTOR_ATTEMPTS - 1);
  });

  it.each<[string, (w: TestWallet, now: number) => Record<string, unknown>, number, string]>([
    ["a proof by another key", (w, now) => ({ ...restoreRequest(w, now), proof: signText(newKeyPair(), restoreRequest(w, now).request) }), 401, "SIGNATURE_INVALID"],
    ["an unknown wallet", (_w, now) => restoreRequest(newTestWallet(), now), 404, "WALLET_NOT_FOUND"],
    ["both factors", (w, now) => ({ ...restoreRequest(w, now), totpCode: "123456", backupCode: "AB".repeat(16) }), 400, "INVALID_REQUEST"],
  ])("refuses %s", async (_name, body, status, code) => {
    const { service, clock, wallet } = await setup(false);
    const reply = await call(service, "POST", AUTHORIZE, { body: body(wallet, clock.now()) });
    expect([reply.status, reply.json?.code]).toEqual([status, code]);
  });

  it("refuses an expired request", async () => {
    const { service, clock, wallet } = await setup(false);
    const body = restoreRequest(wallet, clock.now());
    clock.advance(300_000);
    expect((await call(service, "POST", AUTHORIZE, { body })).json?.code).toBe("RESTORE_EXPIRED");
  });
});
