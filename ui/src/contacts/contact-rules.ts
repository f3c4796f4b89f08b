// The contact rules both panels apply before anything reaches the native
// book, which checks the same rules again when it writes.
import { bitcoinDestination, privateAddressCheck } from "../payments/address-rules";
import type { BitcoinNetwork } from "../payments/networks";
import { BITCOIN_NETWORKS, isBitcoinNetwork } from "../payments/networks";

export interface Contact {
  readonly id: string;
  readonly name: string;
  readonly privateAddress: string;
  readonly bitcoinAddress: string;
  readonly network: BitcoinNetwork;
}

/** A contact as a form holds it: any texts, no id. */
export interface ContactDraft {
  readonly name: string;
  readonly privateAddress: string;
  readonly bitcoinAddress: string;
  readonly network: string;
}

export type ContactErrorCode = "invalid" | "duplicate" | "conflict" | "unavailable";

export class ContactError extends Error {
  constructor(readonly code: ContactErrorCode) {
    super(code);
    this.name = "ContactError";
  }
}

export const MAX_CONTACTS = 500;
export const MAX_NAME_UNITS = 80;
export const MAX_ADDRESS_LENGTH = 160;

/** Control characters and the bidirectional embedding, override and isolate controls. */
function hasForbiddenCharacter(name: string): boolean {
  for (const char of name) {
    const code = char.codePointAt(0) ?? 0;
    if (code <= 0x1f || (code >= 0x7f && code <= 0x9f) || (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069)) {
      return true;
    }
  }
  return false;
}
const ADDRESS_CHARACTERS = /^[A-Za-z0-9]+$/;

/** The name as comparisons and searches see it: trimmed, NFKC, lower case. */
export function comparableName(name: string): string {
  return name.trim().normalize("NFKC").toLowerCase();
}

function fail(code: ContactErrorCode): never {
  throw new ContactError(code);
}

export type AddressKind = "private" | "bitcoin";

/** An address in its stored form, or "invalid". */
export function normaliseAddress(text: string, kind: AddressKind, network: string): string {
  const trimmed = text.trim();
  if (trimmed.length < 1 || trimmed.length > MAX_ADDRESS_LENGTH || !ADDRESS_CHARACTERS.test(trimmed)) {
    fail("invalid");
  }
  if (kind === "private") {
    const result = privateAddressCheck(trimmed);
    return result.ok ? result.value : fail("invalid");
  }
  const result = bitcoinDestination(trimmed, network);
  return result.ok ? result.value.canonicalAddress : fail("invalid");
}

/** The stored form of a draft's fields, or "invalid". */
export function normaliseContact(draft: ContactDraft): Omit<Contact, "id"> {
  const name = draft.name.trim().normalize("NFC");
  if (name.length < 1 || name.length > MAX_NAME_UNITS || hasForbiddenCharacter(name)) {
    fail("invalid");
  }
  if (!isBitcoinNetwork(draft.network)) {
    fail("invalid");
  }
  const privateAddress = draft.privateAddress.trim() === "" ? "" : normaliseAddress(draft.privateAddress, "private", draft.network);
  const bitcoinAddress = draft.bitcoinAddress.trim() === "" ? "" : normaliseAddress(draft.bitcoinAddress, "bitcoin", draft.network);
  if (privateAddress === "" && bitcoinAddress === "") {
    fail("invalid");
  }
  return { name, privateAddress, bitcoinAddress, network: bitcoinAddress === "" ? "mainnet" : draft.network };
}

export function normalises(draft: ContactDraft): boolean {
  try {
    normaliseContact(draft);
    return true;
  } catch {
    return false;
  }
}

/** The list with `draft` added (new id) or, given an id, replacing that entry in place. */
export function addOrEdit(
  list: readonly Contact[],
  draft: ContactDraft,
  id?: string,
  newId: () => string = () => crypto.randomUUID(),
): Contact[] {
  const fields = normaliseContact(draft);
  const name = comparableName(fields.name);
  if (list.some((contact) => contact.id !== id && comparableName(contact.name) === name)) {
    fail("duplicate");
  }
  if (id !== undefined) {
    const index = list.findIndex((contact) => contact.id === id);
    if (index < 0) {
      fail("conflict");
    }
    return list.map((contact, i) => (i === index ? { id, ...fields } : contact));
  }
  if (list.length >= MAX_CONTACTS) {
    fail("unavailable");
  }
  return [...list, { id: newId(), ...fields }];
}

