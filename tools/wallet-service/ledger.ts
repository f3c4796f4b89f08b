// The wallet's activity as the service's own ledger tells it: every deposit
// that reached its Bitcoin account, every Bitcoin send it submitted, every
// private transfer out and in, and every balance route. The items are made
// from the records at each read, so an item's status is always the state
// the service holds for it now.
import type { RouteRecord, RouteState } from "./balance-routes";
import type { BalanceRoutes } from "./balance-routes";
import type { Deposit, DevNetwork } from "./dev-network";
import type { ApprovalRecord, ApprovalState, Payments, ReceivedTransfer, TransferRecord } from "./payments";
import type { ActivityItem, Store, WalletRecord } from "./store";

const BITCOIN_ASSET = "REGTEST BTC";
const PRIVATE_ASSET = "PRIVATE TRANSFER";

const iso = (ms: number) => new Date(ms).toISOString();
const sats = (value: bigint) => `${value.toString()} sats`;

/** What a submitted Bitcoin send's state reads as in the log. */
const SEND_STATUS: Readonly<Record<ApprovalState, string>> = {
  ISSUED: "pending",
  SIGNED: "signed",
  BROADCASTING: "processing",
  BROADCAST: "broadcast",
  CONFIRMED: "confirmed",
  CONFLICTED: "conflicted",
  EXPIRED: "expired",
  CANCELLED: "cancelled",
  REJECTED: "rejected",
};

/** A route's state as one of the log's statuses; the state itself travels as the authoritative status. */
function routeStatus(state: RouteState): string {
  switch (state) {
    case "COMPLETED":
      return "completed";
    case "CANCELLED":
      return "cancelled";
    case "FAILED":
      return "failed";
    case "FROZEN":
      return "secured";
    case "CREATED":
      return "pending";
    case "FUNDING_BROADCAST":
    case "RESERVE_WITHDRAWAL_BROADCAST":
      return "broadcast";
    default:
      return "processing";
  }
}

function depositItem(deposit: Deposit): ActivityItem {
  return {
    id: `deposit:${deposit.txid}:${String(deposit.vout)}`,
    title: "Regtest deposit",
    description: `To ${deposit.address} · TXID ${deposit.txid}`,
    direction: "incoming",
    type: "received",
    status: "confirmed",
    transactionType: "external-bitcoin",
    asset: BITCOIN_ASSET,
    amountSats: deposit.valueSats.toString(),
    createdAt: iso(deposit.receivedAt),
  };
}

/** A Bitcoin send the wallet signed; an approval never submitted is no event of the wallet's. */
function sendItem(approval: ApprovalRecord): ActivityItem | undefined {
  if (approval.route !== undefined || (approval.txid === null && approval.signedPsbt === undefined)) {
    return undefined;
  }
  const parts = [
    `Recipient: ${approval.recipient}`,
    `Miner fee: ${sats(approval.minerFeeSats)}`,
    `Total debit: ${sats(approval.totalDebitSats)}`,
  ];
  if (approval.txid !== null) {
    parts.push(`TXID ${approval.txid}`);
  }
  return {
    id: approval.approvalId,
    title: "External Bitcoin Send",
    description: parts.join(" · "),
    direction: "outgoing",
    type: "sent",
    status: SEND_STATUS[approval.state],
    transactionType: "external-bitcoin",
    asset: BITCOIN_ASSET,
    amountSats: (-approval.recipientAmountSats).toString(),
    createdAt: iso(approval.submittedAt ?? approval.createdAt),
    updatedAt: iso(approval.updatedAt),
  };
}

function transferOutItem(transfer: TransferRecord): ActivityItem {
  return {
    id: transfer.paymentIntentId,
    title: "Private transfer sent",
    description: [
      `Recipient: ${transfer.recipient}`,
      `Service fee: ${sats(transfer.serviceFeeSats)}`,
      `Total debit: ${sats(transfer.amountSats + transfer.serviceFeeSats)}`,
    ].join(" · "),
    direction: "outgoing",
    type: "sent",
    status: transfer.status,
    transactionType: "private",
    asset: PRIVATE_ASSET,
    amountSats: (-transfer.amountSats).toString(),
    createdAt: iso(transfer.createdAt),
  };
}

