// The update state every part of the interface reads.
import { createContext, useContext } from "react";

import type { Locale } from "../i18n";
import type { UpdateState } from "./update-checker";
import { INITIAL_UPDATE_STATE } from "./update-checker";
import { updateTexts } from "./update-texts";

export interface UpdateContextValue extends UpdateState {
  /** Runs a check unless one is running. */
  readonly check: () => Promise<void>;
}

/** What a component sees outside the provider: nothing known, nothing to run. */
const OUTSIDE_PROVIDER: UpdateContextValue = {
  ...INITIAL_UPDATE_STATE,
  check: () => Promise.resolve(),
};

export const UpdateContext = createContext<UpdateContextValue>(OUTSIDE_PROVIDER);

export function useUpdates(): UpdateContextValue {
  return useContext(UpdateContext);
}

/** Whether a newer release is known (the sidebar's Updates entry shows a dot). */
export function useUpdateAvailable(): boolean {
  return useUpdates().available !== null;
}

export function updatesTitle(locale: Locale): string {
  return updateTexts(locale).title;
}
