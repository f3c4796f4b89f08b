// Where the focus goes when a dialog closes: back to the control that opened
// it. The dialogs here are opened by state, not by a trigger the dialog
// library knows, so without this the focus falls to the page's body.
import { useRef } from "react";

export interface ReturnFocus {
  /** Give to the dialog's open-focus hook: notes the control that has the focus as the dialog opens. */
  readonly onOpenAutoFocus: () => void;
  /** Give to the dialog's close-focus hook: focuses the noted control while it is still on the page. */
  readonly onCloseAutoFocus: (event: Event) => void;
}

/** The element to return to: the focused one, unless the focus is nowhere in particular. */
export function focusedControl(doc: Document = document): HTMLElement | null {
  const active = doc.activeElement;
  return active instanceof HTMLElement && active !== doc.body ? active : null;
}

/**
 * Focuses `control` when it can still take the focus; true when it did. A
 * control that the screen has drawn anew while the dialog was open is found
 * again by its id.
 */
export function returnFocusTo(control: HTMLElement | null): boolean {
  const target = control === null ? null : control.isConnected ? control : control.id === "" ? null : control.ownerDocument.getElementById(control.id);
  if (target === null) {
    return false;
  }
  target.focus();
  return target.ownerDocument.activeElement === target;
}

/**
 * Focus handlers for a dialog that is shown while `open`. The opener is noted
 * as the dialog is rendered open, before a field inside it takes the focus
 * with autoFocus; the dialog's own open hook only fills in when that missed.
 */
export function useReturnFocus(open = true): ReturnFocus {
  const opener = useRef<HTMLElement | null>(null);
  const wasOpen = useRef(false);
  if (open && !wasOpen.current) {
    opener.current = focusedControl();
  }
  wasOpen.current = open;
  const handlers = useRef<ReturnFocus>({
    onOpenAutoFocus: () => {
      opener.current ??= focusedControl();
    },
    onCloseAutoFocus: (event) => {
      const control = opener.current;
      opener.current = null;
      if (returnFocusTo(control)) {
        event.preventDefault();
      }
    },
  });
  return handlers.current;
}
