import { ApiError, ResponseParseError } from "./custom-fetch-errors";
import { ReplyShapeError } from "./reply-schema";
import { ApiRuntimeError } from "./runtime-error";
import { serviceErrorCode } from "./service-code";

/** The only members of a service failure that may be written to a log. */
export interface LoggableError {
  readonly name: string;
  readonly kind?: string;
  readonly status?: number;
  readonly code?: string;
  readonly endpoint?: string;
}

// A logged address keeps its path only: query strings carry searches and ids.
function pathOnly(address: string): string {
  return address.split(/[?#]/)[0] ?? "";
}

function safeCode(value: unknown): string | undefined {
  return typeof value === "string" && /^[A-Z0-9_]{1,64}$/.test(value) ? value : undefined;
}

/**
 * An allow-listed summary of a failure for logs: never its message (which
 * may quote a reply), its reply body, headers or the token it was sent with.
 */
export function loggableError(error: unknown): LoggableError {
  if (error instanceof ApiRuntimeError) {
    return {
      name: error.name,
      kind: error.kind,
      status: error.details.status,
      code: safeCode(serviceErrorCode(error)),
      endpoint: pathOnly(error.details.endpoint),
    };
  }
  if (error instanceof ApiError) {
    return {
      name: error.name,
      status: error.status,
      code: safeCode(serviceErrorCode(error)),
      endpoint: pathOnly(error.url),
    };
  }
  if (error instanceof ReplyShapeError) {
    return { name: error.name, endpoint: error.endpoint };
  }
  if (error instanceof ResponseParseError) {
    return { name: error.name, status: error.status, endpoint: pathOnly(error.url) };
  }
  if (error instanceof Error || error instanceof DOMException) {
    return { name: error.name };
  }
  return { name: typeof error };
}
