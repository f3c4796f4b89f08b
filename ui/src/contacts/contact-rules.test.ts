import { describe, expect, it } from "vitest";

import { bytesToWords, encodeBech32 } from "../payments/bech32";
import type { Contact, ContactDraft } from "./contact-rules";
import {
  addOrEdit,
  addressFor,
  ContactError,
  draftProblems,
  editorNetworks,
  newContactDraft,
  normaliseContact,
  normalises,
  saveAddress,
  searchContacts,
} from "./contact-rules";
import { CONTACTS_TEXTS } from "./contacts-texts";

const umbra = (fill: number) => encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(fill))], "bech32m");
const tb = encodeBech32("tb", [0, ...bytesToWords(new Uint8Array(20).fill(4))], "bech32");
const bc = "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4";

let counter = 0;
const newId = () => `00000000-0000-4000-8000-${String(++counter).padStart(12, "0")}`;
const draft = (fields: Partial<ContactDraft>): ContactDraft => ({
  name: "Anna",
  privateAddress: umbra(1),
  bitcoinAddress: "",
  network: "mainnet",
  ...fields,
});
const code = (work: () => unknown) => {
  try {
    work();
    return undefined;
  } catch (error) {
    return error instanceof ContactError ? error.code : "thrown";
  }
};

describe("contact normalisation", () => {
  it.each([
    ["trims and keeps NFC", draft({ name: "  Cafe\u0301  " }), { name: "Café" }],
    ["only a private address is stored on mainnet", draft({ network: "signet" }), { network: "mainnet" }],
    ["only a signet Bitcoin address keeps signet", draft({ privateAddress: "", bitcoinAddress: tb, network: "signet" }), { network: "signet", bitcoinAddress: tb }],
    ["upper-case Bitcoin address is stored in its canonical form", draft({ bitcoinAddress: bc.toUpperCase() }), { bitcoinAddress: bc }],
    ["a private address is lower-cased", draft({ privateAddress: umbra(1).toUpperCase() }), { privateAddress: umbra(1) }],
  ])("%s", (_name, input, expected) => {
    expect(normaliseContact(input)).toMatchObject(expected);
  });

  it.each([
    ["an empty name", draft({ name: "   " })],
    ["81 characters", draft({ name: "a".repeat(81) })],
    ["a tab inside", draft({ name: "An\tna" })],
    ["a right-to-left override", draft({ name: "An\u202ena" })],
    ["no address", draft({ privateAddress: "" })],
    ["a signet address on mainnet", draft({ bitcoinAddress: tb })],
    ["a regtest contact with a signet address", draft({ privateAddress: "", bitcoinAddress: tb, network: "regtest" })],
    ["an unknown network", draft({ network: "Mainnet" })],
    ["markup as an address", draft({ privateAddress: "<b>x</b>" })],
  ])("refuses %s", (_name, input) => {
    expect(code(() => normaliseContact(input))).toBe("invalid");
  });

  it("accepts a right-to-left mark inside a name", () => {
    expect(normaliseContact(draft({ name: "An\u200fna" })).name).toBe("An\u200fna");
  });
});

describe("adding and editing", () => {
  const anna = addOrEdit([], draft({}), undefined, newId);

  it.each([
    ["anna with blanks", " anna "],
    ["a full-width first letter", "\uff21nna"],
    ["upper case", "ANNA"],
  ])("treats %s as a duplicate of Anna", (_name, name) => {
    expect(code(() => addOrEdit(anna, draft({ name, privateAddress: umbra(2) }), undefined, newId))).toBe("duplicate");
  });

  it("edits in place, keeps the id and may keep its own name", () => {
    const id = anna[0]?.id ?? "";
    const edited = addOrEdit(anna, draft({ name: "anna", privateAddress: umbra(3) }), id, newId);
    expect(edited).toEqual([{ id, name: "anna", privateAddress: umbra(3), bitcoinAddress: "", network: "mainnet" }]);
  });

  it("refuses to edit an id that is gone", () => {
    expect(code(() => addOrEdit(anna, draft({ name: "Bob" }), "gone", newId))).toBe("conflict");
  });

  it("refuses a 501st contact as unavailable", () => {
    const full: Contact[] = Array.from({ length: 500 }, (_, i) => ({
      id: newId(),
      name: `c${String(i)}`,
      privateAddress: umbra(1),
      bitcoinAddress: "",
      network: "mainnet",
    }));
    expect(code(() => addOrEdit(full, draft({ name: "one more" }), undefined, newId))).toBe("unavailable");
  });
});

describe("saving a recipient", () => {
  const list = addOrEdit([], draft({}), undefined, newId);

  it.each([
    ["another private address under an existing name", () => saveAddress(list, "anna", umbra(9), "private", "mainnet"), "conflict"],
    ["the same private address", () => saveAddress(list, "Anna", umbra(1), "private", "mainnet"), undefined],
    ["an invalid address", () => saveAddress(list, "Bob", "nope", "private", "mainnet"), "invalid"],
  ] as const)("%s", (_name, work, expected) => {
    expect(code(work)).toBe(expected);
  });

  it("adds a Bitcoin address with its network to the contact of that name", () => {
    const withSignet = saveAddress(list, "anna", tb, "bitcoin", "signet", newId);
    expect(withSignet[0]).toMatchObject({ bitcoinAddress: tb, network: "signet" });
    expect(code(() => saveAddress(withSignet, "Anna", bc, "bitcoin", "mainnet", newId))).toBe("conflict");
  });

  it("creates a contact for a new name", () => {
    expect(saveAddress(list, "Bob", umbra(5), "private", "signet", newId)[1]).toMatchObject({
      name: "Bob",
      privateAddress: umbra(5),
      network: "mainnet",
    });
  });
});

