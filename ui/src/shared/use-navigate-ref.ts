// The one navigate-ref hook: a service built once (in a `useState` or effect)
// navigates through the router of the moment, not the one of its first render.
import { useCallback, useLayoutEffect, useRef } from "react";
import { useLocation } from "wouter";

export type Navigate = (path: string) => void;

/**
 * A navigation function whose identity never changes and that always calls the
 * latest `override` (tests) or, without one, the router's own navigation.
 *
 *   const navigate = useNavigateRef(props.navigate);
 *   const [service] = useState(() => new PollerService({ navigate }));
 */
export function useNavigateRef(override?: Navigate): Navigate {
  const [, routerNavigate] = useLocation();
  const latest = useRef<Navigate>(override ?? routerNavigate);
  useLayoutEffect(() => {
    latest.current = override ?? routerNavigate;
  });
  return useCallback((path: string) => latest.current(path), []);
}
