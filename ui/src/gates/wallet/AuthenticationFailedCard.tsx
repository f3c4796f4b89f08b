import { TriangleAlert } from "lucide-react";

import { titleKeyForBodyKey } from "../../api/access-presentation";
import type { AccessTextKey } from "../../api/access-texts";
import { accessText } from "../../i18n/access-texts";
import { useLocale } from "../../i18n/locale-context";
import { translate } from "../../i18n/use-translation";

export interface AuthenticationFailedCardProps {
  readonly presentationKey: AccessTextKey;
  readonly onRetry: () => void;
  readonly onManage: () => void;
}

/** The wallet could not be signed in with the service; the user may retry or manage wallets. */
export function AuthenticationFailedCard({ presentationKey, onRetry, onManage }: AuthenticationFailedCardProps) {
  const { locale } = useLocale();
  return (
    <main className="flex min-h-screen items-center justify-center p-6">
      <section className="kel-card flex w-full max-w-lg flex-col items-center gap-4 border p-8 text-center">
        <TriangleAlert aria-hidden="true" className="h-10 w-10 text-warning" />
        <h1 className="text-2xl font-medium">
          {accessText(locale, titleKeyForBodyKey(presentationKey))}
        </h1>
        <p className="kel-muted">{accessText(locale, presentationKey)}</p>
        <div className="flex flex-wrap justify-center gap-3">
          <button type="button" onClick={onRetry} className="kel-button-primary rounded-md px-4 py-2 font-medium">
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
      </section>
    </main>
  );
}
