import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { LocaleProvider } from "../i18n";
import type { PaymentIdentity } from "../send/records/identity";
import type { StatusAnswer } from "../send/records/judgement";
import { PaymentsInProgress } from "./PaymentsInProgress";
import type { ProgressDeps } from "./progress-tracker";

const WALLET = "srv-wallet-1";
const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;

/** Deps whose history and answers are fixed; `answers` by operation id, an Error for a failed read. */
function fixedDeps(history: PaymentIdentity[] | Error, answers: Readonly<Record<string, StatusAnswer | Error>>) {
  return (walletId: string): ProgressDeps => ({
    walletId,
    readHistory: () => {
      if (history instanceof Error) {
        throw history;
      }
      return history;
    },
    readStatus: (identity) => {
      const answer = answers[identity.operationId];
      return answer === undefined || answer instanceof Error ? Promise.reject(answer ?? new Error("unexpected")) : Promise.resolve(answer);
    },
    timers: { setInterval: () => 0 as unknown as ReturnType<typeof setInterval>, clearInterval: () => undefined },
  });
}

async function show(makeDeps: (walletId: string) => ProgressDeps) {
  const storage = { getItem: () => "en-US", setItem: () => undefined };
  const view = render(
    <LocaleProvider storage={storage}>
      <PaymentsInProgress walletId={WALLET} makeDeps={makeDeps} />
    </LocaleProvider>,
  );
  await act(async () => {
    for (let i = 0; i < 10; i += 1) {
      await Promise.resolve();
    }
  });
  return view;
}

const bitcoin = (n: number): PaymentIdentity => ({ walletId: WALLET, kind: "bitcoinClient", operationId: id(n) });
const route = (n: number): PaymentIdentity => ({ walletId: WALLET, kind: "balanceRoute", operationId: id(n) });

describe("Payments in progress", () => {
  it("is hidden when nothing is outstanding and nothing failed", async () => {
    const { container } = await show(fixedDeps([bitcoin(1)], { [id(1)]: { approvalId: id(1), state: "CONFIRMED" } }));
    expect(container).toBeEmptyDOMElement();
  });

  it("shows its entries three to a page, each with its state, reference and link", async () => {
    const answers: Record<string, StatusAnswer | Error> = {
      [id(1)]: { approvalId: id(1), state: "BROADCAST", txid: "ab".repeat(32) },
      [id(2)]: { id: id(2), state: "BRIDGE_CONFIRMED" },
      [id(3)]: new Error("offline"),
      [id(4)]: { approvalId: id(4), state: "<b>PARKED</b>" },
    };
    await show(fixedDeps([bitcoin(1), route(2), bitcoin(3), bitcoin(4)], answers));
    const toggle = screen.getByRole("button", { name: /Payments in progress/ });
    expect(toggle).toHaveAttribute("aria-expanded", "false");
    expect(toggle).toHaveTextContent("Track and manage outstanding transactions.");
    expect(toggle).toHaveTextContent("4 outstanding");
    expect(screen.queryByText("Original payment")).toBeNull();

    fireEvent.click(toggle);
    const cards = screen.getAllByRole("listitem");
    expect(cards).toHaveLength(3);
    const [sent, forReview, failed] = cards as [HTMLElement, HTMLElement, HTMLElement];
    expect(sent).toHaveTextContent("Broadcast");
    expect(sent).toHaveTextContent(id(1));
    expect(within(sent).getByText("Awaiting settlement verification")).toBeInTheDocument();
    expect(within(sent).getByRole("link", { name: "View payment" })).toHaveAttribute("href", `/send?payment=${id(1)}&kind=bitcoinClient`);
    expect(forReview).toHaveTextContent("Funding confirmed");
    expect(within(forReview).getByRole("link", { name: "Review and continue original payment" })).toHaveAttribute(
      "href",
      `/send?payment=${id(2)}&kind=balanceRoute`,
    );
    expect(within(failed).getByText("Payment status unavailable")).toBeInTheDocument();
    expect(screen.getByText("Showing 1–3 of 4 payments")).toBeInTheDocument();
    expect(screen.getByText(/Outstanding reservations remain protected/)).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Next payments" }));
    expect(screen.getByText("Showing 4–4 of 4 payments")).toBeInTheDocument();
    // A state from the service is text, never markup.
    expect(screen.getByText("<b>PARKED</b>")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Next payments" })).toHaveAttribute("aria-disabled", "true");
    // The range is said where a screen reader hears it change.
    expect(screen.getByRole("status")).toHaveTextContent("Showing 4–4 of 4 payments");
    fireEvent.click(screen.getByRole("button", { name: "Next payments" }));
    expect(screen.getByText("Showing 4–4 of 4 payments")).toBeInTheDocument();
  });

  it("says when the whole round failed, and why when the history is unreadable", async () => {
    const reason = "Saved payment identities could not be read. Check Activity before sending.";
    await show(fixedDeps(new Error(reason), {}));
    const toggle = screen.getByRole("button", { name: /Payments in progress/ });
    expect(toggle).toHaveTextContent("Payment status unavailable - expand to review.");
    expect(toggle).toHaveTextContent("0 outstanding");
    fireEvent.click(toggle);
    expect(screen.getByRole("alert")).toHaveTextContent(reason);
    expect(screen.getByRole("button", { name: "Refresh status" })).toBeInTheDocument();
  });
});
