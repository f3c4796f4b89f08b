// Polls the wallet service's client announcement for one locale. The poll is
// public (no sign-in) and conditional: an unchanged announcement costs a 304.
import { apiUrl } from "../api/api-url";
import type { IntervalTimers } from "../shared/timers";
import { every } from "../shared/timers";

export const ANNOUNCEMENT_POLL_MS = 15_000;

export interface Announcement {
  readonly version: number;
  readonly state: "live";
  readonly message: string;
}

/** A record the strip may show: a finite numeric version, state "live" and a message that is not blank. */
export function isLiveAnnouncement(value: unknown): value is Announcement {
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    return false;
  }
  const record = value as Record<string, unknown>;
  return (
    typeof record.version === "number" &&
    Number.isFinite(record.version) &&
    record.state === "live" &&
    typeof record.message === "string" &&
    record.message.trim() !== ""
  );
}

export function announcementPath(locale: string): string {
  return `/wallet/announcement?locale=${encodeURIComponent(locale)}`;
}

export interface AnnouncementPollerOptions {
  readonly locale: string;
  readonly fetch: typeof fetch;
  readonly timers: IntervalTimers;
  /** Told the announcement to show, or null to show none. */
  readonly onChange: (announcement: Announcement | null) => void;
  /** The address of a service path; the request runtime's by default. */
  readonly address?: (path: string) => string;
}

type Outcome = { kind: "keep" } | { kind: "clear" } | { kind: "show"; announcement: Announcement; tag: string };

async function readReply(response: Response): Promise<Outcome> {
  if (response.status === 304 || !response.ok) {
    return { kind: "keep" };
  }
  let body: unknown;
  try {
    body = JSON.parse(await response.text()) as unknown;
  } catch {
    return { kind: "keep" };
  }
  if (body === null) {
    return { kind: "clear" };
  }
  if (!isLiveAnnouncement(body)) {
    return { kind: "keep" };
  }
  return { kind: "show", announcement: body, tag: response.headers.get("etag") ?? "" };
}

/**
 * Polls at once and then every 15 s; a tick that finds the previous poll
 * still running is skipped. dispose() aborts the poll in flight and stops
 * the timer; nothing is reported after it.
 */
export class AnnouncementPoller {
  readonly #options: AnnouncementPollerOptions;
  #tag = "";
  #inFlight: AbortController | null = null;
  #stop: (() => void) | null = null;
  #disposed = false;

  constructor(options: AnnouncementPollerOptions) {
    this.#options = options;
  }

  start(): void {
    if (this.#disposed || this.#stop !== null) {
      return;
    }
    this.#stop = every(this.#options.timers, ANNOUNCEMENT_POLL_MS, () => void this.poll());
    void this.poll();
  }

  async poll(): Promise<void> {
    if (this.#disposed || this.#inFlight !== null) {
      return;
    }
    const controller = new AbortController();
    this.#inFlight = controller;
    const address = this.#options.address ?? apiUrl;
    const headers: Record<string, string> = { accept: "application/json" };
    if (this.#tag !== "") {
      headers["If-None-Match"] = this.#tag;
    }
    let outcome: Outcome;
    try {
      const response = await this.#options.fetch(address(announcementPath(this.#options.locale)), {
        method: "GET",
        headers,
        signal: controller.signal,
      });
      outcome = await readReply(response);
    } catch {
      outcome = { kind: "keep" };
    } finally {
      if (this.#inFlight === controller) {
        this.#inFlight = null;
      }
    }
    if (this.#disposed || controller.signal.aborted) {
      return;
    }
    if (outcome.kind === "clear") {
      this.#options.onChange(null);
    } else if (outcome.kind === "show") {
      this.#tag = outcome.tag;
      this.#options.onChange(outcome.announcement);
    }
  }

  dispose(): void {
    this.#disposed = true;
    this.#inFlight?.abort();
    this.#inFlight = null;
    if (this.#stop !== null) {
      this.#stop();
      this.#stop = null;
    }
  }
}
