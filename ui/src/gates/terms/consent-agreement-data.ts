// Maps the consent program's agreement data onto the terms gate's
// documents. Per language, that data carries the id, display name, source
// file, the text's fingerprint, the review status (written by its generator
// from the owners' approvals beside the texts: the development stand-ins
// are never "OWNER_APPROVED"), the control texts' fingerprint, the control
// texts and the text. The rest is filled in here:
// - termsVersion: the data's version, one for every language;
// - installerCopySha256: the text's fingerprint, because the installer
//   compiles in the same bytes in the same generator run;
// - title and languageSelectorLabel: the gate's own captions;
// - ageClause: the owners have not supplied one yet, so a marked stand-in.
// Data of any other shape gives no documents, which the gate's check
// refuses, so on macOS the gate stays closed rather than show it.
import { AGREEMENT_CAPTIONS } from "./agreement-captions";
import type { AgreementCaptions } from "./agreement-captions";
import type { AgreementData, AgreementDocument } from "./agreement-data";

export const AGE_CLAUSE_STAND_IN = "[Development stand-in: the owners' age clause.]";

export const UNUSABLE_AGREEMENTS: AgreementData = { version: "", documents: [] };

const LANGUAGE_FIELDS = [
  "id",
  "displayName",
  "sourceFile",
  "contentSha256",
  "reviewStatus",
  "labelsSha256",
  "acceptLabel",
  "declineLabel",
  "instruction",
  "text",
] as const;

type ConsentLanguage = Readonly<Record<(typeof LANGUAGE_FIELDS)[number], string>>;

function isConsentLanguage(value: unknown): value is ConsentLanguage {
  if (typeof value !== "object" || value === null) {
    return false;
  }
  const fields = value as Record<string, unknown>;
  return LANGUAGE_FIELDS.every((field) => typeof fields[field] === "string");
}

function captionsFor(id: string): AgreementCaptions {
  return Object.hasOwn(AGREEMENT_CAPTIONS, id)
    ? AGREEMENT_CAPTIONS[id as keyof typeof AGREEMENT_CAPTIONS]
    : AGREEMENT_CAPTIONS["en-US"];
}

function toDocument(language: ConsentLanguage, version: string): AgreementDocument {
  const { title, languageSelectorLabel } = captionsFor(language.id);
  return {
    id: language.id,
    displayName: language.displayName,
    sourceFile: language.sourceFile,
    contentSha256: language.contentSha256,
    labelsSha256: language.labelsSha256,
    installerCopySha256: language.contentSha256,
    reviewStatus: language.reviewStatus,
    termsVersion: version,
    title,
    languageSelectorLabel,
    instruction: language.instruction,
    acceptLabel: language.acceptLabel,
    declineLabel: language.declineLabel,
    ageClause: AGE_CLAUSE_STAND_IN,
    text: language.text,
  };
}

export function agreementDataFromConsent(data: unknown): AgreementData {
  if (typeof data !== "object" || data === null) {
    return UNUSABLE_AGREEMENTS;
  }
  const { version, languages } = data as Record<string, unknown>;
  if (typeof version !== "string" || !Array.isArray(languages) || !languages.every(isConsentLanguage)) {
    return UNUSABLE_AGREEMENTS;
  }
  return { version, documents: languages.map((language) => toDocument(language, version)) };
}
