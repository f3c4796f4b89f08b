// The Send screen's wallet service calls, each reply checked against its schema.
// TODO(send-rules): replace with the shared client in send-api.ts once it lands;
// the controller only sees the `PaymentRequests` interface below.
import { z } from "zod";

import { apiRequest } from "../api/api-request";
import { bearerHeader } from "../api/bearer";
import { getBitcoinOperationalStatus } from "../api/client/bitcoin-status";
import type { BitcoinOperationalStatus } from "../api/client/bitcoin-status";
import { parseReply } from "../api/reply-schema";

const satsText = z.string();

export const feePolicySchema = z.object({
  version: z.union([z.number(), z.string()]),
  internalFeeEnabled: z.boolean().optional(),
  serviceFeeCapGbpMinor: z.union([z.number(), z.string()]).optional(),
  tiers: z.array(
    z.object({
      id: z.string().optional(),
      name: z.string().optional(),
      enabled: z.boolean().optional(),
      order: z.number().optional(),
      feeBps: z.number(),
      completionDelaySeconds: z.number().optional(),
    }),
  ),
});
export type FeePolicy = z.infer<typeof feePolicySchema>;

export const walletBalanceSchema = z.object({ availableSats: z.string().optional() });
export type WalletBalance = z.infer<typeof walletBalanceSchema>;

/** The route quote; its members are checked by the quote check, not here. */
export const routeQuoteSchema = z
  .object({
    direction: z.string(),
    network: z.string().optional(),
    destination: z.string().optional(),
    amountSats: satsText,
    serviceFeeSats: satsText,
    minerFeeSats: satsText,
    totalRequiredSats: satsText,
    requiresRouting: z.boolean(),
    sufficient: z.boolean(),
    tierId: z.string().optional(),
    policyVersion: z.union([z.number(), z.string()]).optional(),
  })
  .passthrough();
export type RouteQuote = z.infer<typeof routeQuoteSchema>;

export const transferPreviewSchema = z
  .object({
    amount: z.number().optional(),
    amountSats: satsText,
    recipientAmount: z.number().optional(),
    serviceFee: z.number().optional(),
    serviceFeeSats: satsText,
    minerFee: z.number().optional(),
    minerFeeSats: satsText.optional(),
    totalDeducted: z.number().optional(),
    totalDeductedSats: satsText,
    feePercent: z.number().optional(),
    feeBps: z.number(),
    estimatedWindow: z.string().optional(),
    tierName: z.string().optional(),
    selectedTierId: z.string().optional(),
    completionDelaySeconds: z.number().optional(),
    timingText: z.string().optional(),
    internalFeeEnabled: z.boolean().optional(),
    transferType: z.string().optional(),
    feeRateGbpMinorPerBtc: z.string().optional(),
    feeExemptionRevision: z.unknown().optional(),
    feeExempt: z.unknown().optional(),
  })
  .passthrough();
export type TransferPreview = z.infer<typeof transferPreviewSchema>;

export const envelopeSchema = z.object({ payloadBase64: z.string(), signatureBase64: z.string() });

export const approvalSchema = z.object({
  approvalId: z.string(),
  psbt: z.string(),
  envelope: envelopeSchema,
});
export type PreparedApproval = z.infer<typeof approvalSchema>;

export const authPreviewSchema = z.object({
  binding: z.record(z.unknown()),
  challengeId: z.string(),
});
export type AuthPreview = z.infer<typeof authPreviewSchema>;

export const authIssueSchema = z.object({ authorizationId: z.string(), authorization: z.string() });
export type AuthIssue = z.infer<typeof authIssueSchema>;

export const totpStatusSchema = z.object({ enabled: z.boolean() });

export const approvalStateSchema = z
  .object({
    approvalId: z.string(),
    state: z.string(),
    txid: z.string().nullable().optional(),
    expiresAt: z.union([z.string(), z.number()]).nullable().optional(),
    walletId: z.string().optional(),
  })
  .passthrough();
export type ApprovalState = z.infer<typeof approvalStateSchema>;

export const approvalListEntrySchema = z
  .object({
    approvalId: z.string(),
    state: z.string(),
    network: z.string().optional(),
    recipient: z.string().optional(),
    recipientAmountSats: z.string().optional(),
    serviceFeeSats: z.string().optional(),
    minerFeeSats: z.string().optional(),
    totalDebitSats: z.string().optional(),
    changeSats: z.string().nullable().optional(),
    txid: z.string().nullable().optional(),
    createdAt: z.string().optional(),
    updatedAt: z.string().optional(),
    expiresAt: z.union([z.string(), z.number()]).nullable().optional(),
  })
  .passthrough();
export type ApprovalListEntry = z.infer<typeof approvalListEntrySchema>;
const approvalListSchema = z.union([
  z.array(approvalListEntrySchema),
  z.object({ approvals: z.array(approvalListEntrySchema) }).transform((reply) => reply.approvals),
]);

export const transferSubmitSchema = z.object({ status: z.string() }).passthrough();

/** A status answer is judged member by member by the record rules; only its shape as an object is checked here. */
const statusAnswerSchema = z.record(z.unknown());
export type StatusAnswer = Record<string, unknown>;

