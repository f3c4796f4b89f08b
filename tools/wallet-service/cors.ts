import { errorResponse, type ServiceRequest, type ServiceResponse } from "./http";

const ALLOWED_METHODS = "GET, POST, PUT, DELETE, OPTIONS";
const ALLOWED_HEADERS = "authorization, content-type, accept, if-none-match";

/**
 * Cross-origin rules: pages of the allowed origins may call the service and
 * read its ETag; a request that names another origin is refused outright.
 * Requests without an origin (tools, tests) pass.
 */
export class CorsPolicy {
  constructor(private readonly allowedOrigins: ReadonlySet<string>) {}

  #origin(request: ServiceRequest): string | undefined {
    return request.headers.origin;
  }

  /** The refusal for a foreign origin, or undefined when the request may go on. */
  refusal(request: ServiceRequest): ServiceResponse | undefined {
    const origin = this.#origin(request);
    if (origin === undefined || this.allowedOrigins.has(origin)) {
      return undefined;
    }
    return errorResponse(403, "ORIGIN_NOT_ALLOWED", "origin not allowed");
  }

  isPreflight(request: ServiceRequest): boolean {
    return request.method === "OPTIONS" && request.headers["access-control-request-method"] !== undefined;
  }

  preflight(): ServiceResponse {
    return {
      status: 204,
      headers: {
        "access-control-allow-methods": ALLOWED_METHODS,
        "access-control-allow-headers": ALLOWED_HEADERS,
        "access-control-max-age": "600",
      },
      body: "",
    };
  }

  /** Adds the headers that let an allowed page read the reply. */
  decorate(request: ServiceRequest, response: ServiceResponse): ServiceResponse {
    const origin = this.#origin(request);
    const headers: Record<string, string> = { ...response.headers, vary: "Origin" };
    if (origin !== undefined && this.allowedOrigins.has(origin)) {
      headers["access-control-allow-origin"] = origin;
      headers["access-control-expose-headers"] = "ETag";
    }
    return { ...response, headers };
  }
}
