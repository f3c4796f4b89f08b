// Every locale's texts, by locale code.
import type { LocaleTexts } from "./dictionary-types";
import type { Locale } from "./locales";
import { ar } from "./locales/ar";
import { de } from "./locales/de";
import { enCA } from "./locales/en-CA";
import { englishAccess, englishGlobal, englishSecurity, englishSettings } from "./locales/en-US";
import { es } from "./locales/es";
import { fa } from "./locales/fa";
import { fr } from "./locales/fr";
import { frCA } from "./locales/fr-CA";
import { hi } from "./locales/hi";
import { id } from "./locales/id";
import { it } from "./locales/it";
import { ja } from "./locales/ja";
import { ko } from "./locales/ko";
import { nl } from "./locales/nl";
import { pl } from "./locales/pl";
import { ptBR } from "./locales/pt-BR";
import { ru } from "./locales/ru";
import { tr } from "./locales/tr";
import { vi } from "./locales/vi";
import { zhCN } from "./locales/zh-CN";

export const ENGLISH: LocaleTexts = {
  global: englishGlobal,
  settings: englishSettings,
  security: englishSecurity,
  access: englishAccess,
};

export const TRANSLATIONS: Readonly<Record<Locale, LocaleTexts>> = {
  "en-US": ENGLISH,
  "en-CA": enCA,
  fr,
  "fr-CA": frCA,
  de,
  it,
  es,
  "pt-BR": ptBR,
  ru,
  hi,
  ja,
  ko,
  id,
  vi,
  tr,
  nl,
  pl,
  fa,
  "zh-CN": zhCN,
  ar,
};
