// Places in the frame that later pieces fill: the update provider and its
// banner, the idle-lock guard, the three gates and the security poller.
// Until then each passes its children through and holds nothing.
import type { ReactNode } from "react";

interface PlaceProps {
  readonly children?: ReactNode;
}

export function UpdateProviderPlace({ children }: PlaceProps) {
  return <>{children}</>;
}

export function UpdateBannerPlace() {
  return null;
}

export function IdleLockGuardPlace({ children }: PlaceProps) {
  return <>{children}</>;
}

export function TermsGatePlace({ children }: PlaceProps) {
  return <>{children}</>;
}

export function AccessGatePlace({ children }: PlaceProps) {
  return <>{children}</>;
}

export function WalletGatePlace({ children }: PlaceProps) {
  return <>{children}</>;
}

export function SecurityPollerPlace() {
  return null;
}

/** Whether the update provider has a newer release to offer (none yet). */
export function useUpdateAvailable(): boolean {
  return false;
}
