import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";

import { LocaleProvider, useLocale } from "../i18n";
import type { FakePageApi } from "../testing/fake-page-api";
import { createFakePageApi, installFakePageApi } from "../testing/fake-page-api";
import { updatesTitle, useUpdateAvailable } from "./update-context";
import { UpdateProvider } from "./update-provider";

let fake: FakePageApi;
let uninstall: () => void;

beforeEach(() => {
  vi.useFakeTimers();
  fake = createFakePageApi();
  uninstall = installFakePageApi(fake);
});

afterEach(() => {
  uninstall();
  vi.useRealTimers();
});

// The sidebar's Updates entry reads the two this way.
function NavEntry() {
  const { locale } = useLocale();
  const updateAvailable = useUpdateAvailable();
  return <span>{`${updatesTitle(locale)}${updateAvailable ? " •" : ""}`}</span>;
}

it.each([
  ["en-US", { version: "1.1.0", notes: null }, "Updates •"],
  ["de", null, "Updates"],
  ["pl", { version: "1.1.0", notes: "x" }, "Aktualizacje •"],
] as const)("labels the sidebar entry in %s and marks an available update", async (locale, answer, text) => {
  fake.handle("check_trusted_update", () => answer);
  render(
    <LocaleProvider storage={{ getItem: () => locale, setItem: () => undefined }}>
      <UpdateProvider>
        <NavEntry />
      </UpdateProvider>
    </LocaleProvider>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(screen.getByText(text)).toBeInTheDocument();
});
