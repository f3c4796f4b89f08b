import { render, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";

import type { Locale } from "../i18n";
import { LocaleContext, OUTSIDE_PROVIDER } from "../i18n/locale-context";
import { ContactPicker } from "./ContactPicker";
import { ContactsPanel } from "./ContactsPanel";

vi.mock("../session/use-session-identity", () => ({ useWalletSessionIdentity: () => "srv-wallet-1" }));
vi.mock("../api/client/bitcoin-status", () => ({ useGetBitcoinOperationalStatus: () => ({ data: undefined }) }));

// A native book of one contact, read-only: these tests never save.
vi.mock("./page-book-service", async () => {
  const { BookService } = await import("./book-service");
  const { walletInfo } = await import("../testing/fake-gate-session");
  const { bytesToWords, encodeBech32 } = await import("../payments/bech32");
  const anna = {
    id: "00000000-0000-4000-8000-000000000001",
    name: "Anna",
    privateAddress: encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(3))], "bech32m"),
    bitcoinAddress: "",
    network: "mainnet",
  };
  const book = JSON.stringify({ contacts: [anna], revision: "1".padStart(64, "0") });
  return {
    pageBookService: new BookService({
      inShell: () => true,
      sessionWalletId: () => "srv-wallet-1",
      publicInfo: () => Promise.resolve(walletInfo()),
      readContacts: () => Promise.resolve(book),
      writeContacts: () => Promise.reject(new Error("not in these tests")),
      openLegacy: () =>
        Promise.resolve({
          get: () => Promise.resolve(undefined),
          deleteIfUnchanged: () => Promise.resolve("missing" as const),
          close: () => undefined,
        }),
      subtle: () => globalThis.crypto.subtle,
      newId: () => globalThis.crypto.randomUUID(),
    }),
  };
});

function inLocale(locale: Locale, element: ReactElement) {
  return render(<LocaleContext.Provider value={{ ...OUTSIDE_PROVIDER, locale }}>{element}</LocaleContext.Provider>);
}

describe("the contact search fields", () => {
  // Empty, a field with dir=auto counts as left to right and puts an Arabic
  // placeholder on the wrong side; typed text takes its own direction.
  it.each([
    ["the contacts tab", () => <ContactsPanel />],
    ["the Send picker", () => <ContactPicker kind="private" network="mainnet" recipient="" onChoose={() => undefined} />],
  ])("of %s take the page's direction while empty and the text's once typed", async (_name, panel) => {
    inLocale("ar", panel());
    const search = screen.getByRole("searchbox");
    await waitFor(() => expect(search).toBeEnabled());
    expect(search).not.toHaveAttribute("dir");
    await userEvent.type(search, "Anna");
    expect(search).toHaveAttribute("dir", "auto");
    await userEvent.clear(search);
    expect(search).not.toHaveAttribute("dir");
  });
});

describe("the contacts tab", () => {
  it.each([
    ["the editor", "Add contact", () => screen.getByRole("form", { name: "Add contact" }), () => screen.getByRole("textbox", { name: "Contact name" })],
    ["the delete confirmation", "Delete Anna", () => screen.getByRole("alertdialog"), () => screen.getByRole("button", { name: "Cancel" })],
  ] as const)("closes %s on Escape and gives the focus back to its opener", async (_name, opener, shown, focusedInside) => {
    const user = userEvent.setup();
    inLocale("en-US", <ContactsPanel />);
    const button = await screen.findByRole("button", { name: opener });
    await waitFor(() => expect(button).toBeEnabled());
    await user.click(button);
    const open = shown();
    await waitFor(() => expect(focusedInside()).toHaveFocus());
    await user.keyboard("{Escape}");
    expect(open).not.toBeInTheDocument();
    await waitFor(() => expect(button).toHaveFocus());
    expect(screen.getByText("Anna")).toBeInTheDocument();
  });
});
