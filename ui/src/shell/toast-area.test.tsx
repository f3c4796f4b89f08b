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
});
