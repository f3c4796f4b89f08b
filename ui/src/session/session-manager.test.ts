import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { apiRequest } from "../api/api-request";
import { accessPresentationKey } from "../api/access-presentation";
import { apiUrl } from "../api/api-url";
import { subscribeRejectedApiSession } from "../api/rejected-session";
import { ApiRuntimeError } from "../api/runtime-error";
import type { PublicWalletInfo } from "../native/native-wallet";
import { memoryStorage, type MemoryStorage } from "../testing/memory-storage";
import {
  installScriptedFetch,
  jsonReply,
  type ScriptedFetch,
  type ScriptedReply,
  type SentRequest,
} from "../testing/scripted-fetch";
import { isWalletSecurityHold, SESSION_MESSAGES, SessionSupersededError } from "./errors";
import { sha256Hex } from "../crypto/sha256-hex";
import { GuardedStorage } from "../storage/page-storage";
import { pageTimers } from "../shared/timers";
import { type DesktopSession, DesktopSessionManager } from "./session-manager";

type Answer = Parameters<ScriptedFetch["expect"]>[2];

const service = installScriptedFetch();

const WALLET = "5d0c8a2e-1111-4c3d-9e8f-0123456789ab";
const DEVICE = "5d0c8a2e-2222-4c3d-9e8f-0123456789ab";
const START = Date.UTC(2026, 0, 15, 12, 0, 0);
const REVOKE = "/api/auth/session/revoke";
const ACCESS = "/api/auth/wallet-access-status";

function walletInfo(changes: Partial<PublicWalletInfo> = {}): PublicWalletInfo {
  return {
    wallet_id: "0123456789abcdef0123456789abcdef",
    wallet_name: "Main wallet",
    wallet_identity_public_key: `${"I".repeat(43)}=`,
    transaction_public_key: `${"T".repeat(43)}=`,
    device_public_key: `${"D".repeat(43)}=`,
    ombrevale_address: "ombre1identity",
    bitcoin_test_account: "tpub",
    protocol_version: 1,
    crypto_suite: "ed25519",
    backup_verified: true,
    wallet_kind: "full",
    capabilities: { can_unlock: true, can_sign: true, can_authenticate: true, can_bind_server: true, can_withdraw: true },
    watch_only_source: null,
    watch_only_format: null,
    watch_only_network: null,
    ...changes,
  };
}

const IDENTITY = walletInfo().wallet_identity_public_key;
const HOLD_KEY = `ombrevale:hold:v1:/api/auth/wallet-access-status:${IDENTITY}`;

interface Harness {
  readonly manager: DesktopSessionManager;
  readonly storage: MemoryStorage;
  readonly clocks: { wall: number; monotonic: number };
  readonly native: {
    publicInfo: ReturnType<typeof vi.fn<() => Promise<PublicWalletInfo>>>;
    signRecoveryDeviceEnrollment: ReturnType<typeof vi.fn<(...args: string[]) => Promise<string | undefined>>>;
    bindServerWallet: ReturnType<typeof vi.fn<(local: string, server: string) => Promise<unknown>>>;
    signChallenge: ReturnType<typeof vi.fn<(text: string) => Promise<string | undefined>>>;
  };
  inShell: boolean;
}

const managers: DesktopSessionManager[] = [];

function harness(storage: MemoryStorage = memoryStorage()): Harness {
  let uuids = 0;
  const clocks = { wall: START, monotonic: 5_000 };
  const native: Harness["native"] = {
    publicInfo: vi.fn(() => Promise.resolve(walletInfo())),
    signRecoveryDeviceEnrollment: vi.fn(() => Promise.resolve("enrolment-signature")),
    bindServerWallet: vi.fn(() => Promise.resolve(null)),
    signChallenge: vi.fn((text: string) => Promise.resolve(`signed(${text})`)),
  };
  const h: Harness = {
    storage,
    clocks,
    native,
    inShell: true,
    manager: new DesktopSessionManager({
      wallClock: () => clocks.wall,
      monotonicClock: () => clocks.monotonic,
      randomUUID: () => `00000000-0000-4000-8000-${(uuids += 1).toString().padStart(12, "0")}`,
      storage: new GuardedStorage(() => storage),
      request: apiRequest,
      plainFetch: (url, init) => fetch(url, init),
      apiUrl,
      native,
      isDesktopShell: () => h.inShell,
      subscribeRejectedSession: subscribeRejectedApiSession,
      sha256Hex,
      timers: pageTimers,
      warn: () => undefined,
    }),
  };
  managers.push(h.manager);
  return h;
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});

afterEach(() => {
  managers.splice(0).forEach((manager) => manager.dispose());
  vi.useRealTimers();
});

// ---------------------------------------------------------------------------
// The service's side of a sign-in, step by step.

