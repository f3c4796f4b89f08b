// What the Send controller asks of the wallet service, as one port over the
// shared send client, so the controller never reaches the request runtime
// itself. `token` is the desktop session's bearer token.
import { getBitcoinOperationalStatus } from "../api/client/bitcoin-status";
import type { BitcoinOperationalStatus } from "../api/client/bitcoin-status";
import { getBitcoinBalance } from "../api/client/bitcoin-balance";
import { apiRequest } from "../api/api-request";
import { bearerHeader } from "../api/bearer";
import { parseReply } from "../api/reply-schema";
import { walletSummary } from "../api/client/wallet-summary";
import type { PaymentIdentity } from "./records/identity";
import type { StatusAnswer } from "./records/judgement";
import type { AccountRegistration } from "../api/account-registration";
import type {
  ApprovalStatus,
  ApprovalSummary,
  AuthorizationPreview,
  AuthorizationPreviewRequest,
  BitcoinSubmission,
  FeePolicyReply,
  PaymentPresentation,
  IssuedAuthorization,
  IssueRequest,
  PrepareRequest,
  PreparedApproval,
  RouteQuote,
  RoutePreviewRequest,
  SubmitReply,
  TransferPreview,
  TransferPreviewRequest,
  TransferSubmission,
} from "./send-api";
import {
  fetchFeePolicy,
  issueSendAuthorization,
  listApprovals,
  prepareApproval,
  previewRoute,
  previewSendAuthorization,
  previewTransfer,
  readApprovalStatus,
  readOperationStatus,
  readPresentation,
  readTotpEnabled,
  registerBitcoinAccount,
  submitBitcoin,
  submitTransfer,
} from "./send-api";

export interface WalletBalance {
  readonly availableSats?: string | undefined;
}

export interface PaymentRequests {
  feePolicy(token: string): Promise<FeePolicyReply>;
  bitcoinStatus(): Promise<BitcoinOperationalStatus>;
  walletSummary(token: string): Promise<WalletBalance>;
  bitcoinBalance(token: string): Promise<WalletBalance>;
  routePreview(token: string, request: RoutePreviewRequest): Promise<RouteQuote>;
  transferPreview(token: string, request: TransferPreviewRequest): Promise<TransferPreview>;
  registerAccount(token: string, account: AccountRegistration): Promise<void>;
  prepareApproval(token: string, request: PrepareRequest): Promise<PreparedApproval>;
  authorizationPreview(token: string, request: AuthorizationPreviewRequest): Promise<AuthorizationPreview>;
  issueAuthorization(token: string, request: IssueRequest): Promise<IssuedAuthorization>;
  totpStatus(token: string): Promise<boolean>;
  submitBitcoin(token: string, submission: BitcoinSubmission): Promise<SubmitReply>;
  submitTransfer(token: string, submission: TransferSubmission): Promise<string>;
  approvals(token: string): Promise<ApprovalSummary[]>;
  approval(token: string, approvalId: string): Promise<ApprovalStatus>;
  /** The payment's status path, never from a cache. */
  status(token: string, identity: PaymentIdentity): Promise<StatusAnswer>;
  presentation(token: string, identity: PaymentIdentity): Promise<PaymentPresentation>;
}

/** The wallet summary read afresh (no cache), with the bearer token of the payment's session. */
async function freshWalletSummary(token: string): Promise<WalletBalance> {
  const path = "/wallet/summary";
  const reply = await apiRequest<unknown>(path, { headers: { authorization: bearerHeader(token) }, cache: "no-store" });
  return parseReply(walletSummary, reply, path);
}

export const pagePaymentRequests: PaymentRequests = {
  feePolicy: (token) => fetchFeePolicy(token),
  bitcoinStatus: () => getBitcoinOperationalStatus({ cache: "no-store" }),
  walletSummary: freshWalletSummary,
  bitcoinBalance: () => getBitcoinBalance({ cache: "no-store" }),
  routePreview: (token, request) => previewRoute(token, request),
  transferPreview: (token, request) => previewTransfer(token, request),
  registerAccount: (token, account) => registerBitcoinAccount(token, account),
  prepareApproval: (token, request) => prepareApproval(token, request),
  authorizationPreview: (token, request) => previewSendAuthorization(token, request),
  issueAuthorization: (token, request) => issueSendAuthorization(token, request),
  totpStatus: (token) => readTotpEnabled(token),
  submitBitcoin: (token, submission) => submitBitcoin(token, submission),
  submitTransfer: (token, submission) => submitTransfer(token, submission),
  approvals: (token) => listApprovals(token),
  approval: (token, approvalId) => readApprovalStatus(token, approvalId),
  status: (token, identity) => readOperationStatus(token, identity),
  presentation: (token, identity) => readPresentation(token, identity.kind, identity.operationId),
};
