// The transaction volume chart, drawn as SVG by our own code: sent bars
// (internal, external, other stacked) beside received bars, with a grid in BTC.
// In a right-to-left page the whole drawing is mirrored: time runs from right
// to left as the page reads, the BTC scale stands at the right, and the
// page's mirrored Earlier and Later arrows point at the side they move to.
// The times under the bars read in the page's direction, as the period's
// dates above the chart do ("15 ژانویه" with its day on the right); the BTC
// figures read left to right in either.
import type { KeyboardEvent } from "react";

import type { Direction } from "../i18n";
import { leftFromStart } from "../i18n/bidi";
import { formatBtc, formatBtcFigure } from "../i18n/numbers";
import type { AnalyticsView, Bucket } from "./analytics";
import { CHART, chartBars } from "./analytics";
import { bucketLabel } from "./analytics-period";
import type { ActivityKey, ActivityTranslate } from "./activity-texts";

export const CATEGORY_COLOURS = {
  internal: "#0d9488",
  external: "#6366f1",
  other: "#d97706",
  incoming: "#0284c7",
} as const;

export const LEGEND: readonly (readonly [keyof typeof CATEGORY_COLOURS, ActivityKey])[] = [
  ["internal", "internal"],
  ["external", "external"],
  ["other", "unclassified"],
  ["incoming", "totalReceived"],
];

const GRID_FRACTIONS = [0, 0.25, 0.5, 0.75, 1] as const;
/** Units an axis label needs: a regular label that close to the selected one's is left out rather than overlap it. */
const LABEL_ROOM = 56;

export const btcOf = (sats: number, locale: string) => formatBtc(locale, BigInt(Math.round(sats)));

/** A legend's colour sample (an SVG fill, so no inline style is needed). */
export function Swatch({ colour }: { readonly colour: string }) {
  return (
    <svg aria-hidden="true" viewBox="0 0 12 12" className="h-3 w-3 shrink-0">
      <rect width={12} height={12} rx={2} fill={colour} />
    </svg>
  );
}

export interface ChartProps {
  readonly buckets: readonly Bucket[];
  readonly view: AnalyticsView;
  readonly selected: number;
  readonly onSelect: (index: number) => void;
  readonly locale: string;
  readonly direction: Direction;
  readonly t: ActivityTranslate;
}

export function AnalyticsChart({ buckets, view, selected, onSelect, locale, direction, t }: ChartProps) {
  const x = (left: number, width = 0) => leftFromStart(left, width, CHART.width, direction);
  const { max, bars } = chartBars(buckets);
  const slot = CHART.plotWidth / Math.max(1, buckets.length);
  const labelEvery = Math.max(1, Math.ceil(buckets.length / 10));
  const choose = (index: number) => (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      onSelect(index);
    }
  };
  return (
    <figure className="flex flex-col gap-3">
      <svg
        viewBox={`0 0 ${String(CHART.width)} ${String(CHART.height)}`}
        className="h-auto w-full"
        role="group"
        aria-label={t("volume")}
        direction="ltr"
      >
        {GRID_FRACTIONS.map((fraction) => {
          const y = CHART.base - fraction * CHART.plotHeight;
          return (
            <g key={fraction}>
              <line x1={x(CHART.left)} x2={x(CHART.left + CHART.plotWidth)} y1={y} y2={y} className="stroke-line" strokeWidth={1} />
              <text x={x(CHART.left - 8)} y={y + 4} textAnchor={direction === "rtl" ? "start" : "end"} className="fill-fg-muted" fontSize={11}>
                {formatBtcFigure(locale, BigInt(Math.round(max * fraction)))}
              </text>
            </g>
          );
        })}
        {bars.map((bar, index) => {
          const bucket = buckets[index];
          if (bucket === undefined) {
            return null;
          }
          const label = bucketLabel(bar.key, view, locale, true);
          const sentTop = CHART.base - bar.sent.internal - bar.sent.external - bar.sent.other;
          const isSelected = index === selected;
          return (
            <g
              key={bar.key}
              role="button"
              tabIndex={0}
              aria-pressed={isSelected}
              aria-label={label}
              onClick={() => onSelect(index)}
              onPointerEnter={() => onSelect(index)}
              onFocus={() => onSelect(index)}
              onKeyDown={choose(index)}
              className="cursor-pointer focus:outline-none"
            >
              <rect
                x={x(CHART.left + index * slot, slot)}
                y={CHART.base - CHART.plotHeight}
                width={slot}
                height={CHART.plotHeight}
                className={isSelected ? "fill-surface-raised" : "fill-transparent"}
              />
              <rect x={x(bar.sent.x, bar.sent.width)} y={CHART.base - bar.sent.internal} width={bar.sent.width} height={bar.sent.internal} fill={CATEGORY_COLOURS.internal} />
              <rect
                x={x(bar.sent.x, bar.sent.width)}
                y={CHART.base - bar.sent.internal - bar.sent.external}
                width={bar.sent.width}
                height={bar.sent.external}
                fill={CATEGORY_COLOURS.external}
              />
              <rect x={x(bar.sent.x, bar.sent.width)} y={sentTop} width={bar.sent.width} height={bar.sent.other} fill={CATEGORY_COLOURS.other} />
              <rect
                x={x(bar.received.x, bar.received.width)}
                y={CHART.base - bar.received.height}
                width={bar.received.width}
                height={bar.received.height}
                fill={CATEGORY_COLOURS.incoming}
              />
              {(isSelected || (index % labelEvery === 0 && Math.abs(index - selected) * slot >= LABEL_ROOM)) && (
                <text
                  x={x(CHART.left + index * slot + slot / 2)}
                  y={CHART.base + 20}
                  direction={direction}
                  textAnchor="middle"
                  fontSize={11}
                  className={isSelected ? "fill-fg" : "fill-fg-muted"}
                >
                  {bucketLabel(bar.key, view, locale, false)}
                </text>
              )}
            </g>
          );
        })}
      </svg>
      <figcaption className="flex flex-wrap gap-4 text-sm">
        {LEGEND.map(([category, key]) => (
          <span key={category} className="inline-flex items-center gap-2">
            <Swatch colour={CATEGORY_COLOURS[category]} />
            {t(key)}
          </span>
        ))}
      </figcaption>
    </figure>
  );
}
