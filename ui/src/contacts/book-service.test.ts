import { webcrypto } from "node:crypto";

import { describe, expect, it } from "vitest";

import type { PublicWalletInfo } from "../native/native-wallet";
import { bytesToWords, encodeBech32 } from "../payments/bech32";
import { contactsJson } from "./book-format";
import type { BookDependencies } from "./book-service";
import { BookService } from "./book-service";
import type { Contact } from "./contact-rules";
import { legacyAssociatedData } from "./legacy-decrypt";
import type { LegacyRecord, LegacyStore } from "./legacy-store";

const subtle = webcrypto.subtle as unknown as SubtleCrypto;
const SERVER = "server-wallet-1";
const umbra = (fill: number) => encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(fill))], "bech32m");
const contact = (n: number, name: string, fill = n): Contact => ({
  id: `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`,
  name,
  privateAddress: umbra(fill),
  bitcoinAddress: "",
  network: "mainnet",
});
const ANNA = contact(1, "Anna");
const BOB = contact(2, "Bob");

/** The native book as the program keeps it: whole-list writes with a revision check. */
class FakeNativeBook {
  contacts: Contact[] = [];
  revision: string | null = null;
  writes = 0;
  #counter = 0;
  read = () => Promise.resolve(JSON.stringify({ contacts: this.contacts, revision: this.revision }));
  write = (expected: string | null, text: string) => {
    if (expected !== this.revision) {
      // The program refuses with plain strings, as the bridge passes them on.
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      return Promise.reject("conflict");
    }
    this.writes += 1;
    this.contacts = JSON.parse(text) as Contact[];
    this.revision = (++this.#counter).toString(16).padStart(64, "0");
    return this.read();
  };
}

class FakeLegacyStore implements LegacyStore {
  records = new Map<string, LegacyRecord>();
  closed = 0;
  /** Replaces the record between its decryption and the delete transaction. */
  changeBeforeDelete: LegacyRecord | undefined;
  get(id: string) {
    return Promise.resolve(this.records.get(id));
  }
  deleteIfUnchanged(id: string, allowed: () => boolean, unchanged: (record: LegacyRecord) => boolean) {
    if (this.changeBeforeDelete !== undefined) {
      this.records.set(id, this.changeBeforeDelete);
    }
    if (!allowed()) {
      return Promise.resolve("refused" as const);
    }
    const record = this.records.get(id);
    if (record === undefined) {
      return Promise.resolve("missing" as const);
    }
    if (!unchanged(record)) {
      return Promise.resolve("changed" as const);
    }
    this.records.delete(id);
    return Promise.resolve("deleted" as const);
  }
  close() {
    this.closed += 1;
  }
}

async function sealLegacy(contacts: readonly Contact[], serverWalletId = SERVER, revision = "legacy-rev-1"): Promise<LegacyRecord> {
  const key = await subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);
  const iv = webcrypto.getRandomValues(new Uint8Array(12));
  const ciphertext = new Uint8Array(
    await subtle.encrypt(
      { name: "AES-GCM", iv, additionalData: legacyAssociatedData(serverWalletId, revision) },
      key,
      new TextEncoder().encode(JSON.stringify(contacts)),
    ),
  );
  return { revision, key, iv, ciphertext };
}

const info = (device = "device-key-1"): PublicWalletInfo =>
  ({
    wallet_id: "local-1",
    device_public_key: device,
    wallet_kind: "full",
    capabilities: { can_bind_server: true },
  }) as PublicWalletInfo;

function setup(overrides: Partial<BookDependencies> = {}) {
  const native = new FakeNativeBook();
  const legacy = new FakeLegacyStore();
  let session: string | null = SERVER;
  let idCounter = 100;
  const deps: BookDependencies = {
    inShell: () => true,
    sessionWalletId: () => session,
    publicInfo: () => Promise.resolve(info()),
    readContacts: () => native.read(),
    writeContacts: (_l, _s, _d, expected, text) => native.write(expected, text),
    openLegacy: () => Promise.resolve(legacy),
    subtle: () => subtle,
    newId: () => `00000000-0000-4000-8000-${String(++idCounter).padStart(12, "0")}`,
    ...overrides,
  };
  return { native, legacy, service: new BookService(deps), setSession: (id: string | null) => (session = id) };
}

const failure = (promise: Promise<unknown>) =>
  promise.then(
    () => undefined,
    (error: unknown) => (error as Error).message,
  );

