import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { LOCALE_STORAGE_KEY, LocaleProvider } from "../../i18n";
import { formatSats } from "../../i18n/numbers";
import { overviewText } from "../../overview/overview-texts";
import { memoryStorage } from "../../testing/memory-storage";
import { sampleRoute, TXID } from "../../testing/route-fixtures";
import { routeProgress } from "./route-rules";
import { routeText } from "./route-texts";
import { ROUTE_TEXTS_EN } from "./route-texts-en";
import { RouteProgressView } from "./RouteProgressView";

/** A text as it reads, without the isolates around its amounts. */
const readAs = (text: string) => text.replace(/[\u2066-\u2069]/gu, "");

function show(locale: string, state = "FUNDING_BROADCAST", statusMessage = "Original status: FUNDING_BROADCAST.", actionsUnavailable?: string) {
  const progress = routeProgress(sampleRoute("MIXED_TO_MAINNET", state, { fundingTxid: TXID }));
  if (progress === undefined) {
    throw new Error("no progress");
  }
  const handlers = { onRefresh: vi.fn(), onSendAnother: vi.fn(), onContinue: vi.fn(), onCancel: vi.fn(), onViewActivity: vi.fn() };
  render(
    <LocaleProvider storage={memoryStorage({ [LOCALE_STORAGE_KEY]: locale })}>
      <RouteProgressView
        progress={progress}
        statusMessage={statusMessage}
        checking={false}
        busy={actionsUnavailable !== undefined}
        {...(actionsUnavailable === undefined ? {} : { actionsUnavailable })}
        {...handlers}
      />
    </LocaleProvider>,
  );
  return handlers;
}

describe("route progress view", () => {
  it("shows the mixed route's funding phase with its figures and the service's status text", () => {
    const handlers = show("en-US");
    expect(screen.getByRole("heading", { name: "Bitcoin transfer funding in progress" })).toBeTruthy();
    expect(screen.getByText("Awaiting Bitcoin funding confirmations")).toBeTruthy();
    expect(screen.getByText("Additional funding network fee allowance")).toBeTruthy();
    expect(screen.getByText(TXID)).toBeTruthy();
    expect(screen.getByRole("status").textContent).toBe("Original status: FUNDING_BROADCAST.");
    expect(screen.queryByRole("button", { name: "Review and continue original payment" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Cancel original unsigned payment" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Refresh this payment's status" }));
    expect(handlers.onRefresh).toHaveBeenCalledOnce();
  });

  it("offers to continue or cancel a route waiting for its payout signature, in Arabic with the fixed notice", () => {
    const handlers = show("ar", "BRIDGE_CONFIRMED");
    expect(screen.getByRole("button", { name: "مراجعة الدفعة الأصلية ومتابعتها" })).toBeTruthy();
    expect(screen.getByRole("status").textContent).toBe("لا ترسل الدفعة نفسها مرة أخرى أثناء هذا التحقق.");
    expect(screen.getByText(routeText("ar", "fundingFeeSpent"))).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: routeText("ar", "cancelUnsigned") }));
    expect(handlers.onCancel).toHaveBeenCalledOnce();
  });

  it("shows the route's own actions disabled, with the reason beside them, where they are unavailable", () => {
    const handlers = show("en-US", "BRIDGE_CONFIRMED", undefined, "Only checks are available here.");
    for (const name of ["Review and continue original payment", "Cancel original unsigned payment"]) {
      const button = screen.getByRole("button", { name });
      expect(button).toBeDisabled();
      fireEvent.click(button);
    }
    expect(handlers.onContinue).not.toHaveBeenCalled();
    expect(handlers.onCancel).not.toHaveBeenCalled();
    expect(screen.getByText("Only checks are available here.")).toBeTruthy();
  });

  it.each([
    ["en-US", "resumeTermsUnkept"],
    ["de", "resumeTermsUnkept"],
    ["ar", "resumeTermsUnkept"],
    // A read of the route that named another route: the route stays as submitted, and the user is told why.
    ["ja", "routeReadUnusable"],
    ["fa", "routeReadUnusable"],
  ] as const)("says in %s why: %s", (locale, key) => {
    show(locale, "BRIDGE_CONFIRMED", ROUTE_TEXTS_EN[key]);
    expect(screen.getByRole("status").textContent).toBe(routeText(locale, key));
  });
});

