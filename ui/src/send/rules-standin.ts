// Small stand-ins for the send rules the Send screen's controller builds on.
// TODO(send-rules): the shared modules under ui/src/send/ (checks and messages,
// original-payment records, tiers, terms key, fingerprint) replace these; the
// controller imports them only through this file.
import { ApiRuntimeError } from "../api/runtime-error";
import { MAX_SUPPLY_SATS } from "../payments/amounts";
import type { FeePolicy, RouteQuote } from "./payment-requests";

// ---------------------------------------------------------------- tiers

export interface Tier {
  readonly id: string;
  readonly feeBps: number;
  readonly completionDelaySeconds: number;
  readonly builtIn: boolean;
}

export const BUILT_IN_TIERS: readonly Tier[] = [
  { id: "economy", feeBps: 50, completionDelaySeconds: 259200, builtIn: true },
  { id: "standard", feeBps: 100, completionDelaySeconds: 86400, builtIn: true },
  { id: "enhanced", feeBps: 150, completionDelaySeconds: 21600, builtIn: true },
  { id: "priority", feeBps: 200, completionDelaySeconds: 7200, builtIn: true },
  { id: "accelerated", feeBps: 250, completionDelaySeconds: 3600, builtIn: true },
  { id: "express", feeBps: 300, completionDelaySeconds: 1200, builtIn: true },
];

export function offeredTiers(policy: FeePolicy | null): readonly Tier[] {
  if (policy === null) {
    return BUILT_IN_TIERS;
  }
  const feeOn = policy.internalFeeEnabled !== false;
  return policy.tiers
    .filter((tier) => tier.enabled !== false && (tier.id ?? tier.name) !== undefined)
    .sort((a, b) => (a.order ?? 0) - (b.order ?? 0))
    .map((tier) => ({
      id: tier.id ?? tier.name ?? "",
      feeBps: feeOn ? tier.feeBps : 0,
      completionDelaySeconds: tier.completionDelaySeconds ?? 0,
      builtIn: false,
    }));
}

export function selectedTier(tiers: readonly Tier[], feeTierId: string | undefined): Tier | undefined {
  return tiers.find((tier) => tier.id === feeTierId) ?? tiers[0];
}

const FIXED_WINDOWS: Readonly<Record<string, string>> = {
  economy: "up to 3 days",
  standard: "up to 24 hours",
  enhanced: "up to 6 hours",
  priority: "within 2 hours",
  accelerated: "within 1 hour",
  express: "approx. 15–20 min",
};

/** The English window text of a tier ("up to 2 hours"); "" when a policy tier has no delay. */
export function tierWindow(tier: Tier): string {
  const s = tier.completionDelaySeconds;
  if (!(s > 0)) {
    return tier.builtIn ? (FIXED_WINDOWS[tier.id] ?? "") : "";
  }
  const [n, unit] =
    s >= 86400 ? [Math.ceil(s / 86400), "day"] : s >= 3600 ? [Math.ceil(s / 3600), "hour"] : [Math.max(1, Math.ceil(s / 60)), "minute"];
  return `up to ${String(n)} ${unit}${n === 1 ? "" : "s"}`;
}

const TIER_NAMES = ["economy", "standard", "enhanced", "priority", "accelerated", "express"];

export function tierName(tier: Tier): string {
  const lower = tier.id.toLowerCase();
  return TIER_NAMES.includes(lower) ? lower.charAt(0).toUpperCase() + lower.slice(1) : "Tier";
}

// ---------------------------------------------------------------- amounts and versions

const SATS = /^(0|[1-9]\d*)$/;

export function satsOf(text: unknown): bigint | undefined {
  if (typeof text !== "string" || !SATS.test(text)) {
    return undefined;
  }
  const value = BigInt(text);
  return value <= MAX_SUPPLY_SATS ? value : undefined;
}

export const POLICY_VERSION_ERROR = "invalid route-bound fee policy version";

export function policyVersionText(version: unknown): string {
  if (typeof version === "number" && !(Number.isSafeInteger(version) && version > 0)) {
    throw new Error(POLICY_VERSION_ERROR);
  }
  const text = typeof version === "number" ? String(version) : version;
  if (typeof text !== "string" || !/^[1-9][0-9]*$/.test(text)) {
    throw new Error(POLICY_VERSION_ERROR);
  }
  return text;
}

