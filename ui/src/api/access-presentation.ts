import { ACCESS_TEXTS_EN, type AccessTextKey } from "./access-texts";
import { ApiError } from "./custom-fetch-errors";
import { ApiRuntimeError } from "./runtime-error";
import { serviceErrorCode } from "./service-code";
import { failureText } from "../shared/outside-text";

export type AccessBodyKey = "serviceBody" | "regionBody" | "connectionBody" | "authBody";
export type AccessTitleKey = "serviceTitle" | "regionTitle" | "connectionTitle" | "authTitle";

/** A sign-in failure that already knows how the access screens present it. */
export class AccessLoginError extends Error {
  override readonly name = "AccessLoginError";
  readonly presentationKey: AccessTextKey;

  constructor(presentationKey: AccessTextKey) {
    super(ACCESS_TEXTS_EN[presentationKey]);
    this.presentationKey = presentationKey;
  }
}

export function bodyKeyForServiceCode(code: string): "regionBody" | "connectionBody" | "serviceBody" {
  switch (code) {
    case "UK_REGION_BLOCKED":
    case "REGION_UNAVAILABLE":
      return "regionBody";
    case "VPN_PROXY_BLOCKED":
      return "connectionBody";
    default:
      return "serviceBody";
  }
}

export function titleKeyForBodyKey(key: AccessTextKey): AccessTitleKey {
  switch (key) {
    case "regionBody":
      return "regionTitle";
    case "connectionBody":
      return "connectionTitle";
    case "serviceBody":
      return "serviceTitle";
    default:
      return "authTitle";
  }
}

const ACCESS_CODES: ReadonlySet<string> = new Set([
  "UK_REGION_BLOCKED",
  "REGION_UNAVAILABLE",
  "REGION_UNVERIFIED",
  "VPN_PROXY_BLOCKED",
  "VPN_STATUS_UNVERIFIED",
  "VPN_POLICY_UNAVAILABLE",
]);

const MESSAGE_KEYS: readonly AccessBodyKey[] = ["serviceBody", "regionBody", "connectionBody", "authBody"];

const SERVICE_MESSAGE_PATTERNS: readonly RegExp[] = [
  /Ombrevale API returned unexpected content at /i,
  /Ombrevale could not connect securely/i,
  /Ombrevale API rejected .*HTTP (?:404|408|429|5\d\d)(?!\d)/i,
  /Invalid wallet access status/i,
  /Region verification is unavailable/i,
  /^timeout$/i,
  /Failed to fetch/i,
  /NetworkError/i,
  /Load failed/i,
];

function statusOf(error: unknown): number | undefined {
  if (error instanceof ApiRuntimeError) {
    return error.details.status;
  }
  return error instanceof ApiError ? error.status : undefined;
}

function isUnavailableStatus(status: number | undefined): boolean {
  return status !== undefined && (status === 404 || status === 408 || status === 429 || status >= 500);
}

function isNetworkFailureOrAbort(error: unknown): boolean {
  if (error instanceof TypeError) {
    return true;
  }
  const name = error instanceof Error || error instanceof DOMException ? error.name : undefined;
  return name === "AbortError" || name === "TimeoutError";
}

function messageOf(error: unknown): string | undefined {
  return typeof error === "string" || error instanceof Error || error instanceof DOMException ? failureText(error) : undefined;
}

/** The access screens' body key for a failure; the first rule that matches decides. */
export function accessPresentationKey(error: unknown): AccessTextKey {
  if (error instanceof AccessLoginError) {
    return error.presentationKey;
  }
  if (
    (error instanceof ApiRuntimeError &&
      (error.kind === "API_UNREACHABLE" || error.kind === "UNEXPECTED_CONTENT_TYPE")) ||
    isUnavailableStatus(statusOf(error))
  ) {
    return "serviceBody";
  }
  const code = serviceErrorCode(error);
  if (code !== undefined && ACCESS_CODES.has(code)) {
    return bodyKeyForServiceCode(code);
  }
  const status = statusOf(error);
  if (status === 401 || status === 403) {
    return "authBody";
  }
  if (isNetworkFailureOrAbort(error)) {
    return "serviceBody";
  }
  const message = messageOf(error);
  if (message !== undefined) {
    const named = MESSAGE_KEYS.find(
      (key) => message === ACCESS_TEXTS_EN[key] || message === `Error: ${ACCESS_TEXTS_EN[key]}`,
    );
    if (named !== undefined) {
      return named;
    }
    if (SERVICE_MESSAGE_PATTERNS.some((pattern) => pattern.test(message))) {
      return "serviceBody";
    }
  }
  return "authBody";
}
