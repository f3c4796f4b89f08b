// One activity entry as the Overview and the activity log show it.
import { ArrowDownLeft, ArrowUpRight, Repeat } from "lucide-react";

import { dateTimeFormat } from "../i18n/numbers";
import type { Locale } from "../i18n";
import { routeWords } from "../send/routes/route-label";
import { OutsideText } from "../shared/OutsideText";
import type { StatusTone } from "./activity-row";
import { entryAmount, entryStatus, entryTitle } from "./activity-row";
import type { OverviewTranslate } from "./overview-texts";
import type { ActivityEntry } from "./service-reads";

const TONE_CLASSES: Readonly<Record<StatusTone, string>> = {
  neutral: "border-line bg-surface-raised text-fg-muted",
  pending: "border-warning-line bg-warning-surface text-warning",
  success: "border-success-line bg-success-surface text-success",
  danger: "border-danger-line bg-danger-surface text-danger",
};

export function entryTitleText(entry: ActivityEntry, locale: Locale, o: OverviewTranslate): string {
  const title = entryTitle(entry);
  switch (title.kind) {
    case "route":
      return routeWords(locale, title.shape);
    case "key":
      return o(title.key);
    case "text":
      return title.text;
  }
}

export function entryStatusText(entry: ActivityEntry, o: OverviewTranslate): { text: string; tone: StatusTone } {
  const status = entryStatus(entry);
  return { text: typeof status.label === "string" ? o(status.label) : status.label.raw, tone: status.tone };
}

/** A status label; it may be the service's own word, so it is shown as an outside text. */
export function StatusBadge({ text, tone }: { readonly text: string; readonly tone: StatusTone }) {
  return (
    <span className={`rounded-full border px-2 py-0.5 text-xs font-medium ${TONE_CLASSES[tone]}`}>
      <OutsideText text={text} />
    </span>
  );
}

function formatDate(createdAt: string | undefined, locale: Locale): string {
  const time = createdAt === undefined ? Number.NaN : Date.parse(createdAt);
  return Number.isNaN(time)
    ? ""
    : dateTimeFormat(locale, { dateStyle: "medium", timeStyle: "short" }).format(new Date(time));
}

export function ActivityRow({
  entry,
  locale,
  o,
}: {
  readonly entry: ActivityEntry;
  readonly locale: Locale;
  readonly o: OverviewTranslate;
}) {
  const Icon = entry.direction === "incoming" ? ArrowDownLeft : entry.direction === "outgoing" ? ArrowUpRight : Repeat;
  const status = entryStatusText(entry, o);
  const amount = entryAmount(entry, locale);
  const title = entryTitleText(entry, locale, o);
  return (
    <li className="flex items-center gap-3 border-b border-line py-3 last:border-b-0">
      <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-surface-raised text-accent">
        <Icon aria-hidden="true" className="h-4 w-4" />
      </span>
      <div className="min-w-0 flex-1">
        <p className="truncate font-medium">
          <OutsideText text={title} />
        </p>
        <p className="text-sm text-fg-muted">{formatDate(entry.createdAt, locale)}</p>
      </div>
      <StatusBadge text={status.text} tone={status.tone} />
      {amount !== undefined && (
        <span className="shrink-0 font-mono text-sm">{amount}</span>
      )}
    </li>
  );
}
