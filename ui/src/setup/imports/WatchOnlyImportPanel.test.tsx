import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { type Locale, LocaleProvider } from "../../i18n";
import type { FakePageApi } from "../../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../../testing/fake-page-api";
import { setupText } from "../texts/setup-texts";
import { WatchOnlyImportPanel } from "./WatchOnlyImportPanel";

let fake: FakePageApi;
let uninstall: () => void;

beforeEach(() => {
  fake = createFakePageApi();
  uninstall = installFakePageApi(fake);
});
afterEach(() => uninstall());

function showPanel(locale: Locale, onImported = vi.fn()) {
  const storage = { getItem: () => locale, setItem: () => undefined };
  render(
    <LocaleProvider storage={storage}>
      <WatchOnlyImportPanel onImported={onImported} />
    </LocaleProvider>,
  );
}

async function importSource(locale: Locale, refusal: string) {
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the program refuses with plain strings
  fake.handle("import_watch_only_wallet", () => Promise.reject(refusal));
  showPanel(locale);
  await userEvent.type(screen.getByLabelText(setupText(locale, "publicSource")), "tpubDC8msFGeGuwnKG9Upg7DM2b4DaRqg3CUZa5g8v2SRQ6K4NSkxUgd7HsL2XVWbVm39yBA4LAxysQAm397zwQSQoQgewGiYZqrA9DsP4zbQ1");
  await userEvent.click(screen.getByRole("button", { name: setupText(locale, "importWatchOnly") }));
  return screen.findByRole("alert");
}

describe("a refused watch-only source", () => {
  // The commonest refusals say what to check, in the page's language; any other is shown as the program wrote it.
  it.each([
    ["en-US", "watch-only import is invalid: invalid extended public key", setupText("en-US", "watchOnlyBadExtendedKey")],
    ["fa", "watch-only import is invalid: invalid extended public key", setupText("fa", "watchOnlyBadExtendedKey")],
    ["ar", "watch-only import is invalid: invalid bitcoin address", setupText("ar", "watchOnlyBadAddress")],
    ["de", "watch-only import is invalid: address belongs to another network", setupText("de", "watchOnlyAddressNetwork")],
    ["en-US", "watch-only import is invalid: mainnet xpub is not accepted", "watch-only import is invalid: mainnet xpub is not accepted"],
    ["en-US", "invalid extended public key", "invalid extended public key"],
  ] as const)("in %s, %s reads: %s", async (locale, refusal, shown) => {
    const alert = await importSource(locale, refusal);
    expect(alert).toHaveTextContent(shown);
    expect(fake.argsOf("import_watch_only_wallet")).toHaveLength(1);
  });

  it("names the label's placeholder in the page's language, without turning the field's direction", () => {
    showPanel("fa");
    const label = screen.getByLabelText(setupText("fa", "label"));
    expect(label).toHaveAttribute("placeholder", setupText("fa", "tracker"));
    expect(label).not.toHaveAttribute("lang");
  });
});
