// Key and table types, all taken from the English texts.
import type {
  englishAccess,
  englishGlobal,
  englishSecurity,
  englishSettings,
} from "./locales/en-US";

export type GlobalKey = keyof typeof englishGlobal;
export type SettingsKey = keyof typeof englishSettings;
export type SecurityKey = keyof typeof englishSecurity;
export type AccessTextKey = keyof typeof englishAccess;

/** The keys of the settings-and-security dictionary. */
export type SettingsSecurityKey = SettingsKey | SecurityKey;

/** Global keys that some locales leave out, so that their plain lookup shows the key. */
export type OptionalGlobalKey = "light" | "dark";

export type GlobalTable = Readonly<
  Record<Exclude<GlobalKey, OptionalGlobalKey>, string> &
    Partial<Record<OptionalGlobalKey, string>>
>;
export type SettingsTable = Readonly<Record<SettingsKey, string>>;
export type SecurityTable = Readonly<Record<SecurityKey, string>>;
export type AccessTable = Readonly<Record<AccessTextKey, string>>;

/** Everything one locale translates. */
export interface LocaleTexts {
  readonly global: GlobalTable;
  readonly settings: SettingsTable;
  readonly security: SecurityTable;
  readonly access: AccessTable;
}
