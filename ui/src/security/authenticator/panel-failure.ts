import { ApiRuntimeError } from "../../api/runtime-error";

/** The detail shown after "Something went wrong": "(HTTP 503)" for a service reply, else the error's name. */
export function failureDetail(error: unknown): string {
  if (error instanceof ApiRuntimeError) {
    return `(HTTP ${error.details.status === undefined ? "" : String(error.details.status)})`.replace(" )", ")");
  }
  return `(${error instanceof Error ? error.name : "Error"})`;
}

/** Failures that ask for a second factor: the only ones after which a sign-in with the typed code is worth a code. */
export const FACTOR_REQUIRED_CODES: ReadonlySet<string> = new Set(["TOTP_REQUIRED", "MFA_REQUIRED"]);
