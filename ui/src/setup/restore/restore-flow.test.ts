import { describe, expect, it, vi } from "vitest";

import type { PublicWalletInfo, RestorePreparation } from "../../native/native-wallet";
import { ApiRuntimeError } from "../../api/runtime-error";
import { NOT_AUTHORISED, type RestoreAuthorizationReply } from "./restore-api";
import {
  COMPLETION_FAILED_TEXT,
  completionProofFits,
  isCodeReady,
  isPhraseLengthAccepted,
  MFA_LOCKED_TEXT,
  MFA_REJECTED_TEXT,
  RESTORE_REFUSAL_TEXTS,
  type RestoreDeps,
  RestoreFlow,
} from "./restore-flow";
import { englishSentence } from "../panel-message";
import { WAIT_LIMIT } from "../../testing/hang-limit";

const PASSWORD = "Correct-Horse-7-Battery";
const STORED = { wallet_id: "w-restored" } as PublicWalletInfo;
const preparation = (n: number): RestorePreparation => ({ attemptId: `attempt-${String(n)}`, request: `request-${String(n)}`, proof: "proof", expiresAtUnixMs: 0 });
const APPROVED: RestoreAuthorizationReply = { status: "APPROVED", payloadBase64: "cGF5bG9hZA==", signatureBase64: "c2ln" };
const FORM = { walletName: "Restored Wallet", phrase: "  Abandon ABOUT zoo ", passphrase: "", password: PASSWORD, confirmation: PASSWORD };

function setup(replies: RestoreAuthorizationReply[], overrides: Partial<RestoreDeps> = {}) {
  let prepared = 0;
  const deps = {
    prepareRestore: vi.fn(() => Promise.resolve(preparation(++prepared))),
    commitRestore: vi.fn(() => Promise.resolve(STORED)),
    cancelRestore: vi.fn(() => Promise.resolve(null)),
    publicInfo: vi.fn(() => Promise.resolve(STORED)),
    lock: vi.fn(() => Promise.resolve(null)),
    authorize: vi.fn(() => Promise.resolve(replies.shift() ?? APPROVED)),
    complete: vi.fn(() => Promise.resolve({})),
    resetSession: vi.fn(),
    onCommitted: vi.fn(),
    onFinalizingChange: vi.fn(),
    onRestored: vi.fn(),
    phraseRefusedText: () => ({ sentence: "phrase does not check out" }),
  };
  const flow = new RestoreFlow({ ...deps, ...overrides });
  return { deps, flow };
}

