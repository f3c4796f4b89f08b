// A value that follows its source after a quiet time.
import { useEffect, useState } from "react";

import { pageTimers } from "../shared/timers";

/** `value` once it has stayed the same for `ms` milliseconds. */
export function useDebounced<T>(value: T, ms: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const handle = pageTimers.setTimeout(() => setSettled(value), ms);
    return () => pageTimers.clearTimeout(handle);
  }, [value, ms]);
  return settled;
}
