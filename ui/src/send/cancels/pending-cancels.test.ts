// A wallet's pending cancels, sent through the page's request runtime to a
// scripted service, over a session the test moves on by hand.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { pageTimers } from "../../shared/timers";
import { GuardedStorage } from "../../storage/page-storage";
import { memoryStorage, type MemoryStorage } from "../../testing/memory-storage";
import { installScriptedFetch, jsonReply } from "../../testing/scripted-fetch";
import { cancelHold } from "../send-api";
import type { CancelSession, ServiceHold } from "./pending-cancels";
import { MAX_PENDING_CANCELS, NOT_A_SERVICE_ID, PENDING_CANCELS_PREFIX, PendingCancels } from "./pending-cancels";

const service = installScriptedFetch();

const WALLET = "wallet-a";
const OTHER_WALLET = "wallet-b";
const KEY = PENDING_CANCELS_PREFIX + WALLET;
const APPROVAL_ID = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a41";
const APPROVAL: ServiceHold = { kind: "approval", id: APPROVAL_ID };
const APPROVAL_CANCEL = `/api/bitcoin/noncustodial/approvals/${APPROVAL_ID}/cancel`;
const ROUTE_ID = "0e9d8c7b-6a59-4483-b271-605f4e3d2c1b";
const ROUTE: ServiceHold = { kind: "route", id: ROUTE_ID };
const ROUTE_CANCEL = `/api/balance-routing/${ROUTE_ID}/cancel`;
const CHALLENGE: ServiceHold = { kind: "challenge", id: "ch-1" };
const CHALLENGE_CANCEL = "/api/bitcoin/send-authorization/ch-1/cancel";
const SESSION_INVALID = jsonReply(401, { code: "SESSION_INVALID", error: "session is expired, revoked, or unavailable" });
/** A refusal of the token that the request runtime does not read as a rejected session. */
const REFUSED = jsonReply(401, { code: "FAULT", error: "scripted fault" });

