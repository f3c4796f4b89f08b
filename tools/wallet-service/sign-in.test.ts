// @vitest-environment node
import { describe, expect, it } from "vitest";

import { enrolmentText } from "./routes/sign-in";
import {
  authenticate,
  call,
  newKeyPair,
  newTestWallet,
  register,
  registration,
  signIn,
  signText,
  testService,
} from "./test-support";
import { totpCode } from "./totp";

describe("registration", () => {
  it("registers a wallet with its device, once", async () => {
    const { service } = testService();
    const wallet = newTestWallet();
    const first = await call(service, "POST", "/api/auth/register", { body: registration(wallet) });
    expect(first.status).toBe(201);
    expect(first.json?.walletId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);

    const again = await call(service, "POST", "/api/auth/register", { body: registration(wallet, newKeyPair()) });
    expect([again.status, again.json?.walletId]).toEqual([409, first.json?.walletId]);
  });

  it.each<[string, (body: Record<string, string>) => Record<string, unknown>, number, string]>([
    ["an address of another key", (b) => ({ ...b, ombrevaleAddress: newTestWallet().address }), 400, "INVALID_REQUEST"],
    ["a short identity key", (b) => ({ ...b, walletIdentityPublicKey: "AAAA" }), 400, "INVALID_REQUEST"],
    ["a device key that is not Base64", (b) => ({ ...b, devicePublicKey: "!".repeat(43) + "=" }), 400, "INVALID_REQUEST"],
    ["a missing pseudonym", (b) => ({ ...b, pseudonym: undefined }), 400, "INVALID_REQUEST"],
    ["a numeric transaction key", (b) => ({ ...b, transactionPublicKey: 5 }), 400, "INVALID_REQUEST"],
  ])("refuses %s", async (_name, change, status, code) => {
    const { service } = testService();
    const reply = await call(service, "POST", "/api/auth/register", { body: change(registration(newTestWallet())) });
    expect([reply.status, reply.json?.code]).toEqual([status, code]);
  });

  it("refuses a device key another wallet already holds", async () => {
    const { service } = testService();
    const first = newTestWallet();
    await register(service, first);
    const second = { ...newTestWallet(), device: first.device };
    const reply = await call(service, "POST", "/api/auth/register", { body: registration(second) });
    expect([reply.status, reply.json?.code, reply.json?.walletId]).toEqual([409, "DEVICE_KEY_IN_USE", undefined]);
  });
});