// ---------------------------------------------------------------- quote check

/** The quote check for the plain paths; routed directions are the balance routes' own rules. */
export function quoteCheck(quote: RouteQuote): string | undefined {
  const q = quote as Record<string, unknown>;
  const names = ["amountSats", "serviceFeeSats", "minerFeeSats", "totalRequiredSats", "privateAvailableSats"];
  const v = names.map((name) => satsOf(q[name]));
  const [n, fee, miner, total, priv] = v;
  if (n === undefined || fee === undefined || miner === undefined || total === undefined || priv === undefined) {
    return "The quoted amounts could not be verified.";
  }
  if (quote.sufficient !== true || n <= 0n || total <= 0n) {
    return "The server cannot confirm enough spendable Bitcoin and fees.";
  }
  if (!quote.requiresRouting) {
    return miner === 0n && total === n + fee && priv >= total ? undefined : "Not enough spendable Ombrevale Private balance.";
  }
  if (q["signerAvailable"] !== true) {
    return "The Bitcoin signing service is unavailable.";
  }
  return ["MAINNET_TO_PRIVATE", "PRIVATE_TO_MAINNET", "MIXED_TO_MAINNET"].includes(quote.direction)
    ? undefined
    : "An authoritative spendable-balance quote is unavailable.";
}

// ---------------------------------------------------------------- approvals

export interface ApprovalOutput {
  readonly role: string;
  readonly address: string;
  readonly amountSats: number;
}

export interface ApprovalPayload {
  readonly approvalId: string;
  readonly walletId: string;
  readonly network: string;
  readonly expiresAt: number;
  readonly outputs: readonly ApprovalOutput[];
  readonly change?: { readonly address?: string; readonly amountSats: number };
  readonly minerFeeSats: number;
  readonly serviceFeeSats: number;
  readonly totalDebitSats: number;
  readonly policyVersion: unknown;
  readonly maximum?: boolean;
  readonly tierId?: string;
}

const isCount = (value: unknown, min: number): value is number =>
  typeof value === "number" && Number.isSafeInteger(value) && value >= min;

export function decodeApproval(approvalId: string, payloadBase64: string): ApprovalPayload {
  let payload: Record<string, unknown>;
  try {
    const bytes = Uint8Array.from(atob(payloadBase64), (c) => c.charCodeAt(0));
    payload = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes)) as Record<string, unknown>;
    if (typeof payload !== "object" || payload === null) {
      throw new Error("not an object");
    }
  } catch {
    throw new Error("The server returned an unreadable Bitcoin approval.");
  }
  const outputs = payload["outputs"];
  const change = payload["change"] as Record<string, unknown> | undefined;
  const valid =
    Array.isArray(outputs) &&
    payload["approvalId"] === approvalId &&
    ["regtest", "signet", "mainnet"].includes(payload["network"] as string) &&
    isCount(payload["expiresAt"], Number.MIN_SAFE_INTEGER) &&
    isCount(payload["minerFeeSats"], 0) &&
    isCount(payload["serviceFeeSats"], 0) &&
    isCount(payload["totalDebitSats"], 1) &&
    outputs.filter((o: Record<string, unknown>) => o["role"] === "recipient").length === 1 &&
    outputs.filter((o: Record<string, unknown>) => o["role"] === "service_fee").length <= 1 &&
    outputs.every((o: Record<string, unknown>) => isCount(o["amountSats"], 1) && typeof o["address"] === "string") &&
    (change === undefined || change === null || isCount(change["amountSats"], 1));
  if (!valid) {
    throw new Error("The server returned invalid Bitcoin approval economics.");
  }
  return payload as unknown as ApprovalPayload;
}

export interface ApprovalEconomics {
  readonly recipientSats: bigint;
  readonly serviceFeeSats: bigint;
  readonly minerFeeSats: bigint;
  readonly changeSats: bigint;
  readonly totalDebitSats: bigint;
}

export function approvalEconomics(payload: ApprovalPayload): ApprovalEconomics {
  const recipient = payload.outputs.find((o) => o.role === "recipient");
  const fee = payload.outputs.find((o) => o.role === "service_fee");
  if (recipient === undefined || !isCount(recipient.amountSats, 1)) {
    throw new Error("approval economics mismatch");
  }
  const r = BigInt(recipient.amountSats);
  const s = BigInt(payload.serviceFeeSats);
  const m = BigInt(payload.minerFeeSats);
  if (s !== BigInt(fee?.amountSats ?? 0) || BigInt(payload.totalDebitSats) !== r + s + m) {
    throw new Error("approval economics mismatch");
  }
  return { recipientSats: r, serviceFeeSats: s, minerFeeSats: m, changeSats: BigInt(payload.change?.amountSats ?? 0), totalDebitSats: r + s + m };
}

