import { defineHidden } from "./hidden-member";

export type ApiRuntimeErrorKind =
  | "API_UNREACHABLE"
  | "UNEXPECTED_CONTENT_TYPE"
  | "AUTHENTICATION_FAILED"
  | "REQUEST_REJECTED";

export interface ApiRuntimeErrorDetails {
  /** The requested address. */
  readonly endpoint: string;
  /** Present when a reply came. */
  readonly status?: number;
  /** The reply's content type, "missing" without the header. */
  readonly contentType?: string;
  /** The parsed reply of a rejected request. */
  readonly payload?: unknown;
}

export const SERVICE_UNAVAILABLE_MESSAGE =
  "Secure access verification is currently unavailable. Please try again shortly.";

const REGION_MESSAGE = "Ombrevale services are not currently available in your jurisdiction.";

/** Service codes whose message the interface fixes, whatever the reply says. */
export const SERVICE_CODE_MESSAGES: Readonly<Record<string, string>> = {
  UK_REGION_BLOCKED: REGION_MESSAGE,
  REGION_UNAVAILABLE: REGION_MESSAGE,
  REGION_UNVERIFIED: SERVICE_UNAVAILABLE_MESSAGE,
  INVALID_OMBREVALE_RECIPIENT:
    "Internal Ombrevale address is not valid. Check the address and try again.",
  OMBREVALE_RECIPIENT_UNAVAILABLE: "Unable to validate the recipient right now. Try again.",
  INVALID_BITCOIN_DESTINATION:
    "Bitcoin address is not valid for the selected network. Check the address and try again.",
  BITCOIN_DESTINATION_VALIDATION_UNAVAILABLE:
    "Unable to validate the Bitcoin destination right now. Try again.",
};

/**
 * A failed request of the request runtime. The reply's payload stays out of
 * property listings: the error can be printed without printing the reply.
 */
export class ApiRuntimeError extends Error {
  override readonly name = "ApiRuntimeError";
  readonly kind: ApiRuntimeErrorKind;
  readonly code: string | undefined;
  declare readonly details: ApiRuntimeErrorDetails;

  constructor(
    kind: ApiRuntimeErrorKind,
    message: string,
    details: ApiRuntimeErrorDetails,
    code?: string,
  ) {
    super(message);
    this.kind = kind;
    this.code = code;
    defineHidden(this, "details", details);
  }
}

/** A member of a reply when the reply is a record and the member a text. */
export function textMember(payload: unknown, member: string): string | undefined {
  if (typeof payload !== "object" || payload === null || Array.isArray(payload)) {
    return undefined;
  }
  const value = (payload as Record<string, unknown>)[member];
  return typeof value === "string" ? value : undefined;
}

const REJECTED_SESSION_CODES = new Set(["SESSION_INVALID", "SESSION_REQUIRED"]);
const REJECTED_SESSION_ERRORS = new Set([
  "session is expired, revoked, or unavailable",
  "missing bearer session",
]);

/** Whether a reply body says the bearer session was refused. */
export function isRejectedSessionPayload(payload: unknown): boolean {
  const code = textMember(payload, "code");
  const error = textMember(payload, "error");
  return (
    (code !== undefined && REJECTED_SESSION_CODES.has(code)) ||
    (error !== undefined && REJECTED_SESSION_ERRORS.has(error))
  );
}

export function isRejectedApiSession(error: unknown): boolean {
  return error instanceof ApiRuntimeError && isRejectedSessionPayload(error.details.payload);
}
