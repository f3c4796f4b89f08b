// English texts of the authenticator, display-name and Settings flows: the
// source of every key. Other locales live beside it, one file each.
export const english = {
  offerText: "Optional additional security for Bitcoin sending.",
  offerUnavailable: "Authenticator protection is currently unavailable in this test environment.",
  setUpAuthenticator: "Set up Authenticator",
  notNow: "Not now",
  verificationTitle: "Authenticator Verification",
  verificationHint:
    "Enter your current six-digit authenticator code. A backup code is a one-time emergency alternative.",
  backupCodePlaceholder: "Backup code",
  verifyAndEnter: "Verify & Enter Ombrevale",
  step1Title: "1. Scan with an Authenticator app",
  step1Text: "Open Google Authenticator or Microsoft Authenticator, add a new account and scan this QR code.",
  step2Title: "2. Confirm the account was added",
  step2Text:
    "Make sure Ombrevale:customer appears with a rotating six-digit code. Otherwise, use the setup key or restart enrollment.",
  showSetupKey: "Can't scan? Show setup key",
  setupKey: "Setup key",
  copyFailed: "Could not copy the setup key. Select and copy it manually.",
  important: "Important",
  importantText: "Scanning does not complete enrollment. Verify the code below to link your device.",
  step3Title: "3. Enter the code in Ombrevale",
  step3Text: "Enter the current six-digit code from your authenticator app, then press Verify.",
  authenticatorCode: "Authenticator code",
  verify: "Verify",
  restartEnrollment: "Restart enrollment (invalidates current setup key)",
  verifiedSuccessfully: "Authenticator verified successfully",
  continueToWallet: "Continue to wallet",
  freshSetup: "Fresh setup generated. The previous unverified key is no longer valid.",
  exactlySixDigits: "Enter exactly six digits.",
  verificationFailed: "Verification failed. Check your code and connection, then retry.",
  checkingWalletAccess: "Checking wallet access…",
  verificationRequired: "Authenticator verification is required before wallet access.",
  accessNotConfirmed: "Wallet access could not be confirmed. Check your connection and retry.",
  lockAndReturn: "Lock and return",
  codePromptTitle: "Confirm with your authenticator",
  rotateInstructions:
    "Add this new key to your authenticator app, then enter its current code. Your previous key stays valid until the new one is confirmed.",
  discardNewKey: "Discard new key",
  discardWarning:
    "Discard the new key? It will not be activated and your current authenticator key stays in use.",
  keepNewKey: "Keep the new key",
  changeDisplayName: "Change display name",
  nameRule: "1–40 letters, numbers and ordinary spaces. No symbols or emojis.",
  newDisplayName: "New display name",
  nameUpdated: "Display name updated.",
  nameNotSaved: "Name change not authorized or saved. Check your credentials and try again.",
  checkingRequirements: "Checking security requirements…",
  nameDeferred:
    "Saved on this device, but Admin synchronization was not confirmed. Reopen this dialog and authorize the current name again.",
  contacts: "Contacts",
  makerWebsite: "Ombrevale website",
  // Lock failures and Settings for a watch-only wallet.
  lockFailed: "The wallet could not be locked and may still be open. Try again.",
  watchOnlySettingsTitle: "Settings need a full wallet",
  watchOnlySettingsText: "This watch-only wallet has no vault password, display name or service sign-in to manage. Open a full wallet from the wallet list to use Settings.",
  openWalletList: "Open wallet list",
};

export type FlowTexts = Readonly<Record<keyof typeof english, string>>;
