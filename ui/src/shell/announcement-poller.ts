// Polls the wallet service's client announcement for one locale. The poll is
// public (no sign-in) and conditional: an unchanged announcement costs a 304.
import { z } from "zod";

import { apiUrl } from "../api/api-url";
import { withoutBidiControls } from "../shared/outside-text";
import type { IntervalTimers } from "../shared/timers";
import { every } from "../shared/timers";

export const ANNOUNCEMENT_POLL_MS = 15_000;

/**
 * Reply of GET "/wallet/announcement" that the strip shows: a finite numeric
 * version, state "live" and a message that is not blank. (A reply of null
 * removes the shown one; any other reply changes nothing.)
 */
export const liveAnnouncement = z.object({
  version: z.number().finite(),
  state: z.literal("live"),
  // Blank also when only direction controls remain, which are not shown.
  message: z.string().refine((text) => withoutBidiControls(text).trim() !== ""),
});
export type Announcement = z.infer<typeof liveAnnouncement>;

/** Whether `value` is an announcement the strip may show. */
export function isLiveAnnouncement(value: unknown): value is Announcement {
  return liveAnnouncement.safeParse(value).success;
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
  const announcement = liveAnnouncement.safeParse(body);
  if (!announcement.success) {
    return { kind: "keep" };
  }
  return { kind: "show", announcement: announcement.data, tag: response.headers.get("etag") ?? "" };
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
