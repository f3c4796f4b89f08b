import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";

import type { AgreementData } from "./agreement-data";
import { OWNER_APPROVED } from "./agreement-data";
import { BUILT_IN_AGREEMENTS } from "./agreements";
import type { TermsEnvironment, TermsGateProps } from "./TermsGate";
import { TermsGate } from "./TermsGate";
import { ACCEPTANCE_STORAGE_KEY, TERMS_TEXTS } from "./terms-gate-machine";

const MAC: TermsEnvironment = {
  desktop: true,
  platform: "MacIntel",
  userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4) AppleWebKit/605.1.15",
};
const WINDOWS: TermsEnvironment = {
  desktop: true,
  platform: "Win32",
  userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/605.1.15",
};

const APPROVED: AgreementData = {
  version: "1.0",
  documents: BUILT_IN_AGREEMENTS.documents.map((doc) => ({ ...doc, reviewStatus: OWNER_APPROVED })),
};

function memory(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}

function mountGate(props: Partial<TermsGateProps> = {}) {
  const storage = memory();
  render(
    <TermsGate environment={MAC} agreements={APPROVED} storage={storage} now={() => new Date("2026-03-01T10:00:00Z")} {...props}>
      <p>wallet screens</p>
    </TermsGate>,
  );
  return storage;
}

/** Gives the agreement box a 1000 px text in a 200 px box, scrolled to `position`. */
function scrollBox(position: number) {
  const box = screen.getByRole("document");
  Object.defineProperty(box, "scrollHeight", { value: 1000, configurable: true });
  Object.defineProperty(box, "clientHeight", { value: 200, configurable: true });
  Object.defineProperty(box, "scrollTop", { value: position, configurable: true, writable: true });
  return box;
}

describe("the terms gate", () => {
  it("lets everything through at once on Windows, whatever is stored", () => {
    mountGate({ environment: WINDOWS, storage: memory({ [ACCEPTANCE_STORAGE_KEY]: "not json" }) });
    expect(screen.getByText("wallet screens")).toBeInTheDocument();
  });

  it("blocks on a Mac when an agreement does not match its fingerprint", async () => {
    const tampered: AgreementData = {
      ...APPROVED,
      documents: APPROVED.documents.map((doc, index) => (index === 6 ? { ...doc, text: `${doc.text}.` } : doc)),
    };
    mountGate({ agreements: tampered });
    expect(screen.getByRole("status")).toHaveTextContent(TERMS_TEXTS.verifying);
    expect(await screen.findByRole("alert")).toHaveTextContent(TERMS_TEXTS.verifyFailed);
    expect(screen.queryByText("wallet screens")).not.toBeInTheDocument();
  });

  it("asks again on a Mac when the stored acceptance is of an older version", async () => {
    const english = APPROVED.documents[0];
    const stale = JSON.stringify({
      version: "0.9",
      language: "en-US",
      contentSha256: english?.contentSha256,
      acceptedAt: "2025-01-01T00:00:00Z",
      action: "ACCEPT",
    });
    mountGate({ storage: memory({ [ACCEPTANCE_STORAGE_KEY]: stale }) });
    expect(await screen.findByRole("heading", { name: "Ombrevale Wallet Licence Agreement" })).toBeInTheDocument();
    expect(screen.getByText("Version 1.0")).toBeInTheDocument();
    expect(screen.queryByText("wallet screens")).not.toBeInTheDocument();
  });

  it("enables ACCEPT once the user reaches the end, within a pixel, and stores the acceptance", async () => {
    const user = userEvent.setup();
    const storage = mountGate();
    const accept = await screen.findByRole("button", { name: "ACCEPT" });
    expect(accept).toBeDisabled();

    const box = scrollBox(797);
    fireEvent.scroll(box);
    expect(accept).toBeDisabled();
    box.scrollTop = 799;
    fireEvent.keyUp(box, { key: "a" });
    expect(accept).toBeDisabled();
    fireEvent.keyUp(box, { key: "End" });
    expect(accept).toBeEnabled();

    await user.click(accept);
    expect(screen.getByText("wallet screens")).toBeInTheDocument();
    expect(JSON.parse(storage.items.get(ACCEPTANCE_STORAGE_KEY) ?? "")).toMatchObject({
      language: "en-US",
      action: "ACCEPT",
      acceptedAt: "2026-03-01T10:00:00.000Z",
    });
  });

  it("forgets the end and scrolls back to the top when the language changes", async () => {
    const user = userEvent.setup();
    mountGate();
    await screen.findByRole("document");
    const box = scrollBox(800);
    fireEvent.wheel(box);
    expect(screen.getByRole("button", { name: "ACCEPT" })).toBeEnabled();
    await user.selectOptions(screen.getByRole("combobox", { name: "Agreement language" }), "fa");
    expect(box).toHaveAttribute("dir", "rtl");
    expect(box.scrollTop).toBe(0);
    expect(screen.getByRole("button", { name: "موافقم" })).toBeDisabled();
  });

  it("never enables ACCEPT for documents awaiting their owners' approval", async () => {
    mountGate({ agreements: BUILT_IN_AGREEMENTS });
    expect(await screen.findByRole("alert")).toHaveTextContent(TERMS_TEXTS.approvalOutstanding);
    fireEvent.wheel(scrollBox(800));
    expect(screen.getByRole("button", { name: "ACCEPT" })).toBeDisabled();
  });

  it("closes the window on DECLINE, and says so when it cannot", async () => {
    const user = userEvent.setup();
    const closeWindow = vi.fn(() => Promise.reject(new Error("refused")));
    const storage = mountGate({ closeWindow });
    await user.click(await screen.findByRole("button", { name: "DECLINE" }));
    expect(closeWindow).toHaveBeenCalledTimes(1);
    expect(await screen.findByRole("alert")).toHaveTextContent(TERMS_TEXTS.closeFailed);
    expect(screen.getByRole("button", { name: "DECLINE" })).toBeEnabled();
    expect(storage.items.size).toBe(0);
  });
});
