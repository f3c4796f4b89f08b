// @vitest-environment node
// The interface's request paths against this service, in one process.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { apiRequest } from "../../ui/src/api/api-request";
import { getGeneratedApiOrigin } from "../../ui/src/api/api-url";
import { getWalletSummary } from "../../ui/src/api/client/wallet-summary";
import { ApiError, setAuthTokenGetter, setBaseUrl } from "../../ui/src/api/custom-fetch";
import { setDesktopShellTest } from "../../ui/src/api/desktop-shell";
import { subscribeRejectedApiSession } from "../../ui/src/api/rejected-session";
import { ApiRuntimeError, SERVICE_UNAVAILABLE_MESSAGE } from "../../ui/src/api/runtime-error";
import { serviceFetch } from "./fetch-adapter";
import { enrolmentText } from "./routes/sign-in";
import type { WalletService } from "./service";
import { newKeyPair, newTestWallet, registration, signText, testService, type KeyPair, type TestWallet } from "./test-support";

let service: WalletService;
let clock: ReturnType<typeof testService>["clock"];

beforeEach(() => {
  ({ service, clock } = testService());
  setDesktopShellTest(() => true);
  vi.stubGlobal("fetch", serviceFetch(service));
  setBaseUrl(getGeneratedApiOrigin());
});

afterEach(() => {
  setDesktopShellTest(() => false);
  setBaseUrl(undefined);
  setAuthTokenGetter(null);
});

function post<T>(path: string, body: unknown, token?: string): Promise<T> {
  return apiRequest<T>(path, {
    method: "POST",
    body: JSON.stringify(body),
    headers: token === undefined ? {} : { authorization: `Bearer ${token}` },
  });
}

async function failure(promise: Promise<unknown>): Promise<unknown> {
  return promise.then(
    () => {
      throw new Error("expected a failure");
    },
    (error: unknown) => error,
  );
}

/** The desktop's sign-in: register (or enrol the device when the wallet exists), then answer a challenge. */
async function desktopSignIn(wallet: TestWallet, device: KeyPair = wallet.device) {
  let walletId: string;
  let deviceId: string;
  try {
    ({ walletId, deviceId } = await post<{ walletId: string; deviceId: string }>("/auth/register", registration(wallet, device)));
  } catch (error) {
    const payload = error instanceof ApiRuntimeError ? error.details.payload : undefined;
    if (!(error instanceof ApiRuntimeError) || error.details.status !== 409) {
      throw error;
    }
    walletId = String((payload as { walletId: string }).walletId);
    const nonce = crypto.randomUUID();
    const expiresAt = new Date(clock.now() + 120_000).toISOString();
    const signature = signText(wallet.identity, enrolmentText(walletId, device.publicText, nonce, expiresAt));
    ({ deviceId } = await post<{ deviceId: string }>("/auth/device/recovery-enroll", {
      walletId,
      devicePublicKey: device.publicText,
      nonce,
      expiresAt,
      signature,
    }));
  }
  const { challengeId, challenge } = await post<{ challengeId: string; challenge: string }>("/auth/challenge", { deviceId });
  const session = await post<{ accessToken: string; expiresInSeconds: number; mfaComplete: boolean }>("/auth/authenticate", {
    challengeId,
    challenge,
    signature: signText(device, challenge),
  });
  return { walletId, deviceId, ...session };
}

describe("the interface against the development service", () => {
  it("signs in, reads through the generated client, and enrols a second device", async () => {
    const wallet = newTestWallet();
    const first = await desktopSignIn(wallet);
    expect(first).toMatchObject({ expiresInSeconds: 900, mfaComplete: true });

    setAuthTokenGetter(() => first.accessToken, { required: true });
    await expect(getWalletSummary()).resolves.toMatchObject({ walletId: first.walletId, walletName: "Test Wallet" });

    const second = await desktopSignIn(wallet, newKeyPair());
    expect(second.walletId).toBe(first.walletId);
    expect(second.deviceId).not.toBe(first.deviceId);
  });

  it("refuses a revoked token on either path; only the runtime drops the session", async () => {
    const { accessToken } = await desktopSignIn(newTestWallet());
    const rejected = vi.fn();
    const unsubscribe = subscribeRejectedApiSession(rejected);
    await apiRequest("/auth/session/revoke", { method: "POST", headers: { authorization: `Bearer ${accessToken}` } });
    expect(service.sessions.revocationCount(accessToken)).toBe(1);

    setAuthTokenGetter(() => accessToken, { required: true });
    const generated = await failure(getWalletSummary());
    expect(generated).toBeInstanceOf(ApiError);
    expect((generated as ApiError).status).toBe(401);
    const runtime = await failure(apiRequest("/auth/totp/status", { headers: { authorization: `Bearer ${accessToken}` } }));
    expect((runtime as ApiRuntimeError).kind).toBe("AUTHENTICATION_FAILED");
    unsubscribe();
    expect(rejected.mock.calls).toEqual([[accessToken]]);
  });

  it("shows scripted service failures as the runtime's errors", async () => {
    const { accessToken } = await desktopSignIn(newTestWallet());
    const headers = { authorization: `Bearer ${accessToken}` };

    service.faults.set("GET /auth/wallet-access-status", { status: 404, error: "no such wallet" });
    const missing = (await failure(apiRequest("/auth/wallet-access-status", { headers }))) as ApiRuntimeError;
    expect([missing.kind, missing.message]).toEqual(["REQUEST_REJECTED", SERVICE_UNAVAILABLE_MESSAGE]);

    service.faults.set("GET /auth/totp/status", { contentType: "text/html" });
    const html = (await failure(apiRequest("/auth/totp/status", { headers }))) as ApiRuntimeError;
    expect([html.kind, html.details.contentType]).toEqual(["UNEXPECTED_CONTENT_TYPE", "text/html"]);

    service.faults.set("POST /auth/challenge", { status: 503 });
    const down = (await failure(post("/auth/challenge", { deviceId: "x" }))) as ApiRuntimeError;
    expect([down.kind, down.details.status]).toEqual(["REQUEST_REJECTED", 503]);
  });
});