/** The nth UUID of a test's own. */
function uuid(n: number): string {
  return `00000000-0000-4000-8000-${n.toString(16).padStart(12, "0")}`;
}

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

  it("goes once more at once when refused outside any renewal, and is then forgotten", async () => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, REFUSED);
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, { state: "CANCELLED" }));
    await h.cancels().cancel(APPROVAL);
    expect(tokens()).toEqual(["Bearer token-1", "Bearer token-1"]);
    expect(h.storage.entries.has(KEY)).toBe(false);
  });

  it("is kept when refused again with the same session: one retry, no more", async () => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, SESSION_INVALID);
    service.expect("POST", APPROVAL_CANCEL, SESSION_INVALID);
    await expect(h.cancels().cancel(APPROVAL)).rejects.toMatchObject({ kind: "AUTHENTICATION_FAILED" });
    expect(tokens()).toEqual(["Bearer token-1", "Bearer token-1"]);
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
    ["a second factor missing (403), twice", jsonReply(403, { code: "MFA_REQUIRED" }), true],
    ["a page that is not the service's", { status: 200, headers: { "content-type": "text/html" }, body: "<html>" }, true],
    ["no connection", "network-failure" as const, true],
  ])("%s: kept is %s", async (_name, answer, kept) => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, answer);
    if (typeof answer === "object" && answer.status === 403) {
      // A refusal of the session goes once more at once.
      service.expect("POST", APPROVAL_CANCEL, answer);
    }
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
    service.expect("POST", CHALLENGE_CANCEL, jsonReply(200, {}));
    await before.cancels().cancel(APPROVAL).catch(() => undefined);
    await before.cancels().cancel(CHALLENGE);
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

  // The hold as kept, and as the user signs it on a later visit: a UUID is the same hold in either case.
  it.each<[string, ServiceHold, ServiceHold]>([
    ["as kept", { kind: "approval", id: uuid(2) }, { kind: "approval", id: uuid(2) }],
    ["kept in lower case, signed as the service named it in capitals", { kind: "approval", id: "7d0c1a52-3b4e-4f60-9a7b-8c9d0e1f2a3b" }, { kind: "approval", id: "7D0C1A52-3B4E-4F60-9A7B-8C9D0E1F2A3B" }],
    ["a route kept in capitals, signed in lower case", { kind: "route", id: "7D0C1A52-3B4E-4F60-9A7B-8C9D0E1F2A3B" }, { kind: "route", id: "7d0c1a52-3b4e-4f60-9a7b-8c9d0e1f2a3b" }],
  ])("a hold kept and never cancelled (the page went first) goes on the next visit; one released %s never does", async (_name, kept, signed) => {
    const storage = memoryStorage();
    const page = harness(storage);
    page.cancels().keep(APPROVAL);
    page.cancels().keep(kept);
    // A later visit: the user signs the hold the service names.
    harness(storage).cancels().release(signed);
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
    const holds: ServiceHold[] = [APPROVAL, CHALLENGE, ROUTE];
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
    const holds = Array.from({ length: MAX_PENDING_CANCELS + 5 }, (_, n): ServiceHold => ({ kind: "route", id: uuid(n) }));
    for (const hold of [...holds, holds[holds.length - 1] as ServiceHold]) {
      await cancels.cancel(hold).catch(() => undefined);
    }
    expect(stored(h)).toEqual(holds.slice(-MAX_PENDING_CANCELS));
  });

  it("drops what it cannot read and keeps the valid entries", () => {
    const entries = [APPROVAL, { kind: "payment", id: uuid(1) }, { kind: "route", id: "" }, ROUTE_ID, { kind: "challenge", id: "ch-1", extra: 1 }];
    const h = harness(memoryStorage({ [KEY]: JSON.stringify(entries) }));
    expect(h.cancels().pending()).toEqual([APPROVAL, CHALLENGE]);
    expect(stored(h)).toEqual([APPROVAL, CHALLENGE]);
    h.storage.entries.set(KEY, "not json");
    expect(h.cancels().pending()).toEqual([]);
    expect(h.storage.entries.has(KEY)).toBe(false);
  });

  it.each<[string, ServiceHold]>([
    ["the same", APPROVAL],
    ["in capitals", { kind: "approval", id: APPROVAL_ID.toUpperCase() }],
  ])("sends one cancel for a hold asked twice while it is out, the second time %s, and keeps it once", async (_name, again) => {
    const h = harness();
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, {}));
    const cancels = h.cancels();
    cancels.keep(again);
    expect(cancels.pending()).toHaveLength(1);
    await Promise.all([cancels.cancel(APPROVAL), cancels.cancel(again), cancels.flush()]);
    expect(service.sent).toHaveLength(1);
    expect(h.storage.entries.has(KEY)).toBe(false);
  });
});

