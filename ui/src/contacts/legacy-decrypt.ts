// Opening a legacy record: strict checks of every member, then AES-GCM with
// the associated data that binds it to its wallet and revision.
import type { Contact } from "./contact-rules";
import { ContactError } from "./contact-rules";
import { readContactList } from "./book-format";
import type { LegacyRecord } from "./legacy-store";
import { MAX_LEGACY_CIPHERTEXT } from "./legacy-store";

export interface OpenedLegacyRecord {
  readonly revision: string;
  readonly iv: Uint8Array;
  readonly ciphertext: Uint8Array;
  readonly contacts: Contact[];
}

function bytesOf(value: unknown): Uint8Array | undefined {
  if (value instanceof Uint8Array) {
    return new Uint8Array(value);
  }
  if (value instanceof ArrayBuffer) {
    return new Uint8Array(value.slice(0));
  }
  return undefined;
}

function isSealingKey(key: unknown): key is CryptoKey {
  if (typeof key !== "object" || key === null || !("algorithm" in key) || !("extractable" in key)) {
    return false;
  }
  const candidate = key as CryptoKey;
  const algorithm = candidate.algorithm as AesKeyAlgorithm;
  return candidate.type === "secret" && !candidate.extractable && algorithm.name === "AES-GCM" && algorithm.length === 256;
}

export function legacyAssociatedData(serverWalletId: string, revision: string): Uint8Array {
  return new TextEncoder().encode(`Ombrevale contacts v1\n${serverWalletId}\n${revision}`);
}

/** The record's contacts, normalised; "unavailable" for any fault. */
export async function openLegacyRecord(
  record: LegacyRecord,
  serverWalletId: string,
  subtle: SubtleCrypto | undefined = globalThis.crypto?.subtle,
): Promise<OpenedLegacyRecord> {
  const iv = bytesOf(record.iv);
  const ciphertext = bytesOf(record.ciphertext);
  if (
    subtle === undefined ||
    typeof record.revision !== "string" ||
    !isSealingKey(record.key) ||
    iv?.length !== 12 ||
    ciphertext === undefined ||
    ciphertext.length > MAX_LEGACY_CIPHERTEXT
  ) {
    throw new ContactError("unavailable");
  }
  let plain: Uint8Array;
  try {
    plain = new Uint8Array(
      await subtle.decrypt(
        { name: "AES-GCM", iv, additionalData: legacyAssociatedData(serverWalletId, record.revision) },
        record.key,
        ciphertext,
      ),
    );
  } catch {
    throw new ContactError("unavailable");
  }
  try {
    const contacts = readContactList(JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(plain)));
    return { revision: record.revision, iv, ciphertext, contacts };
  } catch {
    throw new ContactError("unavailable");
  } finally {
    plain.fill(0);
  }
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

/** Whether a re-read record is still the one that was decrypted. */
export function isSameRecord(opened: OpenedLegacyRecord, record: LegacyRecord): boolean {
  const iv = bytesOf(record.iv);
  const ciphertext = bytesOf(record.ciphertext);
  return (
    record.revision === opened.revision &&
    iv !== undefined &&
    ciphertext !== undefined &&
    sameBytes(iv, opened.iv) &&
    sameBytes(ciphertext, opened.ciphertext)
  );
}
