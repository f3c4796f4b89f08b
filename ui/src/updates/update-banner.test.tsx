import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Router } from "wouter";
import { memoryLocation } from "wouter/memory-location";

import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { UpdateBanner, updateBannerAllowed } from "./update-banner";
import { createUpdateChecker } from "./update-checker";
import { UpdateProvider } from "./update-provider";

// The program refuses with a plain string, never an Error.
// eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
const refusal = (text: string): Promise<never> => Promise.reject(text);

let fake: FakePageApi;
let uninstall: () => void;

beforeEach(() => {
  vi.useFakeTimers();
  fake = createFakePageApi({
    handlers: { check_trusted_update: () => ({ version: "1.1.0", notes: null }) },
  });
  uninstall = installFakePageApi(fake);
});

afterEach(() => {
  uninstall();
  vi.useRealTimers();
});

async function showBanner(path: string) {
  const location = memoryLocation({ path, record: true });
  render(
    <Router hook={location.hook}>
      <UpdateProvider>
        <UpdateBanner />
      </UpdateProvider>
    </Router>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
  return location;
}

const banner = () => screen.queryByRole("link", { name: /New update available/ });

describe("updateBannerAllowed", () => {
  it.each([
    ["/", true],
    ["/settings", true],
    ["/activity/analytics", true],
    ["/security", true],
    ["/updates-history", true],
    ["/send", false],
    ["/send/", false],
    ["/sender", false],
    ["/SEND", false],
    ["/wallet-setup", false],
    ["/wallet-setup/authenticator", false],
    ["/updates", false],
    ["/updates/", false],
    ["/Updates", false],
  ])("on %s: %s", (path, allowed) => {
    expect(updateBannerAllowed(path)).toBe(allowed);
  });
});

describe("UpdateBanner", () => {
  it("links an available update to the Updates screen", async () => {
    const location = await showBanner("/settings");
    const link = banner();
    expect(link).toHaveAttribute("href", "/updates");
    expect(link).toHaveTextContent("Ombrevale 1.1.0");
    fireEvent.click(link as HTMLElement);
    expect(location.history.at(-1)).toBe("/updates");
    expect(banner()).toBeNull();
  });

  it.each(["/send", "/wallet-setup/authenticator", "/updates"])("stays away from %s", async (path) => {
    await showBanner(path);
    expect(banner()).toBeNull();
  });

  it.each([
    ["nothing newer exists", () => null],
    ["the check failed", () => refusal("feed unavailable")],
  ])("does not show when %s", async (_case, answer) => {
    fake.handle("check_trusted_update", answer);
    await showBanner("/");
    expect(banner()).toBeNull();
  });

  it("steps aside while a new check runs", async () => {
    const checker = createUpdateChecker();
    render(
      <Router hook={memoryLocation({ path: "/" }).hook}>
        <UpdateProvider checker={checker}>
          <UpdateBanner />
        </UpdateProvider>
      </Router>,
    );
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(banner()).not.toBeNull();
    fake.handle("check_trusted_update", () => new Promise(() => undefined));
    act(() => {
      void checker.check();
    });
    expect(banner()).toBeNull();
  });

  it("does not show in a plain browser", async () => {
    uninstall();
    uninstall = () => undefined;
    await showBanner("/");
    expect(banner()).toBeNull();
  });
});