describe("restore from a recovery phrase", () => {
  it("sends the phrase trimmed and lower-cased, and restores an approved attempt", async () => {
    const { flow, deps } = setup([APPROVED]);
    const cleared = vi.fn();
    await flow.prepare(FORM, cleared);
    expect(deps.prepareRestore).toHaveBeenCalledWith("abandon about zoo", PASSWORD, "Restored Wallet", "", PASSWORD);
    expect(cleared).toHaveBeenCalledOnce();
    expect(deps.commitRestore).toHaveBeenCalledWith("attempt-1", APPROVED.payloadBase64, APPROVED.signatureBase64);
    expect(deps.complete).toHaveBeenCalledWith(STORED, "request-1", APPROVED.payloadBase64, APPROVED.signatureBase64);
    expect(deps.onFinalizingChange.mock.calls).toEqual([[true], [false]]);
    expect(deps.onRestored).toHaveBeenCalledOnce();
  });

  it("asks for a code, keeps the step on a rejected or locked code, upper-cases backup codes", async () => {
    const { flow, deps } = setup([{ status: "MFA_REQUIRED" }, { status: "MFA_REJECTED" }, { status: "MFA_LOCKED" }, APPROVED]);
    await flow.prepare(FORM, () => undefined);
    expect(flow.getSnapshot().factorStep).toBe(true);
    await flow.verifyCode("123456", false);
    expect(flow.getSnapshot()).toMatchObject({ factorStep: true, error: englishSentence(MFA_REJECTED_TEXT) });
    await flow.verifyCode(" 0123456789 ", false);
    expect(deps.authorize).toHaveBeenCalledTimes(2);
    await flow.verifyCode("00112233445566778899aabbccddeeff", true);
    expect(flow.getSnapshot()).toMatchObject({ factorStep: true, error: englishSentence(MFA_LOCKED_TEXT) });
    await flow.verifyCode("abcdef0123", true);
    expect(deps.authorize).toHaveBeenLastCalledWith("request-1", "proof", { backupCode: "ABCDEF0123" });
    expect(deps.cancelRestore).not.toHaveBeenCalled();
    expect(deps.onRestored).toHaveBeenCalledOnce();
  });

  it.each([
    ["another status", { status: "DENIED" }],
    ["an approval without its grant", { status: "APPROVED", payloadBase64: "x" }],
    ["a grant too long for the completion proof", { status: "APPROVED", payloadBase64: "A".repeat(4000), signatureBase64: "s" }],
  ])("refuses %s before anything is stored, and cancels the attempt", async (_name, reply) => {
    const { flow, deps } = setup([reply]);
    await flow.prepare(FORM, () => undefined);
    expect(deps.commitRestore).not.toHaveBeenCalled();
    expect(deps.cancelRestore).toHaveBeenCalledWith("attempt-1");
    expect(flow.getSnapshot().error).toEqual(englishSentence(NOT_AUTHORISED));
  });

  it.each([
    ["an expiry of 899 seconds", new Error("Invalid restoration session.")],
    ["a factor not completed", new Error("Invalid restoration session.")],
  ])("locks the stored wallet and warns when completion refuses %s", async (_name, failure) => {
    const { flow, deps } = setup([APPROVED], { complete: vi.fn(() => Promise.reject(failure)) });
    await flow.prepare(FORM, () => undefined);
    expect(deps.onCommitted).toHaveBeenCalledOnce();
    expect(deps.resetSession).toHaveBeenCalled();
    expect(deps.lock).toHaveBeenCalledOnce();
    expect(deps.onRestored).not.toHaveBeenCalled();
    expect(flow.getSnapshot().error).toEqual(englishSentence(COMPLETION_FAILED_TEXT));
  });

  // The panel's own sentences are marked English; the service's words come as they are.
  it.each([
    ["WALLET_NOT_FOUND", 404, englishSentence(RESTORE_REFUSAL_TEXTS["WALLET_NOT_FOUND"] ?? "")],
    ["RESTORE_EXPIRED", 401, englishSentence(RESTORE_REFUSAL_TEXTS["RESTORE_EXPIRED"] ?? "")],
    ["SIGNATURE_INVALID", 401, englishSentence(RESTORE_REFUSAL_TEXTS["SIGNATURE_INVALID"] ?? "")],
    ["SOMETHING_ELSE", 400, "refused by the service"],
  ])("shows the service's refusal %s as a sentence, keeps the phrase and empties the passwords", async (code, status, shown) => {
    const refusal = new ApiRuntimeError("AUTHENTICATION_FAILED", "refused by the service", { endpoint: "x", status }, code);
    const { flow, deps } = setup([], { authorize: vi.fn(() => Promise.reject(refusal)) });
    await flow.prepare(FORM, () => undefined);
    const state = flow.getSnapshot();
    expect(state.error).toEqual(shown);
    expect(deps.cancelRestore).toHaveBeenCalledWith("attempt-1");
    expect(state.clearCount).toBeGreaterThan(0);
    expect(state.phraseClearCount).toBe(0);
    await flow.cancel();
    expect(flow.getSnapshot().phraseClearCount).toBe(1);
  });

  // Only the core's exact refusal of the phrase is told in the user's words;
  // its other refusals, even ones that start alike, come as they are.
  it.each([
    ["the phrase refused, as a text", "invalid recovery phrase", { sentence: "phrase does not check out" }],
    ["the phrase refused, as an error", new Error("invalid recovery phrase"), { sentence: "phrase does not check out" }],
    ["a refusal that starts alike", "invalid recovery phrase: other", "invalid recovery phrase: other"],
    ["another refusal", "password confirmation does not match", "password confirmation does not match"],
  ])("shows the core's refusal of a preparation (%s), keeps the phrase and empties the passwords", async (_name, refusal, shown) => {
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
    const { flow, deps } = setup([], { prepareRestore: vi.fn(() => Promise.reject(refusal)) });
    const cleared = vi.fn();
    await flow.prepare(FORM, cleared);
    const state = flow.getSnapshot();
    expect(state.error).toEqual(shown);
    expect(cleared).toHaveBeenCalledOnce();
    expect(state.clearCount).toBeGreaterThan(0);
    expect(state.phraseClearCount).toBe(0);
    expect(deps.authorize).not.toHaveBeenCalled();
  });

  it("ignores an authorisation answer that arrives after the user cancelled", async () => {
    let answer: (reply: RestoreAuthorizationReply) => void = () => undefined;
    const { flow, deps } = setup([{ status: "MFA_REQUIRED" }]);
    await flow.prepare(FORM, () => undefined);
    deps.authorize.mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const verifying = flow.verifyCode("123456", false);
    await flow.cancel(); // the guard ignores it while verifying runs
    answer(APPROVED);
    await verifying;
    expect(deps.commitRestore).toHaveBeenCalledOnce();
  });

  it("drops a late answer for an attempt no longer pending", async () => {
    let answer: (reply: RestoreAuthorizationReply) => void = () => undefined;
    const { flow, deps } = setup([]);
    deps.authorize.mockImplementation(() => new Promise<RestoreAuthorizationReply>((resolve) => (answer = resolve)));
    const preparing = flow.prepare(FORM, () => undefined);
    await vi.waitFor(() => expect(deps.authorize).toHaveBeenCalled(), WAIT_LIMIT);
    flow.dispose();
    expect(deps.cancelRestore).toHaveBeenCalledWith("attempt-1");
    answer(APPROVED);
    await preparing;
    expect(deps.commitRestore).not.toHaveBeenCalled();
  });

  it("cancels natively when the panel goes during the factor step", async () => {
    const { flow, deps } = setup([{ status: "MFA_REQUIRED" }]);
    await flow.prepare(FORM, () => undefined);
    flow.dispose();
    expect(deps.cancelRestore).toHaveBeenCalledWith("attempt-1");
  });
});

describe("restore input rules", () => {
  it.each([
    [12, true],
    [13, false],
    [15, false],
    [18, true],
    [23, false],
    [24, true],
  ])("a phrase of %i words is accepted: %s", (count, accepted) => {
    expect(isPhraseLengthAccepted(` ${Array.from({ length: count }, () => "abandon").join("  \n")} `)).toBe(accepted);
  });

  it.each([
    ["123456", false, true],
    ["12345", false, false],
    ["1234567", false, false],
    ["0123456789", true, true],
    ["0123456789a", true, false],
    ["00112233445566778899AABBCCDDEEFF", true, true],
    ["123456", true, false],
  ])("the code %j in backup mode %s may be sent: %s", (code, backup, ready) => {
    expect(isCodeReady(code, backup)).toBe(ready);
  });

  it("fits a grant's completion proof within the core's 4096 bytes, and no more", () => {
    const signature = "s".repeat(88);
    const room = 4096 - ("OMBREVALE-WALLET-RESTORE-COMPLETE-v1".length + 64 + 88 + 3);
    expect(completionProofFits("p".repeat(room), signature)).toBe(true);
    expect(completionProofFits("p".repeat(room + 1), signature)).toBe(false);
  });
});
