// Holds the one update checker of the page and shares its state.
import type { ReactNode } from "react";
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";

import type { UpdateChecker } from "./update-checker";
import { createUpdateChecker } from "./update-checker";
import type { UpdateContextValue } from "./update-context";
import { UpdateContext } from "./update-context";

export interface UpdateProviderProps {
  readonly children?: ReactNode;
  /** The desktop program's checker unless a test brings its own. */
  readonly checker?: UpdateChecker;
}

export function UpdateProvider({ children, checker }: UpdateProviderProps) {
  const [own] = useState(() => checker ?? createUpdateChecker());
  useEffect(() => own.start(), [own]);
  const state = useSyncExternalStore(own.subscribe, own.getSnapshot);
  const value = useMemo<UpdateContextValue>(() => ({ ...state, check: own.check }), [state, own]);
  return <UpdateContext.Provider value={value}>{children}</UpdateContext.Provider>;
}
