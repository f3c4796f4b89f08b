// The one way to read the wallet service's `code` from a failure.
import { ApiError } from "./custom-fetch-errors";
import { ApiRuntimeError, textMember } from "./runtime-error";

/**
 * The wallet service's `code` of a failure: the reply's `code` member first
 * (either request path), else the error's own `code` text (the security-hold
 * error carries one without a reply). Undefined when neither is a text,
 * as for native refusals, which are plain strings.
 *
 *   if (serviceErrorCode(error) === "TOTP_REQUIRED") { ...ask for a code... }
 */
export function serviceErrorCode(error: unknown): string | undefined {
  const payload =
    error instanceof ApiRuntimeError ? error.details.payload : error instanceof ApiError ? error.data : undefined;
  return textMember(payload, "code") ?? textMember(error, "code");
}
