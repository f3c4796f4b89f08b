// Where the focus goes when a dialog closes: back to the control that opened
// it, or beside it when closing has disabled it. The dialogs here are opened
// by state, not by a trigger the dialog library knows, so without this the
// focus falls to the page's body.
import { useRef } from "react";

export interface ReturnFocus {
  /** Give to the dialog's open-focus hook: notes the control that has the focus as the dialog opens. */
  readonly onOpenAutoFocus: () => void;
  /** Give to the dialog's close-focus hook: focuses the noted control, or the nearest that can take the focus, while it is still on the page. */
  readonly onCloseAutoFocus: (event: Event) => void;
}

/** The element to return to: the focused one, unless the focus is nowhere in particular. */
export function focusedControl(doc: Document = document): HTMLElement | null {
  const active = doc.activeElement;
  return active instanceof HTMLElement && active !== doc.body ? active : null;
}

/** `control` where it is now: itself, or, when the screen has drawn it anew while the dialog was open, the element with its id. */
function onPage(control: HTMLElement | null): HTMLElement | null {
  if (control === null || control.isConnected) {
    return control;
  }
  return control.id === "" ? null : control.ownerDocument.getElementById(control.id);
}

/** Focuses `control` when it is on the page and can still take the focus; true when it did. */
export function returnFocusTo(control: HTMLElement | null): boolean {
  const target = onPage(control);
  if (target === null) {
    return false;
  }
  target.focus();
  return target.ownerDocument.activeElement === target;
}

/** Controls a keyboard user can reach. */
const CONTROLS = "a[href], button, input:not([type=hidden]), select, textarea, [tabindex]";

/**
 * Focuses `control`, or, when it cannot take the focus (answering the dialog
 * disabled it), the nearest control before it in the page's order that can,
 * else the nearest after it; true when one took it. A control that has left
 * the page has no place to look beside.
 */
export function returnFocusNear(control: HTMLElement | null): boolean {
  const target = onPage(control);
  if (target === null || returnFocusTo(target)) {
    return target !== null;
  }
  const others = Array.from(target.ownerDocument.querySelectorAll<HTMLElement>(CONTROLS)).filter(
    (other) => other !== target && other.tabIndex >= 0 && !other.contains(target) && !other.matches(":disabled"),
  );
  const before = others.filter((other) => (other.compareDocumentPosition(target) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0).reverse();
  const after = others.filter((other) => (other.compareDocumentPosition(target) & Node.DOCUMENT_POSITION_PRECEDING) !== 0);
  return [...before, ...after].some(returnFocusTo);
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
      if (returnFocusNear(control)) {
        event.preventDefault();
      }
    },
  });
  return handlers.current;
}
