// The navigation column: logo, one entry per main screen, and the footer lines.
import type { LucideIcon } from "lucide-react";
import { Activity, ArrowDownLeft, LayoutDashboard, RefreshCw, Send, Settings, Shield } from "lucide-react";
import { Link, useLocation } from "wouter";

import logoUrl from "../assets/ombrevale_official_logo_76.png";
import type { GlobalKey } from "../i18n";
import { useLocale } from "../i18n";
import { updatesTitle, useUpdateAvailable, useUpdates } from "../updates";
import { UNKNOWN_VERSION } from "../updates/update-checker";
import { shellTexts } from "./shell-texts";

interface Entry {
  readonly path: string;
  readonly icon: LucideIcon;
  /** The global text of the label; the Updates entry takes the Updates screen's title. */
  readonly label: GlobalKey | "updates";
}

export const NAVIGATION: readonly Entry[] = [
  { path: "/", icon: LayoutDashboard, label: "overview" },
  { path: "/send", icon: Send, label: "send" },
  { path: "/receive", icon: ArrowDownLeft, label: "receive" },
  { path: "/activity", icon: Activity, label: "activity" },
  { path: "/security", icon: Shield, label: "security" },
  { path: "/settings", icon: Settings, label: "settings" },
  { path: "/updates", icon: RefreshCw, label: "updates" },
];

export function Sidebar() {
  const [path] = useLocation();
  const { locale, t } = useLocale();
  const updateAvailable = useUpdateAvailable();
  // The program's own version, as the Updates screen reads it.
  const { installed } = useUpdates();
  const footer = shellTexts(locale);

  return (
    <aside className="kel-neon-sidebar flex w-64 shrink-0 flex-col border-e border-line">
      <div className="px-6 py-6">
        <img src={logoUrl} alt="Ombrevale" width={48} height={48} className="h-12 w-12 rounded-xl" />
      </div>
      <nav className="flex-1 px-3">
        <ul className="flex flex-col gap-1">
          {NAVIGATION.map((entry) => {
            const active = entry.path === path;
            const Icon = entry.icon;
            const label = entry.label === "updates" ? updatesTitle(locale) : t(entry.label);
            return (
              <li key={entry.path}>
                <Link
                  href={entry.path}
                  aria-current={active ? "page" : undefined}
                  className={`flex items-center gap-3 rounded-lg px-4 ${
                    active ? "bg-surface-raised font-medium text-fg" : "text-fg-muted hover:bg-surface-raised/60 hover:text-fg"
                  }`}
                >
                  <Icon className="h-5 w-5 shrink-0" aria-hidden="true" />
                  <span>{label}</span>
                  {entry.path === "/updates" && updateAvailable ? (
                    <span data-testid="update-dot" className="ms-auto h-2 w-2 rounded-full bg-accent" aria-hidden="true" />
                  ) : null}
                </Link>
              </li>
            );
          })}
        </ul>
      </nav>
      <div className="px-6 py-6 text-xs text-fg-muted">
        <p>
          {footer.systemCore}
          {installed === UNKNOWN_VERSION ? null : (
            <>
              {" "}
              <bdi dir="ltr">{`v${installed}`}</bdi>
            </>
          )}
        </p>
        <p>{footer.encryptedConnection}</p>
      </div>
    </aside>
  );
}
