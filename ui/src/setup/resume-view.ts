// The view the set-up screen returns to when it is shown anew right after
// one of its own actions ended the service session: the gates check access
// afresh on that change and may show the screen again from its start. A
// request not taken soon is stale (the screen stayed) and lapses.
import type { SetupView } from "./setup-view";

const RESUME_WITHIN_MS = 10_000;

let resume: { readonly view: SetupView; readonly at: number } | null = null;

/** Asks the next first-view choice that finds only the menu to open `view` instead. */
export function resumeSetupViewAfterReset(view: SetupView, now: number = Date.now()): void {
  resume = { view, at: now };
}

/** The view to resume, once; null when there is none or it has lapsed. */
export function takeResumedSetupView(now: number = Date.now()): SetupView | null {
  const taken = resume;
  resume = null;
  return taken !== null && now - taken.at <= RESUME_WITHIN_MS ? taken.view : null;
}
