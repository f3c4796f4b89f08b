import { describe, expect, it } from "vitest";

import { ACCESS_TEXT_KEYS, ACCESS_TEXTS, accessText } from "./access-texts";
import type { LocaleTexts } from "./dictionary-types";
import type { Locale } from "./locales";
import { SUPPORTED_LOCALES } from "./locales";
import { placeholderNames } from "./placeholders";
import { assembleSettingsSecurity, SETTINGS_SECURITY } from "./settings-dictionary";
import { ENGLISH, TRANSLATIONS } from "./translations";

type Dictionary = keyof LocaleTexts;
const DICTIONARIES: readonly Dictionary[] = ["global", "settings", "security", "access"];

// The locales whose global dictionary leaves out the two theme names.
const WITHOUT_THEME_NAMES = new Set<Locale>(["ru", "hi", "ja", "ko", "id", "vi", "tr", "nl", "pl", "fa"]);

function expectedKeys(locale: Locale, dictionary: Dictionary): string[] {
  const keys = Object.keys(ENGLISH[dictionary]);
  if (dictionary === "global" && WITHOUT_THEME_NAMES.has(locale)) {
    return keys.filter((key) => key !== "light" && key !== "dark");
  }
  return keys;
}

function braces(text: string): number {
  return (text.match(/[{}]/g) ?? []).length;
}

describe("dictionaries", () => {
  it("have the sizes the interface is built around", () => {
    expect(Object.keys(ENGLISH.global)).toHaveLength(64);
    expect(Object.keys(ENGLISH.settings).length + Object.keys(ENGLISH.security).length).toBe(140);
    expect(ACCESS_TEXT_KEYS).toHaveLength(14);
  });

  it("keep the settings and security key lists apart", () => {
    const shared = Object.keys(ENGLISH.settings).filter((key) => key in ENGLISH.security);
    expect(shared).toEqual([]);
  });

  describe.each(SUPPORTED_LOCALES)("%s", (locale) => {
    it.each(DICTIONARIES)("has exactly the %s keys", (dictionary) => {
      expect(Object.keys(TRANSLATIONS[locale][dictionary]).sort()).toEqual(
        expectedKeys(locale, dictionary).sort(),
      );
    });

    it.each(DICTIONARIES)("keeps the English placeholders in every %s text", (dictionary) => {
      const english: Readonly<Record<string, string>> = ENGLISH[dictionary];
      const table: Readonly<Record<string, string | undefined>> = TRANSLATIONS[locale][dictionary];
      for (const [key, text] of Object.entries(table)) {
        const source = english[key] ?? "";
        expect(text?.trim(), `${dictionary}.${key}`).not.toBe("");
        expect(placeholderNames(text ?? ""), `${dictionary}.${key}`).toEqual(placeholderNames(source));
        expect(braces(text ?? ""), `${dictionary}.${key}`).toBe(braces(source));
      }
    });
  });

  it("translate the shared texts in every locale that is not English", () => {
    // A locale left on English by mistake would pass every structural check.
    for (const locale of SUPPORTED_LOCALES.filter((code) => !code.startsWith("en"))) {
      expect(TRANSLATIONS[locale].global.overview, locale).not.toBe(ENGLISH.global.overview);
      expect(TRANSLATIONS[locale].settings.tryAgain, locale).not.toBe(ENGLISH.settings.tryAgain);
      expect(TRANSLATIONS[locale].security.lockNow, locale).not.toBe(ENGLISH.security.lockNow);
      expect(TRANSLATIONS[locale].access.checking, locale).not.toBe(ENGLISH.access.checking);
    }
  });

  it("give Canadian English one text of its own", () => {
    const differing = Object.entries(SETTINGS_SECURITY["en-CA"]).filter(
      ([key, text]) => SETTINGS_SECURITY["en-US"][key as keyof typeof ENGLISH.settings] !== text,
    );
    expect(differing).toEqual([
      ["appearanceDescription", "Customize the interface theme for this wallet."],
    ]);
    expect(TRANSLATIONS["en-CA"].global).toEqual(ENGLISH.global);
    expect(ACCESS_TEXTS["en-CA"]).toEqual(ACCESS_TEXTS["en-US"]);
  });
});

describe("assembleSettingsSecurity", () => {
  const complete = TRANSLATIONS;

  function withSet(locale: Locale, part: "settings" | "security", set: Record<string, string>) {
    return { ...complete, [locale]: { ...complete[locale], [part]: set } };
  }

  function without(set: Readonly<Record<string, string>>, key: string): Record<string, string> {
    return Object.fromEntries(Object.entries(set).filter(([name]) => name !== key));
  }

  const settingsMissingOne = without(TRANSLATIONS.de.settings, "tryAgain");
  const securityMissingOne = without(TRANSLATIONS.pl.security, "lockNow");

  it.each([
    ["a settings set missing a key", withSet("de", "settings", settingsMissingOne), "Incomplete settings translations: de"],
    [
      "a settings set with an extra key",
      withSet("ko", "settings", { ...TRANSLATIONS.ko.settings, stray: "x" }),
      "Incomplete settings translations: ko",
    ],
    [
      "a settings set with a right count but a wrong key",
      withSet("ar", "settings", { ...settingsMissingOne, stray: "x" }),
      "Incomplete settings translations: ar",
    ],
    ["a security set missing a key", withSet("pl", "security", securityMissingOne), "Incomplete security translations: pl"],
  ])("stops the load for %s", (_case, translations, message) => {
    expect(() => assembleSettingsSecurity(translations as typeof complete)).toThrow(
      new Error(message),
    );
  });

  it("lays each locale over English", () => {
    expect(SETTINGS_SECURITY.ru.light).toBe(TRANSLATIONS.ru.settings.light);
    expect(SETTINGS_SECURITY.fa.lockNow).toBe(TRANSLATIONS.fa.security.lockNow);
  });
});

describe("accessText", () => {
  it.each([
    ["de", "checking", TRANSLATIONS.de.access.checking],
    ["en-CA", "authBody", "Access could not be confirmed. Please try again."],
    ["xx", "retry", "Try again"],
  ] as const)("reads %s %s", (locale, key, text) => {
    expect(accessText(locale, key)).toBe(text);
  });
});
