// The route views' English texts; every other locale's table has exactly these keys.
export const ROUTE_TEXTS_EN = {
  eyebrow: "Transfer receipt",
  headingPrivateSubmitted: "Ombrevale Private transfer submitted",
  headingPayoutSubmitted: "Bitcoin transfer submitted",
  headingFundingInProgress: "Bitcoin transfer funding in progress",
  headingPayoutPreparing: "Bitcoin transfer being prepared",
  badgeAwaitingConfirmation: "Awaiting Bitcoin confirmation",
  badgeProcessingPrivately: "Processing privately",
  badgeAwaitingFunding: "Awaiting Bitcoin funding confirmations",
  badgeAwaitingPayout: "Awaiting final Bitcoin payout",
  textFundingSubmitted: "Bitcoin funding has been submitted. The Private recipient has not yet received the transfer.",
  textFundingProgressing: "Bitcoin funding is progressing through Private delivery. Completion is not yet verified.",
  textPayoutBroadcast: "The external Bitcoin payout was broadcast. The recipient's transaction is not yet confirmed.",
  textPayoutPending:
    "The recipient's Bitcoin payout has not yet been broadcast. Additional wallet authorisation may be required.",
  dialogPayout: "Enter your vault password to sign this payment's Bitcoin payout to the recipient and amount below. The funding was signed separately.",
  rowRecipient: "Recipient",
  rowTransferType: "Transfer type",
  rowRecipientAmount: "Recipient amount",
  rowPrivateContribution: "Private contribution",
  rowMainnetContribution: "{network} contribution",
  rowServiceFee: "Ombrevale service fee",
  rowFundingNetworkFee: "Bitcoin funding network fee",
  rowPayoutNetworkFee: "Bitcoin payout network fee",
  rowFundingAllowance: "Additional funding network fee allowance",
  rowMaximumDebit: "Maximum authorised debit",
  rowReference: "Transaction reference",
  rowFundingTxid: "Bitcoin funding transaction ID",
  rowPayoutTxid: "Bitcoin recipient transaction ID",
  typePrivate: "Ombrevale Private transfer",
  typeBitcoin: "Bitcoin transfer",
  checkInProgress: "Do not submit the same payment again while this check is in progress.",
  acknowledged:
    "Submission is acknowledged, but recipient delivery has not yet been verified. Bitcoin funding and final recipient payout are different transactions when both are involved.",
  refreshStatus: "Refresh this payment's status",
  checking: "Checking original payment…",
  sendAnother: "Send another payment",
  continueOriginal: "Review and continue original payment",
  resumeOriginal: "Review and resume original payment",
  viewActivity: "View Activity",
  reservedNotice:
    "The original operation and its funds remain reserved. After the server verifies the commitment, only remaining spendable funds may be used for a separate payment. Do not resubmit the original payment. A completed receipt appears only after verified delivery.",
  statusLine: "Status: {state}",
  recipientLine: "Recipient: {recipient}",
  amountsLine: "Recipient receives {amount}; total authorized debit up to {total}.",
  reservedLine:
    "The Private contribution of {sats} is reserved for this original payment and is excluded from your spendable balance until delivery or safe cancellation.",
  fundingFeeSpent:
    "If cancellation is still safe, confirmed funding returns to Private. The funding transaction's network fee has already been spent.",
  cancelUnsigned: "Cancel original unsigned payment",
  cancelFailedPreparation: "Cancel failed preparation and return to Send",
  receiptConfirmedTitle: "Transfer successful",
  receiptBroadcastTitle: "Bitcoin payment broadcast — awaiting confirmation",
  receiptConfirmedText: "Ombrevale reports that the original Bitcoin payment has reached its required confirmations.",
  receiptBroadcastText:
    "Ombrevale reports that the original Bitcoin payment was broadcast to the network. It is awaiting confirmation; do not send it again.",
  receiptServiceFee: "Service fee",
  receiptNetworkFees: "Bitcoin network fees, up to",
  receiptTotalDebit: "Total authorized debit, up to",
  receiptNetwork: "Bitcoin network",
  receiptTxid: "Bitcoin transaction ID",
  receiptOperation: "Ombrevale operation",
  checkConfirmation: "Check confirmation",
  checkingConfirmation: "Checking confirmation…",
  done: "Done",
  estimatedWindow: "Original payment confirmation and settlement",
  timingOriginal: "Original operation",
  backToOriginal: "Back to original payment",
  splitMainnetOnly:
    "The recipient amount is funded from {network}. The Private service fee is zero. The Bitcoin funding network fee is shown below.",
  splitUses:
    "Uses {privateSats} from Ombrevale Private and {mainnetSats} from confirmed {network}, plus a {network} funding fee up to {fundingFee}. Of the recipient amount, {privateFunded} are Private-funded and {mainnetFunded} are {network}-funded. The service fee applies only to the Private-funded recipient amount.",
  splitPayoutFee: "The recipient transaction's network fee is {fee}.",
  splitDelivery: "Delivery follows funding confirmation and the selected Private settlement tier.",
  toastNotPrepared: "Payment was not prepared",
  toastFreshPreview: "Request a fresh preview.",
  toastCannotResume: "Original payment cannot yet be resumed",
  toastCannotResumeDefault: "Check the original operation again.",
  toastRemainsPending: "Original payment remains pending",
  toastRemainsPendingDefault: "Check the original payment before retrying.",
  payoutRefused:
    "The Bitcoin payout offered for this payment is not the one you reviewed, so nothing was signed for it. The funded original payment stays reserved: check it again or cancel it here.",
  resumeTermsChanged:
    "The details Ombrevale now gives for this payment are not the ones you reviewed and signed, so nothing was signed for it. The original payment stays recorded: cancel it here, or check it in Activity.",
  resumeTermsUnkept:
    "This wallet did not keep the details you signed for this payment, so it cannot be resumed safely and nothing was signed. Cancel it here and send it again as a new payment, or check it in Activity.",
  newRouteIdKnown:
    "Ombrevale answered this new payment with the reference of an earlier payment from this wallet, so nothing was signed and the earlier payment is left as it was. The new request expires by itself: cancelling it would reach the earlier payment. Check Activity before sending again.",
  routeReadUnusable:
    "Ombrevale's answer about this payment named another payment, so it could not be used. This payment is still shown as it was submitted: check it again before sending another payment.",
};

export type RouteTextKey = keyof typeof ROUTE_TEXTS_EN;
export type RouteTexts = Readonly<Record<RouteTextKey, string>>;
