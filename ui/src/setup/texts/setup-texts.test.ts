import { describe, expect, it } from "vitest";

import { SUPPORTED_LOCALES } from "../../i18n";
import { setupEnglish } from "./en-US";
import { fillSetupPlaceholders, SETUP_DICTIONARY, setupText, setupTextIsEnglish } from "./setup-texts";

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
const ENGLISH_KEYS = Object.keys(setupEnglish);

describe("setup dictionary", () => {
  it("is complete in US English and Arabic, and Canadian English changes three texts", () => {
    expect(Object.keys(SETUP_DICTIONARY.ar).sort()).toEqual([...ENGLISH_KEYS].sort());
    const canadian = Object.entries(SETUP_DICTIONARY["en-CA"]).filter(
      ([key, text]) => text !== (setupEnglish as Record<string, string>)[key],
    );
    expect(canadian).toHaveLength(3);
  });

  it.each([
    // The removal confirmation is translated everywhere, besides the panels' 29 (26) texts, and
    // so are the texts heard as a name or a placeholder, which cannot be marked English: the
    // label's placeholder, the password placeholder and the backup export's region.
    [["fr", "de", "it", "es", "pt-BR", "ru", "hi", "ja", "ko", "id", "vi", "tr", "nl", "pl"], 33],
    [["fa", "zh-CN"], 30],
  ] as const)("has %j translate %i texts of the panels, besides their own additions", (locales, count) => {
    const additions = ENGLISH_KEYS.slice(ENGLISH_KEYS.indexOf("lockAndReturn"));
    for (const locale of locales) {
      const keys = Object.keys(SETUP_DICTIONARY[locale]).filter(
        (key) => !additions.includes(key) && key !== "authenticatorEnrollmentUnavailable",
      );
      expect(keys, locale).toHaveLength(count);
      expect(Object.keys(SETUP_DICTIONARY[locale]), locale).toEqual(expect.arrayContaining(additions));
    }
  });

  it.each(SUPPORTED_LOCALES)("%s keeps the English placeholders and only known keys", (locale) => {
    for (const [key, text] of Object.entries(SETUP_DICTIONARY[locale])) {
      expect(ENGLISH_KEYS, key).toContain(key);
      expect(text?.trim(), key).not.toBe("");
      expect(placeholders(text ?? ""), key).toEqual(placeholders((setupEnglish as Record<string, string>)[key] ?? ""));
    }
    expect(setupText(locale, "authenticatorEnrollmentUnavailable")).not.toBe("");
  });

  it("falls back to US English, then the global dictionary, then the key", () => {
    expect(setupText("de", "recoveryPhraseWarning")).toBe(setupEnglish.recoveryPhraseWarning);
    expect(setupText("fr-CA", "createNewWallet")).toBe("Créer un portefeuille");
    expect(setupText("fr-CA", "watchOnly")).toBe("Consultation seulement");
    expect(setupText("de", "cancel")).toBe("Abbrechen");
    expect(setupText("de", "no.such.key")).toBe("no.such.key");
  });

  // A text the locale lacks is shown in US English, and says so.
  it.each([
    ["fa", "encryptedPackagesStored", true],
    ["fa", "removeLocalWallet", true],
    ["fa", "localWallets", false],
    ["fa", "tracker", false],
    ["fa", "exportPortableBackup", false],
    ["fa", "passwordMinimum", false],
    ["de", "recoveryPhraseWarning", true],
    ["fr-CA", "createNewWallet", false],
    ["fr-CA", "recoveryPhraseWarning", true],
    ["ar", "encryptedPackagesStored", false],
    ["en-US", "encryptedPackagesStored", false],
    ["en-CA", "localLockPassword", false],
  ] as const)("in %s, %s falls back to English: %s", (locale, key, english) => {
    expect(setupTextIsEnglish(locale, key)).toBe(english);
  });

  it("fills every occurrence of a placeholder and leaves unknown ones", () => {
    expect(fillSetupPlaceholders("{{a}}-{{a}}-{{b}}", { a: 3 })).toBe("3-3-{{b}}");
    expect(setupText("ar", "wordNumber", { number: 11 })).toBe("الكلمة 11");
  });
});
