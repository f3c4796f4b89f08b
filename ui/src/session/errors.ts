import { ApiRuntimeError } from "../api/runtime-error";

export const SUPERSEDED_MESSAGE =
  "Desktop wallet session was superseded before authentication completed.";

/**
 * A sign-in whose result is no longer wanted: the session was reset, or the
 * wallet changed, while it ran. Callers drop their work silently.
 */
export class SessionSupersededError extends Error {
  override readonly name = "SessionSupersededError";

  constructor(message: string = SUPERSEDED_MESSAGE) {
    super(message);
  }
}

export const SESSION_MESSAGES = {
  browser: "Open Ombrevale in the desktop app; browser wallet authentication is disabled.",
  watchOnly:
    "Cannot authenticate with a watch-only wallet. Switch to a full wallet to sign challenges and interact with the Ombrevale server.",
  invalidExpiry: "The server returned an invalid session expiry. Authenticate again.",
  unconfirmedPolicy: "The server could not confirm this wallet's Authenticator policy.",
  unconfirmedFactor: "The server did not confirm completed Authenticator verification.",
  invalidSecurityState: "The server returned an invalid authentication security state.",
  expiredDuringSignIn: "The session expired during authentication. Authenticate again.",
  accessUnavailable: "Wallet access is unavailable",
  invalidAccessStatus: "Invalid wallet access status",
  restoredIdentityChanged: "Restored wallet identity changed.",
  invalidRestoration: "Invalid restoration session.",
  // Not the service's words: a native answer without the signature the next
  // step needs.
  missingSignature: "The desktop wallet did not return a signature.",
} as const;

const HOLD_CODE = "WALLET_SECURITY_HOLD";
const HOLD_STATUS = 423;

/** The failure a wallet under security hold gives, whether the service or the access check found it. */
export function walletHoldError(): ApiRuntimeError {
  return new ApiRuntimeError(
    "REQUEST_REJECTED",
    "Wallet temporarily restricted",
    { endpoint: "/auth/wallet-access-status", status: HOLD_STATUS },
    HOLD_CODE,
  );
}

export function isWalletSecurityHold(error: unknown): boolean {
  return (
    error instanceof ApiRuntimeError &&
    error.details.status === HOLD_STATUS &&
    error.code === HOLD_CODE
  );
}
