import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";

import type { Locale } from "../i18n";
import { LocaleProvider, useLocale } from "../i18n";
import { ANNOUNCEMENT_POLL_MS } from "./announcement-poller";
import { AnnouncementStrip } from "./announcement-strip";

interface Request {
  readonly url: string;
  readonly signal: AbortSignal | undefined;
  readonly answer: (message: string | null) => void;
}

let requests: Request[];

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  requests = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL, init?: RequestInit) => {
      return new Promise<Response>((resolve, reject) => {
        init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
        requests.push({
          url: typeof input === "string" ? input : input instanceof URL ? input.href : input.url,
          signal: init?.signal ?? undefined,
          answer: (message) =>
            resolve(
              new Response(JSON.stringify(message === null ? null : { version: 3, state: "live", message }), {
                status: 200,
                headers: { "content-type": "application/json", etag: '"t"' },
              }),
            ),
        });
      });
    }),
  );
});

afterEach(() => {
  vi.useRealTimers();
});

let pickLocale: (locale: Locale) => void = () => undefined;

function LocalePicker() {
  pickLocale = useLocale().setLocale;
  return null;
}

function renderStrip() {
  return render(
    <LocaleProvider>
      <LocalePicker />
      <AnnouncementStrip />
    </LocaleProvider>,
  );
}

const flush = () => act(() => vi.advanceTimersByTimeAsync(0));

it("shows the message as text with its line breaks, in the locale's direction", async () => {
  localStorage.setItem("ombrevale-locale", "ar");
  renderStrip();
  expect(requests.map((r) => r.url)).toEqual(["/api/wallet/announcement?locale=ar"]);
  requests[0]?.answer("<b>Maintenance</b>\nSends pause at 22:00.");
  await flush();
  // Its name is said in the page's language too.
  const strip = screen.getByRole("status", { name: "إعلان من الخدمة" });
  expect(strip).toHaveAttribute("dir", "rtl");
  const message = screen.getByText(/Maintenance/);
  expect(message.textContent).toBe("<b>Maintenance</b>\nSends pause at 22:00.");
  expect(message.tagName).toBe("BDI");
  // eslint-disable-next-line testing-library/no-node-access -- the line breaks are kept by the paragraph around the isolated text
  expect(message.parentElement).toHaveClass("whitespace-pre-line");
});

it("shows a message without its direction controls, isolated in its own direction", async () => {
  renderStrip();
  requests[0]?.answer("Send to \u202E1qcb.tb \u2066now\u2069");
  await flush();
  const message = screen.getByText(/Send to/);
  expect(message.textContent).toBe("Send to 1qcb.tb now");
  expect(message.tagName).toBe("BDI");
  expect(message).toHaveAttribute("dir", "ltr");
});

it("starts over when the locale changes: nothing shown, no remembered tag, a new poll at once", async () => {
  renderStrip();
  requests[0]?.answer("Hello");
  await flush();
  expect(screen.getByRole("status", { name: "Client announcement" })).toHaveAttribute("dir", "ltr");

  act(() => pickLocale("fr"));
  expect(screen.queryByRole("status")).toBeNull();
  expect(requests.map((r) => r.url)).toEqual([
    "/api/wallet/announcement?locale=en-US",
    "/api/wallet/announcement?locale=fr",
  ]);
  const headers = new Headers(vi.mocked(fetch).mock.calls[1]?.[1]?.headers);
  expect(headers.has("if-none-match")).toBe(false);
  requests[1]?.answer("Bonjour");
  await flush();
  expect(screen.getByRole("status")).toHaveTextContent("Bonjour");

  await act(() => vi.advanceTimersByTimeAsync(ANNOUNCEMENT_POLL_MS));
  expect(requests).toHaveLength(3);
  expect(new Headers(vi.mocked(fetch).mock.calls[2]?.[1]?.headers).get("if-none-match")).toBe('"t"');
});

it("aborts the poll in flight and stops polling when it leaves the page", async () => {
  const { unmount } = renderStrip();
  unmount();
  expect(requests[0]?.signal?.aborted).toBe(true);
  await act(() => vi.advanceTimersByTimeAsync(ANNOUNCEMENT_POLL_MS * 2));
  expect(requests).toHaveLength(1);
});
