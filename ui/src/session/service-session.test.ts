// @vitest-environment jsdom
// The page's own session, on the real request runtime, bridge and storage,
// against the development service in this process; the desktop program's
// signing is played by the fake page API with keys made here.
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { serviceFetch } from "../../../tools/wallet-service/fetch-adapter";
import { enrolmentText } from "../../../tools/wallet-service/routes/sign-in";
import { createWalletService, type WalletService } from "../../../tools/wallet-service/service";
import {
  type KeyPair,
  newKeyPair,
  newTestWallet,
  register,
  restoreCompletion,
  signText,
  type TestWallet,
} from "../../../tools/wallet-service/test-support";
import { apiUrl } from "../api/api-url";
import { setDesktopShellTest } from "../api/desktop-shell";
import type { PublicWalletInfo } from "../native/native-wallet";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { testWalletInfo } from "../testing/test-wallet-info";
import { AUDIT_QUEUE_KEY, AUDIT_UPLOAD_DEFERRED } from "./audit-queue";
import {
  completeRestoredDesktopSession,
  getDesktopSession,
  getWalletHoldSnapshot,
  isWalletSecurityHold,
  resetDesktopSession,
  subscribeWalletHold,
} from "./service-session";
import { useWalletSessionIdentity } from "./use-session-identity";
import { WAIT_LIMIT } from "../testing/hang-limit";

let service: WalletService;
let uninstall: () => void;

/** Puts `wallet` on `device` in the fake desktop program. */
function unlock(wallet: TestWallet, device: KeyPair = wallet.device): PublicWalletInfo {
  const info = testWalletInfo(wallet, device);
  const fake = createFakePageApi({
    handlers: {
      get_public_wallet_info: () => info,
      bind_server_wallet: () => null,
      sign_auth_challenge: (args) => ({ signature: signText(device, (args as { challenge: string }).challenge) }),
      sign_recovery_device_enrollment: (args) => {
        const { walletId, devicePublicKey, nonce, expiresAt } = args as Record<"walletId" | "devicePublicKey" | "nonce" | "expiresAt", string>;
        return { signature: signText(wallet.identity, enrolmentText(walletId, devicePublicKey, nonce, expiresAt)) };
      },
    },
  });
  uninstall = installFakePageApi(fake);
  return info;
}

beforeEach(() => {
  // On the page's own clock: the desktop dates its enrolments by it.
  service = createWalletService();
  setDesktopShellTest(() => true);
  vi.stubGlobal("fetch", serviceFetch(service));
});

afterEach(() => {
  resetDesktopSession();
  uninstall();
  setDesktopShellTest(() => false);
  localStorage.clear();
});

describe("the page's session against the development service", () => {
  it("signs in, and the token reaches neither local storage nor the console", async () => {
    const output = (["log", "info", "warn", "error", "debug"] as const).map((name) =>
      vi.spyOn(console, name).mockImplementation(() => undefined),
    );
    unlock(newTestWallet());
    service.faults.set("POST /audit/events", { status: 503 });

    const session = await getDesktopSession();
    expect(service.sessions.session(session.accessToken)).toMatchObject({ walletId: session.walletId, mfaComplete: true });
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalledWith(AUDIT_UPLOAD_DEFERRED), WAIT_LIMIT);
    expect(localStorage.getItem(AUDIT_QUEUE_KEY)).toContain("WALLET_UNLOCKED");

    const stored = Object.keys(localStorage).map((key) => `${key}=${localStorage.getItem(key) ?? ""}`);
    expect(stored.join("\n")).not.toContain(session.accessToken);
    const printed = output.flatMap((spy) => spy.mock.calls).map((args) => args.map(String).join(" "));
    expect(printed.join("\n")).not.toContain(session.accessToken);

    resetDesktopSession();
    await vi.waitFor(() => expect(service.sessions.session(session.accessToken)?.revoked).toBe(true), WAIT_LIMIT);
    expect(service.sessions.revocationCount(session.accessToken)).toBe(1);
  });

  it("signs a second device in by enrolling it with the identity key", async () => {
    const wallet = newTestWallet();
    const { walletId } = await register(service, wallet);
    unlock(wallet, newKeyPair());
    const session = await getDesktopSession();
    expect(session.walletId).toBe(walletId);
  });

  it("re-renders the identity hook as the session comes and goes", async () => {
    unlock(newTestWallet());
    const { result } = renderHook(() => useWalletSessionIdentity());
    expect(result.current).toBeNull();
    let walletId = "";
    await act(async () => {
      walletId = (await getDesktopSession()).walletId;
    });
    expect(result.current).toBe(walletId);
    act(() => resetDesktopSession());
    expect(result.current).toBeNull();
  });

  it("marks the hold of a wallet the service holds, in local storage", async () => {
    const wallet = newTestWallet();
    const { walletId } = await register(service, wallet);
    service.store.requireWallet(walletId).accessStatus = "SECURITY_HOLD";
    unlock(wallet);
    const holds = vi.fn();
    const unsubscribe = subscribeWalletHold(holds);

    expect(isWalletSecurityHold(await getDesktopSession().catch((e: unknown) => e))).toBe(true);
    expect(getWalletHoldSnapshot()).toBe(wallet.identity.publicText);
    expect(holds.mock.calls).toEqual([[wallet.identity.publicText]]);
    const key = `ombrevale:hold:v1:${apiUrl("/auth/wallet-access-status")}:${wallet.identity.publicText}`;
    expect(localStorage.getItem(key)).toBe("held");
    unsubscribe();
  });

  it("completes a restore with the restored device's proof", async () => {
    const wallet = newTestWallet();
    const { walletId } = await register(service, wallet);
    const device = newKeyPair();
    const info = unlock(wallet, device);
    const { request, payloadBase64, signatureBase64 } = restoreCompletion(service, Date.now(), wallet, device);

    const session = await completeRestoredDesktopSession(info, request, payloadBase64, signatureBase64);
    expect(session).toMatchObject({ walletId, mfaComplete: true, local: info });
    expect(service.sessions.session(session.accessToken)).toMatchObject({ walletId, deviceId: session.deviceId, mfaComplete: true });
    await expect(getDesktopSession()).resolves.toBe(session);
  });
});
