// The service's client announcement, above the page.
import { Megaphone } from "lucide-react";
import { useEffect, useState } from "react";

import { plainFetch } from "../api/plain-fetch";
import { directionOf, useLocale } from "../i18n";
import { OutsideText } from "../shared/OutsideText";
import { pageTimers } from "../shared/timers";
import type { Announcement } from "./announcement-poller";
import { AnnouncementPoller } from "./announcement-poller";
import { shellTexts } from "./shell-texts";

export function AnnouncementStrip() {
  const { locale } = useLocale();
  const [announcement, setAnnouncement] = useState<Announcement | null>(null);

  useEffect(() => {
    // A new locale starts from nothing: no message, no remembered tag.
    setAnnouncement(null);
    const poller = new AnnouncementPoller({
      locale,
      fetch: plainFetch,
      timers: pageTimers,
      onChange: setAnnouncement,
    });
    poller.start();
    return () => poller.dispose();
  }, [locale]);

  if (announcement === null) {
    return null;
  }
  return (
    <div
      role="status"
      aria-label={shellTexts(locale).announcement}
      dir={directionOf(locale)}
      className="kel-announcement mb-6 flex items-start gap-3 rounded-lg border border-info-line bg-info-surface px-4 py-3 text-fg"
    >
      <Megaphone className="mt-0.5 h-5 w-5 shrink-0 text-info" aria-hidden="true" />
      <p className="whitespace-pre-line">
        <OutsideText text={announcement.message} />
      </p>
    </div>
  );
}