function authenticated(token: string, changes: Record<string, unknown> = {}): ScriptedReply {
  return jsonReply(200, { accessToken: token, expiresInSeconds: 900, mfaComplete: true, ...changes });
}

function expectUntilAuthenticate(authenticate: Answer, register: Answer = jsonReply(201, { walletId: WALLET, deviceId: DEVICE })) {
  service.expect("POST", "/api/auth/register", register);
  service.expect("POST", "/api/auth/challenge", jsonReply(200, { challengeId: "challenge-1", challenge: "CHALLENGE TEXT" }));
  service.expect("POST", "/api/auth/authenticate", authenticate);
}

function expectAccess(status: string, walletId = WALLET) {
  service.expect("GET", ACCESS, jsonReply(200, { walletId, status }));
}

function expectAudit() {
  service.expect("POST", "/api/audit/events", (request) => {
    const { events } = JSON.parse(request.body ?? "{}") as { events: unknown[] };
    return jsonReply(200, { accepted: true, acceptedCount: events.length });
  });
}

function expectRevoke() {
  service.expect("POST", REVOKE, jsonReply(200, { revoked: true }));
}

/** A whole sign-in that succeeds with `token`. */
function expectSignIn(token: string, register?: Answer) {
  expectUntilAuthenticate(authenticated(token), register);
  expectAccess("ACTIVE");
  expectAudit();
}

function sentTo(url: string): SentRequest[] {
  return service.sent.filter((request) => request.url === url);
}

function revocations(token: string): number {
  return sentTo(REVOKE).filter((r) => r.headers.get("authorization") === `Bearer ${token}`).length;
}

function bodyOf(url: string, index = 0): unknown {
  return JSON.parse(sentTo(url)[index]?.body ?? "null");
}

/** A reply the test releases when it chooses; `requested` settles once the request is sent. */
function heldReply() {
  let release!: (reply: ScriptedReply) => void;
  let requested!: () => void;
  const sent = new Promise<void>((resolve) => (requested = resolve));
  const reply = new Promise<ScriptedReply>((resolve) => (release = resolve));
  return {
    answer: (): Promise<ScriptedReply> => {
      requested();
      return reply;
    },
    sent,
    release,
  };
}

async function failure(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    () => {
      throw new Error("expected a failure");
    },
    (error: unknown) => error,
  );
}

// ---------------------------------------------------------------------------

