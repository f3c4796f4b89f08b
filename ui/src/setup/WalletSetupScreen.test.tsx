import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Router } from "wouter";
import { memoryLocation } from "wouter/memory-location";

import { AccessContext, OUTSIDE_ACCESS_GATE } from "../gates/access/access-context";
import { type Locale, LocaleProvider } from "../i18n";
import { pagerTexts } from "../shared/pager-texts";
import type { PublicWalletInfo } from "../native/native-wallet";
import type * as SessionModule from "../session/service-session";
import { getDesktopSession, resetDesktopSession } from "../session/service-session";
import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { walletInfo } from "../testing/fake-gate-session";
import { resumeSetupViewAfterReset, takeResumedSetupView } from "./resume-view";
import { setupText } from "./texts/setup-texts";
import { WalletSetupScreen, type WalletSetupScreenProps } from "./WalletSetupScreen";

vi.mock("../session/service-session", async (importOriginal) => ({
  ...(await importOriginal<typeof SessionModule>()),
  resetDesktopSession: vi.fn(),
  getDesktopSession: vi.fn(() => Promise.reject(new Error("no session"))),
}));

const PASSWORD = "Correct-Horse-7-Battery";

function wallet(n: number, changes: Partial<PublicWalletInfo> = {}): PublicWalletInfo {
  return { ...walletInfo(), wallet_id: `w${String(n)}`, wallet_name: `Wallet ${String(n)}`, backup_verified: true, ...changes };
}

let fake: FakePageApi;
let uninstall: () => void;
let wallets: PublicWalletInfo[];
let active: PublicWalletInfo | null;

beforeEach(() => {
  wallets = [];
  active = null;
  fake = createFakePageApi({
    handlers: {
      list_local_wallets: () => wallets,
      get_public_wallet_info: () => {
        if (active === null) {
          // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
          throw "wallet is locked";
        }
        return active;
      },
      security_status: () => ({ state: active === null ? "LOCKED" : "UNLOCKED" }),
      lock_wallet: () => {
        active = null;
        return null;
      },
    },
  });
  uninstall = installFakePageApi(fake);
  vi.mocked(resetDesktopSession).mockClear();
  vi.mocked(getDesktopSession).mockImplementation(() => Promise.reject(new Error("no session")));
});

afterEach(() => {
  uninstall();
  takeResumedSetupView();
});

function showScreen(props: WalletSetupScreenProps = {}, canCreateWallet = true, path = "/wallet-setup", locale: Locale = "en-US") {
  const location = memoryLocation({ path, record: true });
  const storage = { getItem: () => locale, setItem: () => undefined };
  render(
    <LocaleProvider storage={storage}>
      <AccessContext.Provider value={{ ...OUTSIDE_ACCESS_GATE, canCreateWallet }}>
        <Router hook={location.hook}>
          <WalletSetupScreen {...props} />
        </Router>
      </AccessContext.Provider>
    </LocaleProvider>,
  );
  return location;
}

async function tile(name: string): Promise<HTMLElement> {
  const menu = await screen.findByTestId("setup-menu");
  return within(menu)
    .getAllByRole("button")
    .find((button) => button.getAttribute("data-tile") === name) as HTMLElement;
}

async function tiles(): Promise<string[]> {
  const menu = await screen.findByTestId("setup-menu");
  return within(menu)
    .getAllByRole("button")
    .map((button) => button.getAttribute("data-tile") ?? "");
}

describe("the set-up menu", () => {
  it.each([
    [false, true, false, ["create", "restore", "import"]],
    [false, false, false, ["restore", "import"]],
    [true, true, false, ["open", "create", "restore", "import"]],
    [true, true, true, ["open", "restore", "import"]],
    [false, true, true, ["restore", "import"]],
  ])("with wallets %s, creation allowed %s, existing-only %s: %j", async (hasWallets, canCreate, existingOnly, expected) => {
    wallets = hasWallets ? [wallet(1)] : [];
    showScreen({ existingOnly }, canCreate);
    expect(await tiles()).toEqual(expected);
  });

  it.each(["en-US", "ar", "fa", "de"] as const)("leads back to the menu in %s's own words", async (locale) => {
    showScreen({}, true, "/wallet-setup", locale);
    await userEvent.click(await tile("restore"));
    const back = await screen.findByRole("button", { name: setupText(locale, "backToMenu") });
    // The button holds the text itself: no English mark around it.
    expect(screen.getByText(setupText(locale, "backToMenu"))).toBe(back);
    await userEvent.click(back);
    expect(await tiles()).toEqual(["create", "restore", "import"]);
  });

  it("shows the authenticator view on its route whatever the wallets", async () => {
    wallets = [wallet(1)];
    showScreen({}, true, "/wallet-setup/authenticator");
    await waitFor(() => expect(screen.queryByRole("status")).toBeNull());
    expect(screen.queryByTestId("setup-menu")).toBeNull();
    expect(fake.argsOf("list_local_wallets")).toEqual([]);
  });

  it("locks and ends the session of an unlocked wallet before creation opens", async () => {
    wallets = [wallet(1)];
    showScreen();
    await tiles();
    active = wallets[0] ?? null;
    await userEvent.click(screen.getByRole("button", { name: /Create New Wallet/ }));
    await screen.findByRole("button", { name: "Generate Wallet" });
    expect(fake.argsOf("lock_wallet")).toHaveLength(1);
    expect(resetDesktopSession).toHaveBeenCalled();
  });
});

