// The wallet service's send requests, each with the schema its reply is
// checked against. Ids that come from the service or the user are encoded
// before they become part of a path. Every function takes the desktop
// session's access token; the caller wraps it in the payment gate.
import { z } from "zod";

import type { AccountRegistration } from "../api/account-registration";
import { apiRequest } from "../api/api-request";
import { bearerHeader } from "../api/bearer";
import { parseReply } from "../api/reply-schema";
import type { ServiceHold } from "./cancels/pending-cancels";
import { QuoteCheckError } from "./checks/quote-error";

export interface RequestControl {
  readonly signal?: AbortSignal;
}

const amountText = z.string();
const policyVersion = z.union([z.number(), z.string()]);

/** One tier of the published fee policy; a tier names itself by `id` or, from older services, by `name`. */
export const feeTier = z.object({
  id: z.string().optional(),
  name: z.string().optional(),
  enabled: z.boolean(),
  order: z.number(),
  feeBps: z.number(),
  completionDelaySeconds: z.number().nullable().optional(),
});
export type FeeTier = z.infer<typeof feeTier>;

/** Reply of GET "/fee-policy". An absent `internalFeeEnabled` counts as true. */
export const feePolicyReply = z.object({
  version: policyVersion,
  internalFeeEnabled: z.boolean().optional(),
  serviceFeeCapGbpMinor: z.union([z.number(), z.string()]).optional(),
  tiers: z.array(feeTier),
});
export type FeePolicyReply = z.infer<typeof feePolicyReply>;

export const QUOTE_SHAPE_FAILURE = "The quoted amounts could not be verified.";

/**
 * Reply of POST "/balance-routing/preview". Amounts are decimal texts the
 * quote check reads itself; members the check requires only for some
 * directions are optional here and refused there.
 */
export const routeQuote = z.object({
  direction: z.string().optional(),
  network: z.string().optional(),
  destination: z.string().optional(),
  amountSats: amountText,
  serviceFeeSats: amountText,
  minerFeeSats: amountText,
  totalRequiredSats: amountText,
  privateAvailableSats: amountText,
  confirmedClientSats: amountText,
  combinedAvailableSats: amountText,
  privateContributionSats: amountText,
  mainnetContributionSats: amountText,
  fundingFeeMaxSats: amountText,
  bridgeFundingMinimumSats: amountText.optional(),
  privateFeeBasisSats: amountText.optional(),
  mainnetRecipientSats: amountText.optional(),
  serviceFeeCapSats: amountText.optional(),
  feeBps: z.number().optional(),
  feeExemptionRevision: z.string().optional(),
  feeExempt: z.boolean().optional(),
  jointFundingVersion: z.number().optional(),
  sufficient: z.boolean().optional(),
  requiresRouting: z.boolean().optional(),
  signerAvailable: z.boolean().optional(),
  tierId: z.string().optional(),
  policyVersion: policyVersion.optional(),
});
export type RouteQuote = z.infer<typeof routeQuote>;

export const TRANSFER_PREVIEW_TERMS_MISSING = "Authenticated private transfer preview omitted fee quote terms";

/**
 * Reply of POST "/transfers/preview". The fee terms the intent carries are
 * checked by type here: a `feeExempt` that is not a boolean or a revision
 * that is not a text refuses the whole preview.
 */
export const transferPreview = z.object({
  amount: z.number().optional(),
  amountSats: amountText,
  recipientAmount: z.number().optional(),
  serviceFee: z.number().optional(),
  serviceFeeSats: amountText,
  minerFee: z.number().optional(),
  minerFeeSats: amountText.optional(),
  totalDeducted: z.number().optional(),
  totalDeductedSats: amountText,
  feePercent: z.number().optional(),
  feeBps: z.number(),
  estimatedWindow: z.string().optional(),
  tierName: z.string().optional(),
  selectedTierId: z.string().optional(),
  completionDelaySeconds: z.number().optional(),
  timingText: z.string().optional(),
  internalFeeEnabled: z.boolean().optional(),
  transferType: z.string().optional(),
  feeRateGbpMinorPerBtc: z.string(),
  feeExemptionRevision: z.string(),
  feeExempt: z.boolean(),
});
export type TransferPreview = z.infer<typeof transferPreview>;

