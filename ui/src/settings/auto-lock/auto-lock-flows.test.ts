import { describe, expect, it, vi } from "vitest";

import type { AutoLockPolicy } from "../../native/native-wallet";
import type { DesktopSession } from "../../session/service-session";
import { AutoLockPolicySync, type AutoLockSyncPorts, NEVER_NOT_APPLIED_WARNING } from "./auto-lock-sync";
import { authorizeNever, type NeverPorts } from "./never-flow";
import { changeTimedAutoLock } from "./timed-change";
import { WAIT_LIMIT } from "../../testing/hang-limit";

/** The program refuses a command with its plain refusal text, not an Error. */
// eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
const nativeRefusal = (text: string) => Promise.reject(text);

const session = { walletId: "w1", deviceId: "d1", accessToken: "tok", mfaComplete: true } as DesktopSession;

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function syncPorts(policy: AutoLockPolicy = "15m") {
  const calls: string[] = [];
  let nativePolicy = policy;
  const ports = {
    native: {
      status: vi.fn(() => Promise.resolve({ auto_lock_policy: nativePolicy })),
      beginAutoLockPolicySync: vi.fn(() => Promise.resolve("n".repeat(64))),
      applySignedAutoLockPolicy: vi.fn(async () => {
        await Promise.resolve();
        calls.push("apply");
        nativePolicy = "never";
        return null;
      }),
      setAutoLockPolicy: vi.fn(async (p: AutoLockPolicy) => {
        await Promise.resolve();
        calls.push(`set ${p}`);
        nativePolicy = p;
        return null;
      }),
    },
    signedPolicy: vi.fn(async () => {
      await Promise.resolve();
      calls.push("signed-policy");
      return { payload: "p", signature: "s" };
    }),
    getDesktopSession: vi.fn(() => Promise.resolve(session)),
    signedInWallet: () => "w1",
    setTimeout: (callback: () => void, ms: number) => setTimeout(callback, ms),
    clearTimeout: (handle: unknown) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    warn: vi.fn(),
  } satisfies AutoLockSyncPorts;
  return { ports, calls };
}

describe("auto-lock synchronisation", () => {
  it("sends nothing when the native policy is already never", async () => {
    const { ports, calls } = syncPorts("never");
    await new AutoLockPolicySync(ports).syncSavedNeverPolicy("w1");
    expect(calls).toEqual([]);
    expect(ports.signedPolicy).not.toHaveBeenCalled();
  });

  it("applies the signed never, and shares one run between concurrent callers", async () => {
    const { ports, calls } = syncPorts();
    const sync = new AutoLockPolicySync(ports);
    const told = vi.fn();
    sync.subscribeAutoLockPolicySync(told);
    const first = sync.syncSavedNeverPolicy("w1");
    expect(sync.syncSavedNeverPolicy("w1")).toBe(first);
    await first;
    expect(calls).toEqual(["signed-policy", "apply"]);
    expect(told).toHaveBeenCalled();
  });

  it("stops before applying when the choice turns to 30m mid-way; the core gets 30m", async () => {
    const { ports, calls } = syncPorts();
    const reply = deferred<{ payload: string; signature: string }>();
    ports.signedPolicy.mockImplementationOnce(async () => {
      await Promise.resolve();
      calls.push("signed-policy");
      return reply.promise;
    });
    const sync = new AutoLockPolicySync(ports);
    const never = sync.applyPreference("w1", "never");
    await vi.waitFor(() => expect(ports.signedPolicy).toHaveBeenCalled(), WAIT_LIMIT);
    await sync.applyPreference("w1", "30m");
    reply.resolve({ payload: "p", signature: "s" });
    await never;
    expect(calls).toEqual(["signed-policy", "set 30m"]);
    expect(ports.native.applySignedAutoLockPolicy).not.toHaveBeenCalled();
    expect(ports.warn).toHaveBeenCalledWith(NEVER_NOT_APPLIED_WARNING);
  });

  it("runs synchronisations one after another", async () => {
    const { ports } = syncPorts();
    const gate = deferred<string>();
    ports.native.beginAutoLockPolicySync.mockImplementationOnce(() => gate.promise);
    const sync = new AutoLockPolicySync(ports);
    const first = sync.syncSignedAutoLockPolicy(session, () => true);
    const second = sync.syncSignedAutoLockPolicy(session, () => true);
    await Promise.resolve();
    expect(ports.native.beginAutoLockPolicySync).toHaveBeenCalledTimes(1);
    gate.resolve("n");
    await Promise.all([first, second]);
    expect(ports.native.beginAutoLockPolicySync).toHaveBeenCalledTimes(2);
  });
});

