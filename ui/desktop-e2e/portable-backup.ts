// Opens a portable backup file with the test's own code: the record's fixed
// members are checked, the key is Argon2id of the password and the salt
// (64 MiB, 3 passes, 1 lane, 32 bytes), and the payload is AES-256-GCM with
// the suite name as associated data. Nothing of the program's is used.
import { createDecipheriv } from "node:crypto";

import { argon2id } from "./argon2id";

const SUITE = "OMBREVALE-PORTABLE-BACKUP-v1";
const KDF = { name: "Argon2id", memory_kib: 65536, iterations: 3, parallelism: 1 };
const TAG_BYTES = 16;

export interface PortableBackupContents {
  readonly public: { readonly wallet_id?: unknown; readonly wallet_name?: unknown } & Record<string, unknown>;
  readonly private: { readonly mnemonic?: unknown } & Record<string, unknown>;
}

/** Strict standard Base64 of exactly `length` bytes (or any length when omitted). */
function base64(text: unknown, what: string, length?: number): Buffer {
  if (typeof text !== "string" || !/^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$/.test(text)) {
    throw new Error(`${what} is not standard Base64`);
  }
  const bytes = Buffer.from(text, "base64");
  if (bytes.toString("base64") !== text || (length !== undefined && bytes.length !== length)) {
    throw new Error(`${what} is not ${length === undefined ? "canonical" : `${String(length)} bytes`}`);
  }
  return bytes;
}

/** The backup's plaintext, or an error saying which check failed (a wrong password fails the tag). */
export function openPortableBackup(text: string, password: string): PortableBackupContents {
  const record = JSON.parse(text) as Record<string, unknown>;
  const expected = JSON.stringify({ version: 1, crypto_suite: SUITE, kdf: KDF });
  const fixed = JSON.stringify({ version: record.version, crypto_suite: record.crypto_suite, kdf: record.kdf });
  if (fixed !== expected) {
    throw new Error(`unexpected record header ${fixed}`);
  }
  const salt = base64(record.salt, "salt", 16);
  const nonce = base64(record.nonce, "nonce", 12);
  const sealed = base64(record.ciphertext, "ciphertext");
  if (sealed.length < TAG_BYTES) {
    throw new Error("ciphertext shorter than its tag");
  }
  const key = argon2id({
    password: Buffer.from(password, "utf8"),
    salt,
    memoryKib: KDF.memory_kib,
    iterations: KDF.iterations,
    parallelism: KDF.parallelism,
    tagLength: 32,
  });
  const decipher = createDecipheriv("aes-256-gcm", key, nonce);
  decipher.setAAD(Buffer.from(SUITE, "ascii"));
  decipher.setAuthTag(sealed.subarray(sealed.length - TAG_BYTES));
  const plaintext = Buffer.concat([decipher.update(sealed.subarray(0, sealed.length - TAG_BYTES)), decipher.final()]);
  key.fill(0);
  const contents = JSON.parse(plaintext.toString("utf8")) as Record<string, unknown>;
  plaintext.fill(0);
  if (Object.keys(contents).join(",") !== "public,private") {
    throw new Error(`unexpected plaintext members ${Object.keys(contents).join(",")}`);
  }
  return contents as unknown as PortableBackupContents;
}
