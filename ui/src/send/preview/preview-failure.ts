// What a failed preview (or Max) shows. Only a shortage of funds opens the
// funds notice; a refused quote, a refused approval or any other failure is
// a toast with its own text, and a service error also blocks the funds
// check with its funds-check text.
import { ApiRuntimeError } from "../../api/runtime-error";
import { fundsCheckText } from "../checks/funds-text";
import type { ShortageKind } from "../checks/shortage";
import { shortageKind } from "../checks/shortage";
import { failureText } from "../../shared/outside-text";

/** A failure whose text belongs on the recipient field. */
export class RecipientError extends Error {
  override readonly name = "RecipientError";
}

/** A failure that is a shortage of funds. */
export class ShortageError extends Error {
  override readonly name = "ShortageError";
  constructor(
    message: string,
    readonly kind: ShortageKind,
  ) {
    super(message);
  }
}

/** A quote (or a route taken up again) that does not hold up: never a shortage, whatever its words. */
export class QuoteRejected extends Error {
  override readonly name = "QuoteRejected";
}

const RECIPIENT_CODES: ReadonlySet<string> = new Set([
  "INVALID_OMBREVALE_RECIPIENT",
  "OMBREVALE_RECIPIENT_UNAVAILABLE",
  "INVALID_BITCOIN_DESTINATION",
  "BITCOIN_DESTINATION_VALIDATION_UNAVAILABLE",
]);

export const PREVIEW_REJECTED = "The server rejected this transfer preview.";

export type PreviewFailure =
  /** The recipient field shows the text; nothing else. */
  | { readonly kind: "recipient"; readonly message: string }
  /** The funds check is blocked with the text and the funds notice opens. */
  | { readonly kind: "shortage"; readonly message: string; readonly shortage: ShortageKind }
  /**
   * The toast shows `text`; a service error also blocks the funds check
   * with it, and a destination refusal puts the service's words on the
   * recipient field.
   */
  | { readonly kind: "toast"; readonly text: string; readonly blocksFunds: boolean; readonly recipientMessage?: string };

/** What the screen shows for a failed preview, by the first rule that applies. */
export function previewFailure(error: unknown): PreviewFailure {
  if (error instanceof RecipientError) {
    return { kind: "recipient", message: failureText(error) };
  }
  if (error instanceof ShortageError) {
    return { kind: "shortage", message: failureText(error), shortage: error.kind };
  }
  const message = failureText(error);
  if (error instanceof QuoteRejected) {
    return { kind: "toast", text: message === "" ? PREVIEW_REJECTED : message, blocksFunds: false };
  }
  const code = error instanceof ApiRuntimeError ? error.code : undefined;
  const shortage = shortageKind(code, message);
  if (shortage !== undefined) {
    return { kind: "shortage", message: fundsCheckText(error), shortage };
  }
  if (error instanceof ApiRuntimeError) {
    return {
      kind: "toast",
      text: fundsCheckText(error),
      blocksFunds: true,
      ...(code !== undefined && RECIPIENT_CODES.has(code) ? { recipientMessage: message } : {}),
    };
  }
  return { kind: "toast", text: message === "" ? PREVIEW_REJECTED : message, blocksFunds: false };
}
