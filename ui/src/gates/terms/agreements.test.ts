import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import consentAgreements from "virtual:consent-agreements";
import { describe, expect, it } from "vitest";

import { AGREEMENT_LANGUAGES } from "./agreement-data";
import { BUILT_IN_AGREEMENTS } from "./agreements";
import { AGE_CLAUSE_STAND_IN, agreementDataFromConsent, UNUSABLE_AGREEMENTS } from "./consent-agreement-data";

// The texts the consent program is built with when no others are named.
const STAND_INS = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../../../consent/agreements");

function sha256(bytes: Buffer | string): string {
  return createHash("sha256").update(bytes).digest("hex");
}

describe("the built-in agreement data", () => {
  it("is the consent program's development set", () => {
    expect(consentAgreements).toMatchObject({ version: "1.0", set: "development" });
    expect(BUILT_IN_AGREEMENTS.version).toBe("1.0");
    expect(BUILT_IN_AGREEMENTS.documents.map((doc) => doc.id)).toEqual(AGREEMENT_LANGUAGES);
  });

  it.each(BUILT_IN_AGREEMENTS.documents.map((doc) => [doc.id, doc] as const))(
    "%s: the file's bytes, fingerprinted by their SHA-256, never approved",
    (id, doc) => {
      expect(doc.sourceFile).toBe(`${id}.txt`);
      const bytes = readFileSync(path.join(STAND_INS, doc.sourceFile));
      expect(Buffer.from(doc.text, "utf8").equals(bytes)).toBe(true);
      expect(doc.contentSha256).toBe(sha256(bytes));
      expect(doc.installerCopySha256).toBe(doc.contentSha256);
      expect(doc.labelsSha256).toBe(
        sha256([doc.displayName, doc.acceptLabel, doc.declineLabel, doc.instruction].join("\n")),
      );
      expect(doc.reviewStatus).toBe("DEVELOPMENT_PLACEHOLDER");
      expect(doc.termsVersion).toBe("1.0");
      expect(doc.ageClause).toBe(AGE_CLAUSE_STAND_IN);
    },
  );

  it("carries the consent program's control texts and the gate's captions", () => {
    expect(BUILT_IN_AGREEMENTS.documents[0]).toMatchObject({
      displayName: "English (United States)",
      title: "Ombrevale Wallet Licence Agreement",
      languageSelectorLabel: "Agreement language",
      instruction: "Read the complete agreement. Scroll to the bottom, then explicitly select ACCEPT.",
      acceptLabel: "ACCEPT",
      declineLabel: "DECLINE",
    });
    expect(BUILT_IN_AGREEMENTS.documents[12]).toMatchObject({ id: "fa", acceptLabel: "موافقم", declineLabel: "مخالفم" });
  });
});

describe("agreement data of another shape", () => {
  const language = (consentAgreements as { languages: readonly Record<string, unknown>[] }).languages[0];

  it.each<[string, unknown]>([
    ["nothing", null],
    ["a text", "agreements"],
    ["a version that is not text", { version: 1, languages: [language] }],
    ["languages that are no list", { version: "1.0", languages: { en: language } }],
    ["a language without its text", { version: "1.0", languages: [{ ...language, text: undefined }] }],
    ["a review status that is not text", { version: "1.0", languages: [{ ...language, reviewStatus: true }] }],
  ])("%s gives no documents", (_case, data) => {
    expect(agreementDataFromConsent(data)).toBe(UNUSABLE_AGREEMENTS);
  });
});