describe("coming back after the gates show the screen anew", () => {
  it.each([
    ["the menu", false],
    ["the wallet list", true],
  ])("a view asked for just before replaces %s", async (_, unlocked) => {
    wallets = [wallet(1)];
    active = unlocked ? (wallets[0] ?? null) : null;
    resumeSetupViewAfterReset("create");
    showScreen();
    expect(await screen.findByRole("button", { name: "Generate Wallet" })).toBeInTheDocument();
    // The focus went with the screen that was: it is given to the form's heading.
    expect(screen.getByRole("heading", { name: "Create New Wallet" })).toHaveFocus();
  });
});

describe("entering a wallet in existing-wallets-only mode", () => {
  it.each([
    ["checked", "/wallet-setup", null],
    ["mfa-required", "/wallet-setup/authenticator", "Authenticator verification is required before wallet access."],
    ["denied", "/wallet-setup", "Access could not be confirmed. Please try again."],
  ] as const)("after an unlock, the access gate's answer %s", async (answer, where, error) => {
    wallets = [wallet(1)];
    fake.handle("unlock_wallet", () => {
      active = wallets[0] ?? null;
      return active;
    });
    const onEnterExistingWallet = vi.fn(() => Promise.resolve(answer));
    const memory = showScreen({ existingOnly: true, onEnterExistingWallet });
    await userEvent.click(await screen.findByRole("button", { name: /Open Existing Wallet/ }));
    await userEvent.click(await screen.findByRole("button", { name: "Open Wallet" }));
    await userEvent.type(screen.getByPlaceholderText("Vault Password"), PASSWORD);
    await userEvent.click(screen.getByRole("button", { name: "Unlock Wallet" }));
    await waitFor(() => expect(onEnterExistingWallet).toHaveBeenCalledOnce());
    // The screen never navigates to the wallet by itself: the access gate decides.
    await waitFor(() => expect(memory.history.at(-1)).toBe(where));
    if (error === null) {
      expect(screen.queryByRole("alert")).toBeNull();
    } else if (answer !== "mfa-required") {
      expect(await screen.findByRole("alert")).toHaveTextContent(error);
    }
  });
});

