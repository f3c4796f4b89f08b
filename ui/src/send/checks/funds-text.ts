// The funds-and-fees texts for a failed check or preparation. They are
// English in every locale, like the service messages they stand for.
import { ApiRuntimeError, textMember } from "../../api/runtime-error";
import { QuoteCheckError } from "./quote-error";
import { failureText } from "../../shared/outside-text";

export const FUNDS_CODE_TEXTS: Readonly<Record<string, string>> = {
  SEND_INSUFFICIENT_FUNDS:
    "Insufficient spendable funds to cover this payment and all applicable fees. Reduce the amount or add funds before sending.",
  SEND_NETWORK_FEE_CHANGED: "The Bitcoin network fee changed. Retry the funds and fees check before authorizing.",
  SEND_NETWORK_CHANGED: "The Bitcoin network changed. Retry the funds and fees check.",
  SEND_QUOTE_CHANGED: "The payment amount, route or fee changed. Retry the funds and fees check.",
  SEND_RESERVE_UNAVAILABLE: "Bitcoin backing cannot currently prepare this amount and its change. Retry later or contact support.",
  SEND_DESCRIPTOR_UNAVAILABLE: "Bitcoin preparation is not configured. Contact support before sending.",
  SEND_CHANGE_UNAVAILABLE: "Bitcoin change preparation is unavailable. Retry later or contact support.",
  SEND_PREPARATION_UNAVAILABLE: "The unsigned Bitcoin transaction could not be checked. Retry later or contact support.",
  SEND_PREPARATION_BUSY: "Bitcoin preparation is busy. Retry the funds and fees check.",
  SEND_FUNDS_UNAVAILABLE: "The Private account is busy or unavailable. Retry the funds and fees check.",
  SEND_VALIDATION_UNAVAILABLE: "The Bitcoin destination could not be verified. Check the address and retry.",
  SEND_DEVICE_UNAVAILABLE:
    "The registered device could not be verified. Authenticate this wallet again before checking funds and fees.",
  SESSION_INVALID: "Authenticate this wallet again before checking funds and fees.",
  SESSION_REQUIRED: "Authenticate this wallet again before checking funds and fees.",
  TOTP_REQUIRED: "Authenticator verification is required. Authenticate this wallet again before checking funds and fees.",
  MFA_REQUIRED: "Authenticator verification is required. Authenticate this wallet again before checking funds and fees.",
  WALLET_FROZEN: "This wallet is frozen. Contact support before sending.",
  WALLET_UNAVAILABLE: "This wallet is unavailable for sending. Authenticate again or contact support.",
  UK_REGION_BLOCKED: "This software does not work in this region.",
  REGION_UNAVAILABLE: "Ombrevale is not available in your region.",
  REGION_UNVERIFIED: "Your region could not be verified. Retry later.",
  INVALID_BITCOIN_DESTINATION: "Bitcoin address is not valid for the selected network. Check the address and try again.",
  BITCOIN_DESTINATION_VALIDATION_UNAVAILABLE: "The Bitcoin destination could not be verified. Retry later.",
  INVALID_OMBREVALE_RECIPIENT: "Internal Ombrevale address is not valid. Check the address and try again.",
  OMBREVALE_RECIPIENT_UNAVAILABLE: "The Ombrevale recipient could not be verified. Retry later.",
};

/** In the order they are named when several occur. */
export const READINESS_REASONS = [
  "the Bitcoin signing service is unavailable",
  "the Bitcoin node is not synchronized",
  "the Bitcoin node is unavailable",
  "the Bitcoin preparation wallet is unavailable",
  "the Bitcoin fee estimate is unavailable",
  "Bitcoin backing needs reconciliation",
  "a security check is blocking withdrawals",
  "Bitcoin withdrawals are paused",
] as const;

export const FUNDS_TEXTS = {
  notService: "The funds and fees check could not be completed. Retry the check or authenticate this wallet again.",
  unreachable: "Ombrevale could not connect securely to check funds and fees. Check your connection and retry.",
  unexpectedContent: "The server returned an unexpected response. Retry the funds and fees check or contact support.",
  readinessUnknown: "Bitcoin withdrawal readiness could not be verified. Retry later or contact support.",
  belowMinimum: "The recipient amount is below this address's Bitcoin minimum. Increase the amount and allow for fees.",
  feeLimit: "The Bitcoin network fee exceeds the current withdrawal limit. Retry when fees are lower.",
  feeConvergence: "A reliable Bitcoin withdrawal fee could not be calculated. Retry later or contact support.",
  forbidden: "The server has not permitted this funds and fees check. Authenticate again or contact support.",
} as const;

