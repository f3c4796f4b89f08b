import { Body } from "./body";
import { errorResponse, type ServiceRequest, type ServiceResponse } from "./http";

export interface RouteContext {
  readonly request: ServiceRequest;
  /** Path parameters, decoded. */
  readonly params: Readonly<Record<string, string>>;
  /** The parsed JSON body, or undefined when none was sent. */
  readonly json: unknown;
  /** The body as a record of members; refuses any other body. */
  readonly body: () => Body;
}

export type Handler = (context: RouteContext) => ServiceResponse | Promise<ServiceResponse>;

export interface RouteDefinition {
  readonly method: string;
  /** Relative to the "/api" base; ":name" marks a path parameter. */
  readonly pattern: string;
  readonly handler: Handler;
}

export interface Route extends RouteDefinition {
  /** "METHOD /pattern": how faults and logs name the endpoint. */
  readonly id: string;
}

export type Match =
  | { readonly kind: "found"; readonly route: Route; readonly params: Record<string, string> }
  | { readonly kind: "wrong-method"; readonly allowed: readonly string[] }
  | { readonly kind: "none" };

function matchPattern(pattern: string, path: string): Record<string, string> | undefined {
  const want = pattern.split("/");
  const have = path.split("/");
  if (want.length !== have.length) {
    return undefined;
  }
  const params: Record<string, string> = {};
  for (let i = 0; i < want.length; i += 1) {
    const segment = want[i] ?? "";
    const actual = have[i] ?? "";
    if (segment.startsWith(":")) {
      if (actual === "") {
        return undefined;
      }
      try {
        params[segment.slice(1)] = decodeURIComponent(actual);
      } catch {
        return undefined;
      }
    } else if (segment !== actual) {
      return undefined;
    }
  }
  return params;
}

/** A table of endpoints; each endpoint group adds its own definitions. */
export class Router {
  readonly #routes: Route[] = [];

  add(definitions: readonly RouteDefinition[]): void {
    for (const definition of definitions) {
      const id = `${definition.method} ${definition.pattern}`;
      if (this.#routes.some((route) => route.id === id)) {
        throw new Error(`route ${id} is defined twice`);
      }
      this.#routes.push({ ...definition, id });
    }
  }

  ids(): ReadonlySet<string> {
    return new Set(this.#routes.map((route) => route.id));
  }

  match(method: string, path: string): Match {
    const allowed: string[] = [];
    for (const route of this.#routes) {
      const params = matchPattern(route.pattern, path);
      if (params === undefined) {
        continue;
      }
      if (route.method === method) {
        return { kind: "found", route, params };
      }
      allowed.push(route.method);
    }
    return allowed.length > 0 ? { kind: "wrong-method", allowed } : { kind: "none" };
  }
}

/** Reads a request's JSON body, or answers why it cannot. */
export function parseJsonBody(
  request: ServiceRequest,
): { ok: true; value: unknown } | { ok: false; response: ServiceResponse } {
  if (request.body === "") {
    return { ok: true, value: undefined };
  }
  const type = (request.headers["content-type"] ?? "").toLowerCase();
  if (!type.includes("application/json")) {
    return {
      ok: false,
      response: errorResponse(415, "UNSUPPORTED_MEDIA_TYPE", "request body must be JSON"),
    };
  }
  try {
    return { ok: true, value: JSON.parse(request.body) as unknown };
  } catch {
    return { ok: false, response: errorResponse(400, "INVALID_JSON", "request body is not JSON") };
  }
}

export function routeContext(
  request: ServiceRequest,
  params: Record<string, string>,
  json: unknown,
): RouteContext {
  return { request, params, json, body: () => Body.of(json) };
}
