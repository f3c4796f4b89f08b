// The Send screen's English texts.
// TODO(send-rules): the Send dictionary of the 20 locales (texts/, useSendTexts)
// replaces this table; the screen reads every text through `SCREEN`.
import type { DialogMessage } from "./checks/dialog-text";

export const SCREEN = {
  title: "Send Value",
  subtitle: "Initiate a secure transfer via Ombrevale Private or Public Bitcoin.",
  transferNetwork: "Transfer network",
  privateChoice: "Ombrevale Private",
  privateChoiceBody: "Send to a Ombrevale Private address. The funding route is confirmed during preview.",
  bitcoinChoice: "External Bitcoin {network}",
  bitcoinClientBody: "Client-owned {network} funds. Your desktop wallet is the only signer.",
  bitcoinCoreBody: "Real {network} transaction through Bitcoin Core. Desktop signing required.",
  bitcoinUnverified: "Bitcoin Mainnet status is unverified. External sending is disabled.",
  fundingSource: "Bitcoin funding source",
  privateFirst: "Private first (default)",
  privateFirstBody: "Use eligible Ombrevale Private funds first, then Mainnet if required. Private reserve backing must be ready.",
  mainnetOnly: "Mainnet only",
  mainnetOnlyBody:
    "Spend only confirmed, independently available Bitcoin outputs you control. Private funds and earlier payment reservations remain untouched; network miner fee applies.",
  recipientAddress: "Recipient Address",
  recipientAmount: "Recipient Amount",
  maximum: "MAXIMUM",
  maximumLabel: "Use server-calculated maximum amount",
  serviceFeeTier: "Service Fee Tier",
  tierLine: "{name} · {percent}% Fee · {window}",
  policyLine: "Service fee is separate from the Bitcoin network fee · Policy {version}",
  bitcoinFeeNote:
    "The Ombrevale service fee is set by the current Admin external-withdrawal policy and confirmed by the server quote. It cannot be changed here.",
  envelopeNote: "The server envelope fixes the exact {network} outputs and miner fee. The native wallet verifies them before signing.",
  coreFeeNote:
    "Bitcoin Core calculates the {network} miner fee dynamically at broadcast. It is recorded separately from the Ombrevale service fee shown above.",
  checking: "Checking spendable funds and live fees…",
  clientCheck: "The next step checks spendable Bitcoin UTXOs and all fees before enabling authorisation.",
  ready: "Current funds check passed. Total quoted debit: {total} sats including fees. Rechecked before authorisation.",
  insufficient: "Insufficient available funds",
  viewFunds: "View funds details",
  blockedDefault: "The available balances cannot cover this routed transfer.",
  retryFunds: "Retry funds and fees check",
  previewTransfer: "Preview Transfer",
  checkSpendable: "Check spendable Bitcoin and fees",
  reviewNotice: "Review the destination, network, recipient amount, Ombrevale fee, and estimated network fee before authorising.",
  transferDetails: "Transfer Details",
  recipient: "Recipient",
  network: "Network",
  approvalExpiry: "Approval Expiry",
  estimatedSettlement: "Estimated Settlement",
  principalDelivery: "{window} for principal delivery",
  privateStays: "This transfer remains within Ombrevale Private and is not written to the public Bitcoin blockchain.",
  processingTier: "Processing Tier",
  bitcoinNetwork: "Bitcoin network",
  recipientReceives: "Recipient Receives",
  serviceFee: "Ombrevale Service Fee",
  exactMinerFee: "Exact Miner Fee",
  estimatedMinerFee: "Estimated Miner Fee",
  change: "Change to Your Wallet",
  totalDeducted: "Total Deducted",
  remainingBalance: "Remaining Balance",
  afterSettlement: "Calculated after settlement",
  privateTransfer: "Ombrevale Private transfer",
  testNetwork: "{network} (test network)",
  realBtc: "{network} — Real BTC",
  backToEdit: "Back to Edit",
  authorise: "Authorise & Sign Transfer",
  confirmTitle: "Confirm Transfer",
  confirmPrivate: "Enter your vault password to cryptographically authorise and submit this private transfer.",
  confirmBitcoin: "Enter your vault password to cryptographically sign and broadcast this transfer.",
  vaultPassword: "Vault Password",
  authenticatorOn: "Authenticator protection is enabled. Enter a TOTP or backup code.",
  authenticatorCode: "Authenticator or backup code",
  totpPlaceholder: "TOTP code",
  backupPlaceholder: "Backup code (instead)",
  authenticatorUnknown: "Authenticator status is unavailable. Authorization is disabled.",
  cancel: "Cancel",
  authorize: "Authorize",
  fundsTitle: "Insufficient available funds",
  fundsNone: "No verified Bitcoin outputs were available for this payment.",
  fundsShort: "The available funds do not cover this payment and its fees.",
  requested: "Requested amount",
  spendable: "Spendable funds at last check",
  notVerified: "Exact amount not verified",
  fundsAdvice: "Reduce the amount, add funds, or wait for pending funds to confirm. Earlier payment reservations remain protected.",
  ok: "OK",
  loadingTitle: "Loading payment details",
  loadingBody: "Please wait while we retrieve the latest payment status and transfer details.",
  loadingWarning: "Do not submit the same payment again while this check is in progress.",
  verifyTitle: "Verify the original payment",
  originalBlocks: "The original payment must be checked before another payment can be sent. A connection failure does not mean it failed.",
  operation: "Operation: {id}",
  checkOriginal: "Check original payment / retry same operation",
  checkExisting: "Check existing payment status",
  authenticateAgain: "Authenticate wallet again",
  sendAnother: "Send another payment",
  timeoutNote: "A timeout does not prove that payment failed. Do not create a replacement payment. You can check Activity without changing this operation.",
  unavailableTitle: "Transfers unavailable",
  unavailableBody: "New Ombrevale Private and Bitcoin payments cannot be initiated from this wallet in the restricted region.",
  unavailableNote:
    "Only checks for an existing unresolved payment are available on this screen. Recovering other existing funds requires the separately authorised recovery process.",
  watchTitle: "Watch-Only Wallet",
  watchBody: "This wallet is watch-only and does not possess private keys. You cannot sign transactions or send funds from this wallet.",
  goToReceive: "Go to Receive",
  receiptEyebrow: "Transfer receipt",
  transferSuccessful: "Transfer successful",
  bitcoinSent: "Bitcoin sent",
  privateSent: "Private transfer sent",
  completed: "Completed",
  awaitingBitcoin: "Awaiting Bitcoin confirmation",
  processingPrivately: "Processing privately",
  privateSubmitted: "Your Private transfer has been submitted.",
  broadcast: "Your Bitcoin transaction has been broadcast successfully.",
  transferType: "Transfer type",
  totalDebit: "Total debit",
  bitcoinFee: "Bitcoin network fee",
  transactionReference: "Transaction reference",
  routeReference: "Route reference",
  txid: "Bitcoin transaction ID",
  viewActivity: "View Activity",
  sats: "{amount} sats",
  routeBitcoin: "Bitcoin → Bitcoin",
  routePrivate: "Ombrevale Private → Ombrevale Private",
  passwordRequired: "Password is required",
  incorrectPassword: "Incorrect vault password.",
  invalidAuthenticator: "Invalid authenticator code.",
  authExpired: "Transfer authorization expired. Prepare the transfer again.",
  authUnavailable: "Authorisation Unavailable",
} as const;

export type ScreenKey = keyof typeof SCREEN;

/** A text with its "{name}" placeholders filled; an unknown placeholder stays as written. */
export function screenText(key: ScreenKey, values: Readonly<Record<string, string | number>> = {}): string {
  return SCREEN[key].replace(/\{(\w+)\}/g, (whole, name: string) => {
    const value = values[name];
    return value === undefined ? whole : String(value);
  });
}

export function dialogMessageText(message: DialogMessage): string {
  switch (message.key) {
    case "raw":
      return message.text;
    case "txAuthExpired":
      return SCREEN.authExpired;
    case "txIncorrectPassword":
      return SCREEN.incorrectPassword;
    case "txInvalidAuthenticator":
      return SCREEN.invalidAuthenticator;
    case "txAuthUnavailable":
      return SCREEN.authUnavailable;
    case "txAuthUnavailableCode":
      return `${SCREEN.authUnavailable} (${message.code})`;
  }
}
