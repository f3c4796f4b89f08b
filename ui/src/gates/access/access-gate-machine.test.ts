import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { raiseRejectedApiSession } from "../../api/rejected-session";
import { ApiRuntimeError } from "../../api/runtime-error";
import type { PublicWalletInfo } from "../../native/native-wallet";
import type { FakeGateSession } from "../../testing/fake-gate-session";
import { createFakeGateSession, desktopSession, walletInfo } from "../../testing/fake-gate-session";
import { installScriptedFetch, jsonReply } from "../../testing/scripted-fetch";
import { holdLocaleKey } from "../hold/hold-locale";
import { checkRegionAccess } from "../region/region-check";
import type { RegionRecord } from "../region/region-record";
import { DENIAL_RECORD } from "../region/region-record";
import type { AccessGateDeps } from "./access-gate-machine";
import { AccessGateController } from "./access-gate-machine";

const OPEN: RegionRecord = { normalAccess: true, canCreateWallet: true, recoveryAvailable: true, code: null };
const BLOCKED: RegionRecord = {
  normalAccess: false,
  canCreateWallet: false,
  recoveryAvailable: true,
  code: "UK_REGION_BLOCKED",
};

interface Deferred<T> {
  readonly promise: Promise<T>;
  resolve(value: T): void;
  reject(error: unknown): void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

function serviceError(status: number, code: string): ApiRuntimeError {
  return new ApiRuntimeError(
    status === 401 || status === 403 ? "AUTHENTICATION_FAILED" : "REQUEST_REJECTED",
    code,
    { endpoint: "https://127.0.0.1:18443/api/x", status, payload: { code } },
    code,
  );
}

function memoryStorage() {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}

/** Region answers in the order the checks ask; each check gets the next one. */
function scriptedRegion() {
  const pending: Deferred<RegionRecord>[] = [];
  const tokens: (string | undefined)[] = [];
  const check = vi.fn((token: string | undefined) => {
    tokens.push(token);
    const answer = deferred<RegionRecord>();
    pending.push(answer);
    return answer.promise;
  });
  return {
    check,
    tokens,
    /** Answers the oldest unanswered check. */
    answer(record: RegionRecord | Error) {
      const next = pending.shift();
      if (next === undefined) {
        throw new Error("no region check is waiting");
      }
      if (record instanceof Error) {
        next.reject(record);
      } else {
        next.resolve(record);
      }
    },
    get waiting() {
      return pending.length;
    },
  };
}

let session: FakeGateSession;
let navigate: ReturnType<typeof vi.fn<(path: string) => void>>;
let storage: ReturnType<typeof memoryStorage>;
let region: ReturnType<typeof scriptedRegion>;
let events: EventTarget;
let publicInfo: ReturnType<typeof vi.fn<() => Promise<PublicWalletInfo>>>;
let gate: AccessGateController;

function createGate(changes: Partial<AccessGateDeps> = {}): AccessGateController {
  gate = new AccessGateController({
    session,
    checkRegion: region.check,
    readPublicInfo: publicInfo,
    navigate,
    storage,
    windowEvents: events,
    ...changes,
  });
  gate.start();
  return gate;
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  session = createFakeGateSession();
  navigate = vi.fn<(path: string) => void>();
  storage = memoryStorage();
  region = scriptedRegion();
  events = new EventTarget();
  publicInfo = vi.fn<() => Promise<PublicWalletInfo>>(() => Promise.resolve(walletInfo()));
});

afterEach(() => {
  gate.dispose();
  vi.useRealTimers();
});

/** A gate holding a verified sign-in whose first region check answered `record`. */
async function signedIn(record: RegionRecord = OPEN) {
  createGate();
  region.answer(OPEN);
  const signIn = desktopSession();
  session.publish(signIn);
  await flush();
  region.answer(record);
  await flush();
  return signIn;
}

