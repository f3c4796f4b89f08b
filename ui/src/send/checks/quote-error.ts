// A route quote refused before its figures could be read: the quote
// check's first rule failed, and its text is the funds check's message.

export class QuoteCheckError extends Error {
  override readonly name = "QuoteCheckError";
}