/** The approval of POST "/bitcoin/noncustodial/prepare": a PSBT and the service's signed envelope. */
export const approvalEnvelope = z.object({ payloadBase64: z.string(), signatureBase64: z.string() });
export type ApprovalEnvelope = z.infer<typeof approvalEnvelope>;
export const preparedApproval = z.object({ approvalId: z.string(), psbt: z.string(), envelope: approvalEnvelope });
export type PreparedApproval = z.infer<typeof preparedApproval>;

/** Reply of both authorisation previews: the binding the service chose, passed on unchanged. */
export const authorizationPreview = z.object({
  binding: z.record(z.unknown()),
  challengeId: z.string().min(1),
  bindingHash: z.string().optional(),
});
export type AuthorizationPreview = z.infer<typeof authorizationPreview>;

export const issuedAuthorization = z.object({
  authorizationId: z.string().min(1),
  authorization: z.string().min(1),
  factorUsed: z.string().optional(),
});
export type IssuedAuthorization = z.infer<typeof issuedAuthorization>;

export const totpStatus = z.object({ enabled: z.boolean(), available: z.boolean().optional() });

export const submitReply = z.object({ state: z.string(), approvalId: z.string(), txid: z.string().nullable().optional() });
export type SubmitReply = z.infer<typeof submitReply>;

export const transferSubmitReply = z.object({ status: z.string() });

/** GET "/transfers/{id}/status": every member is judged, so none is required here. */
export const transferStatus = z.object({
  paymentIntentId: z.string().optional(),
  status: z.string().optional(),
  walletId: z.string().optional(),
});
export type TransferStatus = z.infer<typeof transferStatus>;

/** GET "/bitcoin/noncustodial/approvals/{id}". */
export const approvalStatus = z.object({
  approvalId: z.string().optional(),
  state: z.string().optional(),
  txid: z.string().nullable().optional(),
  expiresAt: z.union([z.string(), z.number()]).nullable().optional(),
  walletId: z.string().optional(),
});
export type ApprovalStatus = z.infer<typeof approvalStatus>;

/** GET "/balance-routing/{id}": the route record; the route screens read more of it. */
export const routeStatus = z
  .object({
    id: z.string().optional(),
    routeId: z.string().optional(),
    state: z.string().optional(),
    direction: z.string().optional(),
    walletId: z.string().optional(),
    fundingTxid: z.string().nullable().optional(),
    reserveWithdrawalTxid: z.string().nullable().optional(),
    errorCode: z.string().nullable().optional(),
  })
  .passthrough();
export type RouteStatus = z.infer<typeof routeStatus>;

/** One entry of GET "/bitcoin/noncustodial/approvals"; amounts are checked where they are used. */
export const approvalSummary = z.object({
  approvalId: z.string(),
  state: z.string(),
  txid: z.string().nullable().optional(),
  walletId: z.string().optional(),
  network: z.string().optional(),
  recipient: z.string().optional(),
  recipientAmountSats: z.unknown().optional(),
  serviceFeeSats: z.unknown().optional(),
  minerFeeSats: z.unknown().optional(),
  totalDebitSats: z.unknown().optional(),
  changeSats: z.unknown().optional(),
  createdAt: z.union([z.string(), z.number()]).nullable().optional(),
  updatedAt: z.union([z.string(), z.number()]).nullable().optional(),
  expiresAt: z.union([z.string(), z.number()]).nullable().optional(),
});
export type ApprovalSummary = z.infer<typeof approvalSummary>;
const approvalList = z.union([z.array(approvalSummary), z.object({ approvals: z.array(approvalSummary) })]);

