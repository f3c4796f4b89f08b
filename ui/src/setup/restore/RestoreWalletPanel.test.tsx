// The restore form's answer to the core's refusals of a preparation: the
// refusal of a phrase whose words are all in the list is told in the user's
// language; the passwords are gone either way and the phrase stays; the
// focus goes to the phrase, or to the message of any other refusal.
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { type Locale, LocaleProvider } from "../../i18n";
import type { FakePageApi } from "../../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../../testing/fake-page-api";
import { passwordTexts } from "../password/password-texts";
import { setupText } from "../texts/setup-texts";
import { RestoreWalletPanel } from "./RestoreWalletPanel";

const ignore = () => undefined;
const PASSWORD = "Correct-Horse-7-Battery";
// Every word is in the list; the last one's checksum does not hold.
const PHRASE = Array.from({ length: 12 }, () => "abandon").join(" ");

let fake: FakePageApi;
let uninstall: () => void;

beforeEach(() => {
  fake = createFakePageApi();
  uninstall = installFakePageApi(fake);
});
afterEach(() => uninstall());

function showPanel(locale: Locale) {
  const storage = { getItem: () => locale, setItem: ignore };
  render(
    <LocaleProvider storage={storage}>
      <RestoreWalletPanel onRestored={ignore} onCommitted={ignore} onFinalizingChange={ignore} />
    </LocaleProvider>,
  );
}

async function submitRefused(locale: Locale, refusal: string) {
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
  fake.handle("prepare_wallet_restore", () => Promise.reject(refusal));
  showPanel(locale);
  const change = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
  change(setupText(locale, "recoveryPhrase"), PHRASE);
  change(setupText(locale, "newVaultPassword"), PASSWORD);
  change(passwordTexts(locale).confirm, PASSWORD);
  fireEvent.click(screen.getByRole("button", { name: "Continue securely" }));
  return screen.findByRole("alert");
}

function expectPasswordsGonePhraseKept(locale: Locale) {
  expect(fake.argsOf("prepare_wallet_restore")).toHaveLength(1);
  expect(screen.getByLabelText(setupText(locale, "recoveryPhrase"))).toHaveValue(PHRASE);
  expect(screen.getByLabelText(setupText(locale, "newVaultPassword"))).toHaveValue("");
  expect(screen.getByLabelText(passwordTexts(locale).confirm)).toHaveValue("");
}

describe("the core refuses the recovery phrase", () => {
  it.each(["en-US", "ar", "fa"] as const)("in %s, the form says the phrase does not check out", async (locale) => {
    const alert = await submitRefused(locale, "invalid recovery phrase");
    const text = setupText(locale, "recoveryPhraseChecksum");
    expect(alert).toHaveTextContent(text);
    expect(alert).not.toHaveTextContent("invalid recovery phrase");
    // The locale's own text, in the page's direction: not an English fallback.
    expect(screen.getByText(text)).not.toHaveAttribute("lang", "en");
    expectPasswordsGonePhraseKept(locale);
    // The phrase is what to correct: the focus is there, and the field says why.
    const field = screen.getByLabelText(setupText(locale, "recoveryPhrase"));
    await waitFor(() => expect(field).toHaveFocus());
    expect(field).toHaveAttribute("aria-invalid", "true");
    expect(field).toHaveAccessibleDescription(text);
  });

  it.each([
    ["en-US", "invalid recovery phrase: unexpected"],
    ["ar", "password confirmation does not match"],
  ] as const)("in %s, another refusal %j is shown as the core wrote it", async (locale, refusal) => {
    const alert = await submitRefused(locale, refusal);
    expect(alert).toHaveTextContent(refusal);
    expect(alert).not.toHaveTextContent(setupText(locale, "recoveryPhraseChecksum"));
    expectPasswordsGonePhraseKept(locale);
    // The focus is on the message; the phrase is not the one marked.
    await waitFor(() => expect(alert).toHaveFocus());
    expect(screen.getByLabelText(setupText(locale, "recoveryPhrase"))).toHaveAttribute("aria-invalid", "false");
  });
});
