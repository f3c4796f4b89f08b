import { describe, expect, it, vi } from "vitest";

import type { DesktopSession } from "../../session/service-session";
import { changeProfileName, type ProfileNamePorts } from "./profile-name-flow";
import { WAIT_LIMIT } from "../../testing/hang-limit";

/** The program refuses a command with its plain refusal text, not an Error. */
// eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
const nativeRefusal = (text: string) => Promise.reject(text);

const session = { walletId: "w1", deviceId: "d1", accessToken: "tok", mfaComplete: true } as DesktopSession;

function ports(options: { mfaRequired?: boolean; revision?: unknown; prove?: () => Promise<never> } = {}) {
  const order: string[] = [];
  const p = {
    requests: {
      profileNameChallenge: vi.fn(async () => {
        await Promise.resolve();
        order.push("challenge");
        return { challengeId: "c", proof: "proof", challengeSignature: "cs", mfaRequired: options.mfaRequired ?? false };
      }),
      profileNameAuthorize: vi.fn(async () => {
        await Promise.resolve();
        order.push("authorize");
        return { payload: "pl", signature: "sg" };
      }),
      profileNameSynchronize: vi.fn(() => Promise.resolve(({ synchronized: true, revision: options.revision ?? "12" }))),
      totpStatus: vi.fn(),
    },
    native: {
      proveProfileName: vi.fn(options.prove ?? (() => Promise.resolve(({ signature: "ds", nativeNonce: "nn" })))),
      applyProfileName: vi.fn((name: string) => Promise.resolve(name)),
      cancelProfileName: vi.fn(async () => {
        await Promise.resolve();
        order.push("cancel");
        return null;
      }),
    },
    getDesktopSession: vi.fn(() => Promise.resolve(session)),
    signedInWallet: () => "w1",
    randomSalt: () => "ab".repeat(32),
  } satisfies ProfileNamePorts;
  return { ports: p, order };
}

const input = (code: string | null = null, mfaRequired = false) => ({
  walletId: "w1",
  name: "Zoë",
  password: "pw",
  code,
  mfaRequired,
  signal: new AbortController().signal,
  isOpen: () => true,
});

describe("a display-name attempt", () => {
  it.each([
    ["12", true],
    ["0", false],
    ["01", false],
  ])("stores the name; revision %s counts as synchronised: %s", async (revision, synchronised) => {
    const { ports: p, order } = ports({ revision });
    expect(await changeProfileName(p, input())).toEqual({ kind: "saved", name: "Zoë", synchronised });
    expect(order).toEqual(["cancel", "challenge", "authorize", "cancel"]);
    expect(p.native.proveProfileName).toHaveBeenCalledWith("proof", "cs", "Zoë", "ab".repeat(32), "pw");
  });

  it("takes the service's new factor requirement and stops before the native proof", async () => {
    const { ports: p } = ports({ mfaRequired: true });
    expect(await changeProfileName(p, input())).toEqual({ kind: "factor-changed", mfaRequired: true });
    expect(p.native.proveProfileName).not.toHaveBeenCalled();
  });

  it("sends an upper-cased backup code when one is required", async () => {
    const { ports: p } = ports({ mfaRequired: true });
    await changeProfileName(p, input("abcdef0123", true));
    expect(p.requests.profileNameAuthorize).toHaveBeenCalledWith(
      "tok",
      expect.objectContaining({ backupCode: "ABCDEF0123", nativeNonce: "nn" }),
      expect.anything(),
    );
  });

  it("tells a wrong password apart from other failures", async () => {
    const wrong = ports({ prove: () => nativeRefusal("PROFILE_PASSWORD_INCORRECT") });
    expect(await changeProfileName(wrong.ports, input())).toEqual({ kind: "failed", passwordIncorrect: true });
    expect(wrong.ports.requests.profileNameAuthorize).not.toHaveBeenCalled();
    const held = ports({ prove: () => nativeRefusal("PROFILE_SECURITY_HOLD") });
    expect(await changeProfileName(held.ports, input())).toEqual({ kind: "failed", passwordIncorrect: false });
  });

  it("does nothing with an invalid name or an empty password", async () => {
    const { ports: p } = ports();
    expect((await changeProfileName(p, { ...input(), name: " Zoë" })).kind).toBe("failed");
    expect((await changeProfileName(p, { ...input(), password: "" })).kind).toBe("failed");
    expect(p.requests.profileNameChallenge).not.toHaveBeenCalled();
  });
});

describe("a display-name attempt whose native call never answers", () => {
  const never = () => new Promise<never>(() => undefined);
  it.each([
    ["the proof", "proveProfileName"],
    ["the stored grant", "applyProfileName"],
  ] as const)("ends when its signal aborts while %s is pending, and cancels the native request", async (_case, hung) => {
    const { ports: p } = ports();
    p.native[hung].mockImplementation(never);
    const controller = new AbortController();
    const outcome = changeProfileName(p, { ...input(), signal: controller.signal });
    await vi.waitFor(() => {
      expect(p.native[hung]).toHaveBeenCalledTimes(1);
    }, WAIT_LIMIT);
    controller.abort(new DOMException("The time limit was reached", "TimeoutError"));
    await expect(outcome).resolves.toEqual({ kind: "failed", passwordIncorrect: false });
    expect(p.native.cancelProfileName).toHaveBeenCalledTimes(2);
  });
});
