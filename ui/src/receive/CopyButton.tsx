// Copies an address, says so in a toast, and reads "Copied" for 2 s.
import { Check, Copy } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { pageTimers } from "../shared/timers";
import type { TimerHandle } from "../shared/timers";
import { translate, useLocale } from "../i18n";
import { useToastStore } from "../shell/toast-context";

export const COPIED_MS = 2000;

export function CopyButton({ text, disabled }: { readonly text: string; readonly disabled?: boolean }) {
  const { locale } = useLocale();
  const toasts = useToastStore();
  const [copied, setCopied] = useState(false);
  const timer = useRef<TimerHandle | undefined>(undefined);
  useEffect(
    () => () => {
      if (timer.current !== undefined) {
        pageTimers.clearTimeout(timer.current);
      }
    },
    [],
  );
  const copy = () => {
    if (text === "" || disabled) {
      return;
    }
    navigator.clipboard.writeText(text).then(
      () => {
        toasts.show({ title: translate(locale, "addressCopied"), description: translate(locale, "copiedClipboard") });
        setCopied(true);
        if (timer.current !== undefined) {
          pageTimers.clearTimeout(timer.current);
        }
        timer.current = pageTimers.setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => undefined,
    );
  };
  const Icon = copied ? Check : Copy;
  return (
    <button
      type="button"
      onClick={copy}
      disabled={disabled || text === ""}
      className="inline-flex items-center gap-1.5 rounded-lg border border-line bg-surface-raised px-3 py-1.5 text-sm hover:border-accent disabled:opacity-50"
    >
      <Icon aria-hidden="true" className="h-4 w-4" />
      {translate(locale, copied ? "copied" : "copy")}
    </button>
  );
}
