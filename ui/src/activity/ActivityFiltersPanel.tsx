// The activity log's filter panel: date range, amount, type, status, wallet
// or address, and transaction id.
import type { ReactNode } from "react";

import { useLocale } from "../i18n";
import { satsUnit } from "../i18n/numbers";
import { amountFieldText } from "../payments/btc-text";
import { ERROR_LINE } from "../security/ui/styles";
import { useFieldPause } from "../shared/field-pause";
import { amountMessageText } from "../send/texts/form-texts";
import { fieldDirection } from "../shared/field-direction";
import type { DatePreset } from "./activity-query";
import { amountFilter, DATE_PRESETS } from "./activity-query";
import type { ActivityFilters, AmountType, AmountUnit, StatusFilter, TypeFilter } from "./activity-filters";
import { AMOUNT_TYPES, DEFAULT_FILTERS, STATUS_FILTERS, TYPE_FILTERS } from "./activity-filters";
import type { ActivityKey, ActivityTranslate } from "./activity-texts";
import type { OverviewTranslate } from "../overview/overview-texts";

export const field =
  "w-full rounded-lg border border-line bg-page px-3 py-2 text-sm text-fg placeholder:text-fg-muted focus:outline-none focus:ring-2 focus:ring-focus";

export const PRESET_KEYS: Readonly<Record<DatePreset, ActivityKey>> = {
  today: "today",
  yesterday: "yesterday",
  last7Days: "last7Days",
  lastWeek: "lastWeek",
  thisMonth: "thisMonth",
  lastMonth: "lastMonth",
  thisYear: "thisYear",
  lastYear: "lastYear",
  allTime: "allTime",
  custom: "custom",
};

export const AMOUNT_KEYS: Readonly<Record<AmountType, ActivityKey>> = {
  any: "any",
  exact: "exact",
  min: "atLeast",
  max: "atMost",
  range: "between",
};

export const TYPE_KEYS: Readonly<Record<TypeFilter, ActivityKey>> = {
  private: "private",
  "external-bitcoin": "externalBitcoin",
  incoming: "incoming",
  outgoing: "outgoing",
};

function Section({ id, title, children }: { readonly id: string; readonly title: string; readonly children: ReactNode }) {
  return (
    <fieldset className="flex min-w-0 flex-col gap-2" aria-labelledby={id}>
      <legend id={id} className="mb-1 text-xs font-semibold uppercase text-fg-muted">
        {title}
      </legend>
      {children}
    </fieldset>
  );
}

type AmountKey = "amountExact" | "amountMin" | "amountMax";

const AMOUNT_FIELD_IDS: Readonly<Record<AmountKey, string>> = {
  amountExact: "activity-amount-exact",
  amountMin: "activity-amount-min",
  amountMax: "activity-amount-max",
};

/**
 * One amount of the filter. Its text keeps no direction marks, so it draws
 * what it reads; a text it refuses says why, as the Send amount field does,
 * once the user pauses or leaves the field.
 */
function AmountFilterField({ id, label, value, unit, onChange }: {
  readonly id: string;
  readonly label: string;
  readonly value: string;
  readonly unit: AmountUnit;
  readonly onChange: (value: string) => void;
}) {
  const { locale } = useLocale();
  const pause = useFieldPause(value);
  const filter = amountFilter(value, unit, locale);
  const message = pause.show && filter.kind === "refused" ? amountMessageText(filter.message, locale) : undefined;
  const messageId = `${id}-error`;
  return (
    <>
      <input
        id={id}
        type="text"
        inputMode={unit === "sats" ? "numeric" : "decimal"}
        aria-label={label}
        placeholder={label}
        value={value}
        aria-invalid={message !== undefined}
        aria-describedby={message === undefined ? undefined : messageId}
        onChange={(event) => onChange(amountFieldText(event.target.value))}
        onBlur={pause.onBlur}
        className={field}
        dir="ltr"
      />
      {message !== undefined && (
        <p id={messageId} className={ERROR_LINE} dir="auto">
          {message}
        </p>
      )}
    </>
  );
}

export interface FiltersPanelProps {
  readonly filters: ActivityFilters;
  readonly onChange: (next: ActivityFilters) => void;
  readonly t: ActivityTranslate;
  readonly o: OverviewTranslate;
}

