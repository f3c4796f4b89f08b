// The Send form's own feedback texts in English: what a field says about the
// value typed into it, and why "Preview Transfer" cannot be pressed yet.
export const FORM_TEXTS_EN = {
  amountPattern: "Use a positive BTC amount with at most 8 decimals",
  amountTooSmall: "Amount must be at least {amount}",
  amountTooLarge: "Amount exceeds Bitcoin's maximum supply",
  btcNotation: "Write BTC amounts without thousands separators and with at most one decimal separator, for example {whole} or {fraction}.",
  amountControls: "The amount contains hidden characters that can reorder its digits. Type the amount again.",
  amountScripts: "The amount mixes digits of different scripts, which can be mistaken for one another. Type all its digits in one script.",
  satsDigits: "Write sats as a whole number without separators, for example {whole}.",
  fiatSign: "Enter the amount without a plus or minus sign.",
  fiatNumber: "Enter the amount as a number, for example 25.",
  fiatNotation: "Write the amount in digits with at most one decimal separator, grouping thousands as in {grouped} or not at all, and no other separators or spaces.",
  fiatGrouping: "Use valid locale grouping",
  fiatDecimalSeparator: "Write the decimals after “{decimal}”, for example {fraction}.",
  fiatTwoDecimals: "Use a fiat amount with at most two decimals",
  fiatZeroDecimals: "Use a whole fiat amount, without decimals",
  fiatNoRate: "No market rate is available for this currency right now. Enter the amount in BTC.",
  recipientRequired: "Recipient address is required",
  bidiControls: "Destination contains unsupported bidirectional control characters.",
  bitcoinAddressForPrivate: "This is a Bitcoin address. Choose External Bitcoin to pay it.",
  privateAddressForBitcoin: "This is an Ombrevale Private address. Choose Ombrevale Private to pay it.",
  otherNetwork: "This address belongs to {network}. This wallet sends on {configured}.",
  aboveBalance: "Amount exceeds your available balance of {amount}.",
  enterDetails: "Enter a recipient and an amount to continue.",
  fixFields: "Correct the marked fields to continue.",
  waitingPolicy: "Waiting for the current fee policy.",
  waitingNetwork: "Waiting for the Bitcoin network status.",
} as const;

export type FormTextKey = keyof typeof FORM_TEXTS_EN;
export type FormTexts = Readonly<Record<FormTextKey, string>>;