/** GET "/payments/presentation/{kind}/{id}": the presentation check reads every member. */
export const paymentPresentation = z.object({
  version: z.unknown(),
  walletId: z.unknown(),
  kind: z.unknown(),
  operationId: z.unknown(),
  state: z.unknown(),
  direction: z.unknown(),
  createdAt: z.unknown(),
  serverNow: z.unknown(),
  external: z.unknown(),
  completed: z.unknown(),
  showOnSend: z.unknown(),
  externalSendDeadline: z.unknown(),
  reason: z.unknown(),
  financialStateChanged: z.unknown(),
  statusCheckIntervalSeconds: z.unknown(),
});
export type PaymentPresentation = z.infer<typeof paymentPresentation>;

function bearer(accessToken: string): Record<string, string> {
  return { authorization: bearerHeader(accessToken) };
}

async function getJson(path: string, accessToken: string, control: RequestControl): Promise<unknown> {
  return apiRequest<unknown>(path, { headers: bearer(accessToken), cache: "no-store", signal: control.signal });
}

async function postJson(path: string, accessToken: string, body: unknown, control: RequestControl): Promise<unknown> {
  return apiRequest<unknown>(path, {
    method: "POST",
    headers: bearer(accessToken),
    body: JSON.stringify(body),
    signal: control.signal,
  });
}

const id = encodeURIComponent;

export const SEND_PATHS = {
  feePolicy: "/fee-policy",
  routePreview: "/balance-routing/preview",
  routeAuthorizationPreview: "/balance-routing/authorization/preview",
  transferPreview: "/transfers/preview",
  account: "/bitcoin/noncustodial/account",
  prepare: "/bitcoin/noncustodial/prepare",
  approvals: "/bitcoin/noncustodial/approvals",
  submit: "/bitcoin/noncustodial/submit",
  authorizationPreview: "/bitcoin/send-authorization/preview",
  authorization: "/bitcoin/send-authorization",
  totpStatus: "/auth/totp/status",
  transfers: "/transfers",
  approval: (approvalId: string) => `/bitcoin/noncustodial/approvals/${id(approvalId)}`,
  cancelApproval: (approvalId: string) => `/bitcoin/noncustodial/approvals/${id(approvalId)}/cancel`,
  cancelAuthorization: (challengeId: string) => `/bitcoin/send-authorization/${id(challengeId)}/cancel`,
  cancelRoute: (routeId: string) => `/balance-routing/${id(routeId)}/cancel`,
  transferStatus: (paymentIntentId: string) => `/transfers/${id(paymentIntentId)}/status`,
  route: (routeId: string) => `/balance-routing/${id(routeId)}`,
  presentation: (kind: string, operationId: string) => `/payments/presentation/${id(kind)}/${id(operationId)}`,
} as const;

/** GET "/fee-policy". */
export async function fetchFeePolicy(accessToken: string, control: RequestControl = {}): Promise<FeePolicyReply> {
  return parseReply(feePolicyReply, await getJson(SEND_PATHS.feePolicy, accessToken, control), SEND_PATHS.feePolicy);
}

export interface RoutePreviewRequest {
  readonly destination: string;
  readonly amountSats: bigint;
  readonly tierId: string;
}

/**
 * POST "/balance-routing/preview". A reply that does not fit fails with a
 * `QuoteCheckError` carrying the quote check's first text, which the
 * funds-check text passes on.
 */
export async function previewRoute(
  accessToken: string,
  request: RoutePreviewRequest,
  control: RequestControl = {},
): Promise<RouteQuote> {
  const body = {
    destination: request.destination,
    amountSats: request.amountSats.toString(),
    tierId: request.tierId,
    jointFundingVersion: 1,
  };
  const reply = await postJson(SEND_PATHS.routePreview, accessToken, body, control);
  return parseReply(routeQuote, reply, SEND_PATHS.routePreview, () => new QuoteCheckError(QUOTE_SHAPE_FAILURE));
}

export interface TransferPreviewRequest {
  readonly transferType: string;
  readonly amountSats: bigint;
  readonly feeBps: number;
  readonly recipient: string;
  readonly tierId: string;
}

