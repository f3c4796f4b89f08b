import { describe, expect, it, vi } from "vitest";

import type { AgreementData, AgreementDocument } from "./agreement-data";
import { OWNER_APPROVED } from "./agreement-data";
import { BUILT_IN_AGREEMENTS } from "./agreements";
import { agreementDataFromConsent } from "./consent-agreement-data";
import type { AgreementStorage, TermsGateDeps } from "./terms-gate-machine";
import {
  ACCEPTANCE_STORAGE_KEY,
  isScrolledToEnd,
  isTermsGateActive,
  isValidStoredAcceptance,
  TERMS_TEXTS,
  TermsGateController,
  webCryptoDigest,
} from "./terms-gate-machine";

/** The built-in development stand-ins, as if their owners had approved them. */
const APPROVED: AgreementData = {
  version: "1.0",
  documents: BUILT_IN_AGREEMENTS.documents.map((doc) => ({ ...doc, reviewStatus: OWNER_APPROVED })),
};

function withDocuments(documents: readonly AgreementDocument[]): AgreementData {
  return { version: APPROVED.version, documents };
}

function changed(index: number, changes: Partial<AgreementDocument>): AgreementData {
  return withDocuments(APPROVED.documents.map((doc, i) => (i === index ? { ...doc, ...changes } : doc)));
}

function memory(initial: Record<string, string> = {}): AgreementStorage & { items: Map<string, string> } {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
  };
}

const english = APPROVED.documents[0] as AgreementDocument;
const french = APPROVED.documents[1] as AgreementDocument;
const atEnd = { position: 800, contentHeight: 1000, boxHeight: 200 };
const atTop = { position: 0, contentHeight: 1000, boxHeight: 200 };
const NOW = new Date("2026-03-01T10:00:00.000Z");

function acceptance(changes: Record<string, unknown> = {}): string {
  return JSON.stringify({
    version: "1.0",
    language: "fr",
    contentSha256: french.contentSha256,
    acceptedAt: "2026-02-01T09:00:00.000Z",
    action: "ACCEPT",
    ...changes,
  });
}

function gate(changes: Partial<TermsGateDeps> = {}) {
  const storage = memory();
  const closeWindow = vi.fn(() => Promise.resolve());
  const controller = new TermsGateController({
    active: true,
    agreements: APPROVED,
    digest: webCryptoDigest(),
    storage,
    now: () => NOW,
    closeWindow,
    ...changes,
  });
  return { controller, storage, closeWindow };
}

