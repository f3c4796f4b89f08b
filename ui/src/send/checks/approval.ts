// The Bitcoin approval the service prepares: its signed payload decoded and
// checked before a preview is built from it. Texts are English in every locale.
import type { BitcoinNetwork } from "../../payments/networks";
import { isBitcoinNetwork } from "../../payments/networks";
import type { PreparedApproval } from "../send-api";
import { sameId } from "../../shared/uuid";
import { safeSats } from "./sats";

export const APPROVAL_TEXTS = {
  unreadable: "The server returned an unreadable Bitcoin approval.",
  invalidEconomics: "The server returned invalid Bitcoin approval economics.",
  economicsMismatch: "approval economics mismatch",
  identity: "Bitcoin approval identity or network mismatch.",
  serviceFee:
    "Mainnet-only payments cannot include a Ombrevale Private service fee. Request a fresh quote from the updated server.",
  request: "Bitcoin approval does not match the requested transfer.",
} as const;

export type OutputRole = "recipient" | "service_fee" | "reserve_funding";

export interface ApprovalOutput {
  readonly role: string;
  readonly address: string;
  readonly amountSats: number;
}

/** The decoded payload; amounts are safe integers. */
export interface ApprovalPayload {
  readonly approvalId: string;
  readonly walletId: unknown;
  readonly network: BitcoinNetwork;
  /** Unix seconds. */
  readonly expiresAt: number;
  readonly outputs: readonly ApprovalOutput[];
  readonly change: { readonly address: unknown; readonly amountSats: number } | undefined;
  readonly minerFeeSats: number;
  readonly serviceFeeSats: number;
  readonly totalDebitSats: number;
  readonly policyVersion: unknown;
  readonly maximum: unknown;
  readonly tierId: unknown;
}

export type Checked<T> = { readonly ok: true; readonly value: T } | { readonly ok: false; readonly error: string };

