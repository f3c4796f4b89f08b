// The one way the screens copy a secret (a recovery key, an authenticator's
// setup key; addresses are not secrets). The desktop program puts it on the
// clipboard and takes it off again 60 s later, when the core locks and when
// the window closes, each time only while the clipboard still holds it: the
// page itself may not read the clipboard, nor write it outside a click, so
// it could do neither check nor clearing. Outside the desktop program there
// is no secret to copy, and the copy fails.
import { copySecretToClipboard } from "../native/native-wallet";

/** Copies `text` as a secret; rejects when the program could not. */
export function copySecret(text: string): Promise<void> {
  return copySecretToClipboard(text);
}
