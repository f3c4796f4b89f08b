import { createHash } from "node:crypto";

import { describe, expect, it } from "vitest";

import { argon2id, blake2b } from "./argon2id";

describe("the end-to-end checks' own Argon2id", () => {
  it.each([0, 3, 128, 129, 300])("BLAKE2b-512 of %i bytes agrees with OpenSSL", (length) => {
    const input = new Uint8Array(length).map((_, i) => i * 7);
    expect(Buffer.from(blake2b(input, 64)).toString("hex")).toBe(createHash("blake2b512").update(input).digest("hex"));
  });

  it("gives RFC 9106's Argon2id test vector (four lanes, secret and associated data)", () => {
    const tag = argon2id({
      password: new Uint8Array(32).fill(1),
      salt: new Uint8Array(16).fill(2),
      secret: new Uint8Array(8).fill(3),
      associatedData: new Uint8Array(12).fill(4),
      memoryKib: 32,
      iterations: 3,
      parallelism: 4,
      tagLength: 32,
    });
    expect(Buffer.from(tag).toString("hex")).toBe("0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
  });
});
