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

/** Focuses `control` when it can still take the focus; true when it did. */
export function returnFocusTo(control: HTMLElement | null): boolean {
  if (control === null || !control.isConnected) {
    return false;
  }
  control.focus();
  return control.ownerDocument.activeElement === control;
}

export function useReturnFocus(): ReturnFocus {
  const opener = useRef<HTMLElement | null>(null);
  const handlers = useRef<ReturnFocus>({
    onOpenAutoFocus: () => {
      opener.current = focusedControl();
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
