// Which of the Send screen's views a snapshot shows, decided in one place.
import { namesRoute } from "./routes/route-model";
import { routeProgress } from "./routes/route-rules";
import type { SendSnapshot } from "./send-controller";

export type SendView = "loading" | "unavailable" | "watchOnly" | "status" | "receipt" | "routeProgress" | "routeReceipt" | "form";

/** True while the recorded route's last answer shows it on its way. */
function routeInProgress(s: SendSnapshot): boolean {
  const { record, route } = s;
  return (
    record !== null &&
    record.kind === "balanceRoute" &&
    route !== null &&
    namesRoute(route, record.operationId) &&
    routeProgress(route) !== undefined
  );
}

export function sendView(s: SendSnapshot, recoveryOnly: boolean): SendView {
  const busy = s.checking || s.submitting;
  if (s.urlReceipt !== null) {
    return "receipt";
  }
  if (s.openingCheck || (s.loading && s.submitting && s.statusMessage === null)) {
    return "loading";
  }
  // A route taken up again shows its preview, not the views of the record it is.
  const resuming = s.resuming && !recoveryOnly;
  if (!resuming && !s.submitting && routeInProgress(s)) {
    return "routeProgress";
  }
  if (!resuming && s.routeReceipt !== null) {
    return "routeReceipt";
  }
  const hasStatus = !resuming && (s.record !== null || s.statusMessage !== null || s.recordError !== null);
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
