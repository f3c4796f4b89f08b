import { titleKeyForBodyKey } from "../../api/access-presentation";
import type { AccessTextKey } from "../../api/access-texts";
import { accessText } from "../../i18n/access-texts";
import { useLocale } from "../../i18n/locale-context";
import { translate } from "../../i18n/use-translation";
import { GateCard } from "../../shared/gate-card";

export interface AuthenticationFailedCardProps {
  readonly presentationKey: AccessTextKey;
  readonly onRetry: () => void;
  readonly onManage: () => void;
}

/** The wallet could not be signed in with the service; the user may retry or manage wallets. */
export function AuthenticationFailedCard({ presentationKey, onRetry, onManage }: AuthenticationFailedCardProps) {
  const { locale } = useLocale();
  return (
    <GateCard
      title={accessText(locale, titleKeyForBodyKey(presentationKey))}
      body={accessText(locale, presentationKey)}
      primary={{ label: translate(locale, "tryAgain"), onClick: onRetry }}
      secondary={{ label: translate(locale, "manageNativeVault"), onClick: onManage }}
    />
  );
}
