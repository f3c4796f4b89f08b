import { act, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";

import type { LocaleContextValue } from "./locale-context";
import { useLocale } from "./locale-context";
import type { LocaleProviderProps } from "./locale-provider";
import { LocaleProvider } from "./locale-provider";
import { LOCALE_STORAGE_KEY } from "./stored-locale";
import { TRANSLATIONS } from "./translations";
import type { Translate } from "./use-translation";
import { useTranslation } from "./use-translation";

interface Seen {
  locales: string[];
  context?: LocaleContextValue;
  t?: Translate;
}

function Probe({ seen }: { readonly seen: Seen }) {
  const context = useLocale();
  const { t } = useTranslation();
  seen.locales.push(context.locale);
  seen.context = context;
  seen.t = t;
  return <p data-testid="overview">{context.t("overview")}</p>;
}

function renderProvider(props: Omit<LocaleProviderProps, "children"> = {}) {
  const seen: Seen = { locales: [] };
  const view = render(
    <LocaleProvider {...props}>
      <Probe seen={seen} />
    </LocaleProvider>,
  );
  const update = (next: Omit<LocaleProviderProps, "children">) =>
    view.rerender(
      <LocaleProvider {...next}>
        <Probe seen={seen} />
      </LocaleProvider>,
    );
  return { seen, update };
}

function documentLanguage() {
  const root = document.documentElement;
  return { lang: root.lang, dir: root.dir };
}

function context(seen: Seen): LocaleContextValue {
  if (!seen.context) {
    throw new Error("the probe has not rendered");
  }
  return seen.context;
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("lang");
  document.documentElement.removeAttribute("dir");
});

describe("LocaleProvider", () => {
  it("starts right to left for a stored Arabic choice, with no English first frame", () => {
    localStorage.setItem(LOCALE_STORAGE_KEY, "ar");
    const { seen } = renderProvider();
    expect(seen.locales).toEqual(["ar"]);
    expect(documentLanguage()).toEqual({ lang: "ar", dir: "rtl" });
    expect(screen.getByTestId("overview")).toHaveTextContent(TRANSLATIONS.ar.global.overview);
  });

  it("follows the signed-in wallet's language, then returns to the stored choice", () => {
    localStorage.setItem(LOCALE_STORAGE_KEY, "fr");
    const { seen, update } = renderProvider();
    expect(context(seen).locale).toBe("fr");

    update({ walletId: "wallet-1" });
    expect(context(seen).locale).toBe("fr");

    update({ walletId: "wallet-1", preferenceLanguage: "de" });
    expect(context(seen).locale).toBe("de");
    expect(documentLanguage()).toEqual({ lang: "de", dir: "ltr" });
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBe("fr");

    update({ walletId: null, preferenceLanguage: "de" });
    expect(context(seen).locale).toBe("fr");
    expect(documentLanguage()).toEqual({ lang: "fr", dir: "ltr" });
  });

  it("returns to the stored choice when another wallet signs in", () => {
    localStorage.setItem(LOCALE_STORAGE_KEY, "nl");
    const { seen, update } = renderProvider({ walletId: "a", preferenceLanguage: "ja" });
    expect(context(seen).locale).toBe("ja");

    update({ walletId: "b" });
    expect(context(seen).locale).toBe("nl");

    update({ walletId: "b", preferenceLanguage: "fa" });
    expect(documentLanguage()).toEqual({ lang: "fa", dir: "rtl" });
  });

  it.each([
    ["an unsupported code", "xx"],
    ["a language without its region", "zh"],
    ["a value that is not text", 7],
  ])("ignores a preference language that is %s", (_case, preferenceLanguage) => {
    localStorage.setItem(LOCALE_STORAGE_KEY, "it");
    const { seen } = renderProvider({ walletId: "w", preferenceLanguage });
    expect(context(seen).locale).toBe("it");
  });

  it("ignores a preference language while no wallet is signed in", () => {
    const { seen } = renderProvider({ walletId: null, preferenceLanguage: "de" });
    expect(context(seen).locale).toBe("en-US");
  });

  it("treats an unsupported stored value as en-US and leaves it in storage", () => {
    localStorage.setItem(LOCALE_STORAGE_KEY, "klingon");
    const { seen } = renderProvider();
    expect(context(seen).locale).toBe("en-US");
    expect(documentLanguage()).toEqual({ lang: "en-US", dir: "ltr" });
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBe("klingon");
  });

  it("stores a chosen locale, but not one chosen for the signed-in wallet", () => {
    const { seen, update } = renderProvider({ walletId: "w" });

    act(() => context(seen).setLocale("es"));
    expect(context(seen).locale).toBe("es");
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBe("es");

    act(() => context(seen).setAuthenticatedLocale("ar"));
    expect(context(seen).locale).toBe("ar");
    expect(documentLanguage()).toEqual({ lang: "ar", dir: "rtl" });
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBe("es");

    update({ walletId: null });
    expect(context(seen).locale).toBe("es");
  });

  it.each([
    ["no stored choice: the language last used here", null, "ar", "ar"],
    ["a stored choice wins", "fr", "ar", "fr"],
    ["an unsupported stored choice reads en-US", "klingon", "ar", "en-US"],
    ["nothing stored or used", null, null, "en-US"],
  ] as const)("without a signed-in wallet, %s", (_case, stored, lastUsedLocale, shown) => {
    if (stored !== null) {
      localStorage.setItem(LOCALE_STORAGE_KEY, stored);
    }
    const { seen } = renderProvider({ lastUsedLocale });
    expect(seen.locales).toEqual([shown]);
  });

  it("returns to the language last used here when the wallet signs out, without storing a choice", () => {
    const { seen, update } = renderProvider({ walletId: "w", preferenceLanguage: "de", lastUsedLocale: "de" });
    expect(context(seen).locale).toBe("de");
    update({ walletId: null, lastUsedLocale: "de" });
    expect(context(seen).locale).toBe("de");
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBeNull();
  });

  it("looks up global texts plainly and settings texts through the translating hook", () => {
    localStorage.setItem(LOCALE_STORAGE_KEY, "ru");
    const { seen } = renderProvider();
    const { t } = context(seen);
    const translate = seen.t;
    expect(t("light")).toBe("light");
    expect(t("overview")).toBe(TRANSLATIONS.ru.global.overview);
    expect(translate?.("light")).toBe(TRANSLATIONS.ru.settings.light);
    expect(translate?.("overview")).toBe(TRANSLATIONS.ru.global.overview);
    expect(translate?.("bitcoinCatchingUp", { progress: "99.10" })).toContain("99.10");
    expect(translate?.("receiveDescription", { chain: "Signet" })).toContain("Signet");
  });
});

describe("outside the provider", () => {
  it("reads English and ignores the setters", () => {
    const seen: Seen = { locales: [] };
    render(<Probe seen={seen} />);
    act(() => context(seen).setLocale("de"));
    expect(seen.locales.at(-1)).toBe("en-US");
    expect(localStorage.getItem(LOCALE_STORAGE_KEY)).toBeNull();
    expect(screen.getByTestId("overview")).toHaveTextContent("Overview");
    expect(seen.t?.("tryAgain")).toBe("Try again");
  });
});
