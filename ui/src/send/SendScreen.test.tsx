// The authorisation dialog as the user meets it: the password leaves the
// field the moment the confirm step starts, and a failed confirm shows its
// text with the fields still empty. A refused payout's status view speaks
// the user's language.
import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { aroundPlaceholder, LocaleProvider } from "../i18n";
import { ROUTE_ID, sampleRoute } from "../testing/route-fixtures";
import { routeText } from "./routes/route-texts";
import { sendText } from "./texts/send-texts";
import { ROUTE_TEXTS_EN } from "./routes/route-texts-en";
import type { SendController, SendSnapshot } from "./send-controller";
import type { Receipt } from "./checks/receipt";
import { formatSats } from "../i18n/numbers";
import { cancelText } from "./cancels/cancel-texts";
import { AuthoriseDialog, FundsNoticeDialog, ReceiptView, RouteCancelledLine, StatusView } from "./SendScreen";

function show(snapshot: Partial<SendSnapshot>, controller: Partial<SendController>, locale = "en-US") {
  const storage = { getItem: () => locale, setItem: () => undefined };
  return render(
    <LocaleProvider storage={storage}>
      <AuthoriseDialog controller={controller as SendController} s={snapshot as SendSnapshot} />
    </LocaleProvider>,
  );
}

describe("the authorisation dialog", () => {
  it("empties every field as the confirm step starts and keeps them empty after a failure", () => {
    const confirm = vi.fn(() => Promise.resolve());
    const view = show({ dialog: { kind: "private", authenticator: "on", busy: false, error: null } }, { confirm, closeDialog: vi.fn() });
    const password = screen.getByLabelText("Vault Password");
    fireEvent.change(password, { target: { value: "secret password" } });
    fireEvent.change(screen.getByLabelText("TOTP code"), { target: { value: "123456" } });
    fireEvent.change(screen.getByLabelText("Backup code (instead)"), { target: { value: "backup-1" } });
    fireEvent.click(screen.getByRole("button", { name: "Authorize" }));
    expect(confirm).toHaveBeenCalledWith("secret password", "123456", "backup-1");
    for (const label of ["Vault Password", "TOTP code", "Backup code (instead)"]) {
      expect(screen.getByLabelText(label)).toHaveValue("");
    }
    const storage = { getItem: () => "en-US", setItem: () => undefined };
    view.rerender(
      <LocaleProvider storage={storage}>
        <AuthoriseDialog
          controller={{ confirm, closeDialog: vi.fn() } as unknown as SendController}
          s={{ dialog: { kind: "private", authenticator: "on", busy: false, error: { key: "txIncorrectPassword" } } } as SendSnapshot}
        />
      </LocaleProvider>,
    );
    expect(screen.getByRole("alert")).toHaveTextContent("Incorrect vault password.");
    expect(screen.getByLabelText("Vault Password")).toHaveValue("");
  });

  it.each([
    ["a refused password marks the password field and names the message", { key: "txIncorrectPassword" }, "Incorrect vault password."],
    ["a missing password marks the password field and names the message", { key: "txPasswordRequired" }, "Password is required"],
    ["a rejected authenticator code leaves the password field as it is", { key: "txInvalidAuthenticator" }, null],
    ["no message", null, null],
  ] as const)("%s", (_case, error, description) => {
    show({ dialog: { kind: "bitcoinClient", authenticator: "on", busy: false, error } }, { confirm: vi.fn(), closeDialog: vi.fn() });
    const password = screen.getByLabelText("Vault Password");
    expect(password).toHaveAttribute("aria-invalid", String(description !== null));
    if (description !== null) {
      expect(password).toHaveAccessibleDescription(description);
    } else {
      expect(password).not.toHaveAttribute("aria-describedby");
    }
  });

  // The dialog speaks the user's language, for its own texts and for the
  // Send controller's English ones that reach it; a refusal from outside
  // stays as it was written.
  it.each([
    ["de", { key: "txPasswordRequired" }, "Passwort ist erforderlich"],
    ["ar", { key: "txPasswordRequired" }, sendText("ar", "txPasswordRequired")],
    ["de", { key: "raw", text: "Wallet lock invalidated this transfer." }, "Die Sperrung der Wallet hat diese Überweisung ungültig gemacht."],
    ["de", { key: "raw", text: "wallet service unreachable" }, "wallet service unreachable"],
    ["ar", { key: "raw", text: ROUTE_TEXTS_EN.newRouteIdKnown }, routeText("ar", "newRouteIdKnown")],
    ["fa", { key: "raw", text: ROUTE_TEXTS_EN.newRouteIdKnown }, routeText("fa", "newRouteIdKnown")],
    ["ja", { key: "raw", text: ROUTE_TEXTS_EN.newRouteIdKnown }, routeText("ja", "newRouteIdKnown")],
  ] as const)("in %s shows %j as %j", (locale, error, text) => {
    show({ dialog: { kind: "bitcoinClient", authenticator: "off", busy: false, error } }, { confirm: vi.fn(), closeDialog: vi.fn() }, locale);
    expect(screen.getByRole("alert")).toHaveTextContent(text);
  });

  // A mixed route signs twice; the payout's dialog must not read as the funding's.
  it.each(["en-US", "ar"] as const)("in %s says that the payout's signature signs the payout, to whom and how much", (locale) => {
    const payout = { recipient: "bcrt1qpayoutrecipient", amountSats: "20000" };
    show({ dialog: { kind: "balanceRoute", payout, authenticator: "off", busy: false, error: null } }, { confirm: vi.fn(), closeDialog: vi.fn() }, locale);
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveAccessibleDescription(routeText(locale, "dialogPayout"));
    expect(routeText(locale, "dialogPayout")).not.toBe(sendText(locale, "txDialogBitcoin"));
    expect(dialog).toHaveTextContent(payout.recipient);
    expect(dialog).toHaveTextContent(sendText(locale, "txRecipientAmountRow"));
    expect(screen.getByText(payout.recipient)).toHaveAttribute("dir", "ltr");
  });

  it("says the funding's signature signs and broadcasts the transfer", () => {
    show({ dialog: { kind: "balanceRoute", authenticator: "off", busy: false, error: null } }, { confirm: vi.fn(), closeDialog: vi.fn() });
    expect(screen.getByRole("dialog")).toHaveAccessibleDescription(sendText("en-US", "txDialogBitcoin"));
    expect(screen.queryByText(sendText("en-US", "txRecipientAmountRow"))).toBeNull();
  });

  it("keeps Authorize disabled while the authenticator status is unknown", () => {
    show({ dialog: { kind: "bitcoinClient", authenticator: "unknown", busy: false, error: null } }, { confirm: vi.fn(), closeDialog: vi.fn() });
    expect(screen.getByRole("button", { name: "Authorize" })).toBeDisabled();
    expect(screen.getByText("Authenticator status is unavailable. Authorization is disabled.")).toBeInTheDocument();
  });
});