/** POST "/transfers/preview"; fails with "Authenticated private transfer preview omitted fee quote terms" when the terms are missing or mistyped. */
export async function previewTransfer(
  accessToken: string,
  request: TransferPreviewRequest,
  control: RequestControl = {},
): Promise<TransferPreview> {
  const body = { ...request, amountSats: request.amountSats.toString() };
  const reply = await postJson(SEND_PATHS.transferPreview, accessToken, body, control);
  return parseReply(transferPreview, reply, SEND_PATHS.transferPreview, () => new Error(TRANSFER_PREVIEW_TERMS_MISSING));
}

/** POST "/bitcoin/noncustodial/account"; the reply is not used. */
export async function registerBitcoinAccount(
  accessToken: string,
  account: AccountRegistration,
  control: RequestControl = {},
): Promise<void> {
  await postJson(SEND_PATHS.account, accessToken, account, control);
}

export type PrepareRequest = { readonly recipient: string; readonly tierId: string; readonly policyVersion: string } & (
  | { readonly amountSats: bigint }
  | { readonly maximum: true }
);

/** POST "/bitcoin/noncustodial/prepare": amount or maximum, never both. */
export async function prepareApproval(
  accessToken: string,
  request: PrepareRequest,
  control: RequestControl = {},
): Promise<PreparedApproval> {
  const amount = "maximum" in request ? { maximum: true } : { amountSats: request.amountSats.toString() };
  const body = { recipient: request.recipient, ...amount, tierId: request.tierId, policyVersion: request.policyVersion };
  return parseReply(preparedApproval, await postJson(SEND_PATHS.prepare, accessToken, body, control), SEND_PATHS.prepare);
}

export type AuthorizationPreviewRequest =
  | { readonly kind: "PRIVATE"; readonly intent: Readonly<Record<string, unknown>>; readonly feePolicyVersion: string }
  | { readonly kind: "NONCUSTODIAL"; readonly approvalId: string; readonly feePolicyVersion: string }
  | { readonly kind: "BALANCE_ROUTE"; readonly binding: Readonly<Record<string, unknown>>; readonly feePolicyVersion: string };

/** POST "/bitcoin/send-authorization/preview": the binding and its challenge. */
export async function previewSendAuthorization(
  accessToken: string,
  request: AuthorizationPreviewRequest,
  control: RequestControl = {},
): Promise<AuthorizationPreview> {
  const reply = await postJson(SEND_PATHS.authorizationPreview, accessToken, request, control);
  return parseReply(authorizationPreview, reply, SEND_PATHS.authorizationPreview);
}

/** POST "/balance-routing/authorization/preview" with a route's binding. */
export async function previewRouteAuthorization(
  accessToken: string,
  binding: Readonly<Record<string, unknown>>,
  control: RequestControl = {},
): Promise<AuthorizationPreview> {
  const reply = await postJson(SEND_PATHS.routeAuthorizationPreview, accessToken, { binding }, control);
  return parseReply(authorizationPreview, reply, SEND_PATHS.routeAuthorizationPreview);
}

export type IssueRequest = (
  | { readonly kind: "PRIVATE"; readonly intent: Readonly<Record<string, unknown>> }
  | { readonly kind: "NONCUSTODIAL"; readonly approvalId: string }
) & { readonly challengeId: string; readonly totpCode?: string; readonly backupCode?: string };

/** POST "/bitcoin/send-authorization"; a code is sent only when one was entered. */
export async function issueSendAuthorization(
  accessToken: string,
  request: IssueRequest,
  control: RequestControl = {},
): Promise<IssuedAuthorization> {
  const body: Record<string, unknown> = { ...request };
  for (const code of ["totpCode", "backupCode"] as const) {
    if (body[code] === undefined || body[code] === "") {
      delete body[code];
    }
  }
  return parseReply(issuedAuthorization, await postJson(SEND_PATHS.authorization, accessToken, body, control), SEND_PATHS.authorization);
}

/**
 * POST the cancel path of what the service holds for a payment: an unsigned
 * approval, a send-authorisation challenge (by its id) or a route never
 * signed. The reply is ignored.
 */
