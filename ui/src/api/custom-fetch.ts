import { bearerHeader } from "./bearer";
import {
  ApiError,
  MissingBearerTokenError,
  ResponseParseError,
  timeoutError,
} from "./custom-fetch-errors";

export { ApiError, MissingBearerTokenError, ResponseParseError } from "./custom-fetch-errors";

export const REQUEST_TIMEOUT_MS = 15_000;

type TokenGetter = () => Promise<string | null | undefined> | string | null | undefined;

interface TokenSource {
  readonly get: TokenGetter;
  readonly required: boolean;
}

let baseUrl: string | undefined;
let tokenSource: TokenSource | undefined;

/** The origin that relative paths are sent to; nothing or "" sends them to the page's own origin. */
export function setBaseUrl(origin: string | null | undefined): void {
  baseUrl = origin ? origin.replace(/\/+$/, "") : undefined;
}

/**
 * The source of the bearer token for every path that is not public. With
 * `required`, a request fails when the getter yields no token.
 */
export function setAuthTokenGetter(
  getter: TokenGetter | null,
  options: { readonly required?: boolean } = {},
): void {
  tokenSource = getter === null ? undefined : { get: getter, required: options.required ?? false };
}

// Paths the service answers without a session; a request for one never signs in.
const PUBLIC_PATHS: ReadonlySet<string> = new Set([
  "/api/healthz",
  "/api/market/btc-rates",
  "/api/bitcoin/status",
  "/api/fee-policy",
  "/api/auth/register",
  "/api/auth/challenge",
  "/api/auth/authenticate",
]);

export function isPublicPath(path: string): boolean {
  const withoutQuery = path.split(/[?#]/)[0] ?? "";
  const pathname = /^[a-z][a-z0-9+.-]*:/i.test(withoutQuery)
    ? new URL(withoutQuery).pathname
    : withoutQuery;
  return PUBLIC_PATHS.has(pathname);
}

export interface CustomFetchOptions extends RequestInit {
  /** "json" asks the service for a JSON reply explicitly (the "accept" header). */
  readonly responseType?: "json";
}

const NO_BODY_STATUSES = new Set([204, 205, 304]);
const BYTE_ORDER_MARK = "\uFEFF";

function withoutByteOrderMark(text: string): string {
  return text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
}

function hasNoBody(method: string, response: Response): boolean {
  return (
    method === "HEAD" ||
    NO_BODY_STATUSES.has(response.status) ||
    response.headers.get("content-length") === "0" ||
    response.body === null
  );
}

function isJsonType(contentType: string): boolean {
  return contentType.includes("application/json") || /\+json\b/.test(contentType);
}

function isTextType(contentType: string): boolean {
  return (
    contentType === "" ||
    contentType.startsWith("text/") ||
    contentType.includes("xml") ||
    contentType.includes("application/x-www-form-urlencoded")
  );
}

function looksLikeJson(text: string): boolean {
  const start = text.trimStart();
  return start.startsWith("{") || start.startsWith("[");
}

async function readErrorBody(method: string, response: Response): Promise<unknown> {
  if (hasNoBody(method, response)) {
    return undefined;
  }
  const text = withoutByteOrderMark(await response.text());
  const contentType = (response.headers.get("content-type") ?? "").toLowerCase();
  if (isJsonType(contentType) || looksLikeJson(text)) {
    try {
      return JSON.parse(text) as unknown;
    } catch {
      // Not JSON after all: the text itself is the body.
    }
  }
  return text;
}

async function readSuccessBody(method: string, url: string, response: Response): Promise<unknown> {
  if (hasNoBody(method, response)) {
    return undefined;
  }
  const contentType = (response.headers.get("content-type") ?? "").toLowerCase();
  if (isJsonType(contentType)) {
    const text = withoutByteOrderMark(await response.text());
    if (text === "") {
      return undefined;
    }
    try {
      return JSON.parse(text) as unknown;
    } catch {
      throw new ResponseParseError(response, text, method, url);
    }
  }
  if (isTextType(contentType)) {
    return response.text();
  }
  return response.blob();
}

/** A signal that fires on the caller's abort or after the time-out, whichever comes first. */
function requestSignal(callerSignal: AbortSignal | null | undefined): {
  signal: AbortSignal;
  release: () => void;
} {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(timeoutError()), REQUEST_TIMEOUT_MS);
  const onAbort = () => controller.abort(callerSignal?.reason);
  if (callerSignal?.aborted) {
    onAbort();
  } else {
    callerSignal?.addEventListener("abort", onAbort, { once: true });
  }
  return {
    signal: controller.signal,
    release: () => {
      clearTimeout(timer);
      callerSignal?.removeEventListener("abort", onAbort);
    },
  };
}

/**
 * The generated client's request function: sends a request for a service path
 * and answers the reply read by its content type. Replies outside 200-299
 * fail with ApiError. Unlike the request runtime, it never raises the
 * rejected-session signal: a 401 or 403 here leaves the session in place and
 * only the caller sees the error.
 */
export async function customFetch<T>(path: string, options: CustomFetchOptions = {}): Promise<T> {
  const { responseType, signal: callerSignal, ...init } = options;
  const url = baseUrl !== undefined && path.startsWith("/") ? baseUrl + path : path;
  const method = (init.method ?? "GET").toUpperCase();
  if ((method === "GET" || method === "HEAD") && init.body != null) {
    throw new Error(`customFetch: ${method} requests cannot have a body.`);
  }

  const headers = new Headers(init.headers);
  if (typeof init.body === "string" && looksLikeJson(init.body) && !headers.has("content-type")) {
    headers.set("content-type", "application/json");
  }
  if (responseType === "json" && !headers.has("accept")) {
    headers.set("accept", "application/json, application/problem+json");
  }
  if (tokenSource !== undefined && !headers.has("authorization") && !isPublicPath(path)) {
    const token = await tokenSource.get();
    if (token) {
      headers.set("authorization", bearerHeader(token));
    } else if (tokenSource.required) {
      throw new MissingBearerTokenError();
    }
  }

  const { signal, release } = requestSignal(callerSignal);
  try {
    const response = await fetch(url, { ...init, method, headers, signal });
    if (response.status < 200 || response.status > 299) {
      const data = await readErrorBody(method, response);
      throw new ApiError(response, data, method, url);
    }
    return (await readSuccessBody(method, url, response)) as T;
  } finally {
    release();
  }
}
