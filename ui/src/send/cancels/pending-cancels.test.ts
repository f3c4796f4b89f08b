// A wallet's pending cancels, sent through the page's request runtime to a
// scripted service, over a session the test moves on by hand.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { pageTimers } from "../../shared/timers";
import { GuardedStorage } from "../../storage/page-storage";
import { memoryStorage, type MemoryStorage } from "../../testing/memory-storage";
import { installScriptedFetch, jsonReply } from "../../testing/scripted-fetch";
import { cancelHold } from "../send-api";
import type { CancelSession, ServiceHold } from "./pending-cancels";
import { MAX_PENDING_CANCELS, PENDING_CANCELS_PREFIX, PendingCancels } from "./pending-cancels";

const service = installScriptedFetch();

const WALLET = "wallet-a";
const OTHER_WALLET = "wallet-b";
const KEY = PENDING_CANCELS_PREFIX + WALLET;
const APPROVAL: ServiceHold = { kind: "approval", id: "approval-1" };
const APPROVAL_CANCEL = "/api/bitcoin/noncustodial/approvals/approval-1/cancel";
const SESSION_INVALID = jsonReply(401, { code: "SESSION_INVALID", error: "session is expired, revoked, or unavailable" });

interface Harness {
  readonly storage: MemoryStorage;
  /** The session the next read finds in force. */
  session: CancelSession;
  /** Tokens whose session is being renewed. */
  readonly renewing: Set<string>;
  cancels(walletId?: string): PendingCancels;
}

const made: PendingCancels[] = [];

function harness(storage: MemoryStorage = memoryStorage()): Harness {
  const h: Harness = {
    storage,
    session: { walletId: WALLET, accessToken: "token-1" },
    renewing: new Set(),
    cancels: (walletId = WALLET) => {
      const cancels = new PendingCancels({
        walletId,
        storage: new GuardedStorage(storage),
        session: () => Promise.resolve(h.session),
        isRenewing: (token) => h.renewing.has(token),
        send: (hold, accessToken, signal) => cancelHold(accessToken, hold, { signal }),
        timers: pageTimers,
      });
      made.push(cancels);
      return cancels;
    },
  };
  return h;
}

function stored(h: Harness, key = KEY): unknown {
  const text = h.storage.entries.get(key);
  return text === undefined ? undefined : JSON.parse(text);
}

/** No connection at all: every request fails before an answer. */
function offline(): void {
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new TypeError("Failed to fetch"))));
}

/** The bearer tokens the service saw, in order. */
function tokens(): (string | null)[] {
  return service.sent.map((request) => request.headers.get("authorization"));
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
});

afterEach(() => {
  made.splice(0).forEach((cancels) => cancels.dispose());
  vi.useRealTimers();
});

describe("a cancel refused while the session was renewed", () => {
  it("goes once more with the renewed session's token and is then forgotten", async () => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, () => {
      // The old token was refused: meanwhile its session was renewed.
      h.session = { walletId: WALLET, accessToken: "token-2" };
      return SESSION_INVALID;
    });
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, { state: "CANCELLED" }));
    await h.cancels().cancel(APPROVAL);
    expect(tokens()).toEqual(["Bearer token-1", "Bearer token-2"]);
    expect(h.storage.entries.has(KEY)).toBe(false);
  });

  it("goes once more after any failure while its token's session is being renewed", async () => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, () => {
      h.renewing.add("token-1");
      h.session = { walletId: WALLET, accessToken: "token-2" };
      return jsonReply(503, { error: "busy" });
    });
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, {}));
    await h.cancels().cancel(APPROVAL);
    expect(tokens()).toEqual(["Bearer token-1", "Bearer token-2"]);
  });

  it("is kept, not resent, when the refused token is still the one in force", async () => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, SESSION_INVALID);
    await expect(h.cancels().cancel(APPROVAL)).rejects.toMatchObject({ kind: "AUTHENTICATION_FAILED" });
    expect(tokens()).toEqual(["Bearer token-1"]);
    expect(stored(h)).toEqual([APPROVAL]);
  });

  it("is kept when the renewed session refuses it too: one retry, no more", async () => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, () => {
      h.session = { walletId: WALLET, accessToken: "token-2" };
      return SESSION_INVALID;
    });
    service.expect("POST", APPROVAL_CANCEL, () => {
      h.session = { walletId: WALLET, accessToken: "token-3" };
      return SESSION_INVALID;
    });
    await expect(h.cancels().cancel(APPROVAL)).rejects.toMatchObject({ kind: "AUTHENTICATION_FAILED" });
    expect(tokens()).toEqual(["Bearer token-1", "Bearer token-2"]);
    expect(stored(h)).toEqual([APPROVAL]);
  });
});

