// The set-up forms' fields that say why a disabled button stays disabled:
// the restore form's recovery phrase and both forms' wallet name.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { type Locale, LocaleProvider } from "../i18n";
import { formatCount } from "../i18n/numbers";
import { FEEDBACK_PAUSE_MS } from "../shared/field-pause";
import { CreateWalletPanel } from "./create/CreateWalletPanel";
import { RestoreWalletPanel } from "./restore/RestoreWalletPanel";
import { setupText } from "./texts/setup-texts";

type Panel = "create" | "restore";

const BUTTON: Readonly<Record<Panel, (locale: Locale) => string>> = {
  create: (locale) => setupText(locale, "generateWallet"),
  restore: () => "Continue securely",
};

const ignore = () => undefined;

// The pause is the page's timer, driven here by hand; the fields are changed
// and left through their events, which wait on no timer of their own.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});
afterEach(() => {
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
    expect(screen.getByRole("button", { name: BUTTON[panel](locale) })).toBeDisabled();
    change(field, "Savings");
    await pause();
    expectAccepted(field);
    expect(screen.queryByText(text)).toBeNull();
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
