// The activity log's table: one row per entry, expanded on click to its
// description and its id. Every text from the service is rendered as text.
import { Check, ChevronDown, Copy } from "lucide-react";
import { useEffect, useState } from "react";

import { dateTimeFormat } from "../i18n/numbers";
import type { Locale } from "../i18n";
import { OutsideText } from "../shared/OutsideText";
import { entryStatusText, entryTitleText, StatusBadge } from "../overview/ActivityRow";
import { entryAmount } from "../overview/activity-row";
import type { OverviewTranslate } from "../overview/overview-texts";
import type { ActivityEntry } from "../overview/service-reads";
import { parseSatsText } from "../payments/amounts";
import { fiatLineText } from "../payments/fiat-line";
import type { RatesView } from "../payments/rates";
import { pageTimers } from "../shared/timers";
import type { ActivityTranslate } from "./activity-texts";
import type { DescriptionPart } from "./entry-description";
import { describeEntry } from "./entry-description";
import { withoutBidiControls } from "../shared/outside-text";

const COPIED_MS = 2000;

export function entryDate(createdAt: string | undefined, locale: Locale): string {
  const time = createdAt === undefined ? Number.NaN : Date.parse(createdAt);
  return Number.isNaN(time)
    ? ""
    : dateTimeFormat(locale, {
        year: "numeric",
        month: "short",
        day: "numeric",
        hour: "2-digit",
        minute: "2-digit",
        second: "2-digit",
      }).format(new Date(time));
}

type CopyState = "idle" | "copied" | "failed";

/** A copy button whose check mark lasts 2 s; a refused copy is reported once. */
function CopyButton({ text, t, onFailed }: { readonly text: string; readonly t: ActivityTranslate; readonly onFailed?: () => void }) {
  const [state, setState] = useState<CopyState>("idle");
  useEffect(() => {
    if (state !== "copied") {
      return undefined;
    }
    const handle = pageTimers.setTimeout(() => setState("idle"), COPIED_MS);
    return () => pageTimers.clearTimeout(handle);
  }, [state]);
  const copy = () => {
    const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
    if (clipboard === undefined) {
      setState("failed");
      onFailed?.();
      return;
    }
    clipboard.writeText(text).then(
      () => setState("copied"),
      () => {
        setState("failed");
        onFailed?.();
      },
    );
  };
  const Icon = state === "copied" ? Check : Copy;
  return (
    <button
      type="button"
      onClick={copy}
      className="inline-flex items-center gap-1 rounded-md border border-line px-2 py-0.5 text-xs hover:bg-surface-raised"
    >
      <Icon aria-hidden="true" className="h-3.5 w-3.5" />
      {state === "copied" ? t("copied") : t("copy")}
    </button>
  );
}

function PartView({ part, t }: { readonly part: DescriptionPart; readonly t: ActivityTranslate }) {
  const [copyFailed, setCopyFailed] = useState(false);
  switch (part.kind) {
    case "txid":
      return (
        <div className="flex flex-col gap-1">
          <dt className="text-xs text-fg-muted">{t("transactionId")}</dt>
          <dd className="flex flex-wrap items-center gap-2">
            <code className="break-all font-mono text-xs" dir="ltr">
              {part.txid}
            </code>
            <CopyButton text={part.txid} t={t} onFailed={() => setCopyFailed(true)} />
          </dd>
          {copyFailed && (
            <dd role="alert" className="text-xs text-warning">
              {t("copyUnavailable")}
            </dd>
          )}
        </div>
      );
    case "labelled":
      return (
        <div className="flex flex-col gap-1">
          <dt className="text-xs text-fg-muted">
            {part.label === "serviceFee" ? `Ombrevale · ${t("serviceFee")}` : t(part.label)}
          </dt>
          <dd className="break-all text-sm">
            <OutsideText text={part.value} />
          </dd>
        </div>
      );
    case "confirmations":
      return (
        <div className="flex flex-col gap-1">
          <dt className="text-xs text-fg-muted">{t("confirmations")}</dt>
          <dd className="text-sm">{part.count}</dd>
        </div>
      );
    case "plain":
      return (
        <div className="flex flex-col gap-1 sm:col-span-2">
          <dd className="break-words text-sm">
            <OutsideText text={part.text} />
          </dd>
        </div>
      );
  }
}