// Sentences built from a payment's state or id stay in English in every
// locale: the line says so, so that it is read and drawn as English.
describe("the status line's language", () => {
  const ENGLISH = "Original status: \u2066queued\u2069. No replacement has been submitted.";
  it.each([
    ["an English sentence in Arabic", "ar", ENGLISH, ENGLISH, "en"],
    ["an English sentence in English", "en-US", ENGLISH, ENGLISH, "en"],
    ["a text the dictionary holds, in Arabic", "ar", ROUTE_TEXTS_EN.payoutRefused, routeText("ar", "payoutRefused"), null],
    ["a route refused when taken up again, in Persian", "fa", ROUTE_TEXTS_EN.resumeTermsUnkept, routeText("fa", "resumeTermsUnkept"), null],
    ["a route read back only under other routes' ids, in Korean", "ko", ROUTE_TEXTS_EN.routeReadUnusable, routeText("ko", "routeReadUnusable"), null],
  ] as const)("%s", (_case, locale, message, shown, lang) => {
    const storage = { getItem: () => locale, setItem: () => undefined };
    const snapshot = {
      record: { walletId: "wallet-1", kind: "private", operationId: ROUTE_ID },
      route: null,
      recordError: null,
      statusMessage: message,
      unreadableStores: false,
    } as unknown as SendSnapshot;
    render(
      <LocaleProvider storage={storage}>
        <StatusView controller={{ recoveryOnly: false } as SendController} s={snapshot} />
      </LocaleProvider>,
    );
    const line = screen.getByText(shown);
    expect(line.getAttribute("lang")).toBe(lang);
    // The operation's label in the page's font and direction, the id isolated in its own.
    const [label] = aroundPlaceholder(sendText(locale, "txOperation"), "id");
    const operation = screen.getByText(label.trim(), { exact: false });
    expect(operation).not.toHaveClass("font-mono");
    expect(operation).not.toHaveAttribute("dir");
    const id = within(operation).getByText(ROUTE_ID);
    expect(id.tagName).toBe("BDI");
    expect(id).toHaveAttribute("dir", "ltr");
    expect(id).toHaveClass("font-mono");
  });
});