describe("the region check", () => {
  it("lets a visitor without a sign-in through on an open record, without a token", async () => {
    createGate();
    expect(gate.getSnapshot()).toMatchObject({ record: null, checking: true });
    region.answer(OPEN);
    await flush();
    expect(region.tokens).toEqual([undefined]);
    expect(gate.getSnapshot()).toMatchObject({ record: OPEN, checking: false, accessGranted: true });
    expect(gate.isNormalAccessCurrent()).toBe(false);
  });

  it("confirms the wallet's access first, then asks with its token", async () => {
    const signIn = await signedIn();
    expect(session.verifyCurrentWalletAccess).toHaveBeenCalledWith(signIn);
    expect(region.tokens).toEqual([undefined, signIn.accessToken]);
    expect(gate.getSnapshot()).toMatchObject({ record: OPEN, accessGranted: true, committedForSignIn: true });
    expect(gate.isNormalAccessCurrent()).toBe(true);
  });

  it("never trusts a record for a sign-in without its second factor", async () => {
    createGate();
    region.answer(OPEN);
    const partial = desktopSession({ mfaComplete: false });
    session.publish(partial);
    await flush();
    expect(session.verifyCurrentWalletAccess).not.toHaveBeenCalled();
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: DENIAL_RECORD, accessGranted: false, checking: false });
    expect(gate.isNormalAccessCurrent()).toBe(false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(session.verifyCurrentWalletAccess).not.toHaveBeenCalled();
  });

  it("shows the denial when the wallet's access is not confirmed, without asking the region", async () => {
    createGate();
    region.answer(OPEN);
    session.verifyCurrentWalletAccess.mockResolvedValueOnce(false);
    session.publish(desktopSession());
    await flush();
    expect(region.waiting).toBe(0);
    expect(gate.getSnapshot()).toMatchObject({ record: DENIAL_RECORD, checking: false, accessGranted: false });
  });

  it("forgets the record for another wallet, and keeps access shown for the same wallet's renewed token", async () => {
    const first = await signedIn();
    const key = gate.getSnapshot().permissionKey;
    const renewed = desktopSession();
    session.publish(renewed);
    // No passage through "checking": the screens stay, but nothing may act on access until confirmed.
    expect(gate.getSnapshot()).toMatchObject({ record: OPEN, checking: false, accessGranted: true, signIn: renewed });
    expect(gate.isNormalAccessCurrent()).toBe(false);
    await flush();
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ accessGranted: true, permissionKey: key, checking: false });
    expect(gate.isNormalAccessCurrent()).toBe(true);
    session.publish(desktopSession({ walletId: "server-2" }, walletInfo({ wallet_identity_public_key: "identity-key-2" })));
    expect(gate.getSnapshot()).toMatchObject({ record: null, checking: true });
    expect(first).not.toBe(gate.getSnapshot().signIn);
  });

  it("withdraws access when a renewed sign-in is not confirmed", async () => {
    await signedIn();
    session.verifyCurrentWalletAccess.mockResolvedValueOnce(false);
    session.publish(desktopSession());
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: DENIAL_RECORD, accessGranted: false, checking: false });
  });

  it("takes no refusal of a token being renewed for a denial", async () => {
    const signIn = await signedIn();
    session.isRenewingDesktopSession.mockReturnValue(true);
    raiseRejectedApiSession(signIn.accessToken);
    expect(gate.getSnapshot()).toMatchObject({ accessGranted: true, signIn });
    session.isRenewingDesktopSession.mockReturnValue(false);
  });

  it("ignores the same sign-in published again", async () => {
    const signIn = await signedIn();
    const key = gate.getSnapshot().permissionKey;
    session.publish(signIn);
    expect(gate.getSnapshot()).toMatchObject({ permissionKey: key, accessGranted: true });
    expect(region.waiting).toBe(0);
  });

  it("drops the answers of checks a newer one replaced", async () => {
    createGate();
    region.answer(OPEN);
    session.publish(desktopSession());
    await flush();
    const second = desktopSession({ walletId: "server-2" });
    session.publish(second);
    await flush();
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: null, checking: true });
    region.answer(BLOCKED);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: BLOCKED, signIn: second, accessGranted: false });
  });

  it("refuses to commit while a hold is shown, and stops checking", async () => {
    createGate();
    region.answer(OPEN);
    session.publish(desktopSession());
    await flush();
    session.setHold("identity-key-1");
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: DENIAL_RECORD, checking: false, accessGranted: false });
  });

  it("closes the options panel and goes home once access is granted", async () => {
    createGate();
    region.answer(BLOCKED);
    await flush();
    gate.toggleOptions();
    session.publish(desktopSession());
    await flush();
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot().optionsOpen).toBe(false);
    expect(navigate).toHaveBeenCalledWith("/");
  });
});

