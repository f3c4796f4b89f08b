import { ApiError } from "../api/custom-fetch-errors";
import { ApiRuntimeError, textMember } from "../api/runtime-error";

/** The wallet service's `code` of a failure of either request path, if it has one. */
export function serviceErrorCode(error: unknown): string | undefined {
  if (error instanceof ApiRuntimeError) {
    return error.code ?? textMember(error.details.payload, "code");
  }
  if (error instanceof ApiError) {
    return textMember(error.data, "code");
  }
  return undefined;
}