describe("the status view of a funded route whose payout was refused", () => {
  const route = sampleRoute("MIXED_TO_MAINNET", "RESERVE_WITHDRAWAL_PREPARED");
  const snapshot = {
    record: { walletId: "wallet-1", kind: "balanceRoute", operationId: ROUTE_ID },
    route,
    recordError: null,
    statusMessage: ROUTE_TEXTS_EN.payoutRefused,
    routeBusy: false,
    unreadableStores: false,
  } as unknown as SendSnapshot;

  it.each(["en-US", "de", "ar"] as const)("says in %s what the user can do, never which member the check found changed", (locale) => {
    const storage = { getItem: () => locale, setItem: () => undefined };
    render(
      <LocaleProvider storage={storage}>
        <StatusView controller={{ recoveryOnly: false } as SendController} s={snapshot} />
      </LocaleProvider>,
    );
    expect(screen.getByText(routeText(locale, "payoutRefused"))).toBeInTheDocument();
    expect(screen.getByRole("button", { name: routeText(locale, "continueOriginal") })).toBeEnabled();
    expect(screen.getByRole("button", { name: routeText(locale, "cancelUnsigned") })).toBeEnabled();
  });

  it("offers neither action, and says why, where only checks are available", () => {
    const storage = { getItem: () => "en-US", setItem: () => undefined };
    render(
      <LocaleProvider storage={storage}>
        <StatusView controller={{ recoveryOnly: true } as SendController} s={snapshot} />
      </LocaleProvider>,
    );
    expect(screen.getByRole("button", { name: routeText("en-US", "continueOriginal") })).toBeDisabled();
    expect(screen.getByRole("button", { name: routeText("en-US", "cancelUnsigned") })).toBeDisabled();
    expect(screen.getByText(sendText("en-US", "txOnlyChecks"))).toBeInTheDocument();
  });
});

describe("what the screen says of holds called off", () => {
  const inLocale = (locale: string, node: React.ReactNode) =>
    render(<LocaleProvider storage={{ getItem: () => locale, setItem: () => undefined }}>{node}</LocaleProvider>);
  const notice = { kind: "insufficient", requested: "210000", available: "0", fingerprint: "f" } as const;

  it.each([
    ["en-US", true],
    ["ar", true],
    ["en-US", false],
  ] as const)("in %s, the funds notice says a hold is still being released: %s", (locale, releasing) => {
    inLocale(locale, <FundsNoticeDialog notice={notice} holdReleasing={releasing} onClose={vi.fn()} />);
    const line = screen.queryByText(cancelText(locale, "holdReleasing"));
    expect(line !== null).toBe(releasing);
  });

  it.each([
    ["en-US", "550", "The original payment was called off. \u2068550 sats\u2069 went back to your Ombrevale Private balance."],
    ["ar", "550", cancelText("ar", "routeCancelled", { amount: formatSats("ar", 550n) })],
    ["en-US", null, cancelText("en-US", "routeCancelledUnknown")],
    ["de", null, cancelText("de", "routeCancelledUnknown")],
  ] as const)("in %s, a route called off with %s sats known back says so", (locale, returnedSats, text) => {
    inLocale(locale, <RouteCancelledLine returnedSats={returnedSats} />);
    expect(screen.getByRole("status")).toHaveTextContent(text);
  });
});

describe("the receipt", () => {
  const receipt: Receipt = {
    direction: "PRIVATE_TO_PRIVATE",
    amountSats: "100000000",
    recipient: "umbra1recipient",
    serviceFeeSats: "1200",
    networkFeeSats: "0",
    totalDebitSats: "100001200",
    feePercent: 1,
    status: "queued",
    reference: ROUTE_ID,
    txid: null,
  };

  function showReceipt(shown: Receipt, network?: string) {
    const storage = { getItem: () => "en-US", setItem: () => undefined };
    render(
      <LocaleProvider storage={storage}>
        <ReceiptView controller={{} as SendController} receipt={shown} network={network} />
      </LocaleProvider>,
    );
  }

  const seen = (text: string | null) => (text ?? "").replace(/[\u2066-\u2069]/gu, "");

  // Two decimals as a rule; a capped fee that is a small share of a large
  // amount gets the decimals it needs, so that a fee charged never reads 0.
  it.each([
    ["a whole percent", 1, "Ombrevale service fee / 1.00%"],
    ["half a percent", 0.5, "Ombrevale service fee / 0.50%"],
    ["a capped fee", 0.0012, "Ombrevale service fee / 0.0012%"],
  ])("writes the fee percent of %s", (_case, feePercent, label) => {
    showReceipt({ ...receipt, feePercent });
    expect(screen.getByText((_content, element) => element?.tagName === "DT" && seen(element.textContent) === label)).toBeInTheDocument();
  });

  // The contribution is named after the configured network, and by the
  // neutral word while the service has not said which one it is.
  it.each([
    ["regtest", "Regtest contribution"],
    ["mainnet", "Mainnet contribution"],
    [undefined, "Bitcoin contribution"],
  ])("names the Bitcoin contribution on %s", (network, label) => {
    showReceipt({ ...receipt, direction: "MAINNET_TO_PRIVATE", mainnetContributionSats: "5000", privateContributionSats: "0" }, network);
    expect(screen.getByText(label)).toBeInTheDocument();
  });
});
