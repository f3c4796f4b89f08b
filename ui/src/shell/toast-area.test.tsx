import { act, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import type { Locale } from "../i18n";
import { LocaleProvider } from "../i18n";
import { shellTexts } from "./shell-texts";
import { ToastArea } from "./toast-area";
import { ToastStoreContext } from "./toast-context";
import { ToastStore } from "./toast-store";

function showArea(locale: Locale) {
  const store = new ToastStore();
  render(
    <LocaleProvider storage={{ getItem: () => locale, setItem: () => undefined }}>
      <ToastStoreContext.Provider value={store}>
        <ToastArea />
      </ToastStoreContext.Provider>
    </LocaleProvider>,
  );
  return store;
}

describe("the toast area", () => {
  it.each(["ar", "fa", "de"] as const)("is named in %s, with the key that reaches it", async (locale) => {
    const store = showArea(locale);
    expect(screen.getByRole("region", { name: shellTexts(locale).notificationsRegion.replace("{hotkey}", "F8") })).toBeInTheDocument();
    act(() => {
      store.show({ title: "T", description: "D" });
    });
    // The prefix a screen reader hears before each toast, put in the page a frame after it shows.
    await waitFor(() => expect(document.body.textContent).toContain(shellTexts(locale).notification));
    expect(document.body.textContent).not.toContain("Notification");
  });

  // What a screen reader is given as the toast shows: the library joins the
  // texts of its parts, which ran title and text into one phrase.
  it.each([
    ["en-US", "Completed transfers", "Completed amount hidden", "Completed transfers. Completed amount hidden"],
    ["en-US", "Payment received!", "0.001 BTC", "Payment received! 0.001 BTC"],
    ["ar", "تحويلات مكتملة", "المبلغ مخفي", "تحويلات مكتملة. المبلغ مخفي"],
    ["ja", "完了した送金", "金額は非表示です", "完了した送金。金額は非表示です"],
    ["hi", "पूर्ण स्थानांतरण", "राशि छिपी है", "पूर्ण स्थानांतरण। राशि छिपी है"],
  ] as const)("in %s, announces %j and %j as two phrases", async (locale, title, description, said) => {
    const store = showArea(locale);
    act(() => {
      store.show({ title, description });
    });
    const announcement = await waitFor(() => {
      const region = screen.getAllByRole("status").find((element) => element.textContent?.includes(description) === true);
      expect(region).toBeDefined();
      return region;
    });
    expect(announcement?.textContent).toBe(`${shellTexts(locale).notification} ${said}`);
  });
});
