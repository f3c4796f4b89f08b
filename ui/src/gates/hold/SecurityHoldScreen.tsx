import { TriangleAlert } from "lucide-react";

import { useLocale } from "../../i18n/locale-context";
import { directionOf } from "../../i18n/locales";
import type { LocaleStorage } from "../../i18n/stored-locale";
import { pageStorage } from "../../storage/page-storage";
import { translate } from "../../i18n/use-translation";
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
    <div className="flex min-h-screen items-center justify-center p-6">
      <section
        role="alert"
        lang={locale}
        dir={directionOf(locale)}
        className="kel-card flex w-full max-w-lg flex-col items-center gap-4 border p-8 text-center"
      >
        <p className="kel-muted text-sm font-medium tracking-[0.3em]">OMBREVALE</p>
        <TriangleAlert aria-hidden="true" className="h-10 w-10 text-warning" />
        <h1 className="text-2xl font-medium">{texts.title}</h1>
        <p className="kel-muted">{texts.body}</p>
        <p className="font-mono" dir="ltr">
          {supportAddress}
        </p>
        <p className="kel-muted text-sm">{texts.note}</p>
        <div className="flex flex-wrap justify-center gap-3">
          <button
            type="button"
            onClick={onRetry}
            className="kel-button-primary rounded-md px-4 py-2 font-medium"
          >
            {translate(locale, "tryAgain")}
          </button>
          <button
            type="button"
            onClick={onManage}
            className="rounded-md border border-line px-4 py-2"
          >
            {translate(locale, "manageNativeVault")}
          </button>
        </div>
        <p className="kel-muted text-xs tracking-widest">FENN MOOR SYSTEMS LTD</p>
      </section>
    </div>
  );
}