export function ActivityFiltersPanel({ filters, onChange, t, o }: FiltersPanelProps) {
  const { locale } = useLocale();
  const set = (patch: Partial<ActivityFilters>) => onChange({ ...filters, ...patch });
  const amountField = (key: AmountKey, label: string) => (
    <AmountFilterField
      key={key}
      id={AMOUNT_FIELD_IDS[key]}
      label={label}
      value={filters[key]}
      unit={filters.amountUnit}
      onChange={(value) => set({ [key]: value })}
    />
  );
  return (
    <div id="activity-filters" className="grid gap-5 rounded-xl border border-line bg-surface p-5 md:grid-cols-2 xl:grid-cols-3">
      <Section id="filter-date" title={t("dateRange")}>
        <select
          aria-label={t("dateRange")}
          value={filters.datePreset === "allTime" ? "" : filters.datePreset}
          onChange={(event) => set({ datePreset: (event.target.value || "allTime") as DatePreset })}
          className={field}
        >
          <option value="">{t("selectRange")}</option>
          {DATE_PRESETS.map((preset) => (
            <option key={preset} value={preset}>
              {t(PRESET_KEYS[preset])}
            </option>
          ))}
        </select>
        {filters.datePreset === "custom" && (
          <div className="grid grid-cols-2 gap-2">
            <label className="flex flex-col gap-1 text-xs text-fg-muted">
              {t("from")}
              <input type="date" value={filters.customDateFrom} onChange={(event) => set({ customDateFrom: event.target.value })} className={field} />
            </label>
            <label className="flex flex-col gap-1 text-xs text-fg-muted">
              {t("to")}
              <input type="date" value={filters.customDateTo} onChange={(event) => set({ customDateTo: event.target.value })} className={field} />
            </label>
          </div>
        )}
      </Section>

      <Section id="filter-amount" title={t("amount")}>
        <div className="flex gap-2">
          <select
            aria-label={t("amountCondition")}
            value={filters.amountType === "any" ? "" : filters.amountType}
            onChange={(event) => set({ amountType: (event.target.value || "any") as AmountType })}
            className={field}
          >
            <option value="">{t("selectCriteria")}</option>
            {AMOUNT_TYPES.map((type) => (
              <option key={type} value={type}>
                {t(AMOUNT_KEYS[type])}
              </option>
            ))}
          </select>
          <div role="group" aria-label={t("amountUnit")} className="flex shrink-0 overflow-hidden rounded-lg border border-line" dir="ltr">
            {(["sats", "BTC"] as const).map((unit) => (
              <button
                key={unit}
                type="button"
                aria-pressed={filters.amountUnit === unit}
                onClick={() => {
                  if (filters.amountUnit !== unit) {
                    // Another unit reads the typed figures differently: start them afresh.
                    set({ amountUnit: unit, amountExact: "", amountMin: "", amountMax: "" });
                  }
                }}
                className={`px-3 text-sm ${filters.amountUnit === unit ? "bg-accent text-on-accent" : "bg-page text-fg"}`}
              >
                {unit === "sats" ? satsUnit(locale) : "BTC"}
              </button>
            ))}
          </div>
        </div>
        {filters.amountType === "exact" && amountField("amountExact", t("exactAmount"))}
        {(filters.amountType === "min" || filters.amountType === "range") && amountField("amountMin", t("min"))}
        {(filters.amountType === "max" || filters.amountType === "range") && amountField("amountMax", t("max"))}
      </Section>

      <Section id="filter-type" title={t("type")}>
        <select
          aria-label={t("type")}
          value={filters.type ?? ""}
          onChange={(event) => set({ type: (event.target.value || null) as TypeFilter | null })}
          className={field}
        >
          <option value="">{t("allTypes")}</option>
          {TYPE_FILTERS.map((type) => (
            <option key={type} value={type}>
              {t(TYPE_KEYS[type])}
            </option>
          ))}
        </select>
      </Section>

      <Section id="filter-status" title={t("status")}>
        <select
          aria-label={t("status")}
          value={filters.status ?? ""}
          onChange={(event) => set({ status: (event.target.value || null) as StatusFilter | null })}
          className={field}
        >
          <option value="">{t("allStatuses")}</option>
          {STATUS_FILTERS.map((status) => (
            <option key={status} value={status}>
              {o(status)}
            </option>
          ))}
        </select>
      </Section>

      <Section id="filter-wallet" title={t("walletAddress")}>
        <input
          type="search"
          aria-label={t("walletAddress")}
          placeholder={t("walletPlaceholder")}
          maxLength={160}
          value={filters.walletSearch}
          onChange={(event) => set({ walletSearch: event.target.value })}
          className={field}
          dir={fieldDirection(filters.walletSearch)}
        />
        <p className="text-xs text-fg-muted">{t("walletHint")}</p>
      </Section>

      <Section id="filter-transaction" title={t("transactionId")}>
        <input
          type="search"
          aria-label={t("transactionId")}
          placeholder={t("transactionPlaceholder")}
          maxLength={160}
          value={filters.transactionSearch}
          onChange={(event) => set({ transactionSearch: event.target.value })}
          className={field}
          dir={fieldDirection(filters.transactionSearch)}
        />
      </Section>

      <div className="flex items-end md:col-span-2 xl:col-span-3">
        <button
          type="button"
          onClick={() => onChange({ ...DEFAULT_FILTERS, amountUnit: filters.amountUnit })}
          className="text-sm font-medium text-accent hover:underline"
        >
          {t("clearAll")}
        </button>
      </div>
    </div>
  );
}
