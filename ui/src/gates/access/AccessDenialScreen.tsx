import { LoaderCircle } from "lucide-react";
import type { ReactNode } from "react";

import { bodyKeyForServiceCode, titleKeyForBodyKey } from "../../api/access-presentation";
import type { AccessTextKey } from "../../api/access-texts";
import { accessText } from "../../i18n/access-texts";
import type { Locale } from "../../i18n/locales";
import { GateCard } from "../../shared/gate-card";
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
    <GateCard
      title={text(titleKeyForBodyKey(bodyKey))}
      body={text(bodyKey)}
      primary={{ label: text("retry"), onClick: onRetry, disabled: busy }}
      secondary={{
        label: text(optionsOpen ? "close" : "options"),
        onClick: onToggleOptions,
        disabled: busy,
        expanded: optionsOpen,
      }}
      after={optionsOpen && <section className="w-full max-w-3xl">{options}</section>}
    >
      {message !== "" &&
        message !== bodyKey &&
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
    </GateCard>
  );
}