export async function cancelHold(accessToken: string, hold: ServiceHold, control: RequestControl = {}): Promise<void> {
  const paths = { approval: SEND_PATHS.cancelApproval, challenge: SEND_PATHS.cancelAuthorization, route: SEND_PATHS.cancelRoute };
  await postJson(paths[hold.kind](hold.id), accessToken, {}, control);
}

/** GET "/auth/totp/status": whether the authenticator is on. A reply that does not fit fails. */
export async function readTotpEnabled(accessToken: string, control: RequestControl = {}): Promise<boolean> {
  return parseReply(totpStatus, await getJson(SEND_PATHS.totpStatus, accessToken, control), SEND_PATHS.totpStatus).enabled;
}

export interface BitcoinSubmission {
  readonly approvalId: string;
  readonly psbt: string;
  readonly envelope: ApprovalEnvelope;
  readonly authorization: string;
}

/** POST "/bitcoin/noncustodial/submit" with the signed PSBT. */
export async function submitBitcoin(
  accessToken: string,
  submission: BitcoinSubmission,
  control: RequestControl = {},
): Promise<SubmitReply> {
  return parseReply(submitReply, await postJson(SEND_PATHS.submit, accessToken, submission, control), SEND_PATHS.submit);
}

export interface TransferSubmission {
  readonly intent: Readonly<Record<string, unknown>>;
  readonly signature: string;
  readonly authorization: string;
}

/** POST "/transfers" with the signed intent; answers the transfer's status. */
export async function submitTransfer(
  accessToken: string,
  submission: TransferSubmission,
  control: RequestControl = {},
): Promise<string> {
  const reply = await postJson(SEND_PATHS.transfers, accessToken, submission, control);
  return parseReply(transferSubmitReply, reply, SEND_PATHS.transfers).status;
}

/** GET "/bitcoin/noncustodial/approvals": the recent approvals. */
export async function listApprovals(accessToken: string, control: RequestControl = {}): Promise<ApprovalSummary[]> {
  const reply = parseReply(approvalList, await getJson(SEND_PATHS.approvals, accessToken, control), SEND_PATHS.approvals);
  return Array.isArray(reply) ? reply : reply.approvals;
}

/** GET one approval's state. */
export async function readApprovalStatus(
  accessToken: string,
  approvalId: string,
  control: RequestControl = {},
): Promise<ApprovalStatus> {
  return parseReply(approvalStatus, await getJson(SEND_PATHS.approval(approvalId), accessToken, control), SEND_PATHS.approvals);
}

/** GET a private transfer's status. */
export async function readTransferStatus(
  accessToken: string,
  paymentIntentId: string,
  control: RequestControl = {},
): Promise<TransferStatus> {
  const reply = await getJson(SEND_PATHS.transferStatus(paymentIntentId), accessToken, control);
  return parseReply(transferStatus, reply, SEND_PATHS.transfers);
}

/** GET a balance route's record. */
export async function readRouteStatus(accessToken: string, routeId: string, control: RequestControl = {}): Promise<RouteStatus> {
  return parseReply(routeStatus, await getJson(SEND_PATHS.route(routeId), accessToken, control), "/balance-routing");
}

/** GET a payment's presentation. */
export async function readPresentation(
  accessToken: string,
  kind: string,
  operationId: string,
  control: RequestControl = {},
): Promise<PaymentPresentation> {
  const reply = await getJson(SEND_PATHS.presentation(kind, operationId), accessToken, control);
  return parseReply(paymentPresentation, reply, "/payments/presentation");
}

/** Reads the status of any kind of payment from its status path. */
export async function readOperationStatus(
  accessToken: string,
  identity: { readonly kind: "private" | "bitcoinClient" | "balanceRoute"; readonly operationId: string },
  control: RequestControl = {},
): Promise<TransferStatus & ApprovalStatus & RouteStatus> {
  switch (identity.kind) {
    case "private":
      return readTransferStatus(accessToken, identity.operationId, control);
    case "bitcoinClient":
      return readApprovalStatus(accessToken, identity.operationId, control);
    case "balanceRoute":
      return readRouteStatus(accessToken, identity.operationId, control);
  }
}
