// A stand-in for the page's fetch that answers only the requests a test
// announced, in order. Any other request fails the test, even when the code
// under test swallows the rejection it receives.
import { beforeEach, onTestFinished, vi } from "vitest";

export interface ScriptedReply {
  readonly status?: number;
  readonly statusText?: string;
  readonly headers?: Readonly<Record<string, string>>;
  /** Text of the body; null or absent sends none. */
  readonly body?: string | null;
}

export interface SentRequest {
  readonly method: string;
  readonly url: string;
  readonly headers: Headers;
  readonly body: string | undefined;
  readonly signal: AbortSignal | undefined;
}

type Answer =
  | ScriptedReply
  | "network-failure"
  | "hang"
  | ((request: SentRequest) => ScriptedReply | Promise<ScriptedReply>);

interface Expectation {
  readonly method: string;
  readonly url: string;
  readonly answer: Answer;
}

export interface ScriptedFetch {
  /** Announces the next request and how it is answered. */
  expect(method: string, url: string, answer: Answer): void;
  /** Every request sent so far, announced or not. */
  readonly sent: readonly SentRequest[];
}

export function jsonReply(status: number, payload: unknown, headers: Record<string, string> = {}): ScriptedReply {
  return {
    status,
    headers: { "content-type": "application/json", ...headers },
    body: JSON.stringify(payload),
  };
}

function toResponse(reply: ScriptedReply): Response {
  const status = reply.status ?? 200;
  const bodyless = status === 204 || status === 205 || status === 304;
  // Bytes, not text: a text body would make the Response add a content type of its own.
  const body = bodyless || reply.body == null ? null : new TextEncoder().encode(reply.body);
  return new Response(body, {
    status,
    statusText: reply.statusText ?? "",
    headers: reply.headers,
  });
}

function abortable<T>(signal: AbortSignal | undefined, work: Promise<T>): Promise<T> {
  if (signal === undefined) {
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

function readRequest(input: RequestInfo | URL, init: RequestInit | undefined): SentRequest {
  const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  const body = init?.body;
  if (body !== undefined && body !== null && typeof body !== "string") {
    throw new Error("scripted fetch: only text bodies are supported");
  }
  return {
    method: (init?.method ?? "GET").toUpperCase(),
    url,
    headers: new Headers(init?.headers),
    body: body ?? undefined,
    signal: init?.signal ?? undefined,
  };
}

/** Installs the scripted fetch for every test of the calling file. */
export function installScriptedFetch(): ScriptedFetch {
  let expectations: Expectation[] = [];
  let sent: SentRequest[] = [];
  let unexpected: string[] = [];

  const scripted: ScriptedFetch = {
    expect(method, url, answer) {
      expectations.push({ method: method.toUpperCase(), url, answer });
    },
    get sent() {
      return sent;
    },
  };

  const fake = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const request = readRequest(input, init);
    sent.push(request);
    const next = expectations[0];
    if (next === undefined || next.method !== request.method || next.url !== request.url) {
      unexpected.push(`${request.method} ${request.url}`);
      throw new TypeError(`unexpected request ${request.method} ${request.url}`);
    }
    expectations.shift();
    const { answer } = next;
    if (answer === "network-failure") {
      throw new TypeError("Failed to fetch");
    }
    if (answer === "hang") {
      return abortable(request.signal, new Promise<Response>(() => undefined));
    }
    const reply = typeof answer === "function" ? answer(request) : answer;
    return abortable(request.signal, Promise.resolve(reply).then(toResponse));
  };

  beforeEach(() => {
    expectations = [];
    sent = [];
    unexpected = [];
    vi.stubGlobal("fetch", vi.fn(fake));
    // Checked once the test has finished, not in an after-each hook: a
    // failing hook would skip the file's own after-each hooks.
    onTestFinished(() => {
      const pending = expectations.map((e) => `${e.method} ${e.url}`);
      if (unexpected.length > 0 || pending.length > 0) {
        throw new Error(
          `scripted fetch: unexpected [${unexpected.join(", ")}], never sent [${pending.join(", ")}]`,
        );
      }
    });
  });

  return scripted;
}
