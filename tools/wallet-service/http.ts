// The service's own view of an exchange, free of any transport: the node
// server and the fetch adapter both translate to and from it.

export interface ServiceRequest {
  readonly method: string;
  /** The path, beginning with "/", without the query. */
  readonly path: string;
  readonly query: URLSearchParams;
  /** Header names in lower case. */
  readonly headers: Readonly<Record<string, string>>;
  readonly body: string;
}

export interface ServiceResponse {
  readonly status: number;
  readonly headers: Record<string, string>;
  /** Empty for replies without a body. */
  readonly body: string;
}

export const JSON_TYPE = "application/json; charset=utf-8";

export function jsonResponse(
  status: number,
  payload: unknown,
  headers: Record<string, string> = {},
): ServiceResponse {
  return {
    status,
    headers: { "content-type": JSON_TYPE, "cache-control": "no-store", ...headers },
    body: JSON.stringify(payload),
  };
}

/** An error reply: always JSON, with a machine code and a human text. */
export function errorResponse(
  status: number,
  code: string,
  error: string,
  extra: Record<string, unknown> = {},
  headers: Record<string, string> = {},
): ServiceResponse {
  return jsonResponse(status, { code, error, ...extra }, headers);
}

/** A refusal an endpoint raises from deep inside its checks; the router turns it into its reply. */
export class ServiceRefusal extends Error {
  readonly status: number;
  readonly code: string;
  readonly extra: Record<string, unknown>;

  constructor(status: number, code: string, error: string, extra: Record<string, unknown> = {}) {
    super(error);
    this.status = status;
    this.code = code;
    this.extra = extra;
  }

  toResponse(): ServiceResponse {
    return errorResponse(this.status, this.code, this.message, this.extra);
  }
}

export function invalidRequest(what: string): ServiceRefusal {
  return new ServiceRefusal(400, "INVALID_REQUEST", `${what} is invalid`);
}
