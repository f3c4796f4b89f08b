// A refusal of a command that checked the vault password, as the wallet
// screens show it: a wrong password reads as the Send dialog says it, not as
// the core's own words; anything else is shown as the program said it.
import type { Locale } from "../../i18n";
import { dialogMessage } from "../../send/checks/dialog-text";
import { sendText } from "../../send/texts/send-texts";
import { failureText } from "../../shared/outside-text";

export function vaultFailureText(failure: unknown, locale: Locale): string {
  return dialogMessage(failure).key === "txIncorrectPassword" ? sendText(locale, "txIncorrectPassword") : failureText(failure);
}