describe("where the terms gate acts", () => {
  it.each([
    [true, "MacIntel", "Mozilla/5.0", true],
    [true, "macOS", "", true],
    [true, "", "Mozilla/5.0 (Macintosh; Intel mac os x 14_4) AppleWebKit/605.1.15", true],
    [true, "Win32", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", false],
    [true, "Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", false],
    [false, "MacIntel", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_4)", false],
  ])("desktop %s, platform %j, agent %j: %s", (desktop, platform, agent, active) => {
    expect(isTermsGateActive(desktop, platform, agent)).toBe(active);
  });

  it("lets everything through at once where it does not act, whatever is stored", async () => {
    const digest = vi.fn(() => Promise.resolve(""));
    const { controller } = gate({ active: false, digest, storage: memory({ [ACCEPTANCE_STORAGE_KEY]: "{" }) });
    expect(controller.isOpen()).toBe(true);
    await controller.start();
    expect(digest).not.toHaveBeenCalled();
    expect(controller.getSnapshot().state).toBe("accepted");
  });
});

describe("the end of the agreement", () => {
  it.each<[string, Partial<typeof atEnd>, boolean]>([
    ["exactly at the end", {}, true],
    ["a pixel short", { position: 799 }, true],
    ["two pixels short", { position: 798 }, false],
    ["a pixel past", { position: 801 }, true],
    ["two pixels past", { position: 802 }, false],
    ["content that fits the box", { position: 0, contentHeight: 200 }, true],
    ["content shorter than the box", { position: 0, contentHeight: 150 }, false],
    ["a negative position", { position: -1, contentHeight: 199 }, false],
    ["a box without height", { position: 0, contentHeight: 0, boxHeight: 0 }, false],
    ["a position that is not a number", { position: Number.NaN }, false],
    ["an endless content", { contentHeight: Number.POSITIVE_INFINITY }, false],
  ])("%s: %s", (_case, changes, reached) => {
    expect(isScrolledToEnd({ ...atEnd, ...changes })).toBe(reached);
  });
});

describe("stored acceptances", () => {
  it.each<[string, string | null, boolean]>([
    ["a current acceptance", acceptance(), true],
    ["nothing stored", null, false],
    ["unreadable JSON", "{", false],
    ["a declined record", acceptance({ action: "DECLINE" }), false],
    ["an older version", acceptance({ version: "0.9" }), false],
    ["the fingerprint of an older text", acceptance({ contentSha256: "0".repeat(64) }), false],
    ["another language's fingerprint", acceptance({ contentSha256: english.contentSha256 }), false],
    ["a language without a document", acceptance({ language: "pl" }), false],
    ["a time that is not a date", acceptance({ acceptedAt: "yesterday" }), false],
    ["a time that is not text", acceptance({ acceptedAt: 1_700_000_000_000 }), false],
    ["a list", "[]", false],
  ])("%s: %s", (_case, stored, valid) => {
    expect(isValidStoredAcceptance(stored, APPROVED)).toBe(valid);
  });
});

describe("verification", () => {
  it.each<[string, Partial<TermsGateDeps>]>([
    ["a text that does not match its fingerprint", { agreements: changed(4, { text: `${english.text} ` }) }],
    ["a fingerprint in upper case", { agreements: changed(0, { contentSha256: english.contentSha256.toUpperCase() }) }],
    ["a blank text", { agreements: changed(2, { text: " \n " }) }],
    ["thirteen documents", { agreements: withDocuments(APPROVED.documents.slice(1)) }],
    ["a language twice", { agreements: changed(1, { id: "en-US" }) }],
    ["agreement data of another shape", { agreements: agreementDataFromConsent({ version: "1.0", languages: {} }) }],
    ["no digest facility", { digest: null }],
    ["a failing digest", { digest: () => Promise.reject(new Error("unavailable")) }],
  ])("blocks on %s", async (_case, changes) => {
    const { controller } = gate(changes);
    expect(controller.getSnapshot().state).toBe("checking");
    await controller.start();
    expect(controller.getSnapshot()).toMatchObject({ state: "error", errorText: TERMS_TEXTS.verifyFailed });
    expect(controller.isOpen()).toBe(false);
  });

  it("opens for a valid acceptance of approved documents", async () => {
    const { controller } = gate({ storage: memory({ [ACCEPTANCE_STORAGE_KEY]: acceptance() }) });
    await controller.start();
    expect(controller.isOpen()).toBe(true);
  });

  it("asks again for a stale acceptance", async () => {
    const { controller } = gate({ storage: memory({ [ACCEPTANCE_STORAGE_KEY]: acceptance({ version: "0.9" }) }) });
    await controller.start();
    expect(controller.getSnapshot().state).toBe("required");
  });

  it("verifies the built-in development stand-ins, which no one may accept", async () => {
    const storage = memory({ [ACCEPTANCE_STORAGE_KEY]: acceptance() });
    const { controller } = gate({ agreements: BUILT_IN_AGREEMENTS, storage });
    await controller.start();
    expect(controller.getSnapshot().state).toBe("required");
    expect(controller.allApproved()).toBe(false);
    controller.noteReading(atEnd);
    expect(controller.canAccept()).toBe(false);
    controller.accept(atEnd);
    expect(storage.items.get(ACCEPTANCE_STORAGE_KEY)).toBe(acceptance());
  });
});

describe("acceptance", () => {
  async function required(changes: Partial<TermsGateDeps> = {}) {
    const context = gate(changes);
    await context.controller.start();
    expect(context.controller.getSnapshot().state).toBe("required");
    return context;
  }

  it("stores the record of the document read to its end", async () => {
    const { controller, storage } = await required();
    controller.selectLanguage("fr");
    controller.noteReading(atTop);
    expect(controller.canAccept()).toBe(false);
    controller.noteReading(atEnd);
    expect(controller.canAccept()).toBe(true);
    controller.accept(atEnd);
    expect(storage.items.get(ACCEPTANCE_STORAGE_KEY)).toBe(
      JSON.stringify({
        version: "1.0",
        language: "fr",
        contentSha256: french.contentSha256,
        acceptedAt: "2026-03-01T10:00:00.000Z",
        action: "ACCEPT",
      }),
    );
    expect(controller.isOpen()).toBe(true);
  });

  it("forgets the end on a change of language or of the box", async () => {
    const { controller } = await required();
    controller.noteReading(atEnd);
    controller.selectLanguage("de");
    expect(controller.canAccept()).toBe(false);
    controller.noteReading(atEnd);
    controller.forgetEnd();
    expect(controller.canAccept()).toBe(false);
  });

  it("checks the end again when ACCEPT is pressed", async () => {
    const { controller, storage } = await required();
    controller.noteReading(atEnd);
    controller.accept(atTop);
    expect(storage.items.size).toBe(0);
    expect(controller.getSnapshot().state).toBe("required");
  });

  it.each<[string, Partial<TermsGateDeps>]>([
    ["a refusing storage", { storage: { getItem: () => null, setItem: () => { throw new Error("quota"); } } }],
    ["a clock without a valid time", { now: () => new Date(Number.NaN) }],
  ])("blocks when the record cannot be saved: %s", async (_case, changes) => {
    const { controller } = await required(changes);
    controller.noteReading(atEnd);
    controller.accept(atEnd);
    expect(controller.getSnapshot()).toMatchObject({ state: "error", errorText: TERMS_TEXTS.saveFailed });
  });
});

describe("declining", () => {
  it("closes the window and stores nothing", async () => {
    const { controller, storage, closeWindow } = gate();
    await controller.start();
    await controller.decline();
    expect(closeWindow).toHaveBeenCalledTimes(1);
    expect(controller.getSnapshot().closing).toBe(true);
    expect(controller.canAccept()).toBe(false);
    expect(storage.items.size).toBe(0);
  });

  it("stays closed when the check completes after DECLINE", async () => {
    const { controller } = gate({ storage: memory({ [ACCEPTANCE_STORAGE_KEY]: acceptance() }) });
    const checked = controller.start();
    await controller.decline();
    await checked;
    expect(controller.getSnapshot().state).toBe("accepted");
    expect(controller.isOpen()).toBe(false);
  });

  it("says so when the window does not close, and lets the buttons work again", async () => {
    const { controller } = gate({ closeWindow: () => Promise.reject(new Error("refused")) });
    await controller.start();
    await controller.decline();
    expect(controller.getSnapshot()).toMatchObject({ closing: false, closeFailed: true });
    controller.noteReading(atEnd);
    expect(controller.canAccept()).toBe(true);
  });
});
