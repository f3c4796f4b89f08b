// The older browser-side contact book moving into the native one, in
// Chromium: the legacy record is sealed by the page's own WebCrypto under a
// non-extractable AES-GCM key and kept in the page's indexed database as the
// older version kept it; the native book is a fake of the program's. With
// OMBREVALE_SCREENSHOTS set, the confirmation is saved under
// test-results/screens/ to be looked at.
import { mkdirSync } from "node:fs";
import { join } from "node:path";

import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";

import { bytesToWords, encodeBech32 } from "../src/payments/bech32";
import { walletInfo } from "../src/testing/fake-gate-session";
import { SCREENS } from "./screens";
import type { World } from "./support/desktop-world";
import { VARIANTS } from "./support/desktop-world";
import { SERVER_WALLET_ID } from "./support/scripted-service";
import { uiRoot } from "./support/servers";
import { servedProgram } from "./support/served-program";

// A run starts the whole interface; on a busy machine that takes a while.
vi.setConfig({ testTimeout: 120_000 });
const screenshots = process.env.OMBREVALE_SCREENSHOTS ? join(uiRoot, "test-results", "screens", "dark") : null;

/** A contact as the native book stores it, its members in the native order. */
interface StoredContact {
  id: string;
  name: string;
  privateAddress: string;
  bitcoinAddress: string;
  network: string;
}

const umbra = (fill: number) => encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(fill))], "bech32m");
const id = (n: number) => `00000000-0000-4000-8000-${String(n).padStart(12, "0")}`;
// A mainnet address of the BIP173 vectors, in the upper case the older book accepted.
const BITCOIN_UPPER = "BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4";

const ANNA: StoredContact = { id: id(1), name: "Anna", privateAddress: umbra(1), bitcoinAddress: "", network: "mainnet" };
const BOB: StoredContact = { id: id(2), name: "Bob", privateAddress: "", bitcoinAddress: BITCOIN_UPPER.toLowerCase(), network: "mainnet" };
const CARA: StoredContact = { id: id(3), name: "Cara", privateAddress: umbra(3), bitcoinAddress: "", network: "mainnet" };

/** As the older book could hold a contact: untrimmed name, upper-case address, members in another order. */
const loosely = (contact: StoredContact): Record<string, string> => ({
  network: contact.network,
  bitcoinAddress: contact.bitcoinAddress.toUpperCase(),
  privateAddress: contact.privateAddress,
  name: `  ${contact.name} `,
  id: contact.id,
});

const revisionOf = (n: number) => n.toString(16).padStart(64, "0");

/**
 * The program's contact book for the signed-in wallet: whole-list writes
 * against the expected revision; a list that is not already in the book's
 * normal form (trimmed names, lower-case addresses, native member order) is
 * refused, as the program refuses it.
 */
class NativeBook {
  contacts: StoredContact[];
  revision: string | null;
  readonly writes: string[] = [];

  constructor(contacts: StoredContact[]) {
    this.contacts = contacts;
    this.revision = contacts.length === 0 ? null : revisionOf(1);
  }

  text(): string {
    return JSON.stringify({ contacts: this.contacts, revision: this.revision });
  }

  install(world: World): void {
    const wallet = walletInfo();
    const scope = (args: unknown) => {
      const { localWalletId, serverWalletId, devicePublicKey } = args as Record<string, unknown>;
      if (localWalletId !== wallet.wallet_id || serverWalletId !== SERVER_WALLET_ID || devicePublicKey !== wallet.device_public_key) {
        // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
        throw "unavailable";
      }
      return args as { expected: string | null; contacts: string };
    };
    world.native
      .handle("read_contacts_v2", (args) => {
        scope(args);
        return this.text();
      })
      .handle("write_contacts_v2", (args) => {
        const { expected, contacts } = scope(args);
        if (expected !== this.revision) {
          // eslint-disable-next-line @typescript-eslint/only-throw-error
          throw "conflict";
        }
        const list = JSON.parse(contacts) as StoredContact[];
        const normal = list.map((c) => ({
          id: c.id,
          name: c.name.trim(),
          privateAddress: c.privateAddress.toLowerCase(),
          bitcoinAddress: c.bitcoinAddress.toLowerCase(),
          network: c.network,
        }));
        if (JSON.stringify(normal) !== contacts) {
          // eslint-disable-next-line @typescript-eslint/only-throw-error
          throw "invalid";
        }
        this.writes.push(contacts);
        this.contacts = normal;
        this.revision = revisionOf(this.writes.length + 1);
        return this.text();
      });
  }
}