describe("route receipt and status details", () => {
  it("shows a broadcast payout's receipt with its check, and a confirmed one with Done", async () => {
    const { RouteReceiptView } = await import("./RouteReceiptView");
    const { routeWithdrawalReceipt } = await import("./route-rules");
    const route = sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_BROADCAST", { reserveWithdrawalTxid: TXID });
    const receipt = routeWithdrawalReceipt(route, { walletId: "wallet-1", kind: "balanceRoute", operationId: String(route.id) });
    if (receipt === undefined) {
      throw new Error("no receipt");
    }
    const handlers = { onCheck: vi.fn(), onViewActivity: vi.fn(), onSendAnother: vi.fn(), onDone: vi.fn() };
    const { rerender } = render(<RouteReceiptView receipt={receipt} checking={false} {...handlers} />);
    expect(screen.getByRole("heading", { name: "Bitcoin payment broadcast — awaiting confirmation" })).toBeTruthy();
    // The network by its name, never as the service spells it.
    expect(screen.getByText("Bitcoin network").nextElementSibling?.textContent).toBe("Regtest");
    fireEvent.click(screen.getByRole("button", { name: "Check confirmation" }));
    expect(handlers.onCheck).toHaveBeenCalledOnce();
    rerender(<RouteReceiptView receipt={{ ...receipt, confirmed: true }} checking={false} {...handlers} />);
    expect(screen.getByRole("button", { name: "Done" })).toBeTruthy();
  });

  it("offers the cancel of a failed preparation", async () => {
    const { RouteStatusDetails } = await import("./RouteStatusDetails");
    const { routeStatusDetails } = await import("./route-rules");
    const details = routeStatusDetails(sampleRoute("PRIVATE_TO_MAINNET", "CREATED"));
    const onCancel = vi.fn();
    render(<RouteStatusDetails details={details} failedPreparation continuation={false} busy={false} onResume={vi.fn()} onCancel={onCancel} />);
    expect(screen.getByText("Recipient receives 500 sats; total authorized debit up to 550 sats.", { normalizer: readAs })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel failed preparation and return to Send" }));
    expect(onCancel).toHaveBeenCalledOnce();
  });

  // The state by its label, never as the service names it; every amount in
  // the locale's words, isolated so that right to left it keeps its order.
  it.each([
    ["en-US", "Status: Awaiting signature", ["Recipient receives 500,000 sats", "The Private contribution of 300,000 sats"]],
    ["ar", `الحالة: ${overviewText("ar", "awaitingSignature")}`, ["يستلم المستلم 500,000 ساتوشي", "مساهمة Private البالغة 300,000 ساتوشي"]],
    ["fa", `وضعیت: ${overviewText("fa", "awaitingSignature")}`, ["گیرنده 500,000 ساتوشی دریافت", "سهم Private به مبلغ 300,000 ساتوشی"]],
  ] as const)("writes a route's status in %s", async (locale, status, sentences) => {
    const { RouteStatusDetails } = await import("./RouteStatusDetails");
    const { routeStatusDetails } = await import("./route-rules");
    const route = sampleRoute("MIXED_TO_MAINNET", "FUNDING_PREPARED", { amountSats: "500000", privateContributionSats: "300000" });
    const { container } = render(
      <LocaleProvider storage={memoryStorage({ [LOCALE_STORAGE_KEY]: locale })}>
        <RouteStatusDetails details={routeStatusDetails(route)} failedPreparation={false} continuation busy={false} onResume={vi.fn()} onCancel={vi.fn()} />
      </LocaleProvider>,
    );
    const text = container.textContent ?? "";
    expect(readAs(text)).toContain(status);
    expect(text).not.toContain("FUNDING_PREPARED");
    for (const sentence of sentences) {
      expect(readAs(text)).toContain(sentence);
    }
    expect(text).toContain(formatSats(locale, 500_000n));
    expect(text).toContain(formatSats(locale, 300_000n));
  });
});

// In right-to-left pages every cell stands on the page's side with its
// neighbours; an address or id inside it reads left to right.
describe("the route views' address and id cells", () => {
  it.each(["progress", "receipt"] as const)("in the %s view, in Arabic", async (view) => {
    const { RouteReceiptView } = await import("./RouteReceiptView");
    const { routeWithdrawalReceipt } = await import("./route-rules");
    const route = sampleRoute("PRIVATE_TO_MAINNET", "RESERVE_WITHDRAWAL_BROADCAST", { reserveWithdrawalTxid: TXID });
    const receipt = routeWithdrawalReceipt(route, { walletId: "wallet-1", kind: "balanceRoute", operationId: String(route.id) });
    const progress = routeProgress(sampleRoute("MIXED_TO_MAINNET", "FUNDING_BROADCAST", { fundingTxid: TXID }));
    if (receipt === undefined || progress === undefined) {
      throw new Error("no route view");
    }
    const handlers = {
      onCheck: vi.fn(),
      onViewActivity: vi.fn(),
      onSendAnother: vi.fn(),
      onDone: vi.fn(),
      onRefresh: vi.fn(),
      onContinue: vi.fn(),
      onCancel: vi.fn(),
    };
    render(
      <LocaleProvider storage={memoryStorage({ [LOCALE_STORAGE_KEY]: "ar" })}>
        {view === "receipt" ? <RouteReceiptView receipt={receipt} checking={false} {...handlers} /> : <RouteProgressView progress={progress} checking={false} busy={false} {...handlers} />}
      </LocaleProvider>,
    );
    for (const value of ["bcrt1qrecipient", TXID]) {
      const cell = screen.getAllByRole("definition").find((definition) => within(definition).queryByText(value) !== null);
      expect(cell).not.toHaveAttribute("dir");
      const isolated = within(cell as HTMLElement).getByText(value);
      expect(isolated.tagName).toBe("BDI");
      expect(isolated).toHaveAttribute("dir", "ltr");
    }
  });
});
