import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { pageTimers } from "../../shared/timers";
import type { CreatedWallet, PublicWalletInfo } from "../../native/native-wallet";
import { type CreationDeps, CreationFlow, SLOW_CREATION_MS, SLOW_CREATION_NOTICE } from "./creation-flow";
import { englishSentence } from "../panel-message";

const PASSWORD = "Correct-Horse-7-Battery";
const WORDS = Array.from({ length: 24 }, (_, i) => `word${String(i + 1)}`);
const CREATED: CreatedWallet = {
  wallet: { wallet_id: "pending-1" } as PublicWalletInfo,
  recovery_words: WORDS,
  verification_indices: [3, 11, 20],
};

function setup(overrides: Partial<CreationDeps> = {}) {
  const deps = {
    create: vi.fn(() => Promise.resolve(CREATED)),
    verifyRecoveryWords: vi.fn(() => Promise.resolve({ wallet_id: "pending-1" } as PublicWalletInfo)),
    cancelCreation: vi.fn(() => Promise.resolve(null)),
    resetSession: vi.fn(),
    timers: pageTimers,
    onCreated: vi.fn(),
    incorrectWordsText: () => "wrong words",
    ...overrides,
  };
  return { deps, flow: new CreationFlow(deps) };
}

async function atCheck(overrides: Partial<CreationDeps> = {}) {
  const made = setup(overrides);
  await made.flow.generate("Savings", PASSWORD, PASSWORD, () => undefined);
  made.flow.showCheck();
  return made;
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("wallet creation", () => {
  it("clears the passwords once the command has started, and shows the words and asked positions", async () => {
    const { flow, deps } = setup();
    const cleared = vi.fn();
    await flow.generate("Savings", PASSWORD, PASSWORD, cleared);
    expect(deps.create).toHaveBeenCalledWith(PASSWORD, "Savings", PASSWORD);
    expect(cleared).toHaveBeenCalledOnce();
    expect(deps.resetSession).toHaveBeenCalledOnce();
    expect(flow.getSnapshot()).toMatchObject({ step: "words", words: WORDS, indices: [3, 11, 20], busy: false });
  });

  it.each([
    ["a password the rules refuse", "Savings", "short", "short"],
    ["a different confirmation", "Savings", PASSWORD, `${PASSWORD}x`],
    ["a blank name", "  ", PASSWORD, PASSWORD],
  ])("sends nothing for %s", async (_name, walletName, password, confirmation) => {
    const { flow, deps } = setup();
    await flow.generate(walletName, password, confirmation, () => undefined);
    expect(deps.create).not.toHaveBeenCalled();
  });

  it("ignores a second press while one creation runs, and shows the slow notice after 30 s", async () => {
    let finish: (created: CreatedWallet) => void = () => undefined;
    const { flow, deps } = setup({ create: vi.fn(() => new Promise<CreatedWallet>((resolve) => (finish = resolve))) });
    const first = flow.generate("Savings", PASSWORD, PASSWORD, () => undefined);
    void flow.generate("Savings", PASSWORD, PASSWORD, () => undefined);
    expect(deps.create).toHaveBeenCalledOnce();
    vi.advanceTimersByTime(SLOW_CREATION_MS);
    expect(flow.getSnapshot().error).toEqual(englishSentence(SLOW_CREATION_NOTICE));
    finish(CREATED);
    await first;
    expect(flow.getSnapshot()).toMatchObject({ step: "words", error: "" });
  });

  it.each([
    ["with padding and capitals", [" Word3 ", "WORD11", "word20\t"], true],
    ["with one wrong word", ["word3", "word12", "word20"], false],
  ])("checks answers %s before sending anything", async (_name, answers, accepted) => {
    const { flow, deps } = await atCheck();
    await flow.verify(answers);
    if (accepted) {
      expect(deps.verifyRecoveryWords).toHaveBeenCalledWith("pending-1", [3, 11, 20], ["word3", "word11", "word20"]);
      expect(deps.onCreated).toHaveBeenCalledOnce();
      expect(flow.getSnapshot().words).toEqual([]);
    } else {
      expect(deps.verifyRecoveryWords).not.toHaveBeenCalled();
      expect(flow.getSnapshot().error).toBe("wrong words");
    }
  });

  it("shows the core's refusal of the check", async () => {
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
    const { flow } = await atCheck({ verifyRecoveryWords: vi.fn(() => Promise.reject("invalid signing request")) });
    await flow.verify(["word3", "word11", "word20"]);
    expect(flow.getSnapshot()).toMatchObject({ step: "check", error: "invalid signing request", busy: false });
  });

  it.each([
    ["while creation runs: as soon as it returns", "running"],
    ["on the words step: at once", "words"],
    ["on the check step: at once", "check"],
  ])("cancels the pending wallet when the panel goes %s", async (_name, step) => {
    let finish: (created: CreatedWallet) => void = () => undefined;
    const { flow, deps } = setup({
      create: vi.fn(() => new Promise<CreatedWallet>((resolve) => (finish = resolve))),
    });
    const generating = flow.generate("Savings", PASSWORD, PASSWORD, () => undefined);
    if (step !== "running") {
      finish(CREATED);
      await generating;
      if (step === "check") {
        flow.showCheck();
      }
    }
    flow.dispose();
    if (step === "running") {
      expect(deps.cancelCreation).not.toHaveBeenCalled();
      finish(CREATED);
      await generating;
    }
    expect(deps.cancelCreation).toHaveBeenCalledWith("pending-1");
    expect(flow.getSnapshot().words).toEqual([]);
  });

  it("leaves nothing to cancel after a successful check", async () => {
    const { flow, deps } = await atCheck();
    await flow.verify(["word3", "word11", "word20"]);
    flow.dispose();
    expect(deps.cancelCreation).not.toHaveBeenCalled();
  });
});
