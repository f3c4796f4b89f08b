// The shape of the licence agreement data the terms gate verifies and shows.
// The data, texts and fingerprints alike, is the deployment's: the consent
// program's agreement data, which `agreements.ts` brings in.

/** The review status a document needs before anyone may accept it. */
export const OWNER_APPROVED = "OWNER_APPROVED";

/** The agreement's languages, in the order the selector lists them. */
export const AGREEMENT_LANGUAGES = [
  "en-US",
  "fr",
  "de",
  "it",
  "es",
  "pt-BR",
  "ru",
  "ja",
  "ko",
  "vi",
  "nl",
  "tr",
  "fa",
  "zh-CN",
] as const;

export interface AgreementDocument {
  /** The language code; also what an acceptance record names as its language. */
  readonly id: string;
  /** The language's own name, for the selector. */
  readonly displayName: string;
  /** The file the text was taken from. */
  readonly sourceFile: string;
  /** Lowercase hexadecimal SHA-256 of `text` as UTF-8. */
  readonly contentSha256: string;
  /**
   * Lowercase hexadecimal SHA-256 of the display name and the ACCEPT,
   * DECLINE and instruction texts, joined by line feeds.
   */
  readonly labelsSha256: string;
  /** Lowercase hexadecimal SHA-256 of the text the installer's consent program shows. */
  readonly installerCopySha256: string;
  /** OWNER_APPROVED once the translation's owner has approved it. */
  readonly reviewStatus: string;
  readonly termsVersion: string;
  readonly title: string;
  readonly languageSelectorLabel: string;
  /** The read-to-end instruction. */
  readonly instruction: string;
  readonly acceptLabel: string;
  readonly declineLabel: string;
  readonly ageClause: string;
  /** The full agreement. */
  readonly text: string;
}

export interface AgreementData {
  readonly version: string;
  readonly documents: readonly AgreementDocument[];
}
