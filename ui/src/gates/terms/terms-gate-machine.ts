// The terms gate's logic, free of React: whether the gate acts at all, the
// check of the built-in agreements against their fingerprints, the stored
// acceptance, the read-to-end rule and the acceptance record.
import { sha256Hex } from "../../crypto/sha256-hex";
import type { StorageLike } from "../../storage/page-storage";
import { GuardedStorage } from "../../storage/page-storage";
import type { AgreementData, AgreementDocument } from "./agreement-data";
import { OWNER_APPROVED } from "./agreement-data";
import { ListenerSet } from "../../shared/listener-set";

export const ACCEPTANCE_STORAGE_KEY = "ombrevale:licence:explicit-consent:v2";
export const AGREEMENT_DOCUMENT_COUNT = 14;
export const INITIAL_AGREEMENT_LANGUAGE = "en-US";

// The gate's own texts. It stands before the interface's language choice and
// speaks the agreement's language through each document's labels; these
// status texts are fixed.
export const TERMS_TEXTS = {
  verifying: "Verifying the complete agreement…",
  verifyFailed: "The agreement could not be verified. Wallet access remains blocked.",
  saveFailed: "Acceptance could not be saved. Wallet access remains blocked.",
  approvalOutstanding:
    "Translation owner approval is outstanding. Acceptance and wallet access remain blocked.",
  closeFailed: "Unable to close automatically. Close Ombrevale; no acceptance was recorded.",
  versionPrefix: "Version ",
} as const;

export type TermsState = "checking" | "accepted" | "required" | "error";

export interface TermsSnapshot {
  readonly state: TermsState;
  /** The error state's text. */
  readonly errorText: string;
  /** DECLINE was chosen; the gate stays closed whatever a check finds later. */
  readonly closing: boolean;
  /** Closing the window failed; the buttons work again. */
  readonly closeFailed: boolean;
  /** The shown document's id. */
  readonly language: string;
  /** The fingerprint of the document read to its end, or null. */
  readonly endFingerprint: string | null;
}

export type AgreementStorage = StorageLike;

/** SHA-256 of a text's UTF-8 bytes, as lowercase hexadecimal. */
export type TextDigest = (text: string) => Promise<string>;

export interface TermsGateDeps {
  readonly active: boolean;
  readonly agreements: AgreementData;
  /** Null where the page has no digest facility: the agreements cannot be verified. */
  readonly digest: TextDigest | null;
  readonly storage: AgreementStorage | null;
  readonly now: () => Date;
  readonly closeWindow: () => Promise<void>;
}

/** The macOS test: the gate acts only there, inside the desktop program. */
export function isTermsGateActive(desktop: boolean, platform: string, userAgent: string): boolean {
  return (
    desktop && (platform.toLowerCase().startsWith("mac") || userAgent.toLowerCase().includes("mac os x"))
  );
}

/** The digest of the page's Web Crypto, or null without one. */
export function webCryptoDigest(subtle: SubtleCrypto | undefined = globalThis.crypto?.subtle): TextDigest | null {
  if (subtle === undefined || typeof subtle.digest !== "function") {
    return null;
  }
  return (text) => sha256Hex(text, subtle);
}

export interface ScrollMetrics {
  /** How far the box is scrolled. */
  readonly position: number;
  readonly contentHeight: number;
  readonly boxHeight: number;
}

/** Whether the box shows the end of its content, with one pixel of tolerance either way. */
export function isScrolledToEnd({ position, contentHeight, boxHeight }: ScrollMetrics): boolean {
  return (
    Number.isFinite(position) &&
    Number.isFinite(contentHeight) &&
    Number.isFinite(boxHeight) &&
    position >= 0 &&
    boxHeight > 0 &&
    contentHeight >= boxHeight &&
    position <= contentHeight - boxHeight + 1 &&
    position + boxHeight >= contentHeight - 1
  );
}

/** The keys whose release counts as the user moving through the agreement. */
export const READING_KEYS: ReadonlySet<string> = new Set([
  "End",
  "Home",
  "PageDown",
  "PageUp",
  "ArrowDown",
  "ArrowUp",
  " ",
]);

const FINGERPRINT = /^[0-9a-f]{64}$/;

function isDateTime(value: unknown): value is string {
  return typeof value === "string" && !Number.isNaN(Date.parse(value));
}

/** Whether the stored text is an acceptance of one of the current documents. */
export function isValidStoredAcceptance(stored: string | null, agreements: AgreementData): boolean {
  if (stored === null) {
    return false;
  }
  let record: unknown;
  try {
    record = JSON.parse(stored);
  } catch {
    return false;
  }
  if (typeof record !== "object" || record === null) {
    return false;
  }
  const { action, version, acceptedAt, language, contentSha256 } = record as Record<string, unknown>;
  return (
    action === "ACCEPT" &&
    version === agreements.version &&
    isDateTime(acceptedAt) &&
    agreements.documents.some((doc) => doc.id === language && doc.contentSha256 === contentSha256)
  );
}

