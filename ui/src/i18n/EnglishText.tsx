// A text shown in English whatever the page's language (a fixed English text,
// a dictionary's English fallback, a message built in English) is marked as
// English and read left to right: in a right-to-left page its punctuation
// would otherwise stand at the wrong end ("Encrypted packages stored on this
// account:" with its colon first) and a screen reader would speak it with
// the page's voice. The one way such a text is marked.

/** The marks of an English text: on an element that holds only English (a block, a field whose placeholder is English). */
export const ENGLISH_MARKS = { lang: "en", dir: "ltr" } as const;

/** `text` marked English and isolated left to right inside whatever surrounds it. */
export function EnglishText({ text }: { readonly text: string }) {
  return <bdi {...ENGLISH_MARKS}>{text}</bdi>;
}

/** A text in the page's language, or marked English when `english` says it fell back to English. */
export function LocalisedText({ text, english }: { readonly text: string; readonly english: boolean }) {
  return english ? <EnglishText text={text} /> : <>{text}</>;
}