describe("challenge sign-in", () => {
  it("issues a session for a challenge signed by the device key", async () => {
    const { service } = testService({ sessionSeconds: 600 });
    const { walletId, deviceId, token, reply } = await signIn(service);
    expect(reply.json).toMatchObject({ expiresInSeconds: 600, mfaComplete: true, walletId, deviceId });
    const status = await call(service, "GET", "/api/auth/totp/status", { token });
    expect([status.status, status.json]).toEqual([200, { enabled: false, available: true }]);
  });

  it("words its challenges so that no other signed statement can stand for one", async () => {
    const { service } = testService();
    const { deviceId } = await register(service, newTestWallet());
    const reply = await call(service, "POST", "/api/auth/challenge", { body: { deviceId } });
    const text = String(reply.json?.challenge);
    expect(text.split("\n")[0]).toBe("OMBREVALE-AUTH-CHALLENGE-v1");
    expect(text).toContain(String(reply.json?.challengeId));
    expect(Buffer.byteLength(text)).toBeLessThanOrEqual(4096);
  });

  it("refuses a challenge for an unknown device", async () => {
    const { service } = testService();
    const reply = await call(service, "POST", "/api/auth/challenge", { body: { deviceId: "nobody" } });
    expect([reply.status, reply.json?.code]).toEqual([401, "DEVICE_UNKNOWN"]);
  });

  const wallet = newTestWallet();
  it.each<[string, (challenge: { id: string; text: string }) => Record<string, unknown>, string]>([
    ["a signature by the identity key", (c) => ({ challengeId: c.id, challenge: c.text, signature: signText(wallet.identity, c.text) }), "SIGNATURE_INVALID"],
    ["a signature over other text", (c) => ({ challengeId: c.id, challenge: c.text, signature: signText(wallet.device, `${c.text}\n`) }), "SIGNATURE_INVALID"],
    ["a truncated signature", (c) => ({ challengeId: c.id, challenge: c.text, signature: signText(wallet.device, c.text).slice(4) }), "SIGNATURE_INVALID"],
    ["a changed challenge text", (c) => ({ challengeId: c.id, challenge: `${c.text}x`, signature: signText(wallet.device, `${c.text}x`) }), "CHALLENGE_INVALID"],
    ["an unknown challenge", (c) => ({ challengeId: "00000000-0000-4000-8000-000000000000", challenge: c.text, signature: signText(wallet.device, c.text) }), "CHALLENGE_INVALID"],
  ])("refuses %s", async (_name, answer, code) => {
    const { service } = testService();
    const { deviceId } = await register(service, wallet);
    const challenge = await call(service, "POST", "/api/auth/challenge", { body: { deviceId } });
    const c = { id: String(challenge.json?.challengeId), text: String(challenge.json?.challenge) };
    const reply = await call(service, "POST", "/api/auth/authenticate", { body: answer(c) });
    expect([reply.status, reply.json?.code]).toEqual([401, code]);
  });

  it("answers each challenge once, and not after it lapses", async () => {
    const { service, clock } = testService({ challengeSeconds: 300 });
    const w = newTestWallet();
    const { deviceId } = await register(service, w);
    const challenge = await call(service, "POST", "/api/auth/challenge", { body: { deviceId } });
    const text = String(challenge.json?.challenge);
    const answer = { challengeId: challenge.json?.challengeId, challenge: text, signature: signText(w.device, text) };
    expect((await call(service, "POST", "/api/auth/authenticate", { body: answer })).status).toBe(200);
    expect((await call(service, "POST", "/api/auth/authenticate", { body: answer })).json?.code).toBe("CHALLENGE_INVALID");

    const late = await call(service, "POST", "/api/auth/challenge", { body: { deviceId } });
    const lateText = String(late.json?.challenge);
    clock.advance(300_000);
    const reply = await call(service, "POST", "/api/auth/authenticate", {
      body: { challengeId: late.json?.challengeId, challenge: lateText, signature: signText(w.device, lateText) },
    });
    expect(reply.json?.code).toBe("CHALLENGE_INVALID");
  });

  it("refuses both factor members at once", async () => {
    const { service } = testService();
    const w = newTestWallet();
    const { deviceId } = await register(service, w);
    const reply = await authenticate(service, deviceId, w.device, { totpCode: "123456", backupCode: "AB".repeat(16) });
    expect([reply.status, reply.json?.code]).toEqual([400, "INVALID_REQUEST"]);
  });

  it("refuses a wallet under security hold with 423", async () => {
    const { service } = testService();
    const w = newTestWallet();
    const { walletId, deviceId } = await register(service, w);
    service.store.requireWallet(walletId).accessStatus = "SECURITY_HOLD";
    const reply = await authenticate(service, deviceId, w.device);
    expect([reply.status, reply.json]).toEqual([423, { code: "WALLET_SECURITY_HOLD", error: "Wallet temporarily restricted" }]);
  });

  it("keeps bearer lifetimes within a day", () => {
    expect(() => testService({ sessionSeconds: 86_401 })).toThrow();
    expect(() => testService({ sessionSeconds: 0 })).toThrow();
    expect(testService({ sessionSeconds: 86_400 }).service.sessions.lifetimeSeconds).toBe(86_400);
  });

  it("issues tokens of a lifetime changed while it runs, within the same bounds", () => {
    const { service, clock } = testService();
    const { sessions } = service;
    sessions.setLifetimeSeconds(20);
    expect(sessions.issue("w", "d", true).expiresAt - clock.now()).toBe(20_000);
    expect(sessions.lifetimeSeconds).toBe(20);
    expect(() => sessions.setLifetimeSeconds(0)).toThrow();
    expect(sessions.lifetimeSeconds).toBe(20);
  });
});

