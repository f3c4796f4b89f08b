import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import type { Locale } from "../../i18n";
import { LOCALE_STORAGE_KEY, LocaleProvider } from "../../i18n";
import { memoryStorage } from "../../testing/memory-storage";
import { sampleRoute } from "../../testing/route-fixtures";
import { routeWords } from "./route-label";
import { routeProgress } from "./route-rules";
import { RouteProgressView } from "./RouteProgressView";

function showProgress(locale: Locale, privateContributionSats: string) {
  const progress = routeProgress(sampleRoute("MAINNET_TO_PRIVATE", "FUNDING_CONFIRMING", { privateContributionSats }));
  if (progress === undefined) {
    throw new Error("no progress");
  }
  const handlers = { onRefresh: vi.fn(), onSendAnother: vi.fn(), onContinue: vi.fn(), onCancel: vi.fn(), onViewActivity: vi.fn() };
  render(
    <LocaleProvider storage={memoryStorage({ [LOCALE_STORAGE_KEY]: locale })}>
      <RouteProgressView progress={progress} checking={false} busy={false} {...handlers} />
    </LocaleProvider>,
  );
}

describe("the route progress's route in words", () => {
  it.each<[Locale, string, string]>([
    ["en-US", "0", "Bitcoin → Ombrevale Private"],
    ["en-US", "200", "Bitcoin + Ombrevale Private → Ombrevale Private"],
    ["ar", "0", "بيتكوين ← Ombrevale Private"],
    ["fa", "200", "بیت‌کوین + Ombrevale Private ← Ombrevale Private"],
  ])("in %s with a private contribution of %s is the preview's and the receipt's", (locale, contribution, words) => {
    showProgress(locale, contribution);
    const shown = screen.getByText(words);
    expect(words).toBe(routeWords(locale, { direction: "MAINNET_TO_PRIVATE", privateContributionSats: contribution }));
    // Isolated, in the page's direction, so that it starts on the page's start side.
    expect(shown.tagName).toBe("BDI");
    expect(shown).toHaveAttribute("dir", locale === "en-US" ? "ltr" : "rtl");
    // eslint-disable-next-line testing-library/no-node-access -- the line around the words keeps the page's direction
    const line = shown.parentElement;
    expect(line).not.toHaveAttribute("dir");
    expect(line).not.toHaveAttribute("lang");
    expect(line).toHaveClass("text-start");
  });
});
