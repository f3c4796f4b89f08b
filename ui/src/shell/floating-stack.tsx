// The corner where floating boxes live: the bottom corner at the end of the
// reading direction, away from the sidebar and its footer at the start. The
// update banner sits at the bottom and toasts stack above it, so no box ever
// covers another, in left-to-right and right-to-left locales alike.
import type { ReactNode } from "react";
import { createContext, useContext, useState } from "react";
import { createPortal } from "react-dom";

interface FloatingSlots {
  readonly toasts: HTMLElement | null;
  readonly banner: HTMLElement | null;
}

const NO_SLOTS: FloatingSlots = { toasts: null, banner: null };

const FloatingSlotsContext = createContext<FloatingSlots>(NO_SLOTS);

export function FloatingStack({ children }: { readonly children?: ReactNode }) {
  const [toasts, setToasts] = useState<HTMLElement | null>(null);
  const [banner, setBanner] = useState<HTMLElement | null>(null);
  return (
    <FloatingSlotsContext.Provider value={{ toasts, banner }}>
      {children}
      <div
        data-testid="floating-stack"
        className="pointer-events-none fixed bottom-0 end-0 z-40 flex max-h-screen w-full flex-col items-end gap-2 p-4 sm:max-w-[420px]"
      >
        <div ref={setToasts} className="w-full" />
        <div ref={setBanner} className="empty:hidden" />
      </div>
    </FloatingSlotsContext.Provider>
  );
}

/**
 * Puts `box` into its place in the floating stack. Without a stack around it
 * (a component test) the box renders where it stands.
 */
export function Floating({ slot, children }: { readonly slot: keyof FloatingSlots; readonly children: ReactNode }) {
  const target = useContext(FloatingSlotsContext)[slot];
  return target === null ? <>{children}</> : createPortal(children, target);
}
