// The floating note that a newer release exists, linking to the Updates screen.
import { CircleArrowUp } from "lucide-react";
import { Link, useLocation } from "wouter";

import { useLocale } from "../i18n";
import { Floating } from "../shell/floating-stack";
import { useUpdates } from "./update-context";
import { updateTexts } from "./update-texts";

export const UPDATES_PATH = "/updates";

/**
 * Whether the banner may show on `path`: never over a send or the wallet
 * set-up, where it would pull the user away mid-flow, nor over the screen it
 * links to. Compared without letter case, as the router matches paths.
 */
export function updateBannerAllowed(path: string): boolean {
  const lower = path.toLowerCase();
  if (lower.startsWith("/send") || lower.startsWith("/wallet-setup")) {
    return false;
  }
  return lower !== UPDATES_PATH && lower !== `${UPDATES_PATH}/`;
}

export function UpdateBanner() {
  const [path] = useLocation();
  const { locale } = useLocale();
  const { phase, available } = useUpdates();
  if (phase !== "available" || available === null || !updateBannerAllowed(path)) {
    return null;
  }
  const texts = updateTexts(locale);
  return (
    <Floating slot="banner">
      <Link
        href={UPDATES_PATH}
        className="pointer-events-auto flex items-center gap-3 rounded-xl border border-info-line bg-surface-raised px-4 py-3 text-fg shadow-lg hover:border-accent"
      >
        <CircleArrowUp aria-hidden="true" className="h-6 w-6 shrink-0 text-info" />
        <span className="flex flex-col">
          <span className="font-medium">{texts.notification}</span>
          <span className="text-sm text-fg-muted" dir="ltr">{`Ombrevale ${available.version}`}</span>
        </span>
      </Link>
    </Floating>
  );
}
