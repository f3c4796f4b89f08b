// The warning strip at the top of the main column when Bitcoin sending is not healthy.
import { TriangleAlert } from "lucide-react";

import { useGetBitcoinOperationalStatus } from "../api/client/bitcoin-status";
import { useTranslation } from "../i18n";
import { isDesktopShell } from "../native/native-wallet";
import type { BannerStatus } from "./bitcoin-banner";
import { bitcoinBannerText } from "./bitcoin-banner";

export function BitcoinStatusBanner() {
  const status = useGetBitcoinOperationalStatus();
  const { t, locale } = useTranslation();
  const read: BannerStatus = status.isError
    ? { phase: "error" }
    : status.isPending
      ? { phase: "loading" }
      : { phase: "success", data: status.data };
  const text = bitcoinBannerText(read, isDesktopShell(), locale);
  if (text === null) {
    return null;
  }
  return (
    <div
      data-testid="bitcoin-status-banner"
      className="flex items-center gap-2 border-b border-warning-line bg-warning-surface px-6 py-2 text-sm text-warning"
    >
      <TriangleAlert className="h-4 w-4 shrink-0" aria-hidden="true" />
      <p>{t(text.key, text.values)}</p>
    </div>
  );
}
