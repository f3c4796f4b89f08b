// Which of the Send screen's views a snapshot shows, decided in one place.
import type { SendSnapshot } from "./send-controller";

export type SendView = "loading" | "unavailable" | "watchOnly" | "status" | "receipt" | "form";

export function sendView(s: SendSnapshot, recoveryOnly: boolean): SendView {
  const busy = s.checking || s.submitting;
  if (s.urlReceipt !== null) {
    return "receipt";
  }
  if (s.openingCheck || (s.loading && s.submitting && s.statusMessage === null)) {
    return "loading";
  }
  const hasStatus = s.record !== null || s.statusMessage !== null || s.recordError !== null;
  if (recoveryOnly) {
    if (!hasStatus) {
      return "unavailable";
    }
    return busy ? "loading" : "status";
  }
  if (s.watchOnly === true) {
    return "watchOnly";
  }
  if (hasStatus) {
    return busy ? "loading" : "status";
  }
  return s.phase === "success" && s.receipt !== null ? "receipt" : "form";
}