describe("sign-in", () => {
  it("shares one sign-in between concurrent callers and publishes it", async () => {
    const { manager, native } = harness();
    const published: (string | null)[] = [];
    manager.subscribe((session) => published.push(session?.accessToken ?? null));
    expectSignIn("token-1");

    const [first, second] = await Promise.all([manager.getDesktopSession(), manager.getDesktopSession()]);
    expect(second).toBe(first);
    expect(first).toEqual({ walletId: WALLET, deviceId: DEVICE, accessToken: "token-1", mfaComplete: true, local: walletInfo() });
    expect(["/api/auth/register", "/api/auth/challenge", "/api/auth/authenticate"].map((u) => sentTo(u).length)).toEqual([1, 1, 1]);
    expect(bodyOf("/api/auth/register")).toEqual({
      pseudonym: "Main wallet",
      ombrevaleAddress: "ombre1identity",
      walletIdentityPublicKey: IDENTITY,
      transactionPublicKey: walletInfo().transaction_public_key,
      devicePublicKey: walletInfo().device_public_key,
    });
    expect(bodyOf("/api/auth/authenticate")).toEqual({
      challengeId: "challenge-1",
      challenge: "CHALLENGE TEXT",
      signature: "signed(CHALLENGE TEXT)",
    });
    expect(native.bindServerWallet.mock.calls).toEqual([[walletInfo().wallet_id, WALLET]]);
    expect(published).toEqual(["token-1"]);
    expect(manager.identitySnapshot).toBe(WALLET);
    expect(JSON.parse(sentTo("/api/audit/events")[0]?.body ?? "{}")).toMatchObject({
      events: [{ type: "WALLET_UNLOCKED", walletId: WALLET }],
    });
    expect(sentTo("/api/audit/events")[0]?.headers.get("authorization")).toBe("Bearer token-1");

    await expect(manager.getDesktopSession()).resolves.toBe(first);
  });

  it.each<[string, (h: Harness) => void, string]>([
    ["outside the desktop shell", (h) => (h.inShell = false), SESSION_MESSAGES.browser],
    ["for a watch-only wallet", (h) => h.native.publicInfo.mockResolvedValue(walletInfo({ wallet_kind: "watch_only" })), SESSION_MESSAGES.watchOnly],
    [
      "for a wallet that cannot authenticate",
      (h) => h.native.publicInfo.mockResolvedValue(walletInfo({ capabilities: { ...walletInfo().capabilities, can_authenticate: false } })),
      SESSION_MESSAGES.watchOnly,
    ],
  ])("refuses %s before any request, and retries afresh on the next call", async (_name, arrange, message) => {
    const h = harness();
    arrange(h);
    await expect(h.manager.getDesktopSession()).rejects.toThrow(message);
    expect(service.sent).toEqual([]);

    h.inShell = true;
    h.native.publicInfo.mockResolvedValue(walletInfo());
    expectSignIn("token-1");
    await expect(h.manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-1" });
  });

  it("enrols this device when the wallet is registered already", async () => {
    const { manager, native, clocks } = harness();
    const existing = "9a9a9a9a-3333-4c3d-9e8f-0123456789ab";
    service.expect("POST", "/api/auth/register", jsonReply(409, { code: "WALLET_ALREADY_REGISTERED", error: "wallet already registered", walletId: existing }));
    service.expect("POST", "/api/auth/device/recovery-enroll", jsonReply(200, { deviceId: "device-new" }));
    service.expect("POST", "/api/auth/challenge", jsonReply(200, { challengeId: "c", challenge: "C" }));
    service.expect("POST", "/api/auth/authenticate", authenticated("token-1"));
    expectAccess("ACTIVE", existing);
    expectAudit();

    const session = await manager.getDesktopSession();
    const expiresAt = new Date(clocks.wall + 120_000).toISOString();
    const nonce = "00000000-0000-4000-8000-000000000001";
    expect(native.signRecoveryDeviceEnrollment.mock.calls).toEqual([[existing, walletInfo().device_public_key, nonce, expiresAt]]);
    expect(bodyOf("/api/auth/device/recovery-enroll")).toEqual({
      walletId: existing,
      devicePublicKey: walletInfo().device_public_key,
      nonce,
      expiresAt,
      signature: "enrolment-signature",
    });
    expect(bodyOf("/api/auth/challenge")).toEqual({ deviceId: "device-new" });
    expect(native.bindServerWallet.mock.calls).toEqual([[walletInfo().wallet_id, existing]]);
    expect([session.walletId, session.deviceId]).toEqual([existing, "device-new"]);
  });

  it("passes on a 409 that names no wallet", async () => {
    const { manager } = harness();
    service.expect("POST", "/api/auth/register", jsonReply(409, { code: "DEVICE_KEY_IN_USE", error: "device key already registered" }));
    const error = await failure(manager.getDesktopSession());
    expect(error).toBeInstanceOf(ApiRuntimeError);
    expect((error as ApiRuntimeError).message).toBe("device key already registered");
  });

  it.each<[string, unknown]>([
    ["0", 0],
    ["86401", 86_401],
    ["1.5", 1.5],
    ["a text", "900"],
    ["absent", undefined],
  ])("refuses an expiry of %s and revokes the token once", async (_name, expiresInSeconds) => {
    const { manager } = harness();
    expectUntilAuthenticate(authenticated("token-1", { expiresInSeconds }));
    expectRevoke();
    await expect(manager.getDesktopSession()).rejects.toThrow(SESSION_MESSAGES.invalidExpiry);
    expect(revocations("token-1")).toBe(1);
  });

  it.each<[number, number, "wall" | "monotonic"]>([
    [900, 870_000, "wall"],
    [900, 870_000, "monotonic"],
    [60, 54_000, "wall"],
    [60, 54_000, "monotonic"],
    [86_400, 870_000, "wall"],
  ])("trusts a %i-second token for %i ms on the %s clock", async (seconds, lifetime, clock) => {
    const h = harness();
    expectUntilAuthenticate(authenticated("token-1", { expiresInSeconds: seconds }));
    expectAccess("ACTIVE");
    expectAudit();
    const first = await h.manager.getDesktopSession();

    h.clocks[clock] += lifetime - 1;
    await expect(h.manager.getDesktopSession()).resolves.toBe(first);

    h.clocks[clock] += 1;
    expectRevoke();
    expectSignIn("token-2");
    await expect(h.manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-2" });
    expect(revocations("token-1")).toBe(1);
  });

  it("refuses a token that expired while the sign-in ran", async () => {
    const h = harness();
    h.native.signChallenge.mockImplementation((text) => {
      h.clocks.monotonic += 870_000;
      return Promise.resolve(`signed(${text})`);
    });
    expectUntilAuthenticate(authenticated("token-1"));
    expectRevoke();
    await expect(h.manager.getDesktopSession()).rejects.toThrow(SESSION_MESSAGES.expiredDuringSignIn);
  });
});

describe("the authenticator state of a sign-in", () => {
  const enabled = (value: unknown) => jsonReply(200, { enabled: value, available: true });

  it.each<[string, unknown, ScriptedReply | undefined, boolean | string]>([
    ["given true", true, undefined, true],
    ["given false", false, undefined, false],
    ["absent with the authenticator off", undefined, enabled(false), true],
    ["absent with the authenticator on and no code", undefined, enabled(true), SESSION_MESSAGES.unconfirmedFactor],
    ["absent with an unreadable policy", undefined, jsonReply(200, { available: true }), SESSION_MESSAGES.unconfirmedPolicy],
    ["null", null, undefined, SESSION_MESSAGES.invalidSecurityState],
    ["a text", "true", undefined, SESSION_MESSAGES.invalidSecurityState],
  ])("mfaComplete %s", async (_name, mfaComplete, totpStatus, outcome) => {
    const { manager } = harness();
    expectUntilAuthenticate(authenticated("token-1", { mfaComplete }));
    if (totpStatus !== undefined) {
      service.expect("GET", "/api/auth/totp/status", totpStatus);
    }
    if (typeof outcome === "string") {
      expectRevoke();
      await expect(manager.getDesktopSession()).rejects.toThrow(outcome);
      expect(revocations("token-1")).toBe(1);
      return;
    }
    if (outcome) {
      expectAccess("ACTIVE");
    }
    expectAudit();
    await expect(manager.getDesktopSession()).resolves.toMatchObject({ mfaComplete: outcome });
    expect(manager.identitySnapshot).toBe(outcome ? WALLET : null);
    if (totpStatus !== undefined) {
      const status = sentTo("/api/auth/totp/status")[0];
      expect(status?.headers.get("authorization")).toBe("Bearer token-1");
    }
  });

  it.each<[boolean, Record<string, string>]>([
    [false, { totpCode: "123456" }],
    [true, { backupCode: "ABCDEF0123" }],
  ])("signs in anew with a code (backup %s), revoking the session before once", async (backup, member) => {
    const { manager } = harness();
    expectSignIn("token-1");
    await manager.getDesktopSession();

    expectRevoke();
    expectUntilAuthenticate(authenticated("token-2", { mfaComplete: undefined }));
    service.expect("GET", "/api/auth/totp/status", enabled(true));
    expectAccess("ACTIVE");
    expectAudit();
    const code = Object.values(member)[0] ?? "";
    await expect(manager.authenticateWithTotp(code, backup)).resolves.toMatchObject({ accessToken: "token-2", mfaComplete: true });
    expect(bodyOf("/api/auth/authenticate", 1)).toEqual({ challengeId: "challenge-1", challenge: "CHALLENGE TEXT", signature: "signed(CHALLENGE TEXT)", ...member });
    expect(revocations("token-1")).toBe(1);
    await expect(manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-2" });
  });

  it.each<[string, string, number, () => void]>([
    ["/api/auth/totp/status", "the authenticator status", 10_000, () => undefined],
    [ACCESS, "the access status", 8_000, () => undefined],
  ])("gives up on %s (%s) after %i ms and revokes", async (url, _name, ms) => {
    const { manager } = harness();
    const held = heldReply();
    expectUntilAuthenticate(authenticated("token-1", { mfaComplete: url === ACCESS ? true : undefined }));
    service.expect("GET", url, held.answer);
    const result = failure(manager.getDesktopSession());
    await held.sent;
    expectRevoke();
    await vi.advanceTimersByTimeAsync(ms - 1);
    expect(revocations("token-1")).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    const error = await result;
    expect((error as ApiRuntimeError).kind).toBe("API_UNREACHABLE");
    expect(sentTo(url)[0]?.signal?.aborted).toBe(true);
    expect(revocations("token-1")).toBe(1);
  });
});

describe("generations and revocation", () => {
  it("turns a sign-in reset mid-run into SessionSupersededError and revokes its token once", async () => {
    const { manager } = harness();
    const published = vi.fn();
    manager.subscribe(published);
    const held = heldReply();
    expectUntilAuthenticate(held.answer);
    const callers = [failure(manager.getDesktopSession()), failure(manager.getDesktopSession())];
    await held.sent;

    manager.reset();
    manager.reset();
    expectRevoke();
    held.release(authenticated("token-1"));
    for (const error of await Promise.all(callers)) {
      expect(error).toBeInstanceOf(SessionSupersededError);
      expect((error as Error).message).toBe("Desktop wallet session was superseded before authentication completed.");
    }
    expect(revocations("token-1")).toBe(1);
    expect(published).not.toHaveBeenCalled();

    expectSignIn("token-2");
    await expect(manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-2" });
  });

  it("revokes a published session once however often it is reset, and tells listeners once", async () => {
    const { manager } = harness();
    expectSignIn("token-1");
    await manager.getDesktopSession();
    const published = vi.fn();
    manager.subscribe(published);
    expectRevoke();
    manager.reset();
    manager.reset();
    await vi.advanceTimersByTimeAsync(0);
    expect(revocations("token-1")).toBe(1);
    expect(published.mock.calls).toEqual([[null]]);
    expect(sentTo(REVOKE)[0]?.body).toBeUndefined();
  });

  it("ignores a failed revocation", async () => {
    const { manager } = harness();
    expectSignIn("token-1");
    await manager.getDesktopSession();
    service.expect("POST", REVOKE, "network-failure");
    expect(() => manager.reset()).not.toThrow();
    await vi.advanceTimersByTimeAsync(0);
  });

  it("resets when the service rejects the published session's token, and only then", async () => {
    const { manager } = harness();
    expectSignIn("token-1");
    await manager.getDesktopSession();
    const published = vi.fn();
    manager.subscribe(published);
    const rejected = jsonReply(401, { code: "SESSION_INVALID", error: "session is expired, revoked, or unavailable" });

    service.expect("GET", "/api/wallet/summary", rejected);
    await failure(apiRequest("/wallet/summary", { headers: { authorization: "Bearer someone-else" } }));
    expect(published).not.toHaveBeenCalled();

    service.expect("GET", "/api/wallet/summary", rejected);
    expectRevoke();
    await failure(apiRequest("/wallet/summary", { headers: { authorization: "Bearer token-1" } }));
    expect(published.mock.calls).toEqual([[null]]);
    expect(revocations("token-1")).toBe(1);

    expectSignIn("token-2");
    await expect(manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-2" });
  });
});

describe("the time limit of sign-in requests", () => {
  it.each([
    ["register", () => service.expect("POST", "/api/auth/register", "hang")],
    ["challenge", () => {
      service.expect("POST", "/api/auth/register", jsonReply(201, { walletId: WALLET, deviceId: DEVICE }));
      service.expect("POST", "/api/auth/challenge", "hang");
    }],
    ["authenticate", () => expectUntilAuthenticate("hang")],
  ])("a held %s reply ends after 15000 ms as the service being unavailable", async (_name, script) => {
    const { manager } = harness();
    script();
    const outcome = failure(manager.getDesktopSession());
    await vi.advanceTimersByTimeAsync(14_999);
    expect(service.sent.at(-1)?.signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const error = await outcome;
    expect(error).toMatchObject({ kind: "API_UNREACHABLE" });
    expect(accessPresentationKey(error)).toBe("serviceBody");
  });
});

describe("renewal at the local deadline", () => {
  // A 60-second token lives 54000 ms here.
  async function signedInShort(h: Harness): Promise<DesktopSession> {
    expectUntilAuthenticate(authenticated("token-1", { expiresInSeconds: 60 }));
    expectAccess("ACTIVE");
    expectAudit();
    return h.manager.getDesktopSession();
  }

  function listen(h: Harness): (string | null)[] {
    const heard: (string | null)[] = [];
    h.manager.subscribe((session) => heard.push(session?.accessToken ?? null));
    return heard;
  }

  it("renews an expired session without ever announcing none", async () => {
    const h = harness();
    await signedInShort(h);
    const heard = listen(h);
    h.clocks.monotonic += 54_000;
    expectRevoke();
    expectSignIn("token-2");
    await expect(h.manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-2" });
    expect(heard).toEqual(["token-2"]);
    expect(h.manager.identitySnapshot).toBe(WALLET);
    expect(revocations("token-1")).toBe(1);
  });

  it("announces none when the renewal fails", async () => {
    const h = harness();
    await signedInShort(h);
    const heard = listen(h);
    h.clocks.wall += 54_000;
    expectRevoke();
    service.expect("POST", "/api/auth/register", jsonReply(503, { error: "down" }));
    await failure(h.manager.getDesktopSession());
    expect(heard).toEqual([null]);
  });

  it("verifyCurrentWalletAccess renews an expired session before it asks the service", async () => {
    const h = harness();
    const session = await signedInShort(h);
    h.clocks.monotonic += 60_000;
    expectRevoke();
    expectSignIn("token-2");
    expectAccess("ACTIVE");
    await expect(h.manager.verifyCurrentWalletAccess(session)).resolves.toBe(true);
    // token-1 was asked once, at its sign-in; after its deadline only token-2 is.
    expect(sentTo(ACCESS).map((r) => r.headers.get("authorization"))).toEqual([
      "Bearer token-1",
      "Bearer token-2",
      "Bearer token-2",
    ]);
  });

  it.each([
    ["at its local deadline: one renewal and one retry", 54_000, true],
    ["before its local deadline: a denial, no renewal", 0, false],
  ])("a 401 on the access check of a token %s", async (_name, elapsed, renewed) => {
    const h = harness();
    const session = await signedInShort(h);
    const heard = listen(h);
    const rejected = jsonReply(401, { code: "SESSION_INVALID", error: "session is expired, revoked, or unavailable" });
    // The local check still passes; the clock passes the deadline while the request is out.
    service.expect("GET", ACCESS, () => {
      h.clocks.monotonic += elapsed;
      return rejected;
    });
    expectRevoke();
    if (renewed) {
      expectSignIn("token-2");
      expectAccess("ACTIVE");
      await expect(h.manager.verifyCurrentWalletAccess(session)).resolves.toBe(true);
      expect(heard).toEqual(["token-2"]);
      expect(sentTo("/api/auth/authenticate")).toHaveLength(2);
    } else {
      await expect(failure(h.manager.verifyCurrentWalletAccess(session))).resolves.toMatchObject({ kind: "AUTHENTICATION_FAILED" });
      expect(heard).toEqual([null]);
      expect(sentTo("/api/auth/authenticate")).toHaveLength(1);
    }
  });

  it("gives up after one renewal and one retry", async () => {
    const h = harness();
    const session = await signedInShort(h);
    const rejected = jsonReply(401, { code: "SESSION_INVALID" });
    service.expect("GET", ACCESS, () => {
      h.clocks.monotonic += 54_000;
      return rejected;
    });
    expectRevoke();
    expectUntilAuthenticate(authenticated("token-2", { expiresInSeconds: 60 }));
    expectAccess("ACTIVE");
    expectAudit();
    service.expect("GET", ACCESS, () => {
      h.clocks.monotonic += 54_000;
      return rejected;
    });
    expectRevoke();
    expectSignIn("token-3");
    const error = await failure(h.manager.verifyCurrentWalletAccess(session));
    expect(error).toBeInstanceOf(ApiRuntimeError);
    // The second refusal, at the renewed token's own deadline, renews once more in the background.
    await expect(h.manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-3" });
    expect(sentTo(ACCESS).map((r) => r.headers.get("authorization"))).toEqual([
      "Bearer token-1",
      "Bearer token-1",
      "Bearer token-2",
      "Bearer token-2",
      "Bearer token-3",
    ]);
  });
});

describe("security hold", () => {
  it("marks the hold when the access status says so; a new manager reads it; ACTIVE clears it", async () => {
    const first = harness();
    const holds = vi.fn();
    first.manager.hold.subscribe(holds);
    expectUntilAuthenticate(authenticated("token-1"));
    expectAccess("SECURITY_HOLD");
    expectRevoke();
    const error = await failure(first.manager.getDesktopSession());
    expect(isWalletSecurityHold(error)).toBe(true);
    expect(error).toMatchObject({ kind: "REQUEST_REJECTED", message: "Wallet temporarily restricted", code: "WALLET_SECURITY_HOLD" });
    expect((error as ApiRuntimeError).details).toEqual({ endpoint: "/auth/wallet-access-status", status: 423 });
    expect(first.storage.entries.get(HOLD_KEY)).toBe("held");
    expect(first.manager.hold.snapshot).toBe(IDENTITY);
    expect(holds.mock.calls).toEqual([[IDENTITY]]);
    expect(revocations("token-1")).toBe(1);

    // After a restart the marker holds the wallet before the service is asked.
    const second = harness(first.storage);
    service.expect("POST", "/api/auth/register", jsonReply(503, { code: "UNAVAILABLE", error: "down" }));
    await failure(second.manager.getDesktopSession());
    expect(second.manager.hold.snapshot).toBe(IDENTITY);

    expectSignIn("token-2");
    await second.manager.getDesktopSession();
    expect(second.manager.hold.snapshot).toBeNull();
    expect(first.storage.entries.has(HOLD_KEY)).toBe(false);
  });

  it("marks the hold when authenticate answers 423", async () => {
    const { manager, storage } = harness();
    expectUntilAuthenticate(jsonReply(423, { code: "WALLET_SECURITY_HOLD", error: "Wallet temporarily restricted" }));
    expect(isWalletSecurityHold(await failure(manager.getDesktopSession()))).toBe(true);
    expect(storage.entries.get(HOLD_KEY)).toBe("held");
  });

  it.each<[string, string]>([
    ["FROZEN", SESSION_MESSAGES.accessUnavailable],
    ["SOMETHING_ELSE", SESSION_MESSAGES.invalidAccessStatus],
  ])("refuses access status %s and revokes", async (status, message) => {
    const { manager, storage } = harness();
    expectUntilAuthenticate(authenticated("token-1"));
    expectAccess(status);
    expectRevoke();
    await expect(manager.getDesktopSession()).rejects.toThrow(message);
    expect(storage.entries.size).toBe(0);
  });

  it("refuses an access status about another wallet", async () => {
    const { manager } = harness();
    expectUntilAuthenticate(authenticated("token-1"));
    expectAccess("ACTIVE", "another-wallet");
    expectRevoke();
    await expect(manager.getDesktopSession()).rejects.toThrow(SESSION_MESSAGES.invalidAccessStatus);
  });

  it("verifies the published session's access, and resets on a hold", async () => {
    const { manager, storage } = harness();
    expectSignIn("token-1");
    const session = await manager.getDesktopSession();

    await expect(manager.verifyCurrentWalletAccess({ ...session })).resolves.toBe(false);
    expectAccess("ACTIVE");
    await expect(manager.verifyCurrentWalletAccess(session)).resolves.toBe(true);

    expectAccess("SECURITY_HOLD");
    expectRevoke();
    await expect(manager.verifyCurrentWalletAccess(session)).resolves.toBe(false);
    expect(storage.entries.get(HOLD_KEY)).toBe("held");
    expect(revocations("token-1")).toBe(1);
    await expect(manager.verifyCurrentWalletAccess(session)).resolves.toBe(false);
  });
});

describe("reading with the session", () => {
  const rejected = jsonReply(401, { code: "SESSION_INVALID", error: "session is expired, revoked, or unavailable" });
  const read = (session: DesktopSession) =>
    apiRequest<{ ok: boolean }>("/wallet/thing", { headers: { authorization: `Bearer ${session.accessToken}` } });

  it("retries once with a fresh session of the same wallet", async () => {
    const { manager } = harness();
    const task = vi.fn(read);
    expectSignIn("token-1");
    service.expect("GET", "/api/wallet/thing", rejected);
    expectRevoke();
    expectSignIn("token-2");
    service.expect("GET", "/api/wallet/thing", jsonReply(200, { ok: true }));
    await expect(manager.readWithDesktopSession(task)).resolves.toEqual({ ok: true });
    expect(task.mock.calls.map(([s]) => s.accessToken)).toEqual(["token-1", "token-2"]);
  });

  it.each<[string, (h: Harness) => Answer | undefined]>([
    ["another device", () => jsonReply(201, { walletId: WALLET, deviceId: "device-2" })],
    ["another native wallet", (h) => {
      h.native.publicInfo.mockResolvedValueOnce(walletInfo()).mockResolvedValueOnce(walletInfo({ wallet_id: "f".repeat(32) }));
      return undefined;
    }],
  ])("fails when the fresh session belongs to %s", async (_name, change) => {
    const h = harness();
    const task = vi.fn(read);
    expectSignIn("token-1");
    service.expect("GET", "/api/wallet/thing", rejected);
    expectRevoke();
    const register = change(h);
    expectSignIn("token-2", register);
    await expect(h.manager.readWithDesktopSession(task)).rejects.toBeInstanceOf(SessionSupersededError);
    expect(task).toHaveBeenCalledTimes(1);
  });

  it("passes other failures through without a retry", async () => {
    const { manager } = harness();
    const task = vi.fn(read);
    expectSignIn("token-1");
    service.expect("GET", "/api/wallet/thing", jsonReply(401, { code: "TOTP_REQUIRED", error: "authenticator code required" }));
    await expect(manager.readWithDesktopSession(task)).rejects.toThrow("authenticator code required");
    expect(task).toHaveBeenCalledTimes(1);
    await expect(manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-1" });
  });
});

describe("completing the authenticator for the current session", () => {
  async function partialSession(h: Harness): Promise<DesktopSession> {
    expectUntilAuthenticate(authenticated("token-1", { mfaComplete: false }));
    expectAudit();
    return h.manager.getDesktopSession();
  }

  it("fails without a session", async () => {
    await expect(harness().manager.markDesktopSessionMfaComplete()).rejects.toBeInstanceOf(SessionSupersededError);
  });

  it("republishes the session with the factor complete", async () => {
    const h = harness();
    const session = await partialSession(h);
    const published = vi.fn();
    h.manager.subscribe(published);
    const marked = await h.manager.markDesktopSessionMfaComplete(session);
    expect(marked).toEqual({ ...session, mfaComplete: true });
    expect(published.mock.calls).toEqual([[marked]]);
    expect(h.manager.identitySnapshot).toBe(WALLET);
    await expect(h.manager.getDesktopSession()).resolves.toBe(marked);
  });

  it.each<[string, (s: DesktopSession) => DesktopSession]>([
    ["token", (s) => ({ ...s, accessToken: "token-0" })],
    ["device", (s) => ({ ...s, deviceId: "device-0" })],
    ["native wallet", (s) => ({ ...s, local: { ...s.local, wallet_id: "e".repeat(32) } })],
    ["identity key", (s) => ({ ...s, local: { ...s.local, wallet_identity_public_key: "other" } })],
  ])("fails for an expected session with another %s, keeping the session", async (_name, change) => {
    const h = harness();
    const session = await partialSession(h);
    await expect(h.manager.markDesktopSessionMfaComplete(change(session))).rejects.toBeInstanceOf(SessionSupersededError);
    await expect(h.manager.getDesktopSession()).resolves.toBe(session);
    expect(h.manager.identitySnapshot).toBeNull();
  });

  it("leaves nothing shared when the sign-in under it fails", async () => {
    const { manager } = harness();
    service.expect("POST", "/api/auth/register", jsonReply(503, { code: "UNAVAILABLE", error: "down" }));
    const signIn = failure(manager.getDesktopSession());
    await expect(manager.markDesktopSessionMfaComplete()).rejects.toThrow("Secure access verification");
    await signIn;
    expectSignIn("token-1");
    await expect(manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-1" });
  });

  it("fails when the session is reset meanwhile", async () => {
    const h = harness();
    const session = await partialSession(h);
    const marking = h.manager.markDesktopSessionMfaComplete(session);
    expectRevoke();
    h.manager.reset();
    await expect(marking).rejects.toBeInstanceOf(SessionSupersededError);
    expect(h.manager.identitySnapshot).toBeNull();
  });
});

describe("completing a restore", () => {
  // SHA-256 of "abc".
  const REQUEST = "abc";
  const REQUEST_DIGEST = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const PROOF_TEXT = `OMBREVALE-WALLET-RESTORE-COMPLETE-v1\n${REQUEST_DIGEST}\nGRANT\nGRANT-SIGNATURE`;
  const complete = (h: Harness) => h.manager.completeRestoredDesktopSession(walletInfo(), REQUEST, "GRANT", "GRANT-SIGNATURE");
  const restored = (changes: Record<string, unknown> = {}) =>
    jsonReply(200, { walletId: WALLET, deviceId: DEVICE, accessToken: "restored", mfaComplete: true, expiresInSeconds: 900, ...changes });

  it("signs the device proof, publishes the session and trusts it for 870000 ms", async () => {
    const h = harness();
    expectSignIn("token-1");
    await h.manager.getDesktopSession();
    const published = vi.fn();
    h.manager.subscribe(published);

    expectRevoke();
    service.expect("POST", "/api/auth/wallet-restore/complete", restored());
    expectAccess("ACTIVE");
    const session = await complete(h);
    expect(h.native.signChallenge).toHaveBeenLastCalledWith(PROOF_TEXT);
    expect(bodyOf("/api/auth/wallet-restore/complete")).toEqual({
      request: REQUEST,
      payloadBase64: "GRANT",
      signatureBase64: "GRANT-SIGNATURE",
      deviceProof: `signed(${PROOF_TEXT})`,
    });
    expect(sentTo("/api/auth/wallet-restore/complete")[0]?.headers.has("authorization")).toBe(false);
    expect(h.native.bindServerWallet).toHaveBeenLastCalledWith(walletInfo().wallet_id, WALLET);
    expect(session).toEqual({ walletId: WALLET, deviceId: DEVICE, accessToken: "restored", mfaComplete: true, local: walletInfo() });
    // The old session ended without an empty session in between.
    expect(published.mock.calls).toEqual([[session]]);
    expect(revocations("token-1")).toBe(1);

    h.clocks.wall += 869_999;
    await expect(h.manager.getDesktopSession()).resolves.toBe(session);
    h.clocks.wall += 1;
    expectRevoke();
    expectSignIn("token-2");
    await expect(h.manager.getDesktopSession()).resolves.toMatchObject({ accessToken: "token-2" });
  });

  it("refuses when the unlocked wallet is not the restored one", async () => {
    const h = harness();
    h.native.publicInfo.mockResolvedValue(walletInfo({ device_public_key: "other" }));
    await expect(complete(h)).rejects.toThrow(SESSION_MESSAGES.restoredIdentityChanged);
    expect(service.sent).toEqual([]);
  });

  it.each<[string, Record<string, unknown>, number]>([
    ["a 899-second session", { expiresInSeconds: 899 }, 1],
    ["a session without the factor", { mfaComplete: false }, 1],
    ["no device id", { deviceId: "" }, 1],
    ["no token", { accessToken: "" }, 0],
  ])("refuses %s, revoking what it received", async (_name, changes, revoked) => {
    const h = harness();
    const published = vi.fn();
    h.manager.subscribe(published);
    service.expect("POST", "/api/auth/wallet-restore/complete", restored(changes));
    if (revoked > 0) {
      expectRevoke();
    }
    await expect(complete(h)).rejects.toThrow(SESSION_MESSAGES.invalidRestoration);
    expect(revocations("restored")).toBe(revoked);
    expect(published).not.toHaveBeenCalled();
    expect(h.native.bindServerWallet).not.toHaveBeenCalled();
  });

  it("marks the hold of a restored wallet under hold", async () => {
    const h = harness();
    service.expect("POST", "/api/auth/wallet-restore/complete", restored());
    expectAccess("SECURITY_HOLD");
    expectRevoke();
    expect(isWalletSecurityHold(await failure(complete(h)))).toBe(true);
    expect(h.manager.hold.snapshot).toBe(IDENTITY);
  });
});