describe("the wallet list", () => {
  async function openList(count: number, changes: (i: number) => Partial<PublicWalletInfo> = () => ({})) {
    wallets = Array.from({ length: count }, (_, i) => wallet(i + 1, changes(i)));
    showScreen();
    await userEvent.click((await screen.findAllByRole("button", { name: /Open Existing Wallet/ }))[0] as HTMLElement);
  }

  it("pages seven wallets six and one, with the pager's ends disabled", async () => {
    await openList(7);
    expect(await screen.findByRole("heading", { level: 2, name: /1–6 \/ 7 Local Wallets/ })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Previous page" })).toHaveAttribute("aria-disabled", "true");
    await userEvent.click(screen.getByRole("button", { name: "Next page" }));
    expect(screen.getByRole("heading", { level: 2, name: /7–7 \/ 7 Local Wallets/ })).toBeInTheDocument();
    // The button that reached the end keeps the focus and says it is unavailable.
    expect(screen.getByRole("button", { name: "Next page" })).toHaveAttribute("aria-disabled", "true");
    expect(screen.getByRole("button", { name: "Next page" })).toHaveFocus();
  });

  it("names its pager in the page's language", async () => {
    wallets = Array.from({ length: 7 }, (_, i) => wallet(i + 1));
    showScreen({}, true, "/wallet-setup", "fa");
    await userEvent.click(await tile("open"));
    const names = pagerTexts("fa");
    expect(await screen.findByRole("button", { name: names.previous })).toHaveAttribute("aria-disabled", "true");
    expect(screen.getByRole("button", { name: names.next })).toHaveAttribute("aria-disabled", "false");
  });

  // The question runs in the page's direction whatever the name's; only the
  // name is isolated, in its own. Persian has no removal title of its own:
  // its English is marked as such.
  it.each([
    ["fa", "Main", "\u2066Main\u2069", "en"],
    ["fa", "محفظة الادخار", "\u2067محفظة الادخار\u2069", "en"],
    ["de", "Main", "\u2066Main\u2069", null],
    ["de", "محفظة الادخار", "\u2067محفظة الادخار\u2069", null],
  ] as const)("asks in %s about %s in the page's direction", async (locale, name, isolated, titleLanguage) => {
    wallets = [wallet(1, { wallet_kind: "watch_only", wallet_name: name })];
    showScreen({}, true, "/wallet-setup", locale);
    await userEvent.click(await tile("open"));
    const card = await screen.findByRole("listitem");
    await userEvent.click(within(card).getAllByRole("button")[0] as HTMLElement);
    await userEvent.click(within(card).getByRole("button", { expanded: false }));
    await userEvent.click(within(within(card).getByTestId("wallet-removal")).getByRole("button"));
    const dialog = await screen.findByRole("alertdialog");
    const question = within(dialog).getByText((text) => text.includes(isolated));
    expect(question).not.toHaveAttribute("dir");
    // The sentence opens with the name, after its quotation mark.
    expect(question.textContent?.indexOf(isolated)).toBe(1);
    expect(within(dialog).getByText(setupText(locale, "removeLocalWallet")).getAttribute("lang")).toBe(titleLanguage);
  });

  it("unlocks from 12 characters, clears the field at once and enters the wallet", async () => {
    await openList(1, () => ({ backup_verified: false }));
    fake.handle("unlock_wallet", () => {
      active = wallets[0] ?? null;
      return active;
    });
    await userEvent.click(await screen.findByRole("button", { name: "Open Wallet" }));
    const field = screen.getByPlaceholderText("Vault Password");
    const unlock = screen.getByRole("button", { name: "Unlock Wallet" });
    await userEvent.type(field, "12345678901");
    expect(unlock).toBeDisabled();
    await userEvent.type(field, "2");
    await userEvent.click(unlock);
    await waitFor(() => expect(fake.argsOf("unlock_wallet")).toEqual([{ walletId: "w1", password: "123456789012" }]));
    expect(resetDesktopSession).toHaveBeenCalled();
  });

  it.each([
    ["a wrong password marks the field and names the message", "vault authentication failed", "Incorrect vault password.", true],
    ["another refusal leaves the field unmarked", "security hold is active", "security hold is active", false],
  ])("an unlock refused: %s", async (_case, refusal, shown, marked) => {
    await openList(1);
    fake.handle("unlock_wallet", () => {
      // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
      throw refusal;
    });
    await userEvent.click(await screen.findByRole("button", { name: "Open Wallet" }));
    const field = screen.getByPlaceholderText("Vault Password");
    expect(field).toHaveAttribute("aria-invalid", "false");
    await userEvent.type(field, PASSWORD);
    await userEvent.click(screen.getByRole("button", { name: "Unlock Wallet" }));
    expect(await screen.findByRole("alert")).toHaveTextContent(shown);
    expect(field).toHaveAttribute("aria-invalid", String(marked));
    if (marked) {
      expect(field).toHaveAccessibleDescription(shown);
    } else {
      expect(field).not.toHaveAttribute("aria-describedby");
    }
    // Closing the card forgets the refusal.
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    await userEvent.click(screen.getByRole("button", { name: "Open Wallet" }));
    expect(screen.getByPlaceholderText("Vault Password")).toHaveAttribute("aria-invalid", "false");
  });

  // Only a locked full wallet is told to unlock before renaming; a watch-only one has no name to change in Settings.
  it.each([
    { case: "a locked full wallet", kind: "full", unlocked: false, hint: "renameHint" },
    { case: "the unlocked wallet", kind: "full", unlocked: true, hint: "renameInSettings" },
    { case: "a watch-only wallet", kind: "watch_only", unlocked: false, hint: null },
  ] as const)("the management of $case says how to rename it: $hint", async ({ kind, unlocked, hint }) => {
    wallets = [wallet(1, { wallet_kind: kind })];
    active = unlocked ? (wallets[0] ?? null) : null;
    showScreen();
    // An unlocked wallet opens on the list itself; otherwise the menu leads there.
    if (!unlocked) {
      await userEvent.click(await tile("open"));
    }
    await userEvent.click(await screen.findByRole("button", { name: "Open Wallet" }));
    await userEvent.click(screen.getByRole("button", { name: "Manage Wallet" }));
    for (const key of ["renameHint", "renameInSettings"] as const) {
      expect(screen.queryByText(setupText("en-US", key)) !== null, key).toBe(key === hint);
    }
  });

  it("keeps an unverified full wallet from removal and export", async () => {
    await openList(1, () => ({ backup_verified: false }));
    active = wallets[0] ?? null;
    await userEvent.click(await screen.findByRole("button", { name: "Open Wallet" }));
    await userEvent.click(screen.getByRole("button", { name: "Manage Wallet" }));
    await userEvent.type(screen.getByPlaceholderText("Password required to remove locally"), PASSWORD);
    expect(screen.getByRole("button", { name: "Remove local wallet" })).toBeDisabled();
    expect(screen.getByText("Verify the recovery backup before local removal is permitted.")).toBeInTheDocument();
    expect(screen.queryByText("Export Portable Backup")).toBeNull();
  });

  it("asks before removing, naming the platform's user profile, and removes a watch-only wallet without a password", async () => {
    vi.spyOn(navigator, "userAgent", "get").mockReturnValue("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15");
    await openList(2, (i) => (i === 1 ? { wallet_kind: "watch_only" } : {}));
    fake.handle("remove_local_wallet", (args) => {
      wallets = wallets.filter((w) => w.wallet_id !== (args as { walletId: string }).walletId);
      return null;
    });
    const cards = await screen.findAllByRole("button", { name: "Open Wallet" });
    await userEvent.click(cards[1] as HTMLElement);
    await userEvent.click(screen.getByRole("button", { name: "Manage Wallet" }));
    await userEvent.click(screen.getByRole("button", { name: "Remove local wallet" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(dialog).toHaveTextContent(
      "Remove “\u2066Wallet 2\u2069” from this Linux user account? Its contacts saved on this computer are deleted with it and do not come back with a restore.",
    );
    await userEvent.click(within(dialog).getByRole("button", { name: "Remove wallet" }));
    await waitFor(() => expect(fake.argsOf("remove_local_wallet")).toEqual([{ walletId: "w2", password: "" }]));
    expect(await screen.findByRole("heading", { level: 2, name: /1–1 \/ 1 Local Wallets/ })).toBeInTheDocument();
  });

  // A wallet's name is the user's text as the program keeps it: shown
  // without direction characters, in its own direction, in the card's
  // heading and inside the removal question.
  it.each([
    ["an override", "Sav\u202Eings", "Savings", "ltr", "“\u2066Savings\u2069”"],
    ["a right-to-left name after a mark", "\u200Eمدخرات", "مدخرات", "rtl", "“\u2067مدخرات\u2069”"],
  ] as const)("shows a wallet name with %s as it reads", async (_case, name, shown, direction, quoted) => {
    await openList(1, () => ({ wallet_kind: "watch_only", wallet_name: name }));
    const heading = await screen.findByRole("heading", { level: 3 });
    expect(heading).toHaveTextContent(shown);
    expect(within(heading).getByText(shown)).toHaveAttribute("dir", direction);
    expect(heading).toHaveAttribute("title", shown);
    await userEvent.click(screen.getByRole("button", { name: "Open Wallet" }));
    await userEvent.click(screen.getByRole("button", { name: "Manage Wallet" }));
    await userEvent.click(screen.getByRole("button", { name: "Remove local wallet" }));
    expect(await screen.findByRole("alertdialog")).toHaveTextContent(quoted);
  });

  // The program removes the wallet from the vault before its contacts: a
  // failure that comes after the wallet went is no refusal.
  it.each([
    [
      "the wallet went but its contacts did not",
      true,
      "storage error: Resource temporarily unavailable (os error 11)",
      "“\u2066Wallet 1\u2069” was removed, but its contacts could not be deleted from this computer: \u2066storage error: Resource temporarily unavailable (os error 11)\u2069",
    ],
    [
      // The name and the reason each keep their own direction, whatever they hold.
      "the wallet went, and the reason holds direction characters",
      true,
      "\u200Fstorage \u202Eerror",
      "“\u2066Wallet 1\u2069” was removed, but its contacts could not be deleted from this computer: \u2066storage error\u2069",
    ],
    ["the program refused", false, "vault authentication failed", "Incorrect vault password."],
  ] as const)("a removal that answers a failure: %s", async (_, went, refusal, shown) => {
    await openList(2);
    fake.handle("remove_local_wallet", (args) => {
      if (went) {
        wallets = wallets.filter((w) => w.wallet_id !== (args as { walletId: string }).walletId);
        // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
        throw refusal;
      }
      // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
      throw refusal;
    });
    await userEvent.click((await screen.findAllByRole("button", { name: "Open Wallet" }))[0] as HTMLElement);
    await userEvent.click(screen.getByRole("button", { name: "Manage Wallet" }));
    await userEvent.type(screen.getByPlaceholderText("Password required to remove locally"), PASSWORD);
    await userEvent.click(screen.getByRole("button", { name: "Remove local wallet" }));
    await userEvent.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Remove wallet" }));

    expect(await screen.findByRole("alert")).toHaveTextContent(shown);
    expect(resetDesktopSession).toHaveBeenCalledTimes(went ? 1 : 0);
    if (went) {
      expect(await screen.findByRole("heading", { level: 2, name: /1–1 \/ 1 Local Wallets/ })).toBeInTheDocument();
    } else {
      expect(screen.getByPlaceholderText("Password required to remove locally")).toHaveValue("");
      expect(screen.getByRole("button", { name: "Remove local wallet" })).toBeInTheDocument();
    }
  });

  // The card's message sits above the management panel: below it, after
  // the active wallet's backup export, a refused removal went out of sight.
  it("shows a refused removal of the active wallet above its backup export", async () => {
    // An unlocked wallet's set-up screen opens on the list.
    wallets = [wallet(1)];
    active = wallet(1);
    showScreen();
    fake.handle("remove_local_wallet", () => {
      // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
      throw "vault authentication failed";
    });
    await userEvent.click(await screen.findByRole("button", { name: "Open Wallet" }));
    await userEvent.click(screen.getByRole("button", { name: "Manage Wallet" }));
    const password = screen.getByPlaceholderText("Password required to remove locally");
    await userEvent.type(password, PASSWORD);
    await userEvent.click(screen.getByRole("button", { name: "Remove local wallet" }));
    await userEvent.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Remove wallet" }));

    const refusal = await screen.findByRole("alert");
    expect(refusal).toHaveTextContent("Incorrect vault password.");
    expect(password).toHaveAccessibleDescription("Incorrect vault password.");
    const following = (a: Node, b: Node) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
    expect(following(refusal, screen.getByTestId("wallet-removal"))).toBe(true);
    expect(following(refusal, screen.getByRole("region", { name: "Export Portable Backup" }))).toBe(true);
  });

  // Answering no empties the removal password, which disables the button
  // that asked: the focus goes to the password field instead.
  it.each([
    ["Escape", "{Escape}"],
    ["Cancel", "cancel"],
  ] as const)("keeps the focus on the removal form when the question is answered no by %s", async (_name, how) => {
    await openList(1);
    active = wallets[0] ?? null;
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Open Wallet" }));
    await user.click(screen.getByRole("button", { name: "Manage Wallet" }));
    const password = screen.getByPlaceholderText("Password required to remove locally");
    await user.type(password, PASSWORD);
    const remove = screen.getByRole("button", { name: "Remove local wallet" });
    await user.click(remove);
    const dialog = await screen.findByRole("alertdialog");
    if (how === "cancel") {
      await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    } else {
      await user.keyboard(how);
    }
    await waitFor(() => expect(password).toHaveFocus());
    expect(password).toHaveValue("");
    expect(remove).toBeDisabled();
    expect(fake.argsOf("remove_local_wallet")).toEqual([]);
  });

  it("opens the named wallet's card with its removal form when Settings sends the user to remove it", async () => {
    wallets = Array.from({ length: 8 }, (_, i) => wallet(i + 1));
    showScreen({}, true, "/wallet-setup?remove=w8");
    await screen.findByPlaceholderText("Password required to remove locally");
    const cards = screen.getAllByRole("listitem").filter((item) => item.hasAttribute("data-wallet-card"));
    expect(cards.map((card) => card.getAttribute("data-wallet-card"))).toEqual(["w8"]);
    expect(within(cards[0] as HTMLElement).getByRole("button", { name: "Remove local wallet" })).toBeInTheDocument();
  });
});