async function verifyAgreements(agreements: AgreementData, digest: TextDigest | null): Promise<boolean> {
  const { documents } = agreements;
  if (
    digest === null ||
    documents.length !== AGREEMENT_DOCUMENT_COUNT ||
    new Set(documents.map((doc) => doc.id)).size !== AGREEMENT_DOCUMENT_COUNT ||
    documents.some((doc) => doc.text.trim() === "")
  ) {
    return false;
  }
  const fingerprints = await Promise.all(documents.map((doc) => digest(doc.text)));
  return documents.every((doc, index) => fingerprints[index] === doc.contentSha256);
}

export class TermsGateController {
  readonly #deps: TermsGateDeps;
  #snapshot: TermsSnapshot;
  readonly #listeners = new ListenerSet();
  #started = false;

  constructor(deps: TermsGateDeps) {
    this.#deps = deps;
    this.#snapshot = {
      state: deps.active ? "checking" : "accepted",
      errorText: "",
      closing: false,
      closeFailed: false,
      language: INITIAL_AGREEMENT_LANGUAGE,
      endFingerprint: null,
    };
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    return this.#listeners.add(listener);
  };

  readonly getSnapshot = (): TermsSnapshot => this.#snapshot;

  #set(changes: Partial<TermsSnapshot>): void {
    this.#snapshot = { ...this.#snapshot, ...changes };
    this.#listeners.notify();
  }

  /** Verifies the agreements and reads the stored acceptance, once. */
  async start(): Promise<void> {
    if (!this.#deps.active || this.#started) {
      return;
    }
    this.#started = true;
    const { agreements, digest, storage } = this.#deps;
    let verified: boolean;
    try {
      verified = await verifyAgreements(agreements, digest);
    } catch {
      verified = false;
    }
    if (!verified) {
      this.#set({ state: "error", errorText: TERMS_TEXTS.verifyFailed });
      return;
    }
    const stored = new GuardedStorage(storage).read(ACCEPTANCE_STORAGE_KEY);
    const accepted = this.allApproved() && isValidStoredAcceptance(stored, agreements);
    this.#set({ state: accepted ? "accepted" : "required" });
  }

  /** Whether the gate lets the interface through. */
  isOpen(): boolean {
    return this.#snapshot.state === "accepted" && !this.#snapshot.closing;
  }

  allApproved(): boolean {
    return this.#deps.agreements.documents.every((doc) => doc.reviewStatus === OWNER_APPROVED);
  }

  documents(): readonly AgreementDocument[] {
    return this.#deps.agreements.documents;
  }

  version(): string {
    return this.#deps.agreements.version;
  }

  shownDocument(): AgreementDocument | undefined {
    const { documents } = this.#deps.agreements;
    return documents.find((doc) => doc.id === this.#snapshot.language) ?? documents[0];
  }

  /** Shows another language; what was read of the last one no longer counts. */
  selectLanguage(id: string): void {
    if (this.#deps.agreements.documents.some((doc) => doc.id === id)) {
      this.#set({ language: id, endFingerprint: null });
    }
  }

  /** The box changed size: the end must be reached again. */
  forgetEnd(): void {
    if (this.#snapshot.endFingerprint !== null) {
      this.#set({ endFingerprint: null });
    }
  }

  /** After a user's scroll, key or wheel: records the shown document when its end is in view. */
  noteReading(metrics: ScrollMetrics): void {
    const shown = this.shownDocument();
    if (shown !== undefined && isScrolledToEnd(metrics) && this.#snapshot.endFingerprint !== shown.contentSha256) {
      this.#set({ endFingerprint: shown.contentSha256 });
    }
  }

  canAccept(): boolean {
    const { state, closing, endFingerprint } = this.#snapshot;
    const shown = this.shownDocument();
    return (
      state === "required" &&
      !closing &&
      this.allApproved() &&
      shown !== undefined &&
      endFingerprint === shown.contentSha256
    );
  }

  /** ACCEPT: stores the acceptance record of the shown document, read to its end. */
  accept(metrics: ScrollMetrics): void {
    const shown = this.shownDocument();
    if (!this.canAccept() || shown === undefined || !isScrolledToEnd(metrics)) {
      return;
    }
    try {
      const acceptedAt = this.#deps.now().toISOString();
      if (
        !FINGERPRINT.test(shown.contentSha256) ||
        shown.reviewStatus !== OWNER_APPROVED ||
        !isDateTime(acceptedAt)
      ) {
        throw new Error("acceptance record refused");
      }
      const record = {
        version: this.#deps.agreements.version,
        language: shown.id,
        contentSha256: shown.contentSha256,
        acceptedAt,
        action: "ACCEPT",
      };
      if (!new GuardedStorage(this.#deps.storage).write(ACCEPTANCE_STORAGE_KEY, JSON.stringify(record))) {
        throw new Error("acceptance not stored");
      }
    } catch {
      this.#set({ state: "error", errorText: TERMS_TEXTS.saveFailed });
      return;
    }
    this.#set({ state: "accepted" });
  }

  /** DECLINE: closes the window and stores nothing. */
  async decline(): Promise<void> {
    if (this.#snapshot.closing) {
      return;
    }
    this.#set({ closing: true, closeFailed: false });
    try {
      await this.#deps.closeWindow();
    } catch {
      this.#set({ closing: false, closeFailed: true });
    }
  }
}
