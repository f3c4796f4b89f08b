// The frame of every screen except wallet set-up.
import type { ReactNode } from "react";
import { useLocation } from "wouter";

import { SecurityPoller } from "../idle";
import { AnnouncementStrip } from "./announcement-strip";
import { BitcoinStatusBanner } from "./bitcoin-status-banner";
import { NotificationWatcher } from "./notification-watcher";
import { isWidePath } from "./routes";
import { Sidebar } from "./sidebar";
import { MAIN_CONTENT_ID, SkipLink } from "./skip-link";

export function MainLayout({ children }: { readonly children?: ReactNode }) {
  const [path] = useLocation();
  const area = isWidePath(path)
    ? "mx-auto w-full max-w-[1600px] px-4 py-6 lg:px-8"
    : "kel-page mx-auto w-full max-w-5xl p-8";
  return (
    <div className="flex h-screen w-full overflow-hidden">
      <SkipLink />
      <SecurityPoller />
      <NotificationWatcher />
      <Sidebar />
      <div data-kel-content="true" className="flex min-w-0 flex-1 flex-col">
        <BitcoinStatusBanner />
        <main id={MAIN_CONTENT_ID} tabIndex={-1} className="flex-1 overflow-y-auto focus:outline-none">
          <div className={area}>
            <AnnouncementStrip />
            {children}
          </div>
        </main>
      </div>
    </div>
  );
}