function base64Text(text: string): string {
  const binary = atob(text);
  const bytes = Uint8Array.from(binary, (char) => char.charCodeAt(0));
  return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readOutput(value: unknown): ApprovalOutput | undefined {
  if (!isRecord(value) || typeof value.role !== "string" || !safeSats(value.amountSats, 1)) {
    return undefined;
  }
  return { role: value.role, address: typeof value.address === "string" ? value.address : "", amountSats: value.amountSats };
}

/** The roles a plain send's outputs may have; a "reserve_funding" output belongs to a balance route's funding. */
const PLAIN_SEND_ROLES: readonly string[] = ["recipient", "service_fee"];

/**
 * The approval of a plain send, decoded from its envelope's Base64 JSON and
 * held to the shape rules: matching approvalId, a known network, integer
 * times, amounts within the supply, exactly one recipient output, at most
 * one service-fee output and no output of any other role, positive outputs
 * and a positive change when there is one.
 */
export function decodeApproval(approval: PreparedApproval): Checked<ApprovalPayload> {
  let raw: unknown;
  try {
    raw = JSON.parse(base64Text(approval.envelope.payloadBase64));
  } catch {
    return { ok: false, error: APPROVAL_TEXTS.unreadable };
  }
  const invalid = { ok: false, error: APPROVAL_TEXTS.invalidEconomics } as const;
  if (!isRecord(raw) || !Array.isArray(raw.outputs)) {
    return invalid;
  }
  const outputs = raw.outputs.map(readOutput);
  const roles = outputs.map((output) => output?.role);
  const change = raw.change;
  const changeValid = change === undefined || change === null || (isRecord(change) && safeSats(change.amountSats, 1));
  if (
    typeof raw.approvalId !== "string" ||
    !sameId(raw.approvalId, approval.approvalId) ||
    !isBitcoinNetwork(raw.network) ||
    !Number.isSafeInteger(raw.expiresAt) ||
    !safeSats(raw.minerFeeSats, 0) ||
    !safeSats(raw.serviceFeeSats, 0) ||
    !safeSats(raw.totalDebitSats, 1) ||
    outputs.some((output) => output === undefined) ||
    roles.some((role) => role === undefined || !PLAIN_SEND_ROLES.includes(role)) ||
    roles.filter((role) => role === "recipient").length !== 1 ||
    roles.filter((role) => role === "service_fee").length > 1 ||
    !changeValid
  ) {
    return invalid;
  }
  return {
    ok: true,
    value: {
      approvalId: raw.approvalId,
      walletId: raw.walletId,
      network: raw.network,
      expiresAt: raw.expiresAt as number,
      outputs: outputs as ApprovalOutput[],
      change: isRecord(change) ? { address: change.address, amountSats: change.amountSats as number } : undefined,
      minerFeeSats: raw.minerFeeSats,
      serviceFeeSats: raw.serviceFeeSats,
      totalDebitSats: raw.totalDebitSats,
      policyVersion: raw.policyVersion,
      maximum: raw.maximum,
      tierId: raw.tierId,
    },
  };
}

export interface ApprovalEconomics {
  readonly recipientSats: bigint;
  readonly serviceFeeSats: bigint;
  readonly minerFeeSats: bigint;
  readonly changeSats: bigint;
  readonly totalDebitSats: bigint;
}

/** The recipient output of a decoded payload. */
export function recipientOutput(payload: ApprovalPayload): ApprovalOutput | undefined {
  return payload.outputs.find((output) => output.role === "recipient");
}

/**
 * The approval's figures, when they close: the service fee equals its
 * output (0 without one) and the debit is recipient + service fee + miner
 * fee. That is all that leaves the wallet because `decodeApproval` admits
 * no output but the one recipient and at most one service fee.
 */
export function approvalEconomics(payload: ApprovalPayload): Checked<ApprovalEconomics> {
  const recipient = recipientOutput(payload);
  const feeOutput = payload.outputs.find((output) => output.role === "service_fee");
  const mismatch = { ok: false, error: APPROVAL_TEXTS.economicsMismatch } as const;
  if (recipient === undefined || !safeSats(recipient.amountSats, 1)) {
    return mismatch;
  }
  const recipientSats = BigInt(recipient.amountSats);
  const serviceFeeSats = BigInt(payload.serviceFeeSats);
  const minerFeeSats = BigInt(payload.minerFeeSats);
  const totalDebitSats = BigInt(payload.totalDebitSats);
  if (serviceFeeSats !== BigInt(feeOutput?.amountSats ?? 0) || totalDebitSats !== recipientSats + serviceFeeSats + minerFeeSats) {
    return mismatch;
  }
  return {
    ok: true,
    value: {
      recipientSats,
      serviceFeeSats,
      minerFeeSats,
      changeSats: BigInt(payload.change?.amountSats ?? 0),
      totalDebitSats,
    },
  };
}

/** What the user asked the approval to pay. */
export interface ApprovalRequest {
  readonly network: BitcoinNetwork;
  /** The session's server wallet id. */
  readonly walletId: string;
  /** The canonical recipient address. */
  readonly recipient: string;
  /** The amount asked for, or "maximum" for Max. */
  readonly amount: bigint | "maximum";
}

/**
 * A freshly prepared approval against the request it was made for: network
 * and wallet, no service fee, the recipient output paying exactly the
 * recipient the asked amount (for Max, anything above 0) and a debit that
 * closes. The caller cancels the approval at the service on any failure.
 */
export function checkPreparedApproval(payload: ApprovalPayload, request: ApprovalRequest): Checked<ApprovalEconomics> {
  if (payload.network !== request.network || payload.walletId !== request.walletId) {
    return { ok: false, error: APPROVAL_TEXTS.identity };
  }
  if (payload.serviceFeeSats !== 0 || payload.outputs.some((output) => output.role === "service_fee")) {
    return { ok: false, error: APPROVAL_TEXTS.serviceFee };
  }
  const recipient = recipientOutput(payload);
  const economics = approvalEconomics(payload);
  const amountMatches =
    recipient !== undefined &&
    (request.amount === "maximum" ? recipient.amountSats > 0 : BigInt(recipient.amountSats) === request.amount);
  if (recipient?.address !== request.recipient || !amountMatches || !economics.ok) {
    return { ok: false, error: APPROVAL_TEXTS.request };
  }
  return economics;
}

/**
 * Whether a current approval may be reused or still backs the form: not
 * expired at `nowMs`, for `network`, and its recipient output pays exactly
 * `recipient` `amountSats`.
 */
export function approvalStillMatches(
  payload: ApprovalPayload,
  network: string,
  recipient: string,
  amountSats: bigint,
  nowMs: number,
): boolean {
  const output = recipientOutput(payload);
  return (
    payload.expiresAt * 1000 > nowMs &&
    payload.network === network &&
    output?.address === recipient &&
    BigInt(output.amountSats) === amountSats
  );
}
