// The access gate with the real sign-in manager: the manager hears a rejected
// token before the gate (it subscribes first, as the page's does at load), so
// the gate sees "no sign-in" before it sees the rejection.
import { afterEach, beforeEach, expect, it, vi } from "vitest";

import { apiRequest } from "../../api/api-request";
import { apiUrl } from "../../api/api-url";
import { subscribeRejectedApiSession } from "../../api/rejected-session";
import { memoryStorage } from "../../testing/memory-storage";
import { walletInfo } from "../../testing/fake-gate-session";
import { installScriptedFetch, jsonReply } from "../../testing/scripted-fetch";
import { sha256Hex } from "../../crypto/sha256-hex";
import { isWalletSecurityHold } from "../../session/errors";
import { GuardedStorage } from "../../storage/page-storage";
import { pageTimers } from "../../shared/timers";
import { DesktopSessionManager } from "../../session/session-manager";
import { checkRegionAccess } from "../region/region-check";
import { DENIAL_RECORD } from "../region/region-record";
import type { GateSessionPort } from "../session-port";
import { AccessGateController } from "./access-gate-machine";

const OPEN = { normalAccess: true, canCreateWallet: true, recoveryAvailable: true, code: null };
const WALLET = "5d0c8a2e-1111-4c3d-9e8f-0123456789ab";
const DEVICE = "5d0c8a2e-2222-4c3d-9e8f-0123456789ab";
const ACCESS = "/api/auth/wallet-access-status";
const REGION = "/api/region/access";

const service = installScriptedFetch();
let manager: DesktopSessionManager;
let gate: AccessGateController;

function realManager(): DesktopSessionManager {
  const entries = memoryStorage();
  const storage = new GuardedStorage(() => entries);
  return new DesktopSessionManager({
    wallClock: () => Date.now(),
    monotonicClock: () => Date.now(),
    randomUUID: () => "00000000-0000-4000-8000-000000000001",
    storage,
    request: apiRequest,
    plainFetch: (url, init) => fetch(url, init),
    apiUrl,
    native: {
      publicInfo: () => Promise.resolve(walletInfo()),
      signRecoveryDeviceEnrollment: () => Promise.resolve("enrolment-signature"),
      bindServerWallet: () => Promise.resolve(null),
      signChallenge: (text) => Promise.resolve(`signed(${text})`),
    },
    isDesktopShell: () => true,
    subscribeRejectedSession: subscribeRejectedApiSession,
    sha256Hex,
    timers: pageTimers,
    warn: () => undefined,
  });
}

function portOf(m: DesktopSessionManager): GateSessionPort {
  return {
    getDesktopSession: () => m.getDesktopSession(),
    resetDesktopSession: () => m.reset(),
    verifyCurrentWalletAccess: (session) => m.verifyCurrentWalletAccess(session),
    subscribeDesktopSession: (listener) => m.subscribe(listener),
    isRenewingDesktopSession: (token) => m.isRenewing(token),
    getWalletHoldSnapshot: () => m.hold.snapshot,
    subscribeWalletHold: (listener) => m.hold.subscribe(listener),
    isWalletSecurityHold,
  };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  manager = realManager();
  gate = new AccessGateController({
    session: portOf(manager),
    checkRegion: (token) => checkRegionAccess(token),
    readPublicInfo: () => Promise.resolve(walletInfo()),
    navigate: () => undefined,
    storage: null,
  });
});

afterEach(() => {
  gate.dispose();
  manager.dispose();
  vi.useRealTimers();
});

it("denies with the authentication text when the service refuses the held sign-in's token", async () => {
  service.expect("GET", REGION, jsonReply(200, OPEN));
  gate.start();
  await flush();

  service.expect("POST", "/api/auth/register", jsonReply(201, { walletId: WALLET, deviceId: DEVICE }));
  service.expect("POST", "/api/auth/challenge", jsonReply(200, { challengeId: "c-1", challenge: "CHALLENGE" }));
  service.expect("POST", "/api/auth/authenticate", jsonReply(200, { accessToken: "token-1", expiresInSeconds: 900, mfaComplete: true }));
  service.expect("GET", ACCESS, jsonReply(200, { walletId: WALLET, status: "ACTIVE" }));
  service.expect("POST", "/api/audit/events", jsonReply(200, { accepted: true, acceptedCount: 1 }));
  service.expect("GET", ACCESS, jsonReply(200, { walletId: WALLET, status: "ACTIVE" }));
  service.expect("GET", REGION, jsonReply(200, OPEN));
  await manager.getDesktopSession();
  await flush();
  expect(gate.isNormalAccessCurrent()).toBe(true);

  // The periodic verification's token is refused: the manager resets (and
  // revokes), the gate's tokenless check that follows must not grant access.
  service.expect("GET", ACCESS, jsonReply(401, { code: "SESSION_INVALID" }));
  service.expect("POST", "/api/auth/session/revoke", jsonReply(200, { revoked: true }));
  service.expect("GET", REGION, jsonReply(200, OPEN));
  await gate.verifyNow();
  await flush();

  expect(gate.getSnapshot()).toMatchObject({
    record: DENIAL_RECORD,
    message: "authBody",
    signIn: null,
    checking: false,
    accessGranted: false,
  });
});
