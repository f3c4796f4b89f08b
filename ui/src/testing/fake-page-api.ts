// A scriptable stand-in for the page API the desktop program injects, for
// tests that run outside the program. Each command is answered by the
// handler scripted for it; every call is logged with its argument object as
// it would cross the wire (a JSON copy, so undefined members are gone and
// key order is kept); events are emitted to the registered listeners.
//
// A handler's return value (or resolved promise) is the answer; a thrown
// value (or rejected promise) is the refusal, passed on unchanged, as the
// program passes on its plain-string refusals. A command without a handler
// is refused as the program refuses an unknown command.
import type { PageApi, SecurityChange } from "../native/native-wallet";
import { APP_ORIGIN, DOWNLOAD_FAILED_EVENT, SECURITY_CHANGE_EVENT } from "../native/native-wallet";

export type CommandHandler = (args: unknown) => unknown;

export interface FakeCall {
  command: string;
  args: unknown;
}

export interface FakePageApi {
  /** The object to put where the program puts its page API. */
  readonly api: PageApi;
  /** Every invoke, in order. */
  readonly calls: readonly FakeCall[];
  /** Every unlisten request, by event name, in order. */
  readonly unlistened: readonly string[];
  /**
   * Registers a listener as api.listen does; handler may answer a promise,
   * which emit waits for (a listener in a browser page does).
   */
  listen(event: string, handler: (payload: unknown) => unknown): Promise<() => Promise<void>>;
  /** Scripts the answer to command; replaces an earlier handler. */
  handle(command: string, handler: CommandHandler): FakePageApi;
  /**
   * Scripts the answer to copySecret, which is called with the text (by
   * default every copy succeeds); a thrown value is the refusal.
   */
  handleCopy(handler: (text: string) => unknown): FakePageApi;
  /** Every text the page asked to copy as a secret, in order. */
  readonly copies: readonly string[];
  /**
   * Sends event to every registered listener; settles once each has taken it
   * (a listener that answers a promise, such as one in a browser page, is
   * waited for).
   */
  emit(event: string, payload: unknown): Promise<void>;
  emitSecurityChange(payload: SecurityChange): Promise<void>;
  /** The program's word that the file of this name was not saved. */
  emitDownloadFailed(fileName: string): Promise<void>;
  /** How many listeners are registered for event. */
  listenerCount(event: string): number;
  /** The argument objects of every call of command, in order. */
  argsOf(command: string): unknown[];
  /** Empties the call log. */
  clearCalls(): void;
}

export interface FakePageApiOptions {
  handlers?: Record<string, CommandHandler>;
  version?: string;
}

export function notFound(command: string): string {
  return `Command ${command} not found`;
}

