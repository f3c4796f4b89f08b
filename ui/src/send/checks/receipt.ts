// The receipt of an earlier Bitcoin payment, opened from Activity: built
// only from answers that agree with each other and close exactly.
import { bitcoinDestination } from "../../payments/address-rules";
import { isBitcoinNetwork } from "../../payments/networks";
import { sameId } from "../../shared/uuid";
import { judgeStatus } from "../records/judgement";
import type { PaymentIdentity } from "../records/identity";
import type { ApprovalStatus, ApprovalSummary } from "../send-api";
import type { Checked } from "./approval";

export const RECEIPT_TEXTS = {
  notVerified: "Original Bitcoin receipt is not verified.",
  unavailable: "Original Bitcoin receipt details are unavailable.",
  changed: "Original Bitcoin receipt details changed.",
  amounts: "Original Bitcoin receipt amounts are invalid.",
  economics: "Original Bitcoin receipt economics are invalid.",
} as const;

const TXID = /^[0-9a-f]{64}$/i;
const SUPPLY = 2_100_000_000_000_000n;

/** What a receipt shows. */
export interface Receipt {
  readonly direction: string;
  readonly amountSats: string;
  readonly recipient: string;
  readonly serviceFeeSats: string;
  readonly networkFeeSats: string;
  readonly totalDebitSats: string;
  readonly feePercent: number;
  readonly status: string;
  readonly reference: string;
  readonly txid: string | null;
  readonly authorisedMaximum?: boolean;
  readonly privateContributionSats?: string;
  readonly mainnetContributionSats?: string;
}

export function isTxid(value: unknown): value is string {
  return typeof value === "string" && TXID.test(value);
}

/**
 * Whether an approval's status settles a receipt at opening: its id the
 * record's, its wallet absent or the record's, broadcast or confirmed,
 * with a transaction id.
 */
export function settledForReceipt(record: PaymentIdentity, status: ApprovalStatus): boolean {
  return (
    sameId(status.approvalId, record.operationId) &&
    (status.walletId === undefined || sameId(status.walletId, record.walletId)) &&
    (status.state === "BROADCAST" || status.state === "CONFIRMED") &&
    isTxid(status.txid)
  );
}

function amount(value: unknown): bigint | undefined {
  return typeof value === "string" && /^\d{1,16}$/.test(value) ? BigInt(value) : undefined;
}

/** The receipt of a "bitcoinClient" original payment, or the first rule it fails. */
export function originalBitcoinReceipt(
  record: PaymentIdentity,
  status: ApprovalStatus,
  approvals: readonly ApprovalSummary[],
): Checked<Receipt> {
  const judged = judgeStatus(record, status);
  if (
    judged.state === undefined ||
    (status.state !== "BROADCAST" && status.state !== "CONFIRMED") ||
    (status.walletId !== undefined && !sameId(status.walletId, record.walletId)) ||
    !isTxid(status.txid) ||
    !sameId(status.approvalId, record.operationId)
  ) {
    return { ok: false, error: RECEIPT_TEXTS.notVerified };
  }
  const entries = approvals.filter((entry) => sameId(entry.approvalId, record.operationId));
  const entry = entries[0];
  if (entries.length !== 1 || entry === undefined) {
    return { ok: false, error: RECEIPT_TEXTS.unavailable };
  }
  const network = entry.network;
  const canonical =
    isBitcoinNetwork(network) && typeof entry.recipient === "string" ? bitcoinDestination(entry.recipient, network) : undefined;
  if (entry.state !== status.state || entry.txid !== status.txid || !canonical?.ok || canonical.value.canonicalAddress !== entry.recipient) {
    return { ok: false, error: RECEIPT_TEXTS.changed };
  }
  const recipientSats = amount(entry.recipientAmountSats);
  const serviceFee = amount(entry.serviceFeeSats);
  const minerFee = amount(entry.minerFeeSats);
  const total = amount(entry.totalDebitSats);
  if (recipientSats === undefined || serviceFee === undefined || minerFee === undefined || total === undefined) {
    return { ok: false, error: RECEIPT_TEXTS.amounts };
  }
  if (!(recipientSats > 0n) || serviceFee !== 0n || total !== recipientSats + serviceFee + minerFee || total > SUPPLY) {
    return { ok: false, error: RECEIPT_TEXTS.economics };
  }
  return {
    ok: true,
    value: {
      direction: "MAINNET_TO_MAINNET",
      amountSats: recipientSats.toString(),
      recipient: entry.recipient ?? "",
      serviceFeeSats: serviceFee.toString(),
      networkFeeSats: minerFee.toString(),
      totalDebitSats: total.toString(),
      feePercent: 0,
      status: status.state,
      reference: record.operationId,
      txid: status.txid,
    },
  };
}