describe("a rejected token", () => {
  it("denies with the authentication text and drops the check it interrupted", async () => {
    const signIn = await signedIn();
    session.publish(desktopSession());
    await flush();
    const held = gate.getSnapshot().signIn;
    raiseRejectedApiSession(held?.accessToken ?? "");
    expect(gate.getSnapshot()).toMatchObject({
      record: DENIAL_RECORD,
      message: "authBody",
      checking: false,
      signIn: null,
      accessGranted: false,
    });
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: DENIAL_RECORD, message: "authBody" });
    expect(signIn).not.toBe(held);
  });

  it("still denies when the sign-in was dropped for none just before, in the same turn", async () => {
    const signIn = await signedIn();
    session.publish(null);
    raiseRejectedApiSession(signIn.accessToken);
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: DENIAL_RECORD, message: "authBody", accessGranted: false });
  });

  it("is ignored for a sign-in dropped in an earlier turn (a late request of a reset session)", async () => {
    const signIn = await signedIn();
    session.publish(null);
    await flush();
    raiseRejectedApiSession(signIn.accessToken);
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: OPEN, message: "", accessGranted: true });
  });

  it("is ignored when it is not the held sign-in's", async () => {
    await signedIn();
    raiseRejectedApiSession("someone-else");
    expect(gate.getSnapshot()).toMatchObject({ record: OPEN, accessGranted: true, message: "" });
  });

  it("waits for Try again, which asks afresh and clears the message", async () => {
    const signIn = await signedIn();
    raiseRejectedApiSession(signIn.accessToken);
    gate.retry();
    expect(gate.getSnapshot()).toMatchObject({ message: "", checking: true });
    region.answer(OPEN);
    await flush();
    expect(region.tokens.at(-1)).toBeUndefined();
    expect(gate.getSnapshot()).toMatchObject({ record: OPEN, accessGranted: true });
  });
});

describe("periodic verification", () => {
  it("withdraws access on a negative answer and asks the region again after the next good one", async () => {
    await signedIn();
    session.verifyCurrentWalletAccess.mockResolvedValueOnce(false);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(gate.getSnapshot()).toMatchObject({ record: DENIAL_RECORD, accessGranted: false });
    expect(region.waiting).toBe(0);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(region.waiting).toBe(1);
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: OPEN, accessGranted: true });
  });

  it("verifies on online and focus too, never two at once", async () => {
    await signedIn();
    const answer = deferred<boolean>();
    session.verifyCurrentWalletAccess.mockClear().mockReturnValueOnce(answer.promise);
    events.dispatchEvent(new Event("online"));
    events.dispatchEvent(new Event("focus"));
    await vi.advanceTimersByTimeAsync(15_000);
    expect(session.verifyCurrentWalletAccess).toHaveBeenCalledTimes(1);
    answer.resolve(true);
    await flush();
    events.dispatchEvent(new Event("focus"));
    expect(session.verifyCurrentWalletAccess).toHaveBeenCalledTimes(2);
  });

  it("drops a verification whose sign-in is no longer held", async () => {
    await signedIn();
    const answer = deferred<boolean>();
    session.verifyCurrentWalletAccess.mockReturnValueOnce(answer.promise);
    await vi.advanceTimersByTimeAsync(15_000);
    const next = desktopSession();
    session.publish(next);
    await flush();
    region.answer(OPEN);
    await flush();
    answer.resolve(false);
    await flush();
    expect(gate.getSnapshot()).toMatchObject({ record: OPEN, accessGranted: true, signIn: next });
  });

  describe("with the real region check", () => {
    const fetchScript = installScriptedFetch();

    it("turns a 10 s region time-out into the denial, recovered by the next good verification", async () => {
      fetchScript.expect("GET", "/api/region/access", jsonReply(200, OPEN));
      fetchScript.expect("GET", "/api/region/access", "hang");
      fetchScript.expect("GET", "/api/region/access", jsonReply(200, OPEN));
      createGate({ checkRegion: (token) => checkRegionAccess(token) });
      await flush();
      session.publish(desktopSession());
      await vi.advanceTimersByTimeAsync(9_999);
      expect(gate.getSnapshot()).toMatchObject({ checking: true, record: null });
      await vi.advanceTimersByTimeAsync(1);
      expect(gate.getSnapshot()).toMatchObject({ checking: false, record: DENIAL_RECORD, accessGranted: false });
      await vi.advanceTimersByTimeAsync(5_000);
      expect(gate.getSnapshot()).toMatchObject({ record: OPEN, accessGranted: true });
      expect(gate.isNormalAccessCurrent()).toBe(true);
    });
  });
});