describe("legacy migration", () => {
  it("deletes a legacy record equal to the native book without rewriting it", async () => {
    const { native, legacy, service } = setup();
    await native.write(null, contactsJson([ANNA]));
    legacy.records.set(SERVER, await sealLegacy([{ ...ANNA, name: " Anna " }]));
    const loaded = await service.load(SERVER);
    expect(loaded.book.contacts).toEqual([ANNA]);
    expect(loaded.legacyConflict).toBeUndefined();
    expect(native.writes).toBe(1);
    expect(legacy.records.size).toBe(0);
    expect(legacy.closed).toBe(1);
  });

  it("moves legacy contacts into an empty native book, normalised, then deletes the record", async () => {
    const { native, legacy, service } = setup();
    const shouty = { ...BOB, name: "Bob  ", privateAddress: BOB.privateAddress.toUpperCase() };
    legacy.records.set(SERVER, await sealLegacy([ANNA, shouty]));
    const loaded = await service.load(SERVER);
    expect(loaded.book.contacts).toEqual([ANNA, BOB]);
    expect(native.revision).not.toBeNull();
    expect(legacy.records.size).toBe(0);
  });

  it("merges legacy contacts into a native book in one write", async () => {
    const { native, legacy, service } = setup();
    await native.write(null, contactsJson([ANNA]));
    legacy.records.set(SERVER, await sealLegacy([ANNA, BOB]));
    expect((await service.load(SERVER)).book.contacts).toEqual([ANNA, BOB]);
    expect(native.writes).toBe(2);
    expect(legacy.records.size).toBe(0);
  });

  it("shows the native book when a legacy contact conflicts, and deletes the record only once confirmed", async () => {
    const { native, legacy, service } = setup();
    await native.write(null, contactsJson([ANNA]));
    const otherAnna = contact(7, "anna", 9);
    legacy.records.set(SERVER, await sealLegacy([otherAnna, BOB]));

    const first = await service.load(SERVER);
    expect(first.book.contacts).toEqual([ANNA]);
    expect(first.legacyConflict?.lost).toEqual([otherAnna]);
    expect(legacy.records.size).toBe(1);
    // The user can still change the native book meanwhile.
    const changed = await service.change(SERVER, first.book, [ANNA, contact(3, "Cleo")]);
    expect(changed.contacts).toHaveLength(2);

    const confirmed = await service.discardLegacyConflict(SERVER);
    expect(confirmed.legacyConflict).toBeUndefined();
    expect(confirmed.book.contacts.map((c) => c.name)).toEqual(["Anna", "Cleo", "Bob"]);
    expect(legacy.records.size).toBe(0);
    expect((await service.load(SERVER)).legacyConflict).toBeUndefined();
  });

  it.each([
    ["sealed for another wallet", () => sealLegacy([ANNA], "another-wallet")],
    ["an extractable key", async () => ({ ...(await sealLegacy([ANNA])), key: await subtle.generateKey({ name: "AES-GCM", length: 256 }, true, ["decrypt"]) })],
    ["an 11-byte iv", async () => ({ ...(await sealLegacy([ANNA])), iv: new Uint8Array(11) })],
    ["a number as revision", async () => ({ ...(await sealLegacy([ANNA])), revision: 1 })],
  ])("refuses a record %s as unavailable and keeps it", async (_name, make) => {
    const { legacy, service } = setup();
    legacy.records.set(SERVER, await make());
    expect(await failure(service.load(SERVER))).toBe("unavailable");
    expect(legacy.records.size).toBe(1);
  });

  it("keeps a record that changed after it was decrypted, with a conflict", async () => {
    const { legacy, service } = setup();
    legacy.records.set(SERVER, await sealLegacy([ANNA]));
    legacy.changeBeforeDelete = await sealLegacy([ANNA], SERVER, "legacy-rev-2");
    expect(await failure(service.load(SERVER))).toBe("conflict");
    expect(legacy.records.size).toBe(1);
  });
});

describe("book operations", () => {
  it("refuse a wallet that is not the signed-in one, and a scope that changes during a call", async () => {
    const { service, setSession } = setup();
    setSession("someone-else");
    expect(await failure(service.load(SERVER))).toBe("unavailable");

    let calls = 0;
    const moving = setup({
      publicInfo: () => Promise.resolve(info(++calls > 2 ? "device-key-2" : "device-key-1")),
    });
    expect(await failure(moving.service.load(SERVER))).toBe("unavailable");
  });

  it("pass the native refusals on and turn anything else into unavailable", async () => {
    const refusing = (answer: unknown) =>
      // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
      setup({ readContacts: () => Promise.reject(answer) }).service.load(SERVER);
    expect(await failure(refusing("conflict"))).toBe("conflict");
    expect(await failure(refusing("invalid"))).toBe("invalid");
    expect(await failure(refusing("disk on fire"))).toBe("unavailable");
    const garbage = setup({ readContacts: () => Promise.resolve('{"contacts":[1],"revision":null}') });
    expect(await failure(garbage.service.load(SERVER))).toBe("unavailable");
  });

  it("refuse a change based on a stale revision", async () => {
    const { native, service } = setup();
    const loaded = await service.load(SERVER);
    await native.write(null, contactsJson([BOB]));
    expect(await failure(service.change(SERVER, loaded.book, [ANNA]))).toBe("conflict");
  });

  it("run one after another, a failure not stopping the queue", async () => {
    const order: string[] = [];
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    let reads = 0;
    const { native, service } = setup({
      readContacts: async () => {
        const mine = ++reads;
        order.push(`start ${String(mine)}`);
        if (mine === 1) {
          await gate;
          order.push("end 1");
          // eslint-disable-next-line @typescript-eslint/only-throw-error
          throw "unavailable";
        }
        order.push(`end ${String(mine)}`);
        return native.read();
      },
    });
    const first = failure(service.load(SERVER));
    const second = service.load(SERVER);
    await Promise.resolve();
    release();
    expect(await first).toBe("unavailable");
    await second;
    expect(order.slice(0, 3)).toEqual(["start 1", "end 1", "start 2"]);
  });
});