function neverPorts(overrides: Partial<NeverPorts["native"]> = {}) {
  const ports = {
    requests: {
      autoLockChallenge: vi.fn(),
      authorizeNever: vi.fn(() => Promise.resolve({ autoLock: "never" })),
    },
    native: {
      proveAutoLockNever: vi.fn(() => Promise.resolve("sig")),
      status: vi.fn((): Promise<{ auto_lock_policy: AutoLockPolicy }> => Promise.resolve({ auto_lock_policy: "never" })),
      ...overrides,
    },
    getDesktopSession: vi.fn(() => Promise.resolve(session)),
    signedInWallet: () => "w1",
    syncSignedAutoLockPolicy: vi.fn(() => Promise.resolve(undefined)),
    warn: vi.fn(),
  };
  return ports;
}

const attempt = (code: string | null = null, mfaRequired = false) => ({
  walletId: "w1",
  loaded: { session, challenge: { challengeId: "c", proof: "p", mfaRequired } },
  password: "pw",
  code,
  isOpen: () => true,
});

describe("the Never dialog's attempt", () => {
  it("saves, sending an upper-cased backup code", async () => {
    const ports = neverPorts();
    expect(await authorizeNever(ports, attempt("abcdef0123", true))).toEqual({ kind: "saved" });
    expect(ports.requests.authorizeNever).toHaveBeenCalledWith("tok", {
      challengeId: "c",
      proof: "p",
      signature: "sig",
      backupCode: "ABCDEF0123",
    });
  });

  it.each([
    ["AUTO_LOCK_PASSWORD_INCORRECT", "password"],
    ["AUTO_LOCK_SECURITY_HOLD", "hold"],
    ["AUTO_LOCK_NATIVE_VERIFICATION_FAILED", null],
  ])("a native refusal %s sends nothing to the service", async (refusal, recorded) => {
    const ports = neverPorts({ proveAutoLockNever: vi.fn(() => nativeRefusal(refusal)) });
    expect(await authorizeNever(ports, attempt())).toEqual({ kind: "failed", refusal: recorded });
    expect(ports.requests.authorizeNever).not.toHaveBeenCalled();
  });

  it("is uncertain when the authorisation reply is lost, and failed on the service's refusal", async () => {
    const lost = neverPorts();
    lost.requests.authorizeNever.mockRejectedValueOnce(new DOMException("aborted", "AbortError"));
    expect(await authorizeNever(lost, attempt())).toEqual({ kind: "uncertain" });
    const { ApiRuntimeError } = await import("../../api/runtime-error");
    const refused = neverPorts();
    refused.requests.authorizeNever.mockRejectedValueOnce(
      new ApiRuntimeError("REQUEST_REJECTED", "no", { endpoint: "x", status: 403 }, "AUTO_LOCK_AUTHORIZATION_REJECTED"),
    );
    expect(await authorizeNever(refused, attempt())).toEqual({ kind: "failed", refusal: null });
  });

  it("is uncertain when the core does not read never afterwards", async () => {
    const ports = neverPorts({ status: vi.fn((): Promise<{ auto_lock_policy: AutoLockPolicy }> => Promise.resolve({ auto_lock_policy: "15m" })) });
    expect(await authorizeNever(ports, attempt())).toEqual({ kind: "uncertain" });
  });
});

describe("a timed change from Settings", () => {
  function timedPorts(previous: AutoLockPolicy, saveFails: boolean) {
    const set: AutoLockPolicy[] = [];
    let policy = previous;
    return {
      set,
      ports: {
        native: {
          status: () => Promise.resolve({ auto_lock_policy: policy }),
          setAutoLockPolicy: async (p: AutoLockPolicy) => {
            await Promise.resolve();
            set.push(p);
            policy = p;
          },
        },
        cancelSync: vi.fn(),
        save: () => (saveFails ? Promise.reject(new Error("no")) : Promise.resolve()),
      },
    };
  }

  it.each([
    ["30m", false, "saved", ["1h"]],
    ["30m", true, "failed", ["1h", "30m"]],
    ["never", true, "failed", ["1h"]],
  ] as const)("from %s, save failing %s: %s, native set %j", async (previous, fails, outcome, set) => {
    const { ports, set: calls } = timedPorts(previous, fails);
    const shown: AutoLockPolicy[] = [];
    expect(await changeTimedAutoLock(ports, "1h", { current: () => true, show: (p) => shown.push(p) })).toBe(outcome);
    expect(calls).toEqual(set);
    expect(ports.cancelSync).toHaveBeenCalled();
  });
});
