// What counts as the user being present. Both the idle-lock guard and the
// security poller tell the core "the user is here"; an event counts only if
// the user made it (not a script), the window is on screen and a wallet is
// fully signed in, so a page left alone cannot hold the idle lock off.

/** The part of a window the activity listeners need. */
export interface ActivityTarget {
  addEventListener(type: string, listener: (event: Event) => void, options?: AddEventListenerOptions): void;
  removeEventListener(type: string, listener: (event: Event) => void, options?: EventListenerOptions): void;
}

/** The part of a document the activity listeners need. */
export interface VisibilitySource {
  readonly hidden: boolean;
}

/**
 * True when `event` came from the user while the document was shown and
 * `signedInWallet` names a wallet signed in with its second factor.
 */
export function isUserActivity(
  event: Pick<Event, "isTrusted">,
  document: VisibilitySource,
  signedInWallet: () => string | null,
): boolean {
  return event.isTrusted && !document.hidden && signedInWallet() !== null;
}

/** Adds `listener` for each of `types` and returns the function that removes them all. */
export function listenAll(
  target: ActivityTarget,
  types: readonly string[],
  listener: (event: Event) => void,
  options: AddEventListenerOptions,
): () => void {
  for (const type of types) {
    target.addEventListener(type, listener, options);
  }
  return () => {
    for (const type of types) {
      target.removeEventListener(type, listener, { capture: options.capture ?? false });
    }
  };
}