interface LegacySeed {
  readonly serverWalletId: string;
  readonly revision: string;
  readonly plaintext: string;
}

/**
 * Seals the contacts in the page with a fresh non-extractable key and stores
 * the record as the older version did; answers whether the stored key is
 * still non-extractable once read back.
 */
function sealInPage(page: Page, contacts: readonly Record<string, string>[]): Promise<boolean> {
  const seed: LegacySeed = { serverWalletId: SERVER_WALLET_ID, revision: "legacy-rev-7", plaintext: JSON.stringify(contacts) };
  return page.evaluate(async ({ serverWalletId, revision, plaintext }) => {
    const key = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, ["encrypt", "decrypt"]);
    const iv = crypto.getRandomValues(new Uint8Array(12));
    const additionalData = new TextEncoder().encode(`Ombrevale contacts v1\n${serverWalletId}\n${revision}`);
    const ciphertext = await crypto.subtle.encrypt({ name: "AES-GCM", iv, additionalData }, key, new TextEncoder().encode(plaintext));
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open("ombrevale-local-contacts-v1", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("books");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(new Error("open failed"));
    });
    try {
      await new Promise<void>((resolve, reject) => {
        const transaction = db.transaction("books", "readwrite");
        transaction.objectStore("books").put({ revision, key, iv, ciphertext }, serverWalletId);
        transaction.oncomplete = () => resolve();
        transaction.onabort = () => reject(new Error("store failed"));
      });
      const stored = await new Promise<{ key: CryptoKey }>((resolve, reject) => {
        const request = db.transaction("books", "readonly").objectStore("books").get(serverWalletId);
        request.onsuccess = () => resolve(request.result as { key: CryptoKey });
        request.onerror = () => reject(new Error("read failed"));
      });
      return stored.key instanceof CryptoKey && !stored.key.extractable;
    } finally {
      db.close();
    }
  }, seed);
}

/** Whether the older book still holds a record for the wallet. */
function legacyRecordKept(page: Page): Promise<boolean> {
  return page.evaluate(
    (serverWalletId) =>
      new Promise<boolean>((resolve, reject) => {
        const request = indexedDB.open("ombrevale-local-contacts-v1", 1);
        request.onsuccess = () => {
          const db = request.result;
          const read = db.transaction("books", "readonly").objectStore("books").get(serverWalletId);
          read.onsuccess = () => {
            db.close();
            resolve(read.result !== undefined);
          };
          read.onerror = () => reject(new Error("read failed"));
        };
        request.onerror = () => reject(new Error("open failed"));
      }),
    SERVER_WALLET_ID,
  );
}

// Settings' contacts tab, reached as the accessibility check reaches it.
const contactsScreen = SCREENS.find((row) => row.name === "settings-contacts");
const SEED_PATH = "/legacy-seed";

const program = servedProgram();

/**
 * A signed-in wallet whose native book holds `native` and whose page holds
 * the older `legacy` record, with the interface not yet started.
 */
