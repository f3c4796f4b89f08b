// The start-up intro: a short branded overlay inside the desktop program.
// The application renders underneath from the start; the overlay only hides
// it, so loading and the gates are never delayed.
import type { ReactNode } from "react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";

import { ENGLISH_MARKS } from "../i18n/EnglishText";
import { isDesktopShell } from "../native/native-wallet";

export const INTRO_MS = 5_900;
export const INTRO_LABEL = "Fenn Moor Systems Ltd. Starting Ombrevale.";

function prefersReducedMotion(): boolean {
  return (
    typeof window.matchMedia === "function" &&
    window.matchMedia("(prefers-reduced-motion: reduce)").matches
  );
}

/** Only the desktop program shows the intro, and never to a user who asked for less motion. */
export function introWanted(): boolean {
  return isDesktopShell() && !prefersReducedMotion();
}

export interface StartupIntroProps {
  readonly children?: ReactNode;
}

export function StartupIntro({ children }: StartupIntroProps) {
  const [showing, setShowing] = useState(introWanted);
  const app = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!showing) {
      return undefined;
    }
    const timer = window.setTimeout(() => setShowing(false), INTRO_MS);
    return () => window.clearTimeout(timer);
  }, [showing]);

  // Set as attributes: the overlay keeps focus and assistive technology out of
  // the application while it shows.
  useLayoutEffect(() => {
    const element = app.current;
    if (!element) {
      return;
    }
    if (showing) {
      element.setAttribute("inert", "");
      element.setAttribute("aria-hidden", "true");
    } else {
      element.removeAttribute("inert");
      element.removeAttribute("aria-hidden");
    }
  }, [showing]);

  return (
    <>
      <div ref={app} className="kel-app-ready">
        {children}
      </div>
      {showing ? (
        <div className="kel-intro" role="status" aria-label={INTRO_LABEL} {...ENGLISH_MARKS}>
          <p className="kel-title">FENN MOOR</p>
          <p className="kel-subtitle">SYSTEMS LTD</p>
          <div className="kel-divider" aria-hidden="true" />
          <p className="kel-product">OMBREVALE</p>
          <div className="kel-ring" aria-hidden="true" />
          <p className="kel-intro-label">APPLYING SECURITY</p>
        </div>
      ) : null}
    </>
  );
}
