// The set-up forms' fields that say why a disabled button stays disabled:
// the restore form's recovery phrase and both forms' wallet name.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { type Locale, LocaleProvider } from "../i18n";
import { formatCount } from "../i18n/numbers";
import { FEEDBACK_PAUSE_MS } from "../shared/field-pause";
import { CreateWalletPanel } from "./create/CreateWalletPanel";
import { RestoreWalletPanel } from "./restore/RestoreWalletPanel";
import { isolatedOutsideText } from "../shared/outside-text";
import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { passwordTexts } from "./password/password-texts";
import { setupText } from "./texts/setup-texts";

type Panel = "create" | "restore";

const BUTTON: Readonly<Record<Panel, (locale: Locale) => string>> = {
  create: (locale) => setupText(locale, "generateWallet"),
  restore: () => "Continue securely",
};

const ignore = () => undefined;

// The pause is the page's timer, driven here by hand; the fields are changed
// and left through their events, which wait on no timer of their own.
let fake: FakePageApi;
let uninstall: () => void;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  fake = createFakePageApi();
  uninstall = installFakePageApi(fake);
});
afterEach(() => {
  uninstall();
  vi.useRealTimers();
});

function showPanel(panel: Panel, locale: Locale) {
  const storage = { getItem: () => locale, setItem: ignore };
  render(
    <LocaleProvider storage={storage}>
      {panel === "create" ? (
        <CreateWalletPanel onCreated={ignore} />
      ) : (
        <RestoreWalletPanel onRestored={ignore} onCommitted={ignore} onFinalizingChange={ignore} />
      )}
    </LocaleProvider>,
  );
}

const pause = () => act(() => vi.advanceTimersByTimeAsync(FEEDBACK_PAUSE_MS));
const change = (field: HTMLElement, value: string) => fireEvent.change(field, { target: { value } });

/** `count` words apart by runs of white space, with white space around, as a pasted phrase may be. */
function words(count: number): string {
  return ` ${Array.from({ length: count }, () => "abandon").join("  \n")} `;
}

function expectRefused(field: HTMLElement, text: string) {
  expect(field).toHaveAttribute("aria-invalid", "true");
  expect(field).toHaveAccessibleDescription(text);
  // Every locale has its own text: none is shown marked as an English fallback.
  expect(screen.getByText(text)).not.toHaveAttribute("lang", "en");
}

/**
 * The panel's button refuses a press: "Generate Wallet" is marked
 * unavailable (it stays a stop of the keyboard, to say why), "Continue
 * securely" is disabled. Either way a press sends nothing.
 */
function expectUnavailable(panel: Panel, locale: Locale): HTMLElement {
  const button = screen.getByRole("button", { name: BUTTON[panel](locale) });
  if (panel === "create") {
    expect(button).toHaveAttribute("aria-disabled", "true");
    fireEvent.click(button);
    expect(fake.argsOf("create_wallet")).toEqual([]);
  } else {
    expect(button).toBeDisabled();
  }
  return button;
}

function expectAccepted(field: HTMLElement) {
  expect(field).toHaveAttribute("aria-invalid", "false");
  expect(field).not.toHaveAttribute("aria-describedby");
}

describe("the recovery phrase says how many words it holds", () => {
  it.each([
    ["en-US", 11, true],
    ["en-US", 12, false],
    ["en-US", 13, true],
    ["en-US", 23, true],
    ["en-US", 24, false],
    ["ar", 11, true],
    ["ar", 18, false],
    ["ar", 13, true],
  ] as const)("in %s, %i words refused: %s", async (locale, count, refused) => {
    showPanel("restore", locale);
    const field = screen.getByLabelText(setupText(locale, "recoveryPhrase"));
    const text = setupText(locale, "recoveryPhraseWordCount", { count: formatCount(locale, count) });
    change(field, words(count));
    // Not while the user is still typing.
    expectAccepted(field);
    await pause();
    if (!refused) {
      expectAccepted(field);
      expect(screen.queryByText(text)).toBeNull();
      return;
    }
    expectRefused(field, text);
    expect(screen.getByRole("button", { name: BUTTON.restore(locale) })).toBeDisabled();
    // Fixed: the message goes.
    change(field, words(12));
    await pause();
    expectAccepted(field);
    expect(screen.queryByText(text)).toBeNull();
  });

  it("names a field of white space alone, once the user leaves it", async () => {
    showPanel("restore", "en-US");
    const field = screen.getByLabelText("Recovery Phrase");
    change(field, "   ");
    fireEvent.blur(field);
    expectRefused(field, "A recovery phrase has 12, 18 or 24 words. This one has 0.");
    // Emptied again, it holds no text to count.
    change(field, "");
    await pause();
    expectAccepted(field);
  });
});

