// Places in the frame that later pieces fill: the three gates.
// Until then each passes its children through and holds nothing.
import type { ReactNode } from "react";

interface PlaceProps {
  readonly children?: ReactNode;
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