function EntryId({ id, t }: { readonly id: string; readonly t: ActivityTranslate }) {
  const [open, setOpen] = useState(false);
  return (
    <div className="flex flex-col items-start gap-2">
      {/* The label in the page's font and direction; the id isolated in its own. */}
      <button type="button" aria-expanded={open} onClick={() => setOpen((was) => !was)} className="text-xs text-fg-muted hover:text-fg">
        {t("id")}
        <span className="font-mono">
          <OutsideText text={`${withoutBidiControls(id).slice(0, 12)}...`} />
        </span>
      </button>
      {open && (
        <div className="flex flex-wrap items-center gap-2 rounded-lg border border-line bg-surface-raised p-2">
          <code className="break-all font-mono text-xs" dir="ltr">
            <OutsideText text={id} />
          </code>
          <CopyButton text={id} t={t} />
        </div>
      )}
    </div>
  );
}

function EntryDetails({ entry, t }: { readonly entry: ActivityEntry; readonly t: ActivityTranslate }) {
  const description = entry.description ?? "";
  const parts = describeEntry(description);
  return (
    <div className="flex flex-col gap-3 bg-surface-raised px-4 py-3">
      {parts === null ? (
        description !== "" && (
          <p className="break-words text-sm">
            <OutsideText text={description} />
          </p>
        )
      ) : (
        <dl className="grid gap-3 sm:grid-cols-2">
          {parts.map((part, i) => (
            <PartView key={i} part={part} t={t} />
          ))}
        </dl>
      )}
      <EntryId id={entry.id} t={t} />
    </div>
  );
}

function AmountCell({ entry, locale, rates }: { readonly entry: ActivityEntry; readonly locale: Locale; readonly rates: RatesView }) {
  const amount = entryAmount(entry, locale);
  if (amount === undefined) {
    return <span className="text-fg-muted">—</span>;
  }
  const sats = parseSatsText(entry.amountSats);
  const fiat = sats === undefined || sats === 0n ? undefined : fiatLineText(sats < 0n ? -sats : sats, rates, locale);
  return (
    <span className="flex flex-col items-end">
      <span className="font-mono text-sm">{amount}</span>
      {fiat !== undefined && <span className="text-xs text-fg-muted">{fiat}</span>}
    </span>
  );
}

export interface ActivityTableProps {
  readonly entries: readonly ActivityEntry[];
  readonly locale: Locale;
  readonly rates: RatesView;
  readonly t: ActivityTranslate;
  readonly o: OverviewTranslate;
}

export function ActivityTable({ entries, locale, rates, t, o }: ActivityTableProps) {
  const [expanded, setExpanded] = useState<string | null>(null);
  return (
    <table className="w-full table-fixed border-collapse text-start">
      <thead>
        <tr className="border-b border-line text-xs uppercase text-fg-muted">
          <th scope="col" className="w-[40%] px-4 py-2 text-start font-medium">
            {t("event")}
          </th>
          <th scope="col" className="px-4 py-2 text-start font-medium">
            {t("status")}
          </th>
          <th scope="col" className="px-4 py-2 text-start font-medium">
            {t("date")}
          </th>
          <th scope="col" className="px-4 py-2 text-end font-medium">
            {t("amount")}
          </th>
        </tr>
      </thead>
      {entries.map((entry) => {
        const open = expanded === entry.id;
        const title = entryTitleText(entry, locale, o);
        const status = entryStatusText(entry, o);
        const toggle = () => setExpanded(open ? null : entry.id);
        return (
          <tbody key={entry.id} className="border-b border-line last:border-b-0">
            <tr className="hover:bg-surface-raised">
              <td className="px-4 py-3">
                <button
                  type="button"
                  aria-expanded={open}
                  onClick={toggle}
                  className="flex w-full min-w-0 items-center gap-2 text-start font-medium"
                >
                  <ChevronDown aria-hidden="true" className={`h-4 w-4 shrink-0 transition-transform ${open ? "rotate-180" : ""}`} />
                  <span className="truncate">
                    <OutsideText text={title} />
                  </span>
                </button>
              </td>
              <td className="px-4 py-3">
                <StatusBadge text={status.text} tone={status.tone} />
              </td>
              <td className="px-4 py-3 text-sm text-fg-muted">{entryDate(entry.createdAt, locale)}</td>
              <td className="px-4 py-3 text-end">
                <AmountCell entry={entry} locale={locale} rates={rates} />
              </td>
            </tr>
            {open && (
              <tr>
                <td colSpan={4} className="p-0">
                  <EntryDetails entry={entry} t={t} />
                </td>
              </tr>
            )}
          </tbody>
        );
      })}
    </table>
  );
}