describe("a hold the user signs while its cancel is out", () => {
  // The hold kept, and the same hold as the service names it when the user signs it.
  const inCapitals = (hold: ServiceHold): ServiceHold => ({ ...hold, id: hold.id.toUpperCase() });
  it.each<[string, ServiceHold, string, boolean, ServiceHold]>([
    ["a kept route, refused as its session is renewed", ROUTE, ROUTE_CANCEL, true, ROUTE],
    ["a kept route, refused outside any renewal", ROUTE, ROUTE_CANCEL, false, ROUTE],
    ["an approval, refused as its session is renewed", APPROVAL, APPROVAL_CANCEL, true, APPROVAL],
    ["an approval, refused outside any renewal", APPROVAL, APPROVAL_CANCEL, false, APPROVAL],
    ["an approval kept in lower case, signed in capitals, refused outside any renewal", APPROVAL, APPROVAL_CANCEL, false, inCapitals(APPROVAL)],
    ["a kept route signed in capitals, refused as its session is renewed", ROUTE, ROUTE_CANCEL, true, inCapitals(ROUTE)],
  ])("%s: the cancel is never sent again", async (_name, hold, path, renewed, signed) => {
    const storage = memoryStorage();
    harness(storage).cancels().keep(hold);
    // The next visit sends the kept cancel; the user signs the same hold before the refusal comes back.
    const h = harness(storage);
    const cancels = h.cancels();
    service.expect("POST", path, () => {
      cancels.release(signed);
      if (renewed) {
        h.session = { walletId: WALLET, accessToken: "token-2" };
        return SESSION_INVALID;
      }
      return REFUSED;
    });
    await cancels.flush();
    expect(service.sent).toHaveLength(1);
    expect(storage.entries.has(KEY)).toBe(false);
    expect(cancels.releasing()).toBe(false);
  });

  it("while it is being signed: not sent again, still kept should the signature fail, and no longer said to be released", async () => {
    const storage = memoryStorage();
    harness(storage).cancels().keep(APPROVAL);
    const h = harness(storage);
    const cancels = h.cancels();
    service.expect("POST", APPROVAL_CANCEL, () => {
      cancels.signing(APPROVAL);
      return REFUSED;
    });
    await cancels.flush();
    expect(service.sent).toHaveLength(1);
    expect(stored(h)).toEqual([APPROVAL]);
    expect(cancels.releasing()).toBe(false);
    await cancels.retryUnanswered();
    expect(service.sent).toHaveLength(1);
  });

  it("stops one that waits for the session too, and a cancel asked anew afterwards still goes", async () => {
    const h = harness();
    let renewed!: () => void;
    const renewal = new Promise<void>((resolve) => (renewed = resolve));
    const cancels = new PendingCancels({
      walletId: WALLET,
      storage: new GuardedStorage(h.storage),
      // A renewal under way: the session comes once it ends.
      session: () => renewal.then(() => h.session),
      isRenewing: () => false,
      send: (hold, accessToken, signal) => cancelHold(accessToken, hold, { signal }),
      timers: pageTimers,
    });
    made.push(cancels);
    const stopped = cancels.cancel(ROUTE);
    const outcome = expect(stopped).rejects.toThrow("signed meanwhile");
    cancels.release(ROUTE);
    renewed();
    await outcome;
    expect(service.sent).toEqual([]);

    // The user calls the signed route off by hand: that cancel is the user's own and goes.
    service.expect("POST", ROUTE_CANCEL, jsonReply(200, { state: "CANCELLED" }));
    await cancels.cancel(ROUTE);
    expect(tokens()).toEqual(["Bearer token-1"]);
  });
});

describe("ids of the service's own form only", () => {
  const forged: ServiceHold[] = [
    { kind: "approval", id: ".." },
    { kind: "route", id: ".." },
    { kind: "route", id: "../../wallet/preferences" },
    { kind: "approval", id: `${APPROVAL_ID}/..` },
    { kind: "approval", id: "approval-1" },
    { kind: "route", id: `${ROUTE_ID} ` },
    { kind: "challenge", id: ".." },
    { kind: "challenge", id: "ch/../1" },
    { kind: "challenge", id: "%2e%2e" },
  ];

  it.each(forged)("a stored $kind $id is dropped from the kept list and never sent", async (hold) => {
    const h = harness(memoryStorage({ [KEY]: JSON.stringify([hold, APPROVAL]) }));
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, {}));
    await h.cancels().flush();
    expect(service.sent.map((request) => request.url)).toEqual([APPROVAL_CANCEL]);
    expect(h.storage.entries.has(KEY)).toBe(false);
  });

  it.each(forged)("a $kind $id handed in is neither kept nor sent", async (hold) => {
    const h = harness();
    const cancels = h.cancels();
    cancels.keep(hold);
    await expect(cancels.cancel(hold)).rejects.toThrow(NOT_A_SERVICE_ID);
    expect(service.sent).toEqual([]);
    expect(h.storage.entries.has(KEY)).toBe(false);
    expect(cancels.releasing()).toBe(false);
  });

  it("takes the service's UUIDs in either case", () => {
    const upper: ServiceHold = { kind: "route", id: ROUTE_ID.toUpperCase() };
    const h = harness();
    h.cancels().keep(upper);
    expect(stored(h)).toEqual([upper]);
  });
});

