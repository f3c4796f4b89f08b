import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";

import { verifyBytesSignature } from "./signatures";
import { authenticate, call, newTestWallet, register, signText, testService } from "./test-support";
import { totpCode } from "./totp";

async function signedIn() {
  const { service, clock } = testService();
  const wallet = newTestWallet();
  const { walletId, deviceId } = await register(service, wallet);
  const reply = await authenticate(service, deviceId, wallet.device);
  return { service, clock, wallet, walletId, deviceId, token: String(reply.json?.accessToken) };
}

async function enrolled() {
  const context = await signedIn();
  const { service, clock, token } = context;
  const secret = String((await call(service, "POST", "/api/auth/totp/enroll", { token })).json?.secret);
  const verified = await call(service, "POST", "/api/auth/totp/verify", {
    token,
    body: { code: totpCode(secret, clock.now()), backupCodeFormat: "hex128-v2" },
  });
  clock.advance(30_000);
  return { ...context, secret, backupCodes: verified.json?.backupCodes as string[], verified };
}

describe("authenticator routes", () => {
  it("enrols with a code of the new key and answers ten backup codes", async () => {
    const { service, token, verified, backupCodes } = await enrolled();
    expect(verified.status).toBe(200);
    expect(verified.json?.verified).toBe(true);
    expect(new Set(backupCodes).size).toBe(10);
    expect(backupCodes.every((code) => /^[0-9A-F]{32}$/.test(code))).toBe(true);
    expect((await call(service, "GET", "/api/auth/totp/status", { token })).json).toEqual({ enabled: true, available: true });
  });

  it("then signs in only with a factor, and verify upgrades a partial session", async () => {
    const { service, clock, wallet, deviceId, secret } = await enrolled();
    expect((await authenticate(service, deviceId, wallet.device)).json?.code).toBe("TOTP_REQUIRED");
    const full = await authenticate(service, deviceId, wallet.device, { totpCode: totpCode(secret, clock.now()) });
    expect(full.json?.mfaComplete).toBe(true);

    service.store.requireWallet(String(full.json?.walletId)).missingFactor = "partial-session";
    clock.advance(30_000);
    const partial = await authenticate(service, deviceId, wallet.device);
    const token = String(partial.json?.accessToken);
    expect(partial.json?.mfaComplete).toBe(false);
    expect((await call(service, "GET", "/api/wallet/summary", { token })).status).toBe(403);
    const verified = await call(service, "POST", "/api/auth/totp/verify", { token, body: { code: totpCode(secret, clock.now()) } });
    expect(verified.json).toEqual({ verified: true });
    expect((await call(service, "GET", "/api/wallet/summary", { token })).status).toBe(200);
  });

  it("keeps the old key until a rotated key is confirmed", async () => {
    const { service, clock, token, secret } = await enrolled();
    const rotated = String(
      (await call(service, "POST", "/api/auth/totp/rotate", { token, body: { currentCode: totpCode(secret, clock.now()) } })).json?.secret,
    );
    clock.advance(30_000);
    const confirm = await call(service, "POST", "/api/auth/totp/verify", {
      token,
      body: { code: totpCode(rotated, clock.now()), backupCodeFormat: "hex128-v2" },
    });
    expect((confirm.json?.backupCodes as string[]).length).toBe(10);
    clock.advance(30_000);
    const oldCode = await call(service, "POST", "/api/auth/totp/backup/regenerate", {
      token,
      body: { code: totpCode(secret, clock.now()), backupCodeFormat: "hex128-v2" },
    });
    expect(oldCode.json?.code).toBe("TOTP_INVALID");
  });

  it("regenerates and disables with a backup code of either case, each spent once", async () => {
    const { service, token, backupCodes } = await enrolled();
    const [first = "", second = ""] = backupCodes;
    const regenerated = await call(service, "POST", "/api/auth/totp/backup/regenerate", {
      token,
      body: { backupCode: first.toLowerCase(), backupCodeFormat: "hex128-v2" },
    });
    expect((regenerated.json?.backupCodes as string[]).length).toBe(10);
    const stale = await call(service, "POST", "/api/auth/totp/disable", { token, body: { backupCode: second } });
    expect(stale.json?.code).toBe("TOTP_INVALID");
    const fresh = (regenerated.json?.backupCodes as string[])[0] ?? "";
    expect((await call(service, "POST", "/api/auth/totp/disable", { token, body: { code: fresh } })).json).toEqual({ disabled: true });
    expect((await call(service, "GET", "/api/auth/totp/status", { token })).json?.enabled).toBe(false);
  });
});

function sha256Hex(text: string): string {
  return createHash("sha256").update(text, "utf8").digest("hex");
}

function keyAVerifies(publicHex: string, payload: string, signature: string): boolean {
  return verifyBytesSignature(Buffer.from(publicHex, "hex").toString("base64"), Buffer.from(payload, "base64"), signature);
}

