// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { pageTimers } from "../shared/timers";

import { serviceFetch } from "../../../tools/wallet-service/fetch-adapter";
import type { WalletService } from "../../../tools/wallet-service/service";
import { createWalletService } from "../../../tools/wallet-service/service";
import type { Announcement } from "./announcement-poller";
import { ANNOUNCEMENT_POLL_MS, AnnouncementPoller, isLiveAnnouncement } from "./announcement-poller";

const live = (message: string, version = 1) => ({ version, state: "live", message });

interface Sent {
  readonly url: string;
  readonly ifNoneMatch: string | null;
  readonly signal: AbortSignal | undefined;
}

function harness(fetcher: typeof fetch, locale = "en-US") {
  const sent: Sent[] = [];
  const shown: (Announcement | null)[] = [];
  const poller = new AnnouncementPoller({
    locale,
    fetch: (input, init) => {
      sent.push({
        url: typeof input === "string" ? input : input instanceof URL ? input.href : input.url,
        ifNoneMatch: new Headers(init?.headers).get("if-none-match"),
        signal: init?.signal ?? undefined,
      });
      return fetcher(input, init);
    },
    timers: pageTimers,
    onChange: (announcement) => shown.push(announcement),
  });
  return { poller, sent, shown };
}

const tick = (ms = 0) => vi.advanceTimersByTimeAsync(ms);

let service: WalletService;

beforeEach(() => {
  vi.useFakeTimers();
  service = createWalletService();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("AnnouncementPoller against the development service", () => {
  it("shows a live announcement, keeps it on 304 and removes it on null", async () => {
    service.announcements.set(live("Maintenance tonight.\nSends pause at 22:00."));
    const { poller, sent, shown } = harness(serviceFetch(service), "pt-BR");
    poller.start();
    await tick();
    expect(sent[0]?.url).toBe("/api/wallet/announcement?locale=pt-BR");
    expect(sent[0]?.ifNoneMatch).toBeNull();
    expect(shown).toEqual([live("Maintenance tonight.\nSends pause at 22:00.")]);

    // Unchanged: the remembered tag buys a 304 and nothing changes.
    await tick(ANNOUNCEMENT_POLL_MS);
    expect(sent).toHaveLength(2);
    expect(sent[1]?.ifNoneMatch).toMatch(/^".+"$/);
    expect(shown).toHaveLength(1);

    service.announcements.set(null);
    await tick(ANNOUNCEMENT_POLL_MS);
    expect(shown).toEqual([live("Maintenance tonight.\nSends pause at 22:00."), null]);
    poller.dispose();
  });

  it("ignores an announcement that is not live", async () => {
    service.announcements.set(live("First."));
    const { poller, shown } = harness(serviceFetch(service));
    poller.start();
    await tick();
    service.announcements.set({ version: 2, state: "draft", message: "Not yet." });
    await tick(ANNOUNCEMENT_POLL_MS);
    expect(shown).toEqual([live("First.")]);
    poller.dispose();
  });
});

describe("AnnouncementPoller", () => {
  const reply = (status: number, body: string | null, headers: Record<string, string> = {}) =>
    vi.fn<typeof fetch>(() => Promise.resolve(new Response(body, { status, headers })));

  it.each([
    ["an error status", reply(503, JSON.stringify(live("x")))],
    ["a body that is not JSON", reply(200, "<!doctype html>")],
    ["an array", reply(200, "[]")],
    ["a blank message", reply(200, JSON.stringify(live(" \n ")))],
    ["a version that is text", reply(200, JSON.stringify({ ...live("x"), version: "1" }))],
    ["a network failure", vi.fn<typeof fetch>(() => Promise.reject(new TypeError("Failed to fetch")))],
  ])("changes nothing for %s", async (_case, fetcher) => {
    const { poller, shown } = harness(fetcher);
    poller.start();
    await tick();
    expect(fetcher).toHaveBeenCalledOnce();
    expect(shown).toEqual([]);
    poller.dispose();
  });

  it("remembers the ETag of a shown announcement, or none when the reply has none", async () => {
    const tagged = harness(reply(200, JSON.stringify(live("x")), { etag: '"v1"' }));
    tagged.poller.start();
    await tick(ANNOUNCEMENT_POLL_MS);
    expect(tagged.sent.map((s) => s.ifNoneMatch)).toEqual([null, '"v1"']);
    tagged.poller.dispose();

    const untagged = harness(reply(200, JSON.stringify(live("x"))));
    untagged.poller.start();
    await tick(ANNOUNCEMENT_POLL_MS);
    expect(untagged.sent.map((s) => s.ifNoneMatch)).toEqual([null, null]);
    untagged.poller.dispose();
  });

  it("starts no poll while one is running, and aborts it on dispose", async () => {
    const hanging = vi.fn<typeof fetch>(
      (_input, init) =>
        new Promise<Response>((_resolve, reject) => {
          init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
        }),
    );
    const { poller, sent, shown } = harness(hanging);
    poller.start();
    await tick(ANNOUNCEMENT_POLL_MS * 3);
    expect(sent).toHaveLength(1);

    poller.dispose();
    expect(sent[0]?.signal?.aborted).toBe(true);
    await tick(ANNOUNCEMENT_POLL_MS * 3);
    expect(sent).toHaveLength(1);
    expect(shown).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("reports nothing that arrives after dispose", async () => {
    let answer: (response: Response) => void = () => undefined;
    const slow = vi.fn<typeof fetch>(() => new Promise<Response>((resolve) => (answer = resolve)));
    const { poller, shown } = harness(slow);
    poller.start();
    poller.dispose();
    answer(new Response(JSON.stringify(live("late"))));
    await tick();
    expect(shown).toEqual([]);
  });
});

describe("isLiveAnnouncement", () => {
  it.each([
    [live("x"), true],
    [{ ...live("x"), version: Number.NaN }, false],
    [{ ...live("x"), version: Number.POSITIVE_INFINITY }, false],
    [{ ...live("x"), state: "LIVE" }, false],
    [{ version: 1, state: "live" }, false],
    [null, false],
  ])("%o: %s", (value, expected) => {
    expect(isLiveAnnouncement(value)).toBe(expected);
  });
});
