import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { LocaleProvider } from "../i18n";
import type { PublicWalletInfo } from "../native/native-wallet";
import { createTestQueryClient } from "../testing/query-client";
import { installScriptedFetch, jsonReply } from "../testing/scripted-fetch";
import { ActivityScreen } from "./ActivityScreen";
import { AnalyticsScreen } from "./AnalyticsScreen";

const identity = vi.hoisted(() => ({ current: null as string | null }));
const local = vi.hoisted(() => ({ info: undefined as PublicWalletInfo | undefined }));
vi.mock("../session/use-session-identity", () => ({ useWalletSessionIdentity: () => identity.current }));
vi.mock("../api/desktop-shell", () => ({ inDesktopShell: () => true }));
vi.mock("../native/native-wallet", () => ({
  nativeWallet: { publicInfo: () => (local.info ? Promise.resolve(local.info) : Promise.reject(new Error("locked"))) },
}));
vi.mock("../session/service-session", () => ({
  getDesktopSession: () => Promise.reject(new Error("no session")),
  readWithDesktopSession: () => Promise.reject(new Error("no session")),
}));

const service = installScriptedFetch();

function show(element: ReactNode) {
  const storage = { getItem: () => "en-US", setItem: () => undefined };
  return render(<LocaleProvider storage={storage}>{element}</LocaleProvider>, { wrapper: createTestQueryClient().wrapper });
}

const entry = (n: number) => ({
  id: `e-${String(n)}`,
  title: `Entry ${String(n)}`,
  description: `Recipient: umbra1r${String(n)} · TXID ${"ab".repeat(32)}`,
  direction: "outgoing",
  status: "completed",
  type: "sent",
  amountSats: "-1500",
  createdAt: "2027-03-01T10:00:00Z",
});

/** The service's page `page` of `size` entries, numbered over the whole history. */
const servicePage = (page: number, size: number, total: number) =>
  jsonReply(200, { items: Array.from({ length: Math.min(size, total - (page - 1) * size) }, (_, i) => entry((page - 1) * size + i + 1)), total, page });

function expectReads() {
  service.expect("GET", "/api/wallet/preferences", jsonReply(200, {}));
  service.expect("GET", "/api/market/btc-rates", "hang");
}

let wallets = 0;
beforeEach(() => {
  // The log remembers its view per wallet: each test shows a wallet of its own.
  wallets += 1;
  identity.current = `w-${String(wallets)}`;
  local.info = { wallet_kind: "full", capabilities: {} } as PublicWalletInfo;
});

afterEach(() => {
  vi.useRealTimers();
});

describe("the activity log", () => {
  it("cuts 10 rows out of 50-entry service pages: page 7 asks for page 2 and shows its 11th to 20th", async () => {
    expectReads();
    service.expect("GET", "/api/activity?sort=newest&page=1&pageSize=25", servicePage(1, 25, 120));
    show(<ActivityScreen />);
    expect(await screen.findByText("Showing 1–25 of 120")).toBeInTheDocument();

    service.expect("GET", "/api/activity?sort=newest&page=1&pageSize=50", servicePage(1, 50, 120));
    fireEvent.change(screen.getByLabelText("Rows per page"), { target: { value: "10" } });
    expect(await screen.findByText("Showing 1–10 of 120")).toBeInTheDocument();
    for (let page = 2; page <= 5; page += 1) {
      fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    }
    expect(await screen.findByText("Entry 41")).toBeInTheDocument();
    service.expect("GET", "/api/activity?sort=newest&page=2&pageSize=50", servicePage(2, 50, 120));
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    expect(await screen.findByText("Showing 51–60 of 120")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    expect(await screen.findByText("Showing 61–70 of 120")).toBeInTheDocument();
    const rows = within(screen.getByRole("table")).getAllByRole("button", { expanded: false });
    expect(rows.map((row) => row.textContent)).toEqual(Array.from({ length: 10 }, (_, i) => `Entry ${String(61 + i)}`));
  });

  it("reads the shown page again every 5 s", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    expectReads();
    service.expect("GET", "/api/activity?sort=newest&page=1&pageSize=25", servicePage(1, 25, 30));
    show(<ActivityScreen />);
    expect(await screen.findByText("Showing 1–25 of 30")).toBeInTheDocument();

    service.expect("GET", "/api/activity?sort=newest&page=1&pageSize=25", servicePage(1, 25, 31));
    await act(() => vi.advanceTimersByTimeAsync(4999));
    expect(service.sent.filter((request) => request.url.startsWith("/api/activity"))).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(await screen.findByText("Showing 1–25 of 31")).toBeInTheDocument();
  });

  it("expands a row to its labelled description and id, rendered as text", async () => {
    expectReads();
    service.expect(
      "GET",
      "/api/activity?sort=newest&page=1&pageSize=25",
      jsonReply(200, { items: [{ ...entry(1), description: "<b>bold</b> · 2 confirmations" }], total: 1, page: 1 }),
    );
    show(<ActivityScreen />);
    fireEvent.click(await screen.findByRole("button", { name: "Entry 1" }));
    expect(screen.getByText("<b>bold</b>")).toBeInTheDocument();
    expect(screen.getByText("Confirmations")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "ID: e-1..." })).toBeInTheDocument();
  });

  it("goes back to page 1 on a filter, debounces the search and offers to clear an empty result", async () => {
    expectReads();
    service.expect("GET", "/api/activity?sort=newest&page=1&pageSize=25", servicePage(1, 25, 60));
    show(<ActivityScreen />);
    expect(await screen.findByText("Showing 1–25 of 60")).toBeInTheDocument();
    service.expect("GET", "/api/activity?sort=newest&page=2&pageSize=25", servicePage(2, 25, 60));
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    expect(await screen.findByText("Showing 26–50 of 60")).toBeInTheDocument();

    // Page 1 comes back at once (read again), the search only after its quiet time.
    service.expect("GET", "/api/activity?sort=newest&page=1&pageSize=25", servicePage(1, 25, 60));
    service.expect("GET", "/api/activity?sort=newest&page=1&pageSize=25&search=nothing", jsonReply(200, { items: [], total: 0, page: 1 }));
    fireEvent.change(screen.getByPlaceholderText("Search events…"), { target: { value: "nothing" } });
    expect(await screen.findByText("No transactions match the selected filters.")).toBeInTheDocument();
    expect(screen.getByText("0 results")).toBeInTheDocument();
    // Both ends reached: each button stays focusable and says it is unavailable.
    expect(screen.getByRole("button", { name: "Previous page" })).toHaveAttribute("aria-disabled", "true");
    expect(screen.getByRole("button", { name: "Next page" })).toHaveAttribute("aria-disabled", "true");
    expect(screen.getAllByRole("button", { name: "Clear filters" })).toHaveLength(2);
  });

  it("says only the range in its live regions, not the loading that comes before it", async () => {
    expectReads();
    let answer: (reply: ReturnType<typeof jsonReply>) => void = () => undefined;
    service.expect("GET", "/api/activity?sort=newest&page=1&pageSize=25", () => new Promise((resolve) => (answer = resolve)));
    show(<ActivityScreen />);
    /** What the page's live regions hold. */
    const said = () =>
      (["status", "alert", "log"] as const)
        .flatMap((role) => screen.queryAllByRole(role))
        .map((region) => region.textContent ?? "")
        .filter((text) => text !== "");
    // Both are drawn while the first page is read; neither is said.
    expect(await screen.findByText("Syncing ledger…")).toBeInTheDocument();
    expect(screen.getByText("Loading…")).toBeInTheDocument();
    expect(said()).toEqual([]);

    answer(servicePage(1, 25, 30));
    expect(await screen.findByText("Showing 1–25 of 30")).toBeInTheDocument();
    expect(said()).toEqual(["Showing 1–25 of 30"]);

    // The next server page is read the same way.
    let next: (reply: ReturnType<typeof jsonReply>) => void = () => undefined;
    service.expect("GET", "/api/activity?sort=newest&page=2&pageSize=25", () => new Promise((resolve) => (next = resolve)));
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    expect(await screen.findByText("Syncing ledger…")).toBeInTheDocument();
    expect(said()).toEqual([]);
    next(servicePage(2, 25, 30));
    expect(await screen.findByText("Showing 26–30 of 30")).toBeInTheDocument();
    expect(said()).toEqual(["Showing 26–30 of 30"]);
  });

  it("shows the watch-only notice instead of the list", async () => {
    local.info = { wallet_kind: "watch_only", capabilities: {} } as PublicWalletInfo;
    identity.current = null;
    show(<ActivityScreen />);
    expect(await screen.findByText("Watch-Only Monitor")).toBeInTheDocument();
    expect(screen.queryByText("View Activity Analytics")).toBeNull();
    expect(service.sent).toEqual([]);
  });
});

