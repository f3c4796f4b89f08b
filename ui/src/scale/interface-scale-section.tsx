// The Settings section that changes the interface scale.
import { Scaling } from "lucide-react";
import type { ChangeEvent } from "react";
import { useEffect, useRef, useState } from "react";

import { useLocale } from "../i18n";
import { formatPercent } from "../i18n/numbers";
import type { InterfaceScaler, ScaleAnswer } from "./interface-scaler";
import { interfaceScale } from "./interface-scaler";
import { scaleTexts } from "./scale-texts";
import {
  DEFAULT_INTERFACE_SCALE,
  INTERFACE_SCALE_STEP,
  MAX_INTERFACE_SCALE,
  MIN_INTERFACE_SCALE,
} from "./scale-values";

export const INTERFACE_SCALE_SLIDER_ID = "ombrevale-interface-scale";

export interface InterfaceScaleSectionProps {
  /** The page's scaler unless a test brings its own. */
  readonly scaler?: InterfaceScaler;
}

interface SectionState {
  readonly shown: number;
  readonly saved: boolean;
  readonly failed: boolean;
}

const MARKS = [MIN_INTERFACE_SCALE, DEFAULT_INTERFACE_SCALE, MAX_INTERFACE_SCALE];

/** A scale as the locale writes a percentage: "125 %" in German, "%125" in Turkish. */
const scaleText = (locale: string, scale: number) => formatPercent(locale, scale, { minimum: 0, maximum: 0 });

export function InterfaceScaleSection({ scaler = interfaceScale }: InterfaceScaleSectionProps) {
  const { locale } = useLocale();
  const texts = scaleTexts(locale);
  const supported = scaler.isSupported();
  const [state, setState] = useState<SectionState>(() => ({
    shown: scaler.current(),
    saved: true,
    failed: false,
  }));
  // Only the answer to the newest change may touch the section; an older
  // answer arriving late would show a value the user has already left.
  const latest = useRef(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const disabled = !supported || state.failed;

  const change = (value: number) => {
    const ticket = ++latest.current;
    setState((previous) => ({ ...previous, shown: value }));
    void scaler.apply(value).then((answer: ScaleAnswer) => {
      if (!mounted.current || ticket !== latest.current) {
        return;
      }
      setState((previous) => ({
        shown: answer.value,
        saved: answer.saved,
        failed: previous.failed || !answer.applied,
      }));
    });
  };

  const onSlide = (event: ChangeEvent<HTMLInputElement>) => {
    change(Number(event.target.value));
  };

  let status = texts.saved;
  let statusClass = "text-fg-muted";
  if (disabled) {
    status = texts.unavailable;
  } else if (!state.saved) {
    status = texts.notSaved;
    statusClass = "text-danger";
  }

  return (
    <section className="kel-interface-scale flex flex-col gap-3">
      <div className="flex items-start justify-between gap-4">
        <div className="flex flex-col gap-1">
          <label htmlFor={INTERFACE_SCALE_SLIDER_ID} className="flex items-center gap-2 font-medium">
            <Scaling aria-hidden="true" className="h-5 w-5" />
            {texts.label}
          </label>
          <p className="text-sm text-fg-muted">{texts.description}</p>
        </div>
        <span className="kel-scale-value font-semibold tabular-nums" dir="ltr">
          {scaleText(locale, state.shown)}
        </span>
      </div>
      <input
        id={INTERFACE_SCALE_SLIDER_ID}
        className="kel-scale-slider w-full"
        // Runs from 75 % on the left to 125 % on the right in every language, as the marks do.
        dir="ltr"
        type="range"
        min={MIN_INTERFACE_SCALE}
        max={MAX_INTERFACE_SCALE}
        step={INTERFACE_SCALE_STEP}
        value={state.shown}
        aria-valuetext={scaleText(locale, state.shown)}
        disabled={disabled}
        onChange={onSlide}
      />
      <div className="flex justify-between text-xs text-fg-muted" dir="ltr" aria-hidden="true">
        {MARKS.map((mark) => (
          <span key={mark}>{scaleText(locale, mark)}</span>
        ))}
      </div>
      <div className="flex items-center justify-between gap-4">
        <p className={`text-sm ${statusClass}`} role="status">
          {status}
        </p>
        <button
          type="button"
          className="kel-scale-reset rounded-md border border-line px-3 py-1.5 text-sm disabled:cursor-not-allowed disabled:opacity-50"
          disabled={disabled}
          onClick={() => change(DEFAULT_INTERFACE_SCALE)}
        >
          {texts.reset}
        </button>
      </div>
    </section>
  );
}
