import { defineHidden } from "./hidden-member";

const DETAIL_LIMIT = 300;

function nonBlank(value: unknown): string | undefined {
  return typeof value === "string" && value.trim() !== "" ? value : undefined;
}

/** The part of an error body worth putting in a message, if any. */
export function errorBodyDetail(data: unknown): string | undefined {
  if (typeof data === "string") {
    const trimmed = data.trim();
    if (trimmed === "") {
      return undefined;
    }
    return trimmed.length > DETAIL_LIMIT ? `${trimmed.slice(0, DETAIL_LIMIT - 1)}…` : trimmed;
  }
  if (typeof data !== "object" || data === null || Array.isArray(data)) {
    return undefined;
  }
  const body = data as Record<string, unknown>;
  const title = nonBlank(body.title);
  const detail = nonBlank(body.detail);
  if (title !== undefined && detail !== undefined) {
    return `${title} — ${detail}`;
  }
  return (
    detail ??
    nonBlank(body.message) ??
    nonBlank(body.error_description) ??
    nonBlank(body.error) ??
    title
  );
}

function statusLine(status: number, statusText: string): string {
  return statusText === "" ? String(status) : `${String(status)} ${statusText}`;
}

/**
 * A reply of the generated client outside 200-299. The body, headers and
 * response stay out of property listings so that printing the error does not
 * print the reply.
 */
export class ApiError extends Error {
  override readonly name = "ApiError";
  readonly status: number;
  readonly statusText: string;
  readonly method: string;
  readonly url: string;
  declare readonly data: unknown;
  declare readonly headers: Headers;
  declare readonly response: Response;

  constructor(response: Response, data: unknown, method: string, url: string) {
    const detail = errorBodyDetail(data);
    const head = `HTTP ${statusLine(response.status, response.statusText)}`;
    super(detail === undefined ? head : `${head}: ${detail}`);
    this.status = response.status;
    this.statusText = response.statusText;
    this.method = method;
    this.url = url;
    defineHidden(this, "data", data);
    defineHidden(this, "headers", response.headers);
    defineHidden(this, "response", response);
  }
}

/** A success reply declared as JSON whose body does not parse; keeps the raw body out of listings. */
export class ResponseParseError extends Error {
  override readonly name = "ResponseParseError";
  readonly status: number;
  readonly method: string;
  readonly url: string;
  declare readonly body: string;

  constructor(response: Response, body: string, method: string, url: string) {
    super(
      `Failed to parse response from ${method} ${url} (${statusLine(response.status, response.statusText)}) as JSON`,
    );
    this.status = response.status;
    this.method = method;
    this.url = url;
    defineHidden(this, "body", body);
  }
}

/** A request of the generated client to a path that needs a bearer token, with none to send. */
export class MissingBearerTokenError extends Error {
  override readonly name = "MissingBearerTokenError";

  constructor() {
    super("A desktop bearer token is required for this request.");
  }
}

export const REQUEST_TIMEOUT_MESSAGE = "The request timed out";

export function timeoutError(): DOMException {
  return new DOMException(REQUEST_TIMEOUT_MESSAGE, "TimeoutError");
}
