import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { LOCALE_STORAGE_KEY, LocaleProvider } from "../../i18n";
import { memoryStorage } from "../../testing/memory-storage";
import { sampleRoute, TXID } from "../../testing/route-fixtures";
import { routeProgress } from "./route-rules";
import { RouteProgressView } from "./RouteProgressView";

function show(locale: string, state = "FUNDING_BROADCAST", statusMessage = "Original status: FUNDING_BROADCAST.") {
  const progress = routeProgress(sampleRoute("MIXED_TO_MAINNET", state, { fundingTxid: TXID }));
  if (progress === undefined) {
    throw new Error("no progress");
  }
  const handlers = { onRefresh: vi.fn(), onSendAnother: vi.fn(), onContinue: vi.fn(), onViewActivity: vi.fn() };
  render(
    <LocaleProvider storage={memoryStorage({ [LOCALE_STORAGE_KEY]: locale })}>
      <RouteProgressView progress={progress} statusMessage={statusMessage} checking={false} {...handlers} />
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
    fireEvent.click(screen.getByRole("button", { name: "Refresh this payment's status" }));
    expect(handlers.onRefresh).toHaveBeenCalledOnce();
  });

  it("offers to continue a route waiting for its payout signature, in Arabic with the fixed notice", () => {
    show("ar", "BRIDGE_CONFIRMED");
    expect(screen.getByRole("button", { name: "مراجعة الدفعة الأصلية ومتابعتها" })).toBeTruthy();
    expect(screen.getByRole("status").textContent).toBe("لا ترسل الدفعة نفسها مرة أخرى أثناء هذا التحقق.");
  });
});
