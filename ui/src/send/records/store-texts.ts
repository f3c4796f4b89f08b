// The texts with which the original-payment stores refuse, and their error.
export const STORE_TEXTS = {
  recordUnverifiable: "Original payment identity cannot be verified. Check Activity before sending again.",
  identityInvalid: "Original payment identity is invalid.",
  verifyFirst: "Verify the original payment before creating another payment.",
  historyUnreadable: "Saved payment identities could not be read. Check Activity before sending.",
  routeIdsUnreadable: "Saved Bitcoin payment identities could not be read.",
  foregroundChanged: "The foreground payment changed. Check Activity.",
  recordRetained: "The foreground payment changed. Its recovery record was retained.",
  remainsOnSend: "Original payment remains on Send.",
  changed: "The foreground payment changed.",
  selectFromActivity: "Select the original payment from this wallet's Activity.",
  anotherNeedsVerification: "Another payment needs verification before opening this original.",
  notSaved: "The original payment record could not be saved. Nothing was submitted.",
} as const;

/** A store operation refused; the message is the one to show. */
export class PaymentStoreError extends Error {
  override readonly name = "PaymentStoreError";
}