describe("the hold", () => {
  it("remembers the locale of the fully signed-in wallet, but not while held", async () => {
    const signIn = await signedIn();
    const key = holdLocaleKey(signIn.local.wallet_identity_public_key);
    expect(storage.items.get(key)).toBe("en-US");
    gate.setLocale("de");
    expect(storage.items.get(key)).toBe("de");
    session.setHold(signIn.local.wallet_identity_public_key);
    gate.setLocale("ja");
    expect(storage.items.get(key)).toBe("de");
  });

  it("does not remember the locale of a sign-in without its second factor", () => {
    createGate();
    session.publish(desktopSession({ mfaComplete: false }));
    gate.setLocale("fr");
    expect(storage.items.size).toBe(0);
  });

  it("retries every 60 s by signing in afresh, until the hold is gone", async () => {
    createGate();
    session.setHold("identity-key-1");
    session.getDesktopSession.mockImplementation(() => Promise.reject(serviceError(423, "WALLET_SECURITY_HOLD")));
    await vi.advanceTimersByTimeAsync(120_000);
    expect(session.resetDesktopSession).toHaveBeenCalledTimes(2);
    expect(session.getDesktopSession).toHaveBeenCalledTimes(2);
    session.getDesktopSession.mockImplementation(() => {
      session.setHold(null);
      return Promise.resolve(desktopSession());
    });
    await vi.advanceTimersByTimeAsync(60_000);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(session.getDesktopSession).toHaveBeenCalledTimes(3);
  });

  it("sends a retry that needs the authenticator to its set-up screen, and stops retrying", async () => {
    createGate();
    session.setHold("identity-key-1");
    session.getDesktopSession.mockRejectedValue(serviceError(401, "TOTP_REQUIRED"));
    await gate.holdRetry();
    expect(navigate).toHaveBeenCalledWith("/wallet-setup/authenticator");
    expect(gate.getSnapshot()).toMatchObject({ manageChoice: true, optionsOpen: true });
    await vi.advanceTimersByTimeAsync(180_000);
    expect(session.getDesktopSession).toHaveBeenCalledTimes(1);
  });

  it("keeps the hold on any other failure, and does nothing without a hold", async () => {
    createGate();
    await gate.holdRetry();
    expect(session.resetDesktopSession).not.toHaveBeenCalled();
    session.setHold("identity-key-1");
    session.getDesktopSession.mockRejectedValue(new Error("offline"));
    await gate.holdRetry();
    expect(navigate).not.toHaveBeenCalled();
    expect(gate.getSnapshot()).toMatchObject({ hold: "identity-key-1", manageChoice: false });
  });

  it("lets the user manage wallets, and forgets that choice when the hold changes", async () => {
    await signedIn();
    session.setHold("identity-key-1");
    gate.manageWallets();
    expect(navigate).toHaveBeenCalledWith("/wallet-setup");
    expect(gate.getSnapshot()).toMatchObject({ manageChoice: true, optionsOpen: true, accessGranted: false });
    session.setHold(null);
    expect(gate.getSnapshot().manageChoice).toBe(false);
  });
});

