import { describe, expect, it, vi } from "vitest";

import { memoryStorage, type MemoryStorage } from "../testing/memory-storage";
import {
  AUDIT_QUEUE_KEY,
  AUDIT_UPLOAD_DEFERRED,
  type AuditEvent,
  AuditQueue,
  type AuditQueueDependencies,
} from "./audit-queue";
import { GuardedStorage } from "../storage/page-storage";

const NOW = Date.UTC(2026, 0, 15, 12, 0, 0);

function uuid(n: number): string {
  return `00000000-0000-4000-8000-${n.toString(16).padStart(12, "0")}`;
}

function event(n: number, walletId = "wallet-1"): AuditEvent {
  return { id: uuid(n), type: "WALLET_UNLOCKED", occurredAt: new Date(NOW + n).toISOString(), walletId };
}

function setup(stored?: unknown) {
  const storage: MemoryStorage = memoryStorage(
    stored === undefined ? {} : { [AUDIT_QUEUE_KEY]: typeof stored === "string" ? stored : JSON.stringify(stored) },
  );
  let next = 1000;
  const request = vi.fn<(path: string, options: { body?: string; headers?: Record<string, string> }) => Promise<unknown>>();
  const warn = vi.fn<(message: string) => void>();
  const deps: AuditQueueDependencies = {
    storage: new GuardedStorage(() => storage),
    now: () => NOW,
    randomUUID: () => uuid((next += 1)),
    request: request as AuditQueueDependencies["request"],
    warn,
  };
  const storedQueue = (): unknown => JSON.parse(storage.entries.get(AUDIT_QUEUE_KEY) ?? "null");
  return { queue: new AuditQueue(deps), storage, request, warn, stored: storedQueue };
}

function sentIds(request: ReturnType<typeof setup>["request"]): string[] {
  const body = request.mock.calls[0]?.[1].body ?? "{}";
  return (JSON.parse(body) as { events: AuditEvent[] }).events.map((e) => e.id);
}

describe("reading the queue", () => {
  it("keeps the last 100 of 150 events and writes the cut list back", () => {
    const events = Array.from({ length: 150 }, (_, i) => event(i));
    const { queue, stored } = setup(events);
    expect(queue.read()).toEqual(events.slice(50));
    expect(stored()).toEqual(events.slice(50));
  });

  it.each<[string, unknown]>([
    ["an id that is no UUID", { ...event(1), id: "not-a-uuid" }],
    ["an unknown type", { ...event(1), type: "WALLET_STOLEN" }],
    ["a blank wallet id", { ...event(1), walletId: "  " }],
    ["a time that is no date", { ...event(1), occurredAt: "yesterday" }],
    ["a missing time", { ...event(1), occurredAt: undefined }],
    ["a number", 7],
    ["null", null],
  ])("drops %s silently", (_name, entry) => {
    const upper = { ...event(2), id: uuid(2).toUpperCase() };
    const { queue, stored } = setup([event(0), entry, upper]);
    expect(queue.read()).toEqual([event(0), upper]);
    expect(stored()).toEqual([event(0), upper]);
  });

  it.each(["{", '{"events":[]}', '"text"'])("replaces unreadable content %s with an empty list", (text) => {
    const { queue, stored } = setup(text);
    expect(queue.read()).toEqual([]);
    expect(stored()).toEqual([]);
  });

  it("reads nothing, and does not fail, when storage is disabled", () => {
    const { queue, storage } = setup([event(1)]);
    storage.failing = true;
    expect(queue.read()).toEqual([]);
    expect(() => queue.record("WALLET_LOCKED", "wallet-1")).not.toThrow();
  });
});

describe("recording", () => {
  it("appends an event with a new id and the current time, keeping the last 100", () => {
    const { queue } = setup(Array.from({ length: 100 }, (_, i) => event(i)));
    queue.record("TOTP_VERIFIED", "wallet-9");
    const events = queue.read();
    expect(events).toHaveLength(100);
    expect(events[0]).toEqual(event(1));
    expect(events[99]).toEqual({
      id: uuid(1001),
      type: "TOTP_VERIFIED",
      occurredAt: new Date(NOW).toISOString(),
      walletId: "wallet-9",
    });
  });

  it.each<[string, string, string]>([
    ["an unknown type", "WALLET_STOLEN", "wallet-1"],
    ["an empty wallet id", "WALLET_LOCKED", ""],
  ])("ignores %s", (_name, type, walletId) => {
    const { queue, storage } = setup();
    queue.record(type as "WALLET_LOCKED", walletId);
    expect(storage.entries.size).toBe(0);
  });
});

describe("uploading", () => {
  it("sends the wallet's events with the bearer token, and nothing when it has none", async () => {
    const { queue, request } = setup([event(1), event(2, "wallet-2")]);
    request.mockResolvedValue({ accepted: true, acceptedCount: 1 });
    await queue.upload("token-1", "wallet-3");
    expect(request).not.toHaveBeenCalled();

    await queue.upload("token-1", "wallet-1");
    expect(request).toHaveBeenCalledWith("/audit/events", {
      method: "POST",
      headers: { authorization: "Bearer token-1" },
      body: JSON.stringify({ events: [event(1)] }),
    });
    expect(queue.read()).toEqual([event(2, "wallet-2")]);
  });

  it("removes exactly the events sent, even when others were recorded meanwhile", async () => {
    const { queue, request, warn } = setup([event(1), event(2, "wallet-2"), event(3)]);
    let answer!: (reply: unknown) => void;
    request.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const upload = queue.upload("token-1", "wallet-1");
    queue.record("WALLET_LOCKED", "wallet-1");
    answer({ accepted: true, acceptedCount: 2 });
    await upload;
    expect(sentIds(request)).toEqual([uuid(1), uuid(3)]);
    expect(queue.read().map((e) => e.id)).toEqual([uuid(2), uuid(1001)]);
    expect(warn).not.toHaveBeenCalled();
  });

  it.each<[string, () => Promise<unknown>]>([
    ["accepts 2 of 3", () => Promise.resolve({ accepted: true, acceptedCount: 2 })],
    ["accepts without a count", () => Promise.resolve({ accepted: true })],
    ["does not accept", () => Promise.resolve({ accepted: false, acceptedCount: 3 })],
    ["fails", () => Promise.reject(new Error("unreachable"))],
  ])("keeps every event and warns when the service %s", async (_name, reply) => {
    const events = [event(1), event(2), event(3)];
    const { queue, request, warn } = setup(events);
    request.mockImplementation(reply);
    await queue.upload("token-1", "wallet-1");
    expect(queue.read()).toEqual(events);
    expect(warn.mock.calls).toEqual([[AUDIT_UPLOAD_DEFERRED]]);
  });
});
