// The fixed English texts the Send controller raises. The screen shows each
// in the user's language where the Send texts hold it (`sendMessageText`),
// otherwise as it is.
export const SEND_TEXTS = {
  normalAccess: "Normal payments are unavailable. Verify the current wallet's server-approved access again.",
  destinationChanged: "Destination changed; review the current address.",
  sessionNeedsVerification: "Wallet authentication needs verification.",
  policyUnavailable: "The current fee policy is unavailable. Please try again.",
  privateAddressInvalid: "Internal Ombrevale address is not valid. Check the address and try again.",
  bitcoinAddressInvalid: "Bitcoin address is not valid for the selected network. Check the address and try again.",
  clientSigningUnavailable: "Desktop client signing is unavailable on this Bitcoin network.",
  maxNeedsRecipient: "Enter the recipient before calculating MAX.",
  maxWithPrivateBalance:
    "Maximum is unavailable while you have a Private balance. Enter an amount to use Private first and check all applicable fees.",
  mainnetServiceFee:
    "Mainnet-only payments cannot include a Ombrevale Private service fee. Request a fresh quote from the updated server.",
  approvalMismatch: "Bitcoin approval does not match the requested transfer.",
  approvalNoLongerMatches: "The Bitcoin approval no longer matches. Return and preview again.",
  transferNoLongerMatches: "The private transfer no longer matches. Return and preview again.",
  quoteMismatch: "The quote does not match the requested transfer. Review the transfer again.",
  previewRejected: "The server rejected this transfer preview.",
  authorisationExpired: "Transfer authorisation expired. Review the transfer again.",
  authenticatorUnknown: "Authenticator status is unavailable. Authorization is disabled.",
  lockInvalidated: "Wallet lock invalidated this transfer.",
  notSubmitted: "The signed transfer was not submitted.",
  noVerifiedOutputs:
    "No verified spendable Bitcoin outputs are available. Wait for pending transactions to confirm, then retry the funds check.",
} as const;