describe("the existing-wallet access check", () => {
  async function denied() {
    createGate();
    region.answer(BLOCKED);
    await flush();
  }

  /** Makes getDesktopSession publish and answer `signIn`, as the sign-in manager does. */
  function signsIn(signIn = desktopSession()) {
    session.getDesktopSession.mockImplementation(() => {
      session.publish(signIn);
      return Promise.resolve(signIn);
    });
    return signIn;
  }

  it("adopts the wallet's sign-in, commits the region record and goes home", async () => {
    await denied();
    const signIn = signsIn();
    const answer = gate.enterExistingWallet();
    expect(gate.getSnapshot()).toMatchObject({ existingBusy: true, message: "checking" });
    await flush();
    expect(region.tokens.at(-1)).toBe(signIn.accessToken);
    region.answer(OPEN);
    await expect(answer).resolves.toBe("checked");
    expect(gate.getSnapshot()).toMatchObject({
      record: OPEN,
      message: "",
      existingBusy: false,
      accessGranted: true,
      signIn,
      optionsOpen: false,
    });
    expect(navigate).toHaveBeenCalledWith("/");
    expect(region.waiting).toBe(0);
  });

  it("answers denied with the region's text when the record denies", async () => {
    await denied();
    signsIn();
    const answer = gate.enterExistingWallet();
    await flush();
    region.answer({ ...BLOCKED, code: "VPN_PROXY_BLOCKED" });
    await expect(answer).resolves.toBe("denied");
    expect(gate.getSnapshot()).toMatchObject({ message: "connectionBody", accessGranted: false });
  });

  it.each<[string, () => void, string, string]>([
    ["a sign-in without its second factor", () => void signsIn(desktopSession({ mfaComplete: false })), "mfa-required", "mfa"],
    ["the service asking for the authenticator", () => {
      session.getDesktopSession.mockRejectedValue(serviceError(401, "TOTP_REQUIRED"));
    }, "mfa-required", "mfa"],
    ["a watch-only wallet", () => {
      publicInfo.mockResolvedValue(walletInfo({ wallet_kind: "watch_only" }));
      signsIn();
    }, "denied", "authBody"],
    ["a sign-in for another wallet", () => void signsIn(desktopSession({}, walletInfo({ device_public_key: "device-key-9" }))), "denied", "authBody"],
    ["access the wallet's status does not confirm", () => {
      signsIn();
      session.verifyCurrentWalletAccess.mockResolvedValue(false);
    }, "denied", "authBody"],
    ["the wallet changing during the check", () => {
      signsIn();
      publicInfo.mockResolvedValueOnce(walletInfo()).mockResolvedValueOnce(walletInfo({ wallet_id: "local-2" }));
    }, "denied", "authBody"],
    ["an unreachable service", () => {
      session.getDesktopSession.mockRejectedValue(
        new ApiRuntimeError("API_UNREACHABLE", "unreachable", { endpoint: "x" }),
      );
    }, "denied", "serviceBody"],
  ])("handles %s", async (_case, arrange, answer, message) => {
    await denied();
    arrange();
    const result = gate.enterExistingWallet();
    await flush();
    if (region.waiting > 0) {
      region.answer(OPEN);
    }
    await expect(result).resolves.toBe(answer);
    expect(gate.getSnapshot()).toMatchObject({ message, existingBusy: false, accessGranted: false });
  });

  it("gives up on a native call after 15 s", async () => {
    await denied();
    publicInfo.mockReturnValue(new Promise<PublicWalletInfo>(() => undefined));
    const result = gate.enterExistingWallet();
    await vi.advanceTimersByTimeAsync(15_000);
    await expect(result).resolves.toBe("denied");
    expect(gate.getSnapshot().message).toBe("serviceBody");
  });

  it("answers denied to a second check while one runs", async () => {
    await denied();
    publicInfo.mockReturnValue(new Promise<PublicWalletInfo>(() => undefined));
    void gate.enterExistingWallet();
    await expect(gate.enterExistingWallet()).resolves.toBe("denied");
  });

  it("fails when the gate came to hold another session meanwhile", async () => {
    await denied();
    const other = desktopSession();
    session.publish(other);
    await flush();
    region.answer(BLOCKED);
    await flush();
    const mine = desktopSession();
    session.getDesktopSession.mockResolvedValue(mine);
    const result = gate.enterExistingWallet();
    await flush();
    region.answer(OPEN);
    await expect(result).resolves.toBe("denied");
    expect(gate.getSnapshot()).toMatchObject({ message: "authBody", signIn: other, accessGranted: false });
  });

  it("is superseded when the sign-in goes away", async () => {
    await denied();
    const signIn = signsIn();
    const result = gate.enterExistingWallet();
    await flush();
    session.publish(null);
    region.answer(OPEN);
    await expect(result).resolves.toBe("denied");
    expect(gate.getSnapshot()).toMatchObject({ message: "authBody", accessGranted: false });
    expect(gate.getSnapshot().signIn).not.toBe(signIn);
  });
});

describe("disposal", () => {
  it("stops listening and drops answers in flight", async () => {
    createGate();
    gate.dispose();
    expect(session.sessionListenerCount()).toBe(0);
    region.answer(OPEN);
    await flush();
    expect(gate.getSnapshot().record).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });
});
