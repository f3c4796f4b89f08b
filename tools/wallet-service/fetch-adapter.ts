import type { ServiceRequest } from "./http";
import type { WalletService } from "./service";

const DEFAULT_ORIGIN = "https://127.0.0.1:18443";

async function requestBody(input: RequestInfo | URL, init: RequestInit | undefined): Promise<string> {
  const body = init?.body ?? (input instanceof Request ? await input.text() : undefined);
  if (body === undefined || body === null) {
    return "";
  }
  if (typeof body !== "string") {
    throw new TypeError("the development service takes text bodies only");
  }
  return body;
}

function rejectOnAbort<T>(signal: AbortSignal | null | undefined, work: Promise<T>): Promise<T> {
  if (!signal) {
    return work;
  }
  if (signal.aborted) {
    return Promise.reject(signal.reason as Error);
  }
  return new Promise<T>((resolve, reject) => {
    signal.addEventListener("abort", () => reject(signal.reason as Error), { once: true });
    work.then(resolve, reject);
  });
}

/**
 * A fetch function answered by the service in the same process: relative
 * addresses are read against `origin`. Abort signals work as with fetch.
 */
export function serviceFetch(service: WalletService, origin: string = DEFAULT_ORIGIN): typeof fetch {
  return async (input, init) => {
    const url = new URL(input instanceof Request ? input.url : input.toString(), origin);
    const headers: Record<string, string> = {};
    new Headers(init?.headers ?? (input instanceof Request ? input.headers : undefined)).forEach((value, name) => {
      headers[name] = value;
    });
    const request: ServiceRequest = {
      method: (init?.method ?? (input instanceof Request ? input.method : "GET")).toUpperCase(),
      path: url.pathname,
      query: url.searchParams,
      headers,
      body: await requestBody(input, init),
    };
    const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
    const reply = await rejectOnAbort(signal, service.handle(request));
    const bodyless = reply.status === 204 || reply.status === 304 || reply.body === "";
    return new Response(bodyless ? null : new TextEncoder().encode(reply.body), {
      status: reply.status,
      headers: reply.headers,
    });
  };
}
