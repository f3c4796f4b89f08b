import { ENGLISH_MARKS } from "../../i18n/EnglishText";
import { useLocale } from "../../i18n/locale-context";
import { directionOf } from "../../i18n/locales";
import type { LocaleStorage } from "../../i18n/stored-locale";
import { pageStorage } from "../../storage/page-storage";
import { translate } from "../../i18n/use-translation";
import { GateCard } from "../../shared/gate-card";
import { readHoldLocale } from "./hold-locale";
import { HOLD_TEXTS } from "./hold-texts";
import { HOLD_SUPPORT_ADDRESS } from "./support-address";

export interface SecurityHoldScreenProps {
  /** The wallet identity key the hold is recorded for. */
  readonly heldIdentity: string;
  readonly onRetry: () => void;
  readonly onManage: () => void;
  readonly storage?: LocaleStorage | null;
  readonly supportAddress?: string;
}

/**
 * Shown instead of every screen while the wallet service holds the wallet.
 * It speaks the language last used with that wallet, when one is stored, so
 * that it reads right even before any sign-in at start-up.
 */
export function SecurityHoldScreen({
  heldIdentity,
  onRetry,
  onManage,
  storage,
  supportAddress = HOLD_SUPPORT_ADDRESS,
}: SecurityHoldScreenProps) {
  const { locale: interfaceLocale } = useLocale();
  const store = storage === undefined ? pageStorage() : storage;
  const locale = readHoldLocale(store, heldIdentity) ?? interfaceLocale;
  const texts = HOLD_TEXTS[locale];

  return (
    <GateCard
      role="alert"
      lang={locale}
      dir={directionOf(locale)}
      header={
        <p className="kel-muted text-sm font-medium tracking-[0.3em]" {...ENGLISH_MARKS}>
          OMBREVALE
        </p>
      }
      title={texts.title}
      body={texts.body}
      primary={{ label: translate(locale, "tryAgain"), onClick: onRetry }}
      secondary={{ label: translate(locale, "manageNativeVault"), onClick: onManage }}
      footer={
        <p className="kel-muted text-xs tracking-widest" {...ENGLISH_MARKS}>
          FENN MOOR SYSTEMS LTD
        </p>
      }
    >
      <p className="font-mono" dir="ltr">
        {supportAddress}
      </p>
      <p className="kel-muted text-sm">{texts.note}</p>
    </GateCard>
  );
}