describe("addresses for a payment and search", () => {
  const list = [
    { id: "1", name: "zoë", privateAddress: umbra(1), bitcoinAddress: tb, network: "signet" },
    { id: "2", name: "Adam", privateAddress: "", bitcoinAddress: bc, network: "mainnet" },
  ] as const satisfies readonly Contact[];

  it("offers a Bitcoin address only on the contact's network", () => {
    expect(addressFor(list[0], "bitcoin", "signet")).toBe(tb);
    expect(addressFor(list[0], "bitcoin", "mainnet")).toBeUndefined();
    expect(addressFor(list[1], "private", "mainnet")).toBeUndefined();
  });

  it("finds by normalised name and sorts by the locale", () => {
    expect(searchContacts(list, "", "en").map((c) => c.name)).toEqual(["Adam", "zoë"]);
    expect(searchContacts(list, " ZOË ", "en").map((c) => c.name)).toEqual(["zoë"]);
  });
});

describe("the editor's messages, field by field", () => {
  const bcrt = encodeBech32("bcrt", [0, ...bytesToWords(new Uint8Array(20).fill(5))], "bech32");
  it.each([
    ["a complete contact", draft({}), {}],
    ["no name", draft({ name: "  " }), { name: "nameRequired" }],
    ["a name with a direction override", draft({ name: "Ann\u202ea" }), { name: "nameInvalid" }],
    ["a broken private address", draft({ privateAddress: "umbra1xyz" }), { privateAddress: "privateInvalid" }],
    ["a signet address on mainnet", draft({ bitcoinAddress: tb }), { bitcoinAddress: "bitcoinInvalid" }],
    ["a regtest address on regtest", draft({ privateAddress: "", bitcoinAddress: bcrt, network: "regtest" }), {}],
    ["no address at all", draft({ privateAddress: "", bitcoinAddress: " " }), { addresses: "addressRequired" }],
    ["an unknown network", draft({ bitcoinAddress: bc, network: "testnet" }), { bitcoinAddress: "bitcoinInvalid" }],
  ] as const)("%s", (_name, fields, problems) => {
    expect(draftProblems(fields)).toEqual(problems);
    // A draft without problems is one that normalises, and the other way round.
    expect(normalises(fields)).toBe(Object.keys(problems).length === 0);
  });
});

describe("the editor's networks", () => {
  it.each([
    ["a mainnet service", "mainnet", "mainnet", ["mainnet"]],
    ["a regtest service", "regtest", "mainnet", ["mainnet", "regtest"]],
    ["a signet service", "signet", "mainnet", ["mainnet", "signet"]],
    ["a service not yet known, editing a regtest contact", undefined, "regtest", ["mainnet", "regtest"]],
    ["a signet service, editing a regtest contact", "signet", "regtest", ["mainnet", "signet", "regtest"]],
    ["a service on a network the book does not know", "testnet", "mainnet", ["mainnet"]],
  ] as const)("%s", (_name, configured, current, offered) => {
    expect(editorNetworks(configured, current)).toEqual(offered);
  });

  it.each([
    ["a regtest service", "regtest", "regtest"],
    ["a signet service", "signet", "signet"],
    ["a mainnet service", "mainnet", "mainnet"],
    ["a service not yet known", undefined, "mainnet"],
    ["a network the book does not know", "testnet", "mainnet"],
  ] as const)("a new contact starts on the configured network: %s", (_name, configured, network) => {
    const start = newContactDraft(configured);
    expect(start.network).toBe(network);
    expect(editorNetworks(configured, start.network)).toContain(network);
  });

  it("takes a regtest wallet's bcrt1 address as typed into a new contact", () => {
    const bcrt = encodeBech32("bcrt", [0, ...bytesToWords(new Uint8Array(20).fill(6))], "bech32");
    const contact = normaliseContact({ ...newContactDraft("regtest"), name: "Node", bitcoinAddress: bcrt });
    expect(contact).toMatchObject({ network: "regtest", bitcoinAddress: bcrt });
  });
});

describe("contact row buttons", () => {
  // The spoken name holds the visible word (letter case aside), so speech input finds the button.
  it.each(Object.entries(CONTACTS_TEXTS))("%s names them with the contact and keeps the visible word", (locale, texts) => {
    const lower = (text: string | undefined) => (text ?? "").toLocaleLowerCase(locale);
    expect(texts?.editNamed).toContain("{name}");
    expect(texts?.removeNamed).toContain("{name}");
    expect(lower(texts?.editNamed.replace("{name}", ""))).toContain(lower(texts?.edit));
    expect(lower(texts?.removeNamed.replace("{name}", ""))).toContain(lower(texts?.remove));
  });
});