function transferInItem(received: ReceivedTransfer): ActivityItem {
  return {
    // The sender's own log holds the transfer's id; a transfer to oneself must not give one id twice.
    id: `received:${received.paymentIntentId}`,
    title: "Private transfer received",
    description: `From ${received.sender}`,
    direction: "incoming",
    type: "received",
    status: "completed",
    transactionType: "private",
    asset: PRIVATE_ASSET,
    amountSats: received.amountSats.toString(),
    createdAt: iso(received.receivedAt),
  };
}

function routeItem(route: RouteRecord): ActivityItem {
  const toBitcoin = route.direction !== "MAINNET_TO_PRIVATE";
  const networkFee = route.direction === "MIXED_TO_MAINNET" ? route.minerFeeSats + route.fundingFeeMaxSats : route.minerFeeSats;
  const parts = [
    `Recipient: ${route.destination}`,
    `Service fee: ${sats(route.serviceFeeSats)}`,
    `Network fee: ${sats(networkFee)}`,
    `Total debit: ${sats(route.totalDebitSats)}`,
  ];
  // The recipient's transaction is the payout for a route to Bitcoin, the funding otherwise.
  const txid = toBitcoin ? route.reserveWithdrawalTxid : route.fundingTxid;
  if (toBitcoin && route.fundingTxid !== null) {
    parts.push(`Funding transaction ${route.fundingTxid}`);
  }
  if (txid !== null) {
    parts.push(`TXID ${txid}`);
  }
  if (route.settlement.returnedSats > 0n) {
    parts.push(`Returned to Ombrevale Private: ${sats(route.settlement.returnedSats)}`);
  }
  return {
    id: `balance-route:${route.id}`,
    title: toBitcoin ? "Balance route to Bitcoin" : "Balance route to Ombrevale Private",
    description: parts.join(" · "),
    direction: "outgoing",
    type: "sent",
    status: routeStatus(route.state),
    authoritativeStatus: route.state,
    transactionType: toBitcoin ? "external-bitcoin" : "private",
    asset: toBitcoin ? BITCOIN_ASSET : PRIVATE_ASSET,
    amountSats: (-route.amountSats).toString(),
    createdAt: iso(route.createdAt),
    updatedAt: iso(route.updatedAt),
  };
}

/** Every event of the service's own ledger for one wallet, as activity items. */
export class Ledger {
  constructor(
    private readonly store: Store,
    private readonly network: DevNetwork,
    private readonly payments: Payments,
    private readonly routes: BalanceRoutes,
  ) {}

  items(wallet: WalletRecord): ActivityItem[] {
    const id = wallet.id;
    const sends = this.payments.approvalsOf(id).map(sendItem);
    return [
      ...this.network.deposits(id).map(depositItem),
      ...sends.filter((item): item is ActivityItem => item !== undefined),
      ...[...this.payments.transfers.values()].filter((t) => t.walletId === id).map(transferOutItem),
      ...(this.payments.received.get(id) ?? []).map(transferInItem),
      ...[...this.routes.routes.values()].filter((route) => route.walletId === id).map(routeItem),
    ];
  }

  /**
   * A private transfer accepted from `sender`: when its recipient is a
   * wallet of this service, that wallet is credited and the transfer is in
   * its log.
   */
  deliverPrivate(transfer: TransferRecord, sender: string, now: number): void {
    const recipient = this.store.walletByAddress(transfer.recipient);
    if (recipient === undefined) {
      return;
    }
    this.receivePrivate(recipient.id, transfer.paymentIntentId, sender, transfer.amountSats, now);
  }

  /** Credits a wallet's private balance with a transfer received from `sender` (also for tests and development runs). */
  receivePrivate(walletId: string, paymentIntentId: string, sender: string, amountSats: bigint, now: number): void {
    creditPrivate(this.store, this.payments, { paymentIntentId, walletId, sender, amountSats, receivedAt: now });
  }
}

/** Changes a wallet's private balance by `sats` (a debit when negative). */
export function movePrivate(wallet: WalletRecord, sats: bigint): void {
  wallet.balances = { ...wallet.balances, privateSats: wallet.balances.privateSats + sats };
}

/** Credits the receiving wallet's private balance with a private transfer, which its log then lists. */
export function creditPrivate(store: Store, payments: Payments, received: ReceivedTransfer): void {
  movePrivate(store.requireWallet(received.walletId), received.amountSats);
  payments.recordReceived(received);
}
