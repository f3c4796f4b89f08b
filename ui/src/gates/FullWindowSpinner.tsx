import { LoaderCircle } from "lucide-react";

/** A spinner that fills the window while a gate decides; `label` names what is awaited. */
export function FullWindowSpinner({ label }: { readonly label: string }) {
  return (
    <div role="status" aria-live="polite" className="flex min-h-screen items-center justify-center">
      <LoaderCircle aria-hidden="true" className="h-8 w-8 animate-spin text-fg-muted" />
      <span className="sr-only">{label}</span>
    </div>
  );
}