describe("the recovery phrase names a word that is not in the list", () => {
  const phrase = (word: string) => `${"abandon ".repeat(4)}${word} ${"abandon ".repeat(18)}art`;
  const PASSWORD = "Correct-Horse-7-Battery";

  it.each([
    ["en-US", "famus"],
    ["ar", "Famus"],
    ["fa", "فاموس"],
  ] as const)("in %s, %s", async (locale, word) => {
    showPanel("restore", locale);
    const field = screen.getByLabelText(setupText(locale, "recoveryPhrase"));
    change(field, phrase(word));
    change(screen.getByLabelText(setupText(locale, "newVaultPassword")), PASSWORD);
    change(screen.getByLabelText(passwordTexts(locale).confirm), PASSWORD);
    await pause();
    const isolated = isolatedOutsideText(word);
    const text = setupText(locale, "recoveryPhraseUnknownWord", { number: formatCount(locale, 5), word: isolated });
    expectRefused(field, text);
    // Nothing is sent, and the passwords typed stay.
    const button = screen.getByRole("button", { name: BUTTON.restore(locale) });
    expect(button).toBeDisabled();
    fireEvent.submit(button);
    expect(fake.argsOf("prepare_wallet_restore")).toEqual([]);
    expect(screen.getByLabelText(setupText(locale, "newVaultPassword"))).toHaveValue(PASSWORD);
    change(field, phrase("famous"));
    await pause();
    expectAccepted(field);
    expect(button).toBeEnabled();
  });

  it("does not judge the last word while it is still being typed", async () => {
    showPanel("restore", "en-US");
    const field = screen.getByLabelText("Recovery Phrase");
    change(field, "abandon abandon aban");
    await pause();
    expectRefused(field, "A recovery phrase has 12, 18 or 24 words. This one has 3.");
    change(field, "abandon aban ");
    await pause();
    expectRefused(field, setupText("en-US", "recoveryPhraseUnknownWord", { number: "2", word: isolatedOutsideText("aban") }));
  });
});

describe("the wallet name asks for a name", () => {
  it.each([
    ["create", "en-US", ""],
    ["create", "en-US", "   "],
    ["restore", "en-US", ""],
    ["restore", "en-US", "   "],
    ["create", "ar", "   "],
    ["restore", "ar", ""],
  ] as const)("%s in %s, name %j", async (panel, locale, name) => {
    showPanel(panel, locale);
    const field = screen.getByLabelText(setupText(locale, "walletName"));
    const text = setupText(locale, "walletNameRequired");
    if (name === "" && panel === "create") {
      // The name starts empty: left, it counts as touched.
      fireEvent.blur(field);
    } else {
      change(field, name);
      expectAccepted(field);
      await pause();
    }
    expectRefused(field, text);
    expectUnavailable(panel, locale);
    change(field, "Savings");
    await pause();
    expectAccepted(field);
    expect(screen.queryByText(text)).toBeNull();
  });
});

describe("a name never typed", () => {
  it.each(["en-US", "ar"] as const)("in %s, is asked for once the passwords are ready", async (locale) => {
    showPanel("create", locale);
    const name = screen.getByLabelText(setupText(locale, "walletName"));
    const text = setupText(locale, "walletNameRequired");
    change(screen.getByLabelText(setupText(locale, "vaultPassword")), "Correct-Horse-7-Battery");
    await pause();
    expectAccepted(name);
    change(screen.getByLabelText(passwordTexts(locale).confirm), "Correct-Horse-7-Battery");
    expectRefused(name, text);
    // The name is all that holds the button: the button says so too.
    const button = expectUnavailable("create", locale);
    expect(button).toHaveAccessibleDescription(text);
    change(name, "Savings");
    expect(button).toHaveAttribute("aria-disabled", "false");
    expect(button).not.toHaveAttribute("aria-describedby");
  });
});

describe("a confirmation that differs", () => {
  it.each([
    ["create", "en-US"],
    ["restore", "en-US"],
    ["create", "fa"],
    ["restore", "ar"],
  ] as const)("%s in %s, is marked invalid and described by the mismatch", (panel, locale) => {
    showPanel(panel, locale);
    const password = screen.getByLabelText(setupText(locale, panel === "create" ? "vaultPassword" : "newVaultPassword"));
    const confirmation = screen.getByLabelText(passwordTexts(locale).confirm);
    change(password, "Correct-Horse-7-Battery");
    expectAccepted(confirmation);
    change(confirmation, "Correct-Horse-7-Batter");
    expect(confirmation).toHaveAttribute("aria-invalid", "true");
    expect(confirmation).toHaveAccessibleDescription(passwordTexts(locale).mismatch);
    change(confirmation, "Correct-Horse-7-Battery");
    expectAccepted(confirmation);
  });
});

describe("a fresh form", () => {
  it.each(["create", "restore"] as const)("%s says nothing about fields the user has not touched", async (panel) => {
    showPanel(panel, "en-US");
    await pause();
    for (const field of [screen.getByLabelText("Wallet Name"), ...(panel === "restore" ? [screen.getByLabelText("Recovery Phrase")] : [])]) {
      expectAccepted(field);
    }
    expect(screen.queryByText("Enter a name for the wallet.")).toBeNull();
    expect(screen.queryByText(/A recovery phrase has/)).toBeNull();
  });
});
