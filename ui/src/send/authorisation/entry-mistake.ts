// A mistyped vault password or authenticator code is the user's to correct
// in the same dialog: the authorisation it cancelled is prepared afresh on
// the next submit, where any other failure needs the payment reviewed again.
import { dialogMessage } from "../checks/dialog-text";

/** True when the failure is a wrong vault password or a refused authenticator or backup code. */
export function isEntryMistake(error: unknown): boolean {
  const { key } = dialogMessage(error);
  return key === "txIncorrectPassword" || key === "txInvalidAuthenticator";
}
