// The access screens' texts: the keys, and the English texts that every other
// locale falls back to. The translations are data of the localisation.
export const ACCESS_TEXT_KEYS = [
  "serviceTitle",
  "serviceBody",
  "regionTitle",
  "regionBody",
  "connectionTitle",
  "connectionBody",
  "retry",
  "options",
  "close",
  "checking",
  "authTitle",
  "authBody",
  "mfa",
  "recovery",
] as const;

export type AccessTextKey = (typeof ACCESS_TEXT_KEYS)[number];

export type AccessTexts = Readonly<Record<AccessTextKey, string>>;

export const ACCESS_TEXTS_EN: AccessTexts = {
  serviceTitle: "Service temporarily unavailable",
  serviceBody: "Secure access verification is currently unavailable. Please try again shortly.",
  regionTitle: "Regional access restricted",
  regionBody: "Ombrevale services are not currently available in your jurisdiction.",
  connectionTitle: "Connection restricted",
  connectionBody: "Access is not available through your current connection.",
  retry: "Try again",
  options: "Wallet options",
  close: "Close wallet options",
  checking: "Verifying access…",
  authTitle: "Authentication unsuccessful",
  authBody: "Access could not be confirmed. Please try again.",
  mfa: "Complete authenticator verification to continue.",
  recovery:
    "Only existing-payment status checks are available here. Other recovery requests require the separate secure recovery process.",
};
