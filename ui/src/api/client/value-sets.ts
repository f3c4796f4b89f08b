// Value sets of the service's API description that the interface relies on.
export const WalletPreferencesTheme = { dark: "dark", light: "light", system: "system" } as const;
export type WalletPreferencesTheme = (typeof WalletPreferencesTheme)[keyof typeof WalletPreferencesTheme];

export const WalletPreferencesAutoLock = {
  never: "never",
  "15m": "15m",
  "30m": "30m",
  "1h": "1h",
} as const;
export type WalletPreferencesAutoLock =
  (typeof WalletPreferencesAutoLock)[keyof typeof WalletPreferencesAutoLock];

const FIAT_CURRENCIES = {
  GBP: "GBP",
  EUR: "EUR",
  USD: "USD",
  JPY: "JPY",
  CNY: "CNY",
  CAD: "CAD",
  CHF: "CHF",
  AUD: "AUD",
  INR: "INR",
  BRL: "BRL",
  NZD: "NZD",
  SGD: "SGD",
  KRW: "KRW",
} as const;

export const WalletPreferencesPreferredFiat = FIAT_CURRENCIES;
export type WalletPreferencesPreferredFiat = keyof typeof FIAT_CURRENCIES;
export const BitcoinFiatRateCurrency = FIAT_CURRENCIES;
export type BitcoinFiatRateCurrency = keyof typeof FIAT_CURRENCIES;

// The interface's locales except "ar", which the service's set lacks.
export const WalletPreferencesLanguage = {
  "en-US": "en-US",
  "en-CA": "en-CA",
  fr: "fr",
  "fr-CA": "fr-CA",
  de: "de",
  it: "it",
  es: "es",
  "pt-BR": "pt-BR",
  ru: "ru",
  hi: "hi",
  ja: "ja",
  ko: "ko",
  id: "id",
  vi: "vi",
  tr: "tr",
  nl: "nl",
  pl: "pl",
  fa: "fa",
  "zh-CN": "zh-CN",
} as const;
export type WalletPreferencesLanguage = keyof typeof WalletPreferencesLanguage;

export const GetActivityPageSize = { NUMBER_25: 25, NUMBER_50: 50, NUMBER_100: 100 } as const;
export type GetActivityPageSize = (typeof GetActivityPageSize)[keyof typeof GetActivityPageSize];

export const GetActivitySort = {
  newest: "newest",
  oldest: "oldest",
  highest: "highest",
  lowest: "lowest",
} as const;
export type GetActivitySort = keyof typeof GetActivitySort;

export const GetRegionAccess200Code = {
  UK_REGION_BLOCKED: "UK_REGION_BLOCKED",
  REGION_UNVERIFIED: "REGION_UNVERIFIED",
} as const;
export type GetRegionAccess200Code = keyof typeof GetRegionAccess200Code;

export const GetTransferOperationStatus200Status = {
  not_found: "not_found",
  queued: "queued",
  completed: "completed",
  reversed: "reversed",
  failed: "failed",
} as const;
export type GetTransferOperationStatus200Status = keyof typeof GetTransferOperationStatus200Status;

export const GetBitcoinApprovalStatus200State = {
  ISSUED: "ISSUED",
  SIGNED: "SIGNED",
  BROADCASTING: "BROADCASTING",
  BROADCAST: "BROADCAST",
  CONFIRMED: "CONFIRMED",
  CONFLICTED: "CONFLICTED",
  EXPIRED: "EXPIRED",
  REJECTED: "REJECTED",
} as const;
export type GetBitcoinApprovalStatus200State = keyof typeof GetBitcoinApprovalStatus200State;

export const IssueBitcoinSendAuthorization201FactorUsed = {
  none: "none",
  totp: "totp",
  backup: "backup",
} as const;
export type IssueBitcoinSendAuthorization201FactorUsed =
  keyof typeof IssueBitcoinSendAuthorization201FactorUsed;
