import { ApiError, MissingBearerTokenError, ResponseParseError } from "./custom-fetch-errors";
import { ReplyShapeError } from "./reply-schema";
import { failureText } from "../shared/outside-text";
import { ApiRuntimeError, isRejectedSessionPayload } from "./runtime-error";
import { serviceErrorCode } from "./service-code";

/**
 * Every way a service request can fail, as one closed set: screens switch on
 * `tag` and the compiler checks that each case is handled. `message` is the
 * text to show; it is rendered as text, never as markup. A reply that does
 * not fit its operation's schema is "unexpected-content", as a reply that is
 * not JSON at all.
 *
 *   } catch (error) {
 *     const failure = toServiceFailure(error);
 *     switch (failure.tag) { case "unreachable": ...; case "authentication": ...; ... }
 *   }
 */
export type ServiceFailure =
  | { readonly tag: "unreachable"; readonly message: string }
  | { readonly tag: "unexpected-content"; readonly message: string; readonly status?: number }
  | {
      readonly tag: "authentication";
      readonly message: string;
      readonly status: number;
      readonly code?: string;
      /** The service refused the bearer session itself (not, say, a missing second factor). */
      readonly sessionRejected: boolean;
    }
  | { readonly tag: "rejected"; readonly message: string; readonly status: number; readonly code?: string }
  | { readonly tag: "no-session"; readonly message: string }
  | { readonly tag: "other"; readonly message: string };

export type ServiceFailureTag = ServiceFailure["tag"];

function fromRuntimeError(error: ApiRuntimeError): ServiceFailure {
  const { message } = error;
  const status = error.details.status ?? 0;
  const code = serviceErrorCode(error);
  switch (error.kind) {
    case "API_UNREACHABLE":
      return { tag: "unreachable", message };
    case "UNEXPECTED_CONTENT_TYPE":
      return { tag: "unexpected-content", message, status: error.details.status };
    case "AUTHENTICATION_FAILED":
      return {
        tag: "authentication",
        message,
        status,
        code,
        sessionRejected: isRejectedSessionPayload(error.details.payload),
      };
    case "REQUEST_REJECTED":
      return { tag: "rejected", message, status, code };
  }
}

function fromApiError(error: ApiError): ServiceFailure {
  const { message, status } = error;
  const code = serviceErrorCode(error);
  if (status === 401 || status === 403) {
    return {
      tag: "authentication",
      message,
      status,
      code,
      sessionRejected: isRejectedSessionPayload(error.data),
    };
  }
  return { tag: "rejected", message, status, code };
}

function isTransportFailure(error: unknown): boolean {
  if (error instanceof TypeError) {
    return true;
  }
  const name = error instanceof Error || error instanceof DOMException ? error.name : "";
  return name === "AbortError" || name === "TimeoutError";
}

/** Sorts any failure of either request path into the closed set. */
export function toServiceFailure(error: unknown): ServiceFailure {
  if (error instanceof ApiRuntimeError) {
    return fromRuntimeError(error);
  }
  if (error instanceof ApiError) {
    return fromApiError(error);
  }
  if (error instanceof ReplyShapeError) {
    return { tag: "unexpected-content", message: failureText(error) };
  }
  if (error instanceof ResponseParseError) {
    return { tag: "unexpected-content", message: failureText(error), status: error.status };
  }
  if (error instanceof MissingBearerTokenError) {
    return { tag: "no-session", message: failureText(error) };
  }
  if (isTransportFailure(error)) {
    return { tag: "unreachable", message: failureText(error) };
  }
  return { tag: "other", message: failureText(error) };
}
