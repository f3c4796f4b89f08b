// The authenticator panel of wallet set-up: offers enrolment, enrols, and
// verifies a code at sign-in. Placeholder until the panel is built.
export interface AuthenticatorPanelProps {
  /** The route asked for enrolment ("/wallet-setup/authenticator"). */
  readonly explicitEnrollment: boolean;
  /** Called once the wallet may be entered. */
  readonly onComplete: () => void;
  /** Locks the wallet, ends the service session and shows the set-up menu. */
  readonly onLockAndReturn: () => void;
}

export function AuthenticatorPanel(props: AuthenticatorPanelProps) {
  void props;
  return null;
}