export interface AccountRegistration {
  readonly network: string;
  readonly accountXpub: string;
  readonly receiveDescriptor: string;
  readonly changeDescriptor: string;
  readonly firstReceiveAddress: string;
  readonly firstChangeAddress: string;
}

/** Everything the Send screen asks of the wallet service; `token` is the desktop session's bearer token. */
export interface PaymentRequests {
  feePolicy(token: string): Promise<FeePolicy>;
  bitcoinStatus(): Promise<BitcoinOperationalStatus>;
  walletSummary(token: string): Promise<WalletBalance>;
  bitcoinBalance(token: string): Promise<WalletBalance>;
  routePreview(token: string, body: { destination: string; amountSats: string; tierId: string }): Promise<RouteQuote>;
  transferPreview(
    token: string,
    body: { transferType: string; amountSats: string; feeBps: number; recipient: string; tierId: string },
  ): Promise<TransferPreview>;
  registerAccount(token: string, account: AccountRegistration): Promise<void>;
  prepareApproval(token: string, body: Record<string, unknown>): Promise<PreparedApproval>;
  cancelApproval(token: string, approvalId: string): Promise<void>;
  authorizationPreview(token: string, body: Record<string, unknown>): Promise<AuthPreview>;
  issueAuthorization(token: string, body: Record<string, unknown>): Promise<AuthIssue>;
  /** Cancels a send-authorisation challenge by its challenge id. */
  cancelAuthorization(token: string, challengeId: string): Promise<void>;
  totpStatus(token: string): Promise<boolean>;
  submitBitcoin(token: string, body: Record<string, unknown>): Promise<ApprovalState>;
  submitTransfer(token: string, body: Record<string, unknown>): Promise<{ status: string }>;
  approvals(token: string): Promise<ApprovalListEntry[]>;
  approval(token: string, approvalId: string): Promise<ApprovalState>;
  /** GET of a status or presentation path, never from a cache. */
  status(token: string, path: string): Promise<StatusAnswer>;
}

function bearer(token: string): Record<string, string> {
  return { authorization: bearerHeader(token) };
}

async function getJson<S extends z.ZodTypeAny>(schema: S, path: string, token?: string): Promise<z.infer<S>> {
  const reply = await apiRequest<unknown>(path, {
    headers: token === undefined ? {} : bearer(token),
    cache: "no-store",
  });
  return parseReply(schema, reply, path);
}

async function postJson<S extends z.ZodTypeAny>(
  schema: S,
  path: string,
  token: string,
  body: unknown,
): Promise<z.infer<S>> {
  const reply = await apiRequest<unknown>(path, { method: "POST", headers: bearer(token), body: JSON.stringify(body) });
  return parseReply(schema, reply, path);
}

const anyReply = z.unknown();

export const pagePaymentRequests: PaymentRequests = {
  feePolicy: (token) => getJson(feePolicySchema, "/fee-policy", token),
  bitcoinStatus: () => getBitcoinOperationalStatus({ cache: "no-store" }),
  walletSummary: (token) => getJson(walletBalanceSchema, "/wallet/summary", token),
  bitcoinBalance: (token) => getJson(walletBalanceSchema, "/bitcoin/balance", token),
  routePreview: (token, body) =>
    postJson(routeQuoteSchema, "/balance-routing/preview", token, { ...body, jointFundingVersion: 1 }),
  transferPreview: (token, body) => postJson(transferPreviewSchema, "/transfers/preview", token, body),
  registerAccount: async (token, account) => {
    await postJson(anyReply, "/bitcoin/noncustodial/account", token, account);
  },
  prepareApproval: (token, body) => postJson(approvalSchema, "/bitcoin/noncustodial/prepare", token, body),
  cancelApproval: async (token, approvalId) => {
    await postJson(anyReply, `/bitcoin/noncustodial/approvals/${encodeURIComponent(approvalId)}/cancel`, token, {});
  },
  authorizationPreview: (token, body) =>
    postJson(authPreviewSchema, "/bitcoin/send-authorization/preview", token, body),
  issueAuthorization: (token, body) => postJson(authIssueSchema, "/bitcoin/send-authorization", token, body),
  cancelAuthorization: async (token, id) => {
    await postJson(anyReply, `/bitcoin/send-authorization/${encodeURIComponent(id)}/cancel`, token, {});
  },
  totpStatus: async (token) => (await getJson(totpStatusSchema, "/auth/totp/status", token)).enabled,
  submitBitcoin: (token, body) => postJson(approvalStateSchema, "/bitcoin/noncustodial/submit", token, body),
  submitTransfer: (token, body) => postJson(transferSubmitSchema, "/transfers", token, body),
  approvals: (token) => getJson(approvalListSchema, "/bitcoin/noncustodial/approvals", token),
  approval: (token, approvalId) =>
    getJson(approvalStateSchema, `/bitcoin/noncustodial/approvals/${encodeURIComponent(approvalId)}`, token),
  status: (token, path) => getJson(statusAnswerSchema, path, token),
};
