import { LoaderCircle, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";

import { bodyKeyForServiceCode, titleKeyForBodyKey } from "../../api/access-presentation";
import type { AccessTextKey } from "../../api/access-texts";
import { accessText } from "../../i18n/access-texts";
import type { Locale } from "../../i18n/locales";
import type { RegionRecord } from "../region/region-record";
import type { AccessMessage } from "./access-gate-machine";

export interface AccessDenialScreenProps {
  readonly locale: Locale;
  readonly record: RegionRecord;
  readonly message: AccessMessage;
  /** An existing-wallet access check is running. */
  readonly busy: boolean;
  readonly optionsOpen: boolean;
  readonly onRetry: () => void;
  readonly onToggleOptions: () => void;
  /** What the wallet options panel holds. */
  readonly options: ReactNode;
}

const MESSAGE_BODIES: ReadonlySet<AccessMessage> = new Set<AccessMessage>([
  "serviceBody",
  "regionBody",
  "connectionBody",
]);

/** Why the service cannot be used from here, with a retry and the wallet options. */
export function AccessDenialScreen({
  locale,
  record,
  message,
  busy,
  optionsOpen,
  onRetry,
  onToggleOptions,
  options,
}: AccessDenialScreenProps) {
  const bodyKey: AccessTextKey =
    message !== "" && MESSAGE_BODIES.has(message) ? message : bodyKeyForServiceCode(record.code ?? "");
  const text = (key: AccessTextKey) => accessText(locale, key);

  return (
    <main className="flex min-h-screen flex-col items-center justify-center gap-6 p-6">
      <section className="kel-card flex w-full max-w-lg flex-col items-center gap-4 border p-8 text-center">
        <TriangleAlert aria-hidden="true" className="h-10 w-10 text-warning" />
        <h1 className="text-2xl font-medium">{text(titleKeyForBodyKey(bodyKey))}</h1>
        <p className="kel-muted">{text(bodyKey)}</p>
        {message !== "" && message !== bodyKey &&
          (busy ? (
            <p role="status" className="kel-muted flex items-center gap-2 text-sm">
              <LoaderCircle aria-hidden="true" className="h-4 w-4 animate-spin" />
              {text(message)}
            </p>
          ) : (
            <p role="alert" className="text-sm font-medium">
              {text(message)}
            </p>
          ))}
        <div className="flex flex-wrap justify-center gap-3">
          <button
            type="button"
            onClick={onRetry}
            disabled={busy}
            className="kel-button-primary rounded-md px-4 py-2 font-medium disabled:opacity-50"
          >
            {text("retry")}
          </button>
          <button
            type="button"
            onClick={onToggleOptions}
            disabled={busy}
            aria-expanded={optionsOpen}
            className="rounded-md border border-line px-4 py-2 disabled:opacity-50"
          >
            {text(optionsOpen ? "close" : "options")}
          </button>
        </div>
      </section>
      {optionsOpen && <section className="w-full max-w-3xl">{options}</section>}
    </main>
  );
}
