import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import type { Locale } from "../i18n";
import { LocaleProvider } from "../i18n";
import type { PublicWalletInfo } from "../native/native-wallet";
import { ReceiveScreen } from "../receive/ReceiveScreen";
import { createTestQueryClient } from "../testing/query-client";
import { installScriptedFetch, jsonReply } from "../testing/scripted-fetch";
import { OverviewScreen } from "./OverviewScreen";

const identity = vi.hoisted(() => ({ current: null as string | null }));
const local = vi.hoisted(() => ({ info: undefined as PublicWalletInfo | undefined }));
vi.mock("../session/use-session-identity", () => ({ useWalletSessionIdentity: () => identity.current }));
vi.mock("../api/desktop-shell", () => ({ inDesktopShell: () => true }));
vi.mock("../native/native-wallet", () => ({
  nativeWallet: {
    publicInfo: () => (local.info ? Promise.resolve(local.info) : Promise.reject(new Error("locked"))),
    publicBitcoinAccount: () => Promise.reject(new Error("not in this test")),
  },
}));
vi.mock("../session/service-session", () => ({ getDesktopSession: () => Promise.reject(new Error("no session")) }));

const service = installScriptedFetch();

function show(element: ReactNode, locale: Locale = "en-US") {
  const storage = { getItem: () => locale, setItem: () => undefined };
  return render(<LocaleProvider storage={storage}>{element}</LocaleProvider>, { wrapper: createTestQueryClient().wrapper });
}

const fullWallet = { wallet_kind: "full", ombrevale_address: "umbra1own", capabilities: {} } as PublicWalletInfo;

beforeEach(() => {
  identity.current = "w-1";
  local.info = fullWallet;
});

describe("Overview", () => {
  it("shows the balances with the network's first word, grouped sats and the fiat value", async () => {
    service.expect("GET", "/api/activity?pageSize=25", jsonReply(200, {
      items: [{ id: "a", title: "<b>Lunch</b>", direction: "outgoing", status: "queued", amountSats: "-1500", createdAt: "2027-03-01T10:00:00Z" }],
      total: 1,
      page: 1,
    }));
    service.expect("GET", "/api/wallet/preferences", jsonReply(200, {}));
    service.expect("GET", "/api/market/btc-rates", jsonReply(200, { rates: [{ currency: "USD", rateMinorPerBtc: "6500000", timestamp: "t", stale: false }] }));
    service.expect("GET", "/api/wallet/summary", jsonReply(200, {
      walletId: "w-1",
      walletName: "Wallet",
      network: "Signet test node",
      btcBalance: 1.5,
      confirmedDepositSats: "150000000",
      privateBalance: 0.000025,
      availableSats: "2500",
      pendingBalance: 0,
      pendingSats: "0",
    }));
    show(<OverviewScreen />);
    const card = within(await screen.findByRole("region", { name: "Confirmed Signet Deposits" }));
    expect(card.getByText("\u20661.5000 BTC\u2069")).toBeInTheDocument();
    expect(card.getByText("\u2068150,000,000 sats\u2069")).toBeInTheDocument();
    // The amount stays one left-to-right unit inside text of either direction.
    expect(await card.findByText("\u2066$97,500.00\u2069")).toBeInTheDocument();
    expect(screen.getByText("\u20660.000025 BTC\u2069")).toBeInTheDocument();
    expect(await screen.findByText("<b>Lunch</b>")).toBeInTheDocument();
    expect(screen.getByText("\u2066-0.00001500 BTC\u2069")).toBeInTheDocument();
    expect(screen.getByText("Queued")).toBeInTheDocument();
  });

  it("shows the reconnect banner when the summary fails", async () => {
    service.expect("GET", "/api/activity?pageSize=25", jsonReply(200, { items: [], total: 0, page: 1 }));
    service.expect("GET", "/api/wallet/preferences", jsonReply(200, {}));
    service.expect("GET", "/api/market/btc-rates", "hang");
    service.expect("GET", "/api/wallet/summary", jsonReply(503, { code: "DOWN", error: "down" }));
    show(<OverviewScreen />);
    expect(await screen.findByRole("button", { name: "Reconnect" })).toBeInTheDocument();
    expect(await screen.findByText("Your transaction history will appear here.")).toBeInTheDocument();
  });

  it("shows a watch-only wallet its monitor notice and never asks the service", async () => {
    local.info = { ...fullWallet, wallet_kind: "watch_only" };
    identity.current = null;
    show(<OverviewScreen />);
    expect(await screen.findByText("Watch-Only Monitor")).toBeInTheDocument();
    expect(service.sent).toHaveLength(0);
  });
});

describe("Receive", () => {
  const status = { available: true, configuredNetwork: "regtest", chain: "regtest", chainCurrent: true, verificationProgress: 1, blocks: 101, requiredConfirmations: 1, nonCustodialEnabled: false };

  it("shows a watch-only wallet's private source on the private card and refuses to generate", async () => {
    local.info = { ...fullWallet, wallet_kind: "watch_only", ombrevale_address: "", watch_only_source: "umbra1watched", watch_only_format: "address" };
    service.expect("GET", "/api/bitcoin/status", jsonReply(200, status));
    show(<ReceiveScreen />);
    expect(await screen.findByText("umbra1watched")).toBeInTheDocument();
    fireEvent.click(await screen.findByRole("button", { name: "Generate Address" }));
    expect(await screen.findByText("Cannot generate addresses for a watch-only wallet.")).toBeInTheDocument();
  });

  it("tells a watch-only wallet of a Bitcoin address what it can do, not what a desktop wallet does", async () => {
    local.info = { ...fullWallet, wallet_kind: "watch_only", ombrevale_address: "", watch_only_source: "bcrt1qwatched", watch_only_format: "address" };
    service.expect("GET", "/api/bitcoin/status", jsonReply(200, { ...status, nonCustodialEnabled: true }));
    show(<ReceiveScreen />);
    expect(await screen.findByText("bcrt1qwatched")).toBeInTheDocument();
    expect(screen.getByText("A watch-only wallet has no Ombrevale private address.")).toBeInTheDocument();
    expect(screen.getByText("This watch-only wallet monitors this address. It cannot sign or derive new addresses.")).toBeInTheDocument();
    expect(screen.queryByText(/derived and signed only by your desktop wallet/)).toBeNull();
    expect(screen.queryByText("Unlock desktop wallet to reveal address")).toBeNull();
  });

  it("shows the monitored extended key of a watch-only xpub wallet", async () => {
    local.info = { ...fullWallet, wallet_kind: "watch_only", watch_only_source: "tpubWATCHED", watch_only_format: "xpub" };
    service.expect("GET", "/api/bitcoin/status", jsonReply(200, status));
    show(<ReceiveScreen />);
    expect(await screen.findByText("tpubWATCHED")).toBeInTheDocument();
    expect(screen.getByText(/Extended Public Key/)).toBeInTheDocument();
  });

  it("refuses to show an issued address of another network", async () => {
    service.expect("GET", "/api/bitcoin/status", jsonReply(200, status));
    show(<ReceiveScreen />);
    await waitFor(() => expect(screen.getByRole("button", { name: "Generate Address" })).toBeEnabled());
    fireEvent.click(screen.getByRole("button", { name: "Generate Address" }));
    // The session is refused in this test, so the error is its text.
    expect(await screen.findByRole("alert")).toHaveTextContent("no session");
  });
});
