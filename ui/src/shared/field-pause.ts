// When a field's message may show: once the user has paused typing for a
// moment, or has left the field; never for a field not yet touched.
import { useEffect, useState } from "react";

import { pageTimers } from "./timers";

export const FEEDBACK_PAUSE_MS = 600;

interface FieldState {
  readonly value: string;
  readonly touched: boolean;
  readonly settled: boolean;
}

export interface FieldPause {
  /** The field's message may be shown now. */
  readonly show: boolean;
  readonly onBlur: () => void;
}

export function useFieldPause(value: string): FieldPause {
  const [state, setState] = useState<FieldState>({ value, touched: false, settled: true });
  // A new value (typed, picked or set by the screen) waits for the pause again.
  if (state.value !== value) {
    setState({ value, touched: true, settled: false });
  }
  useEffect(() => {
    if (state.settled) {
      return undefined;
    }
    const handle = pageTimers.setTimeout(
      () => setState((current) => (current.value === state.value ? { ...current, settled: true } : current)),
      FEEDBACK_PAUSE_MS,
    );
    return () => pageTimers.clearTimeout(handle);
  }, [state.value, state.settled]);
  return {
    show: state.touched && state.settled,
    onBlur: () => setState((current) => ({ ...current, touched: true, settled: true })),
  };
}
