import { apiUrl, servicePath } from "./api-url";
import { bearerToken } from "./bearer";
import { raiseRejectedApiSession } from "./rejected-session";
import {
  ApiRuntimeError,
  isRejectedApiSession,
  SERVICE_CODE_MESSAGES,
  SERVICE_UNAVAILABLE_MESSAGE,
  textMember,
} from "./runtime-error";

export interface ApiRequestOptions {
  readonly method?: string;
  readonly headers?: Readonly<Record<string, string>>;
  /** The request body as JSON text. */
  readonly body?: string;
  readonly cache?: RequestCache;
  readonly signal?: AbortSignal;
}

// On this path a 404 means the service cannot answer for the wallet's access,
// not that the request was wrong.
const ACCESS_STATUS_PATH = "/api/auth/wallet-access-status";

function buildHeaders(options: ApiRequestOptions): Headers {
  const headers = new Headers({ accept: "application/json" });
  if (options.body !== undefined) {
    headers.set("content-type", "application/json");
  }
  for (const [name, value] of Object.entries(options.headers ?? {})) {
    headers.set(name, value);
  }
  return headers;
}

function isServiceUnavailableStatus(status: number, path: string): boolean {
  return (
    status >= 500 ||
    status === 408 ||
    status === 429 ||
    (status === 404 && path.split("?")[0] === ACCESS_STATUS_PATH)
  );
}

function rejectionMessage(endpoint: string, path: string, status: number, payload: unknown): string {
  if (isServiceUnavailableStatus(status, path)) {
    return SERVICE_UNAVAILABLE_MESSAGE;
  }
  const code = textMember(payload, "code");
  const fixed = code === undefined ? undefined : SERVICE_CODE_MESSAGES[code];
  if (fixed !== undefined) {
    return fixed;
  }
  const error = textMember(payload, "error");
  if (error !== undefined && error.trim() !== "") {
    return error;
  }
  return `Ombrevale API rejected ${endpoint} with HTTP ${String(status)}.`;
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch {
    return { ok: false };
  }
}

/**
 * Sends a JSON request to a service path and answers the parsed reply. Every
 * failure is an ApiRuntimeError; a refused bearer session is also signalled
 * to the rejected-session listeners before the error is raised.
 */
export async function apiRequest<T = unknown>(
  path: string,
  options: ApiRequestOptions = {},
): Promise<T> {
  const endpoint = apiUrl(path);
  const headers = buildHeaders(options);
  let response: Response;
  let text: string;
  try {
    response = await fetch(endpoint, {
      method: options.method ?? "GET",
      headers,
      body: options.body,
      cache: options.cache,
      signal: options.signal,
    });
    text = await response.text();
  } catch {
    throw new ApiRuntimeError("API_UNREACHABLE", SERVICE_UNAVAILABLE_MESSAGE, { endpoint });
  }

  const status = response.status;
  const contentType = response.headers.get("content-type") ?? "missing";
  const parsed = contentType.toLowerCase().includes("application/json")
    ? parseJson(text)
    : { ok: false as const };
  if (!parsed.ok) {
    throw new ApiRuntimeError("UNEXPECTED_CONTENT_TYPE", SERVICE_UNAVAILABLE_MESSAGE, {
      endpoint,
      status,
      contentType,
    });
  }

  const payload = parsed.value;
  if (status >= 200 && status <= 299) {
    return payload as T;
  }

  const error = new ApiRuntimeError(
    status === 401 || status === 403 ? "AUTHENTICATION_FAILED" : "REQUEST_REJECTED",
    rejectionMessage(endpoint, servicePath(path), status, payload),
    { endpoint, status, contentType, payload },
    textMember(payload, "code"),
  );
  const token = bearerToken(headers);
  if (token !== undefined && isRejectedApiSession(error)) {
    raiseRejectedApiSession(token);
  }
  throw error;
}