/** The code and message the session check fails with before any request. */
export const SESSION_CHECK_FAILURE = { code: "SESSION_INVALID", message: "Wallet authentication needs verification." } as const;

const MESSAGE_TEXTS: Readonly<Record<string, string>> = {
  "Reserve backing cannot produce a relayable withdrawal": FUNDS_CODE_TEXTS.SEND_RESERVE_UNAVAILABLE ?? "",
  "Reserve fee rate exceeds signer policy": FUNDS_TEXTS.feeLimit,
  "Reserve fee quote did not converge": FUNDS_TEXTS.feeConvergence,
};

function readinessText(message: string): string {
  const reasons = READINESS_REASONS.filter((reason) => message.includes(reason));
  return reasons.length === 0
    ? FUNDS_TEXTS.readinessUnknown
    : `Cannot prepare this Bitcoin send: ${reasons.join("; ")}. Retry later or contact support.`;
}

function minimumText(message: string): string {
  const match = /Minimum for this address: ([1-9]\d{0,5}) sats\./.exec(message);
  return match === null
    ? FUNDS_TEXTS.belowMinimum
    : `The recipient amount is below this address's Bitcoin minimum of ${match[1] ?? ""} sats. Increase the amount and allow for fees.`;
}

function statusText(status: number | undefined): string {
  const shown = status !== undefined && Number.isInteger(status) && status >= 100 && status <= 599 ? ` (HTTP ${String(status)})` : "";
  return `The server could not verify spendable funds and fees${shown}. Retry the check or contact support.`;
}

/**
 * The service's own message of a rejected request: the reply's "error"
 * text, which the request runtime replaces by a general text for some
 * statuses; else the error's message.
 */
export function serviceMessage(error: unknown): string {
  if (error instanceof ApiRuntimeError) {
    return failureText(textMember(error.details.payload, "error") ?? error);
  }
  return error instanceof Error || typeof error === "string" ? failureText(error) : "";
}

/** The failure of a funds check whose session is not this wallet's or lacks its second factor. */
export function sessionCheckError(endpoint: string): ApiRuntimeError {
  return new ApiRuntimeError("AUTHENTICATION_FAILED", SESSION_CHECK_FAILURE.message, { endpoint }, SESSION_CHECK_FAILURE.code);
}

/** The funds-check text of a failure, by the first rule that applies. */
export function fundsCheckText(error: unknown): string {
  if (error instanceof QuoteCheckError) {
    return failureText(error);
  }
  if (!(error instanceof ApiRuntimeError)) {
    return FUNDS_TEXTS.notService;
  }
  if (error.kind === "API_UNREACHABLE") {
    return FUNDS_TEXTS.unreachable;
  }
  if (error.kind === "UNEXPECTED_CONTENT_TYPE") {
    return FUNDS_TEXTS.unexpectedContent;
  }
  const code = error.code;
  const message = serviceMessage(error);
  if (code === "SEND_READINESS_UNAVAILABLE") {
    return readinessText(message);
  }
  if (code === "SEND_AMOUNT_TOO_SMALL") {
    return minimumText(message);
  }
  const coded = code === undefined ? undefined : FUNDS_CODE_TEXTS[code];
  if (coded !== undefined) {
    return coded;
  }
  const byMessage = MESSAGE_TEXTS[message];
  if (byMessage !== undefined) {
    return byMessage;
  }
  const status = error.details.status;
  if (status === 401) {
    return FUNDS_CODE_TEXTS.SESSION_INVALID ?? "";
  }
  if (status === 403) {
    return FUNDS_TEXTS.forbidden;
  }
  if (status === 423) {
    return FUNDS_CODE_TEXTS.WALLET_FROZEN ?? "";
  }
  return statusText(status);
}

/** Whether a failure's message names the absence of verified outputs (the no-verified-outputs text replaces the funds-check text). */
export function namesNoVerifiedOutputs(error: unknown): boolean {
  return serviceMessage(error).toLowerCase().includes("no verified utxos are available");
}