describe("recovery enrolment of a new device", () => {
  type Changes = Partial<Record<"walletId" | "nonce" | "expiresAt" | "signer" | "signedNonce", string>>;
  async function enrol(changes: Changes = {}, aheadMs = 120_000) {
    const { service, clock } = testService();
    const w = newTestWallet();
    const { walletId } = await register(service, w);
    const device = newKeyPair();
    const fields = {
      walletId,
      devicePublicKey: device.publicText,
      nonce: "6f1c2d34-1b2a-4c3d-9e8f-0123456789ab",
      expiresAt: new Date(clock.now() + aheadMs).toISOString(),
      ...changes,
    };
    const signer = changes.signer === "device" ? w.device : w.identity;
    const signedNonce = changes.signedNonce ?? fields.nonce;
    const signature = signText(signer, enrolmentText(walletId, device.publicText, signedNonce, fields.expiresAt));
    const body = {
      walletId: fields.walletId,
      devicePublicKey: fields.devicePublicKey,
      nonce: fields.nonce,
      expiresAt: fields.expiresAt,
      signature,
    };
    return { service, walletId, device, body, reply: await call(service, "POST", "/api/auth/device/recovery-enroll", { body }) };
  }

  it("enrols a device on the identity key's signature, and the device signs in", async () => {
    const { service, walletId, device, reply } = await enrol();
    expect(reply.status).toBe(200);
    const session = await authenticate(service, String(reply.json?.deviceId), device);
    expect([session.status, session.json?.walletId]).toEqual([200, walletId]);
  });

  it("does not enrol twice on the same nonce", async () => {
    const { service, body } = await enrol();
    const again = await call(service, "POST", "/api/auth/device/recovery-enroll", { body });
    expect([again.status, again.json?.code]).toEqual([409, "NONCE_REUSED"]);
  });

  it.each<[string, Changes, number, number, string]>([
    ["a signature by the device key", { signer: "device" }, 120_000, 401, "SIGNATURE_INVALID"],
    ["a signature over another nonce", { signedNonce: "other" }, 120_000, 401, "SIGNATURE_INVALID"],
    ["an expired signature", {}, -1, 401, "ENROLLMENT_EXPIRED"],
    ["a signature valid for an hour", {}, 3_600_000, 401, "ENROLLMENT_EXPIRED"],
    ["an expiry that is no date", { expiresAt: "soon" }, 120_000, 400, "INVALID_REQUEST"],
    ["an unknown wallet", { walletId: "0f0e0d0c-0b0a-4908-8706-050403020100" }, 120_000, 404, "WALLET_NOT_FOUND"],
    ["a wallet id that is no id", { walletId: "wallet" }, 120_000, 400, "INVALID_REQUEST"],
  ])("refuses %s", async (_name, changes, aheadMs, status, code) => {
    const { reply } = await enrol(changes, aheadMs);
    expect([reply.status, reply.json?.code]).toEqual([status, code]);
  });
});

describe("the second factor", () => {
  async function withAuthenticator(policy: "refuse" | "partial-session" = "refuse") {
    const { service, clock } = testService();
    const w = newTestWallet();
    const { walletId, deviceId } = await register(service, w);
    const { secret, backupCodes } = service.store.enableTotp(walletId, policy);
    return { service, clock, w, deviceId, secret, backupCodes };
  }

  it("refuses a sign-in without a code", async () => {
    const { service, w, deviceId } = await withAuthenticator();
    const reply = await authenticate(service, deviceId, w.device);
    expect([reply.status, reply.json?.code]).toEqual([401, "TOTP_REQUIRED"]);
  });

  it("completes the factor with a current code, good once", async () => {
    const { service, clock, w, deviceId, secret } = await withAuthenticator();
    const code = totpCode(secret, clock.now());
    const reply = await authenticate(service, deviceId, w.device, { totpCode: code });
    expect([reply.status, reply.json?.mfaComplete]).toEqual([200, true]);
    const replay = await authenticate(service, deviceId, w.device, { totpCode: code });
    expect(replay.json?.code).toBe("TOTP_INVALID");
  });

  it.each(["000000", "12345", "abcdef"])("refuses the code %s", async (code) => {
    const { service, clock, w, deviceId, secret } = await withAuthenticator();
    const wrong = code === "000000" && totpCode(secret, clock.now()) === code ? "111111" : code;
    const reply = await authenticate(service, deviceId, w.device, { totpCode: wrong });
    expect([reply.status, reply.json?.code]).toEqual([401, "TOTP_INVALID"]);
  });

  it("accepts each backup code once, in either case", async () => {
    const { service, w, deviceId, backupCodes } = await withAuthenticator();
    const code = backupCodes[0] ?? "";
    expect((await authenticate(service, deviceId, w.device, { backupCode: code.toLowerCase() })).json?.mfaComplete).toBe(true);
    expect((await authenticate(service, deviceId, w.device, { backupCode: code })).json?.code).toBe("TOTP_INVALID");
  });

  it("may open a session without the factor that wallet reads refuse", async () => {
    const { service, w, deviceId } = await withAuthenticator("partial-session");
    const reply = await authenticate(service, deviceId, w.device);
    expect(reply.json?.mfaComplete).toBe(false);
    const token = String(reply.json?.accessToken);
    expect((await call(service, "GET", "/api/auth/totp/status", { token })).json).toEqual({ enabled: true, available: true });
    const summary = await call(service, "GET", "/api/wallet/summary", { token });
    expect([summary.status, summary.json?.code]).toEqual([403, "MFA_REQUIRED"]);
  });
});
