// Stand-ins for the window and document the activity listeners use. A page
// cannot make a trusted event (the browser alone does), so tests fire the
// user's own events here, with the trust flag they choose.
import type { ActivityTarget } from "../idle/user-activity";

export interface Registration {
  readonly type: string;
  readonly capture: boolean;
  readonly passive: boolean;
}

export interface FakeActivityTarget extends ActivityTarget {
  /** Calls every listener of `type` with an event the user made (trusted) or a script made. */
  fire(type: string, trusted?: boolean): void;
  /** The listeners now registered. */
  registrations(): Registration[];
}

export function createFakeActivityTarget(): FakeActivityTarget {
  const entries: { type: string; listener: (event: Event) => void; capture: boolean; passive: boolean }[] =
    [];
  return {
    addEventListener(type, listener, options) {
      entries.push({
        type,
        listener,
        capture: options?.capture ?? false,
        passive: options?.passive ?? false,
      });
    },
    removeEventListener(type, listener, options) {
      const capture = options?.capture ?? false;
      const index = entries.findIndex(
        (entry) => entry.type === type && entry.listener === listener && entry.capture === capture,
      );
      if (index >= 0) {
        entries.splice(index, 1);
      }
    },
    fire(type, trusted = true) {
      const event = { type, isTrusted: trusted } as Event;
      // Capture-phase listeners hear an event on the window first.
      const ordered = [...entries.filter((e) => e.capture), ...entries.filter((e) => !e.capture)];
      for (const entry of ordered) {
        if (entry.type === type) {
          entry.listener(event);
        }
      }
    },
    registrations() {
      return entries.map(({ type, capture, passive }) => ({ type, capture, passive }));
    },
  };
}

/** A document whose visibility the test sets. */
export function fakeVisibility(hidden = false): { hidden: boolean } {
  return { hidden };
}