describe("whether a hold of the wallet's is still being released", () => {
  it("is said from a cancel asked until the service answers it, for approvals and routes, not challenges", async () => {
    const h = harness();
    const cancels = h.cancels();
    let told = 0;
    cancels.subscribe(() => (told += 1));
    cancels.keep(APPROVAL);
    expect(cancels.releasing()).toBe(false);

    service.expect("POST", CHALLENGE_CANCEL, "network-failure");
    await cancels.cancel(CHALLENGE).catch(() => undefined);
    expect(cancels.releasing()).toBe(false);
    service.expect("POST", APPROVAL_CANCEL, "network-failure");
    await cancels.cancel(APPROVAL).catch(() => undefined);
    // Unanswered (kept for the next visit): still being released.
    expect(cancels.releasing()).toBe(true);
    expect(told).toBeGreaterThan(0);

    service.expect("POST", CHALLENGE_CANCEL, jsonReply(200, {}));
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, {}));
    await cancels.retryUnanswered();
    expect(cancels.releasing()).toBe(false);
    expect(h.storage.entries.has(KEY)).toBe(false);
  });

  it("is not said while a first attempt is in flight, and stays said through a retry until answered", async () => {
    const h = harness();
    const cancels = h.cancels();
    let told = 0;
    cancels.subscribe(() => (told += 1));
    let answer!: (reply: ReturnType<typeof jsonReply>) => void;
    const inFlight = (): Promise<ReturnType<typeof jsonReply>> => new Promise((resolve) => (answer = resolve));

    service.expect("POST", ROUTE_CANCEL, inFlight);
    const first = cancels.cancel(ROUTE).catch(() => undefined);
    await vi.waitFor(() => expect(service.sent).toHaveLength(1), { timeout: 10_000, interval: 1 });
    expect(cancels.releasing()).toBe(false);
    expect(told).toBe(0);
    answer(jsonReply(503, { error: "busy" }));
    await first;
    expect(cancels.releasing()).toBe(true);
    expect(told).toBe(1);

    service.expect("POST", ROUTE_CANCEL, inFlight);
    const retry = cancels.retryUnanswered();
    await vi.waitFor(() => expect(service.sent).toHaveLength(2), { timeout: 10_000, interval: 1 });
    expect(cancels.releasing()).toBe(true);
    answer(jsonReply(200, { state: "CANCELLED" }));
    await retry;
    expect(cancels.releasing()).toBe(false);
    expect(told).toBe(2);
  });

  it("is not said for a cancel answered at once", async () => {
    const h = harness();
    const cancels = h.cancels();
    const seen: boolean[] = [];
    cancels.subscribe(() => seen.push(cancels.releasing()));
    service.expect("POST", APPROVAL_CANCEL, jsonReply(200, { state: "CANCELLED" }));
    await cancels.cancel(APPROVAL);
    expect(seen).not.toContain(true);
    expect(cancels.releasing()).toBe(false);
  });

  it("sends again only what was asked, never a hold merely kept for a preview still shown", async () => {
    const h = harness();
    const cancels = h.cancels();
    const preview: ServiceHold = { kind: "approval", id: uuid(7) };
    cancels.keep(preview);
    service.expect("POST", ROUTE_CANCEL, "network-failure");
    await cancels.cancel(ROUTE).catch(() => undefined);
    service.expect("POST", ROUTE_CANCEL, jsonReply(200, {}));
    await cancels.retryUnanswered();
    expect(service.sent.map((request) => request.url)).toEqual([ROUTE_CANCEL, ROUTE_CANCEL]);
    expect(stored(h)).toEqual([preview]);
  });
});