export function recipientOutput(payload: ApprovalPayload): ApprovalOutput | undefined {
  return payload.outputs.find((o) => o.role === "recipient");
}

// ---------------------------------------------------------------- messages

export type ShortageKind = "none" | "insufficient";

export function shortageKind(code: string | undefined, message: string): ShortageKind | undefined {
  const text = message.trim().toLowerCase();
  const phrase = (p: string) => new RegExp(`^${p}(?:\\.|\\s|$)`, "i").test(text);
  if (phrase("no verified utxos are available") || phrase("no verified spendable bitcoin outputs are available")) {
    return "none";
  }
  if (
    code === "SEND_INSUFFICIENT_FUNDS" ||
    phrase("no spendable confirmed bitcoin is available to cover this payment") ||
    phrase("insufficient (?:verified funds|spendable funds|spendable bitcoin|balance|funds|available balance|bitcoin balance|private balance)") ||
    phrase("not enough (?:available |spendable )?(?:funds|bitcoin)")
  ) {
    return "insufficient";
  }
  return undefined;
}

export function fundsCheckText(error: unknown): string {
  if (!(error instanceof ApiRuntimeError)) {
    return "The funds and fees check could not be completed. Retry the check or authenticate this wallet again.";
  }
  if (error.kind === "API_UNREACHABLE") {
    return "Ombrevale could not connect securely to check funds and fees. Check your connection and retry.";
  }
  if (error.kind === "UNEXPECTED_CONTENT_TYPE") {
    return "The server returned an unexpected response. Retry the funds and fees check or contact support.";
  }
  if (error.code === "SEND_INSUFFICIENT_FUNDS") {
    return "Insufficient spendable funds to cover this payment and all applicable fees. Reduce the amount or add funds before sending.";
  }
  const status = error.details.status;
  return `The server could not verify spendable funds and fees${
    status !== undefined && Number.isInteger(status) && status >= 100 && status <= 599 ? ` (HTTP ${String(status)})` : ""
  }. Retry the check or contact support.`;
}

export const NO_VERIFIED_OUTPUTS =
  "No verified spendable Bitcoin outputs are available. Wait for pending transactions to confirm, then retry the funds check.";

const SEND_CODES = new Set([
  "SEND_AUTH_TOKEN_PARSE_FAILED",
  "SEND_AUTH_PINNED_KEY_MISSING",
  "SEND_AUTH_SIGNATURE_INVALID",
  "SEND_AUTH_BINDING_HASH_MISMATCH",
  "SEND_AUTH_WALLET_MISMATCH",
  "SEND_AUTH_KIND_MISMATCH",
  "SEND_AUTH_EXPIRED",
  "SEND_AUTH_CAPABILITY_INVALID",
  "SEND_APPROVAL_MISMATCH",
  "SEND_PSBT_VALIDATION_FAILED",
  "SEND_LOCAL_SIGNING_FAILED",
  "SEND_WALLET_LOCKED",
  "SEND_WATCH_ONLY",
]);

export function errorText(error: unknown): string {
  if (typeof error === "string") {
    return error;
  }
  return error instanceof Error ? error.message : "";
}

export function dialogText(error: unknown): string {
  const text = errorText(error);
  const expired = "Transfer authorization expired. Prepare the transfer again.";
  if (text === "SEND_AUTH_EXPIRED") {
    return expired;
  }
  if (SEND_CODES.has(text)) {
    return `Authorisation Unavailable (${text})`;
  }
  const lower = text.toLowerCase();
  if (lower.includes("vault authentication failed")) {
    return "Incorrect vault password.";
  }
  if (lower.includes("authenticator factor rejected") || lower.includes("fresh authenticator factor required")) {
    return "Invalid authenticator code.";
  }
  if (lower.includes("authorization challenge is expired") || lower.includes("authorization is expired")) {
    return expired;
  }
  return text === "" ? "Authorisation Unavailable" : text;
}
