// The rejected-session signal: told the bearer token the service refused, so
// that the session holding it is dropped before its next request.
import { ListenerSet } from "../shared/listener-set";

const listeners = new ListenerSet<[token: string]>();

export function subscribeRejectedApiSession(listener: (token: string) => void): () => void {
  return listeners.add(listener);
}

/**
 * Tells every listener. One listener's failure neither keeps the others from
 * hearing nor replaces the request's own error on its way to the caller.
 */
export function raiseRejectedApiSession(token: string): void {
  listeners.notify(token);
}