describe("display-name statements", () => {
  it("grants a committed name for the device's proof and synchronises it", async () => {
    const { service, token, wallet, walletId } = await signedIn();
    const salt = "ab".repeat(32);
    const name = "Zoë Café";
    const commitment = sha256Hex(`OMBREVALE-PROFILE-NAME-v1\n${salt}\n${name}`);
    const challenge = (await call(service, "POST", "/api/auth/profile-name/challenge", { token, body: { nameCommitment: commitment } })).json ?? {};
    const proof = String(challenge.proof);
    expect(proof.startsWith("OMBREVALE-PROFILE-NAME-PROOF-v1\n")).toBe(true);
    expect(challenge.mfaRequired).toBe(false);
    const nativeNonce = "cd".repeat(32);
    const authorised = await call(service, "POST", "/api/auth/profile-name/authorize", {
      token,
      body: {
        challengeId: challenge.challengeId,
        proof,
        signature: signText(wallet.device, `${proof}\n${nativeNonce}`),
        nativeNonce,
        synchronize: true,
      },
    });
    const payload = String(authorised.json?.payload);
    expect(keyAVerifies(service.serverKeys.A.publicHex, payload, String(authorised.json?.signature))).toBe(true);
    const grant = JSON.parse(Buffer.from(payload, "base64").toString("utf8")) as Record<string, unknown>;
    expect(Object.keys(grant)).toEqual([
      "domain", "walletId", "devicePublicKey", "proofHash", "nameCommitment", "issuedAt", "expiresAt", "factor", "mfaRequired",
    ]);
    expect(grant).toMatchObject({ walletId, nameCommitment: commitment, factor: "none", mfaRequired: false });
    const synchronised = await call(service, "POST", "/api/auth/profile-name/synchronize", {
      token,
      body: { name, salt, payload, signature: authorised.json?.signature },
    });
    expect(synchronised.json).toEqual({ synchronized: true, revision: "1" });
  });

  it("refuses a proof signed by another key, and the challenge is spent", async () => {
    const { service, token } = await signedIn();
    const challenge = (await call(service, "POST", "/api/auth/profile-name/challenge", { token, body: { nameCommitment: "0".repeat(64) } })).json ?? {};
    const body = { challengeId: challenge.challengeId, proof: challenge.proof, signature: signText(newTestWallet().device, "x"), nativeNonce: "n", synchronize: true };
    expect((await call(service, "POST", "/api/auth/profile-name/authorize", { token, body })).json?.code).toBe("PROFILE_AUTHORIZATION_REJECTED");
    expect((await call(service, "POST", "/api/auth/profile-name/authorize", { token, body })).json?.code).toBe("PROFILE_AUTHORIZATION_REJECTED");
  });
});

describe("auto-lock statements", () => {
  it("stores never only through the proof, then signs it for the sync nonce", async () => {
    const { service, token, wallet, walletId } = await signedIn();
    const plain = await call(service, "PUT", "/api/wallet/preferences", { token, body: { autoLock: "never", preferredFiat: "USD" } });
    expect(plain.json?.code).toBe("AUTO_LOCK_AUTHORIZATION_REQUIRED");

    const challenge = (await call(service, "POST", "/api/auth/auto-lock/challenge", { token, body: {} })).json ?? {};
    const proof = String(challenge.proof);
    const never = await call(service, "POST", "/api/auth/auto-lock/authorize-never", {
      token,
      body: { challengeId: challenge.challengeId, proof, signature: signText(wallet.device, proof) },
    });
    expect(never.json).toEqual({ autoLock: "never" });

    const nonce = "ef".repeat(32);
    const signed = (await call(service, "POST", "/api/auth/auto-lock/signed-policy", { token, body: { nonce } })).json ?? {};
    const payload = String(signed.payload);
    expect(keyAVerifies(service.serverKeys.A.publicHex, payload, String(signed.signature))).toBe(true);
    const statement = JSON.parse(Buffer.from(payload, "base64").toString("utf8")) as Record<string, number | string>;
    expect(statement).toMatchObject({ domain: "OMBREVALE-AUTO-LOCK-POLICY-v1", nonce, walletId, policy: "never" });
    expect(Number(statement.expiresAt) - Number(statement.issuedAt)).toBe(30_000);
    const kept = await call(service, "PUT", "/api/wallet/preferences", { token, body: { autoLock: "never", preferredFiat: "USD" } });
    expect(kept.status).toBe(200);
  });

  it("asks for the authenticator when the wallet has one", async () => {
    const { service, token, wallet, secret, clock } = await enrolled();
    const challenge = (await call(service, "POST", "/api/auth/auto-lock/challenge", { token, body: {} })).json ?? {};
    expect(challenge.mfaRequired).toBe(true);
    const proof = String(challenge.proof);
    const body = { challengeId: challenge.challengeId, proof, signature: signText(wallet.device, proof) };
    expect((await call(service, "POST", "/api/auth/auto-lock/authorize-never", { token, body })).json?.code).toBe("MFA_REQUIRED");
    const again = (await call(service, "POST", "/api/auth/auto-lock/challenge", { token, body: {} })).json ?? {};
    const withCode = await call(service, "POST", "/api/auth/auto-lock/authorize-never", {
      token,
      body: { challengeId: again.challengeId, proof: again.proof, signature: signText(wallet.device, String(again.proof)), totpCode: totpCode(secret, clock.now()) },
    });
    expect(withCode.json).toEqual({ autoLock: "never" });
  });
});
