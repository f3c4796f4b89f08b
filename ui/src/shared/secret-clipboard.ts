// The one way the screens copy a secret (a recovery key, an authenticator's
// setup key; addresses are not secrets). The desktop program puts it on the
// clipboard only right after the user's own click, or Enter or Space, in its
// window and only while a wallet is unlocked, and takes it off again 60 s later, whenever
// the wallet session ends (a lock of any kind) and when the window closes,
// each time only while the clipboard still holds it: the page itself may not
// read the clipboard, so it could do neither check nor clearing. Outside the
// desktop program there is no secret to copy, and the copy fails.
import { copySecretToClipboard } from "../native/native-wallet";

/** Copies `text` as a secret; rejects with the program's refusal when it could not. */
export function copySecret(text: string): Promise<void> {
  return copySecretToClipboard(text);
}

/** Why the program refused a copy, as the screens' texts name it (secret-copy-texts.ts). */
export type SecretCopyRefusal = "needsInput" | "locked";

// The program's refusals, as it words them.
const REFUSALS: ReadonlyMap<string, SecretCopyRefusal> = new Map<string, SecretCopyRefusal>([
  ["copy refused: a secret is copied only right after the user's own click, or Enter or Space, in the window", "needsInput"],
  ["copy refused: no wallet is unlocked", "locked"],
]);

/** Why the program refused a copy, or undefined for any other failure. */
export function secretCopyRefusal(failure: unknown): SecretCopyRefusal | undefined {
  return typeof failure === "string" ? REFUSALS.get(failure) : undefined;
}
