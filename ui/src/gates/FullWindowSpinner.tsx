import { LoaderCircle } from "lucide-react";

/**
 * A spinner that fills the window while a gate decides, with `label` (what
 * is awaited) as a visible line beneath it: a wait that lasts is never a bare
 * spinner. Every wait behind it has a time limit.
 */
export function FullWindowSpinner({ label }: { readonly label: string }) {
  return (
    <div
      role="status"
      aria-live="polite"
      className="flex min-h-screen flex-col items-center justify-center gap-3"
    >
      <LoaderCircle aria-hidden="true" className="h-8 w-8 animate-spin text-fg-muted" />
      <p className="text-sm text-fg-muted">{label}</p>
    </div>
  );
}