describe("what ends a cancel", () => {
  it.each([
    ["accepted", jsonReply(200, { cancelled: true }), false],
    ["unknown to the service (404)", jsonReply(404, { code: "APPROVAL_NOT_FOUND" }), false],
    ["already closed (409)", jsonReply(409, { code: "ALREADY_CLOSED" }), false],
    ["refused as malformed (400)", jsonReply(400, { error: "bad id" }), false],
    ["a server failure (500)", jsonReply(500, { error: "down" }), true],
    ["unavailable (503)", jsonReply(503, { error: "down" }), true],
    ["timed out at the service (408)", jsonReply(408, {}), true],
    ["rate-limited (429)", jsonReply(429, {}), true],
    ["a wallet under security hold (423)", jsonReply(423, { code: "WALLET_SECURITY_HOLD" }), true],
    ["a second factor missing (403)", jsonReply(403, { code: "MFA_REQUIRED" }), true],
    ["a page that is not the service's", { status: 200, headers: { "content-type": "text/html" }, body: "<html>" }, true],
    ["no connection", "network-failure" as const, true],
  ])("%s: kept is %s", async (_name, answer, kept) => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, answer);
    await h.cancels().cancel(APPROVAL).catch(() => undefined);
    expect(stored(h)).toEqual(kept ? [APPROVAL] : undefined);
  });

  it("a request the service never answers is ended by the time limit and kept", async () => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, "hang");
    const running = h.cancels().cancel(APPROVAL);
    const outcome = expect(running).rejects.toMatchObject({ kind: "API_UNREACHABLE" });
    await vi.advanceTimersByTimeAsync(15_000);
    await outcome;
    expect(stored(h)).toEqual([APPROVAL]);
  });

  it("a page that stops sending aborts what is out and keeps it", async () => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, "hang");
    const cancels = h.cancels();
    const running = cancels.cancel(APPROVAL);
    await vi.advanceTimersByTimeAsync(0);
    cancels.dispose();
    await expect(running).rejects.toBeDefined();
    expect(vi.getTimerCount()).toBe(0);
    expect(stored(h)).toEqual([APPROVAL]);
  });
});

describe("a cancel kept for the wallet", () => {
  it("survives a restart and goes on the next visit until the service answers", async () => {
    const storage = memoryStorage();
    const before = harness(storage);
    service.expect("POST", APPROVAL_CANCEL, "network-failure");
    service.expect("POST", "/api/bitcoin/send-authorization/ch-1/cancel", jsonReply(200, {}));
    await before.cancels().cancel(APPROVAL).catch(() => undefined);
    await before.cancels().cancel({ kind: "challenge", id: "ch-1" });
    expect(stored(before)).toEqual([APPROVAL]);

    // A new page: a new queue reads what the old one kept.
    const after = harness(storage);
    after.session = { walletId: WALLET, accessToken: "token-9" };
    service.expect("POST", APPROVAL_CANCEL, jsonReply(503, {}));
    await after.cancels().flush();
    expect(stored(after)).toEqual([APPROVAL]);
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, {}));
    await after.cancels().flush();
    expect(storage.entries.has(KEY)).toBe(false);
    expect(tokens().slice(-2)).toEqual(["Bearer token-9", "Bearer token-9"]);
  });

  it("a hold kept and never cancelled (the page went first) goes on the next visit; a released one never does", async () => {
    const storage = memoryStorage();
    const page = harness(storage);
    const released: ServiceHold = { kind: "approval", id: "approval-2" };
    page.cancels().keep(APPROVAL);
    page.cancels().keep(released);
    page.cancels().release(released);
    expect(service.sent).toEqual([]);

    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, {}));
    await harness(storage).cancels().flush();
    expect(service.sent.map((request) => request.url)).toEqual([APPROVAL_CANCEL]);
    expect(storage.entries.has(KEY)).toBe(false);
  });

  it("is never sent with another wallet's session, and another wallet's visit sends none of it", async () => {
    const h = harness();
    h.session = { walletId: OTHER_WALLET, accessToken: "token-b" };
    await expect(h.cancels().cancel(APPROVAL)).rejects.toThrow("another wallet");
    expect(stored(h)).toEqual([APPROVAL]);
    await h.cancels(OTHER_WALLET).flush();
    expect(service.sent).toEqual([]);

    h.session = { walletId: WALLET, accessToken: "token-a" };
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, {}));
    await h.cancels().flush();
    expect(tokens()).toEqual(["Bearer token-a"]);
  });

  it("is stored as its kind and id only, never with a token", async () => {
    const h = harness();
    offline();
    const holds: ServiceHold[] = [APPROVAL, { kind: "challenge", id: "ch-1" }, { kind: "route", id: "route-1" }];
    for (const hold of holds) {
      // Whatever else a caller hands in stays out of storage.
      await h.cancels().cancel({ ...hold, accessToken: "token-1" } as ServiceHold).catch(() => undefined);
    }
    expect(stored(h)).toEqual(holds);
    expect([...h.storage.entries.values()].join("\n")).not.toContain("token-1");
  });
});

describe("the stored list", () => {
  it("keeps the last cancels up to its bound, each once", async () => {
    const h = harness();
    offline();
    const cancels = h.cancels();
    const holds = Array.from({ length: MAX_PENDING_CANCELS + 5 }, (_, n): ServiceHold => ({ kind: "route", id: `route-${String(n)}` }));
    for (const hold of [...holds, holds[holds.length - 1] as ServiceHold]) {
      await cancels.cancel(hold).catch(() => undefined);
    }
    expect(stored(h)).toEqual(holds.slice(-MAX_PENDING_CANCELS));
  });

  it("drops what it cannot read and keeps the valid entries", () => {
    const entries = [APPROVAL, { kind: "payment", id: "x" }, { kind: "route", id: "" }, "route-1", { kind: "challenge", id: "ch-1", extra: 1 }];
    const h = harness(memoryStorage({ [KEY]: JSON.stringify(entries) }));
    expect(h.cancels().pending()).toEqual([APPROVAL, { kind: "challenge", id: "ch-1" }]);
    expect(stored(h)).toEqual([APPROVAL, { kind: "challenge", id: "ch-1" }]);
    h.storage.entries.set(KEY, "not json");
    expect(h.cancels().pending()).toEqual([]);
    expect(h.storage.entries.has(KEY)).toBe(false);
  });

  it("sends one cancel for a hold asked twice while it is out", async () => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, {}));
    const cancels = h.cancels();
    await Promise.all([cancels.cancel(APPROVAL), cancels.cancel(APPROVAL), cancels.flush()]);
    expect(service.sent).toHaveLength(1);
  });
});
