// The rejected-session signal: told the bearer token the service refused, so
// that the session holding it is dropped before its next request.
type RejectedSessionListener = (token: string) => void;

const listeners = new Set<RejectedSessionListener>();

export function subscribeRejectedApiSession(listener: RejectedSessionListener): () => void {
  const entry: RejectedSessionListener = (token) => listener(token);
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

/** Tells every listener; one listener's failure does not keep the others from hearing. */
export function raiseRejectedApiSession(token: string): void {
  for (const listener of [...listeners]) {
    try {
      listener(token);
    } catch {
      // A listener's own failure is its affair; the request's error still reaches its caller.
    }
  }
}