// The wire copy of an argument object: what the program would receive.
function wireCopy(args: unknown): unknown {
  if (args instanceof ArrayBuffer) {
    return Array.from(new Uint8Array(args));
  }
  if (ArrayBuffer.isView(args)) {
    return Array.from(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
  }
  return JSON.parse(JSON.stringify(args === undefined ? {} : args)) as unknown;
}

export function createFakePageApi(options: FakePageApiOptions = {}): FakePageApi {
  const handlers = new Map<string, CommandHandler>(Object.entries(options.handlers ?? {}));
  const calls: FakeCall[] = [];
  const copies: string[] = [];
  let copyHandler: (text: string) => unknown = () => undefined;
  const unlistened: string[] = [];
  const listeners = new Map<string, Set<(payload: unknown) => unknown>>();

  const listen = (event: string, handler: (payload: unknown) => unknown) => {
    let set = listeners.get(event);
    if (!set) {
      set = new Set();
      listeners.set(event, set);
    }
    const entry = (payload: unknown): unknown => handler(payload);
    set.add(entry);
    return Promise.resolve(async () => {
      unlistened.push(event);
      // The program drops the listener a round trip later, as the real one
      // does, so events can still arrive in between.
      await new Promise((resolve) => setTimeout(resolve, 0));
      listeners.get(event)?.delete(entry);
    });
  };

  const api: PageApi = Object.freeze({
    async invoke(command: string, args?: object | ArrayBuffer | ArrayBufferView) {
      const copy = wireCopy(args);
      calls.push({ command, args: copy });
      const handler = handlers.get(command);
      if (!handler) {
        // The program refuses with a plain string, never an Error.
        // eslint-disable-next-line @typescript-eslint/only-throw-error
        throw notFound(command);
      }
      const answer: unknown = await handler(copy);
      return answer === undefined ? null : (JSON.parse(JSON.stringify(answer)) as unknown);
    },
    listen: (event: string, handler: (payload: unknown) => void) => listen(event, handler),
    appVersion() {
      return Promise.resolve(options.version ?? "0.0.0-test");
    },
    closeWindow() {
      return Promise.resolve();
    },
    async copySecret(text: string) {
      copies.push(text);
      await copyHandler(text);
    },
  });

  const fake: FakePageApi = {
    api,
    calls,
    unlistened,
    listen,
    handle(command, handler) {
      handlers.set(command, handler);
      return fake;
    },
    handleCopy(handler) {
      copyHandler = handler;
      return fake;
    },
    copies,
    async emit(event, payload) {
      for (const listener of Array.from(listeners.get(event) ?? [])) {
        await listener(payload);
      }
    },
    emitSecurityChange(payload) {
      return fake.emit(SECURITY_CHANGE_EVENT, payload);
    },
    emitDownloadFailed(fileName) {
      return fake.emit(DOWNLOAD_FAILED_EVENT, fileName);
    },
    listenerCount(event) {
      return listeners.get(event)?.size ?? 0;
    },
    argsOf(command) {
      return calls.filter((call) => call.command === command).map((call) => call.args);
    },
    clearCalls() {
      calls.length = 0;
    },
  };
  return fake;
}

// A location that reports origin where jsdom cannot (a custom scheme's
// origin is opaque to the URL standard), keeping the page's path.
function locationOn(origin: string, current: Location): Location {
  const url = new URL(current.pathname + current.search + current.hash, "http://placeholder");
  const host = origin.replace(/^[a-z][a-z0-9+.-]*:\/\//i, "");
  const fields = {
    origin,
    protocol: origin.slice(0, origin.indexOf(":") + 1),
    host,
    hostname: host.replace(/:\d+$/, ""),
    port: /:(\d+)$/.exec(host)?.[1] ?? "",
    pathname: url.pathname,
    search: url.search,
    hash: url.hash,
    href: origin + url.pathname + url.search + url.hash,
    toString: () => origin + url.pathname + url.search + url.hash,
  };
  return fields as unknown as Location;
}

export interface InstallOptions {
  /** The page's origin while installed; the program's own by default. */
  origin?: string;
  /** What the page finds in place of fake.api, to stand in for a broken injection. */
  exposed?: unknown;
}

/**
 * Puts fake.api where the program puts its page API on the current (jsdom)
 * window and makes the page's origin `origin`. Returns the function that
 * undoes both.
 */
export function installFakePageApi(fake: FakePageApi, options: InstallOptions = {}): () => void {
  const origin = options.origin ?? APP_ORIGIN;
  const target = window as unknown as Record<string, unknown>;
  const previousApi = Object.getOwnPropertyDescriptor(window, "__WEBVIEW__");
  const previousLocation = Object.getOwnPropertyDescriptor(window, "location");
  Object.defineProperty(window, "__WEBVIEW__", {
    value: "exposed" in options ? options.exposed : fake.api,
    configurable: true,
    enumerable: false,
    writable: false,
  });
  if (window.location.origin !== origin) {
    Object.defineProperty(window, "location", {
      value: locationOn(origin, window.location),
      configurable: true,
    });
  }
  return () => {
    if (previousApi) {
      Object.defineProperty(window, "__WEBVIEW__", previousApi);
    } else {
      delete target.__WEBVIEW__;
    }
    if (previousLocation) {
      Object.defineProperty(window, "location", previousLocation);
    }
  };
}