describe("activity analytics", () => {
  const transfer = (id: string, daysBack: number, direction: "incoming" | "outgoing", transactionType: string, sats: number) => ({
    id,
    type: direction === "incoming" ? "received" : "sent",
    direction,
    status: "confirmed",
    transactionType,
    asset: "REGTEST BTC",
    amountSats: String(direction === "incoming" ? sats : -sats),
    createdAt: new Date(Date.now() - daysBack * 86_400_000).toISOString(),
  });

  it("downloads the history and shows the month's figures, chart and distribution", async () => {
    const items = [
      transfer("a", 1, "outgoing", "private", 30_000),
      transfer("b", 2, "outgoing", "external-bitcoin", 10_000),
      transfer("c", 3, "incoming", "private", 5_000),
      { ...transfer("d", 3, "incoming", "private", 5_000), direction: "outgoing" },
    ];
    service.expect("GET", "/api/activity?page=1&pageSize=100&sort=newest", jsonReply(200, { items, total: 4, page: 1 }));
    show(<AnalyticsScreen />);
    const figure = (label: string) => screen.getAllByText(label)[0]?.nextElementSibling?.textContent;
    expect(await screen.findByText("Transaction volume")).toBeInTheDocument();
    expect(figure("Total sent")).toBe("\u20660.00040000 BTC\u2069");
    expect(figure("Total received")).toBe("\u20660.00005000 BTC\u2069");
    expect(screen.getByText(/are excluded\. \(1\)/)).toBeInTheDocument();
    const distribution = within(screen.getByRole("region", { name: "Outgoing transfer distribution" }));
    expect(distribution.getByText("\u206675%\u2069")).toBeInTheDocument();
    expect(distribution.getByText("\u206625%\u2069")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Later" })).toBeDisabled();
    expect(screen.getAllByRole("button", { pressed: true }).map((b) => b.textContent)).toContain("Month");
  });

  it("shows the connection text with Reconnect when the download is inconsistent, after one retry", async () => {
    const repeated = jsonReply(200, { items: [transfer("a", 1, "outgoing", "private", 1)], total: 3, page: 1 });
    const again = jsonReply(200, { items: [transfer("a", 1, "outgoing", "private", 1)], total: 3, page: 2 });
    for (let attempt = 0; attempt < 2; attempt += 1) {
      service.expect("GET", "/api/activity?page=1&pageSize=100&sort=newest", repeated);
      service.expect("GET", "/api/activity?page=2&pageSize=100&sort=newest", again);
    }
    show(<AnalyticsScreen />);
    expect(await screen.findByRole("button", { name: "Reconnect" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Earlier" })).toBeDisabled();
  });
});
