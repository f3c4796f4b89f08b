// What the service remembers of payments: Bitcoin approvals over the
// development network, private transfers, and the send authorisations
// (challenges and issued tokens) that tie each to the user's confirmation.
import type { Clock } from "./clock";
import type { AccountKey, DevNetwork, Utxo } from "./dev-network";
import { ServiceRefusal } from "./http";
import type { SendKind } from "./send-tokens";

export const APPROVAL_STATES = [
  "ISSUED",
  "SIGNED",
  "BROADCASTING",
  "BROADCAST",
  "CONFIRMED",
  "CONFLICTED",
  "EXPIRED",
  "CANCELLED",
  "REJECTED",
] as const;
export type ApprovalState = (typeof APPROVAL_STATES)[number];

export const TRANSFER_STATUSES = ["not_found", "queued", "completed", "reversed", "failed"] as const;
export type TransferStatus = (typeof TRANSFER_STATUSES)[number];

export interface ApprovalRecord {
  readonly approvalId: string;
  readonly walletId: string;
  readonly network: string;
  readonly recipient: string;
  readonly recipientAmountSats: bigint;
  readonly minerFeeSats: bigint;
  readonly changeSats: bigint;
  readonly totalDebitSats: bigint;
  readonly maximum: boolean;
  readonly tierId: string;
  readonly policyVersion: number;
  readonly createdAt: number;
  updatedAt: number;
  /** Unix seconds, as the signed payload says. */
  readonly expiresAt: number;
  state: ApprovalState;
  txid: string | null;
  readonly psbt: string;
  readonly psbtSha256: string;
  readonly envelope: { readonly payloadBase64: string; readonly signatureBase64: string };
  /** The decoded payload, which bindings copy their outputs and change from. */
  readonly payload: Readonly<Record<string, unknown>>;
  readonly inputs: readonly Utxo[];
  /** The change output, added to the wallet's outputs once the transaction is accepted. */
  readonly change: (AccountKey & { readonly valueSats: bigint }) | undefined;
  /** The id the transaction has whatever its signatures (they are witness data). */
  readonly preparedTxid: string;
  /** The signed PSBT accepted, so that the same submission again is answered the same. */
  signedPsbt: string | undefined;
  /** When the signed transaction was accepted. */
  submittedAt?: number;
  /** For a balance route's bridge funding: the route's authorisation subjects and its next step. */
  readonly route?: {
    readonly routeId: string;
    readonly subjects: readonly string[];
    submitted(txid: string): void;
  };
}

export interface TransferRecord {
  readonly paymentIntentId: string;
  readonly walletId: string;
  readonly recipient: string;
  readonly amountSats: bigint;
  readonly serviceFeeSats: bigint;
  readonly createdAt: number;
  status: TransferStatus;
  /** The signature accepted, so that the same submission again is answered the same. */
  readonly signature: string;
}

/** A private transfer that reached a wallet of this service. */
export interface ReceivedTransfer {
  readonly paymentIntentId: string;
  /** The receiving wallet. */
  readonly walletId: string;
  /** The sender's private address. */
  readonly sender: string;
  readonly amountSats: bigint;
  readonly receivedAt: number;
}

export interface SendChallenge {
  readonly challengeId: string;
  readonly walletId: string;
  readonly deviceId: string;
  readonly kind: SendKind;
  /** The approval id (non-custodial) or the intent's paymentIntentId (private). */
  readonly subject: string;
  /** The intent as previewed, compared member for member when the token is asked for. */
  readonly intent: Readonly<Record<string, unknown>> | undefined;
  readonly binding: Readonly<Record<string, unknown>>;
  readonly bindingHash: string;
  readonly expiresAt: number;
  cancelled: boolean;
}

export interface IssuedAuthorization {
  readonly authorizationId: string;
  readonly challenge: SendChallenge;
  readonly expiresAt: number;
  cancelled: boolean;
  used: boolean;
}

/** How long a send-authorisation challenge may wait for its token. */
export const CHALLENGE_MS = 300_000;

export class Payments {
  readonly approvals = new Map<string, ApprovalRecord>();
  readonly transfers = new Map<string, TransferRecord>();
  /** Private transfers received, by receiving wallet, oldest first. */
  readonly received = new Map<string, ReceivedTransfer[]>();
  readonly challenges = new Map<string, SendChallenge>();
  readonly authorizations = new Map<string, IssuedAuthorization>();
  /** The state a submitted approval takes; tests script "BROADCASTING" or a refusal through it. */
  submitState: ApprovalState = "BROADCAST";

  constructor(
    private readonly clock: Clock,
    readonly network: DevNetwork,
  ) {}

  /** The approval with its state brought up to date: an unsigned one lapses at its expiry. */
  approval(id: string, walletId: string): ApprovalRecord {
    const approval = this.approvals.get(id);
    if (approval === undefined || approval.walletId !== walletId) {
      throw new ServiceRefusal(404, "APPROVAL_NOT_FOUND", "no such Bitcoin approval");
    }
    if (approval.state === "ISSUED" && this.clock.now() >= approval.expiresAt * 1000) {
      this.setApprovalState(approval, "EXPIRED");
    }
    return approval;
  }

  /** Moves an approval on (tests script confirmations and rejections this way). */
  setApprovalState(approval: ApprovalRecord, state: ApprovalState): void {
    approval.state = state;
    approval.updatedAt = this.clock.now();
  }

  /** Outputs held by approvals that may still be signed and submitted. */
  reservedOutpoints(walletId: string): Set<string> {
    const reserved = new Set<string>();
    for (const approval of this.approvals.values()) {
      if (approval.walletId !== walletId) {
        continue;
      }
      const live = this.approval(approval.approvalId, walletId).state === "ISSUED";
      if (live) {
        for (const input of approval.inputs) {
          reserved.add(`${input.txid}:${String(input.vout)}`);
        }
      }
    }
    return reserved;
  }

  approvalsOf(walletId: string): ApprovalRecord[] {
    return [...this.approvals.values()]
      .filter((approval) => approval.walletId === walletId)
      .map((approval) => this.approval(approval.approvalId, walletId))
      .sort((a, b) => b.createdAt - a.createdAt);
  }

  /** Records a private transfer that a wallet received. */
  recordReceived(entry: ReceivedTransfer): void {
    this.received.set(entry.walletId, [...(this.received.get(entry.walletId) ?? []), entry]);
  }

  transfer(id: string, walletId: string): TransferRecord | undefined {
    const transfer = this.transfers.get(id);
    return transfer?.walletId === walletId ? transfer : undefined;
  }
}