async function worldWith(native: StoredContact[], legacy: readonly Record<string, string>[]): Promise<{ world: World; book: NativeBook }> {
  const variant = VARIANTS[0];
  if (contactsScreen === undefined || variant === undefined) {
    throw new Error("the contacts screen or the dark variant is missing");
  }
  const world = await program.open(variant);
  const book = new NativeBook(native);
  await contactsScreen.arrange?.(world);
  book.install(world);
  // An empty page of the interface's origin, to reach its database before the interface runs.
  await world.page.route(program.origin + SEED_PATH, (route) => route.fulfill({ contentType: "text/html", body: "<!doctype html><title>seed</title>" }));
  await world.page.goto(program.origin + SEED_PATH);
  expect(await sealInPage(world.page, legacy)).toBe(true);
  return { world, book };
}

async function openContacts(world: World): Promise<void> {
  await world.page.goto(program.origin + (contactsScreen?.path ?? "/settings"));
  await contactsScreen?.reach(world);
}

/** The names the contacts tab lists, once it lists `count`. */
async function listedNames(page: Page, count: number): Promise<string[]> {
  const names = page.locator("#settings-panel-contacts ul.rounded-xl > li p.font-medium");
  await expect.poll(() => names.count(), { timeout: 30_000 }).toBe(count);
  return names.allTextContents();
}

describe("the older contact book in Chromium", () => {
  it("is deleted without a write when it holds the native book's contacts", async () => {
    const { world, book } = await worldWith([ANNA, BOB], [loosely(BOB), loosely(ANNA)]);
    try {
      const before = book.text();
      await openContacts(world);
      expect(await listedNames(world.page, 2)).toEqual(["Anna", "Bob"]);
      expect(await legacyRecordKept(world.page)).toBe(false);
      expect(book.writes).toEqual([]);
      expect(book.text()).toBe(before);
      expect(await world.page.locator("#settings-panel-contacts [role=alert]").count()).toBe(0);
    } finally {
      await world.context.close();
    }
  });

  it("becomes the native book, normalised and in its order, when the native book is empty", async () => {
    const { world, book } = await worldWith([], [loosely(CARA), loosely(BOB), loosely(ANNA)]);
    try {
      await openContacts(world);
      expect(await listedNames(world.page, 3)).toEqual(["Anna", "Bob", "Cara"]);
      expect(book.writes).toEqual([JSON.stringify([CARA, BOB, ANNA])]);
      expect(book.contacts).toEqual([CARA, BOB, ANNA]);
      expect(await legacyRecordKept(world.page)).toBe(false);
    } finally {
      await world.context.close();
    }
  });

  it("is deleted only after the user confirms the contacts it would lose", async () => {
    // The older Anna has another address: she cannot join; Cara can.
    const olderAnna = { ...ANNA, id: id(9), privateAddress: umbra(9) };
    const { world, book } = await worldWith([ANNA, BOB], [loosely(olderAnna), loosely(CARA)]);
    const { page } = world;
    try {
      await openContacts(world);
      const notice = page.locator("#settings-panel-contacts [role=alertdialog]");
      await notice.waitFor({ state: "visible" });
      // The native book is shown and nothing is lost yet.
      expect(await listedNames(page, 2)).toEqual(["Anna", "Bob"]);
      expect(await notice.locator("li").allTextContents()).toEqual(["Anna"]);
      expect(book.writes).toEqual([]);
      expect(await legacyRecordKept(page)).toBe(true);
      if (screenshots !== null) {
        mkdirSync(screenshots, { recursive: true });
        await page.screenshot({ path: join(screenshots, "contacts-legacy-conflict.png") });
      }
      // A reload keeps asking, with the older record still there.
      await openContacts(world);
      await notice.waitFor({ state: "visible" });
      expect(await legacyRecordKept(page)).toBe(true);

      await notice.locator("button").click();
      await notice.waitFor({ state: "detached" });
      expect(await listedNames(page, 3)).toEqual(["Anna", "Bob", "Cara"]);
      expect(book.contacts).toEqual([ANNA, BOB, CARA]);
      expect(book.writes).toHaveLength(1);
      expect(await legacyRecordKept(page)).toBe(false);
      expect(await page.locator("#settings-panel-contacts [role=alert]").count()).toBe(0);
    } finally {
      await world.context.close();
    }
  });
});
