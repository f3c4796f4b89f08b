// The book as it crosses the command interface: read strictly, written in the native member order.
import { isUuid } from "../shared/uuid";
import type { Contact } from "./contact-rules";
import { comparableName, ContactError, MAX_CONTACTS, normaliseContact } from "./contact-rules";

export interface Book {
  readonly contacts: readonly Contact[];
  /** 64 lowercase hex digits once stored; null before the first write. */
  readonly revision: string | null;
}

const REVISION = /^[0-9a-f]{64}$/;
const CONTACT_MEMBERS = ["id", "name", "privateAddress", "bitcoinAddress", "network"];

/** A contact list that passes the book rules, normalised; "unavailable" otherwise. */
export function readContactList(value: unknown): Contact[] {
  if (!Array.isArray(value) || value.length > MAX_CONTACTS) {
    throw new ContactError("unavailable");
  }
  const ids = new Set<string>();
  const names = new Set<string>();
  return value.map((item: unknown) => {
    if (typeof item !== "object" || item === null || Array.isArray(item)) {
      throw new ContactError("unavailable");
    }
    const record = item as Record<string, unknown>;
    const { id, name, privateAddress, bitcoinAddress, network } = record;
    if (
      Object.keys(record).some((key) => !CONTACT_MEMBERS.includes(key)) ||
      !isUuid(id) ||
      typeof name !== "string" ||
      typeof privateAddress !== "string" ||
      typeof bitcoinAddress !== "string" ||
      typeof network !== "string" ||
      ids.has(id)
    ) {
      throw new ContactError("unavailable");
    }
    let fields: Omit<Contact, "id">;
    try {
      fields = normaliseContact({ name, privateAddress, bitcoinAddress, network });
    } catch {
      throw new ContactError("unavailable");
    }
    const comparable = comparableName(fields.name);
    if (names.has(comparable)) {
      throw new ContactError("unavailable");
    }
    ids.add(id);
    names.add(comparable);
    return { id, ...fields };
  });
}

/** A book answer of the native side; "unavailable" for anything that breaks the rules. */
export function readBook(text: string): Book {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new ContactError("unavailable");
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new ContactError("unavailable");
  }
  const { contacts, revision } = value as Record<string, unknown>;
  const rev = revision ?? null;
  if (rev !== null && (typeof rev !== "string" || !REVISION.test(rev))) {
    throw new ContactError("unavailable");
  }
  const list = readContactList(contacts);
  if (rev === null && list.length > 0) {
    throw new ContactError("unavailable");
  }
  return { contacts: list, revision: rev };
}

/** The JSON text of a contact list, each contact's members in the native order. */
export function contactsJson(list: readonly Contact[]): string {
  return JSON.stringify(
    list.map(({ id, name, privateAddress, bitcoinAddress, network }) => ({ id, name, privateAddress, bitcoinAddress, network })),
  );
}
