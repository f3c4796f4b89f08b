import { useId } from "react";

import { type Locale, SUPPORTED_LOCALES, useLocale, useTranslation } from "../../i18n";
import { themeOf } from "../../preferences/read-as";
import { InterfaceScaleSection } from "../../scale";
import { INPUT, MUTED } from "../../security/ui/styles";
import type { PreferenceSaving } from "../SettingsScreen";

/** Each locale by its own name, as the language list shows it. */
export const LANGUAGE_NAMES: Readonly<Record<Locale, string>> = {
  "en-US": "English (United States)",
  "en-CA": "English (Canada)",
  fr: "French (Français)",
  "fr-CA": "French (Canada) — Français (Canada)",
  de: "German (Deutsch)",
  it: "Italian (Italiano)",
  es: "Spanish (Español)",
  "pt-BR": "Portuguese (Brazil) — Português (Brasil)",
  ru: "Russian (Русский)",
  hi: "Hindi (हिन्दी)",
  ja: "Japanese (日本語)",
  ko: "Korean (한국어)",
  id: "Indonesian (Bahasa Indonesia)",
  vi: "Vietnamese (Tiếng Việt)",
  tr: "Turkish (Türkçe)",
  nl: "Dutch (Nederlands)",
  pl: "Polish (Polski)",
  fa: "Persian / Farsi (فارسی)",
  ar: "Arabic — العربية",
  "zh-CN": "Simplified Chinese (简体中文)",
};

const THEMES = ["dark", "light"] as const;

export function AppearanceTab({ saving }: { readonly saving: PreferenceSaving }) {
  const { t } = useTranslation();
  const { locale, setAuthenticatedLocale } = useLocale();
  const languageId = useId();
  const theme = themeOf(saving.preferences);
  return (
    <section className="flex flex-col gap-6">
      <header>
        <h2 className="text-lg font-semibold">{t("appearance")}</h2>
        <p className={MUTED}>{t("appearanceDescription")}</p>
      </header>
      <fieldset className="flex flex-col gap-2" disabled={!saving.loaded}>
        <legend className="mb-2 text-sm font-medium">{t("theme")}</legend>
        <div className="flex gap-2">
          {THEMES.map((value) => (
            <label
              key={value}
              className={`flex cursor-pointer items-center gap-2 rounded-md border px-4 py-2 ${
                theme === value ? "border-accent bg-surface-raised" : "border-line"
              }`}
            >
              <input
                type="radio"
                name="settings-theme"
                value={value}
                checked={theme === value}
                className="accent-accent"
                onChange={() => void saving.save({ theme: value })}
              />
              {value === "dark" ? t("dark") : t("light")}
            </label>
          ))}
        </div>
        <p className={MUTED}>{t("themeHint")}</p>
      </fieldset>
      <div className="flex flex-col gap-2">
        <label htmlFor={languageId} className="text-sm font-medium">
          {t("language")}
        </label>
        <select
          id={languageId}
          className={INPUT}
          value={locale}
          disabled={!saving.loaded}
          onChange={(event) => {
            const value = event.target.value as Locale;
            setAuthenticatedLocale(value);
            void saving.save({ language: value });
          }}
        >
          {SUPPORTED_LOCALES.map((code) => (
            <option key={code} value={code} lang={code}>
              {LANGUAGE_NAMES[code]}
            </option>
          ))}
        </select>
      </div>
      <InterfaceScaleSection />
    </section>
  );
}