/** Saves a typed recipient under a name: onto the contact of that name, or as a new one. */
export function saveAddress(
  list: readonly Contact[],
  name: string,
  address: string,
  kind: AddressKind,
  network: string,
  newId?: () => string,
): Contact[] {
  const stored = normaliseAddress(address, kind, network);
  const wanted = comparableName(name);
  const existing = list.find((contact) => comparableName(contact.name) === wanted);
  if (existing !== undefined) {
    if (kind === "private") {
      if (existing.privateAddress !== "" && existing.privateAddress !== stored) {
        fail("conflict");
      }
      return addOrEdit(list, { ...existing, privateAddress: stored }, existing.id, newId);
    }
    if (existing.bitcoinAddress !== "" && (existing.network !== network || existing.bitcoinAddress !== stored)) {
      fail("conflict");
    }
    return addOrEdit(list, { ...existing, bitcoinAddress: stored, network }, existing.id, newId);
  }
  const draft: ContactDraft =
    kind === "private"
      ? { name, privateAddress: stored, bitcoinAddress: "", network: "mainnet" }
      : { name, privateAddress: "", bitcoinAddress: stored, network };
  return addOrEdit(list, draft, undefined, newId);
}

/** The address a contact offers for a kind of payment, or undefined. */
export function addressFor(contact: Contact, kind: AddressKind, network: string | undefined): string | undefined {
  if (kind === "private") {
    return contact.privateAddress === "" ? undefined : contact.privateAddress;
  }
  return contact.bitcoinAddress !== "" && contact.network === network ? contact.bitcoinAddress : undefined;
}

/** The contacts whose name contains the query, sorted by name in the interface locale. */
export function searchContacts(list: readonly Contact[], query: string, locale: string): Contact[] {
  const wanted = comparableName(query);
  const collator = new Intl.Collator(locale);
  return list
    .filter((contact) => comparableName(contact.name).includes(wanted))
    .sort((a, b) => collator.compare(a.name, b.name));
}

/** What is wrong with one field of a draft, as the editor tells it beside that field. */
export type FieldProblem = "nameRequired" | "nameInvalid" | "privateInvalid" | "bitcoinInvalid" | "addressRequired";

export interface DraftProblems {
  readonly name?: FieldProblem;
  readonly privateAddress?: FieldProblem;
  readonly bitcoinAddress?: FieldProblem;
  /** Neither address is given: both address fields are marked. */
  readonly addresses?: FieldProblem;
}

function addressProblem(text: string, kind: AddressKind, network: string): FieldProblem | undefined {
  if (text.trim() === "") {
    return undefined;
  }
  try {
    normaliseAddress(text, kind, network);
    return undefined;
  } catch {
    return kind === "private" ? "privateInvalid" : "bitcoinInvalid";
  }
}

/** Each field's problem, by the same rules as `normaliseContact`: a draft without problems normalises. */
export function draftProblems(draft: ContactDraft): DraftProblems {
  const name = draft.name.trim().normalize("NFC");
  const nameProblem: FieldProblem | undefined =
    name === "" ? "nameRequired" : name.length > MAX_NAME_UNITS || hasForbiddenCharacter(name) ? "nameInvalid" : undefined;
  const privateProblem = addressProblem(draft.privateAddress, "private", draft.network);
  const bitcoinProblem = isBitcoinNetwork(draft.network) ? addressProblem(draft.bitcoinAddress, "bitcoin", draft.network) : "bitcoinInvalid";
  const noAddress = draft.privateAddress.trim() === "" && draft.bitcoinAddress.trim() === "";
  return {
    ...(nameProblem === undefined ? {} : { name: nameProblem }),
    ...(privateProblem === undefined ? {} : { privateAddress: privateProblem }),
    ...(bitcoinProblem === undefined ? {} : { bitcoinAddress: bitcoinProblem }),
    ...(noAddress ? { addresses: "addressRequired" as const } : {}),
  };
}

/**
 * The networks the editor offers: Bitcoin Mainnet, the network the wallet
 * service is configured for (so a regtest or signet address can be saved
 * there), and the edited contact's own network.
 */
export function editorNetworks(configured: string | undefined, current: string): BitcoinNetwork[] {
  return BITCOIN_NETWORKS.filter((network) => network === "mainnet" || network === configured || network === current);
}

/**
 * The editor's start for a new contact: empty, on the network the wallet
 * service is configured for (so a regtest wallet's bcrt1 address is taken
 * as typed), Bitcoin Mainnet while that is not known.
 */
export function newContactDraft(configured: string | undefined): ContactDraft {
  return { name: "", privateAddress: "", bitcoinAddress: "", network: isBitcoinNetwork(configured) ? configured : "mainnet" };
}
