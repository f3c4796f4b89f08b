// How the service presents a payment the desktop submitted: whether it still
// belongs on the Send screen, from its state and its age.
import type { Clock } from "../clock";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import { paymentSession } from "../payment-access";
import type { Payments } from "../payments";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import type { Store } from "../store";

/** An external payment stops holding up Send this long after it was made. */
export const EXTERNAL_HOLD_MS = 10_800_000;

export interface Presented {
  readonly state: string;
  readonly direction: string;
  readonly createdAt: number;
  readonly completed: boolean;
}

export function presentation(walletId: string, kind: string, operationId: string, payment: Presented, now: number) {
  const external = payment.direction.endsWith("_TO_MAINNET");
  const expired = external && now - payment.createdAt >= EXTERNAL_HOLD_MS;
  return {
    version: 1,
    walletId,
    kind,
    operationId,
    state: payment.state,
    direction: payment.direction,
    createdAt: new Date(payment.createdAt).toISOString(),
    serverNow: new Date(now).toISOString(),
    external,
    completed: payment.completed,
    showOnSend: !payment.completed && !expired,
    externalSendDeadline: external ? new Date(payment.createdAt + EXTERNAL_HOLD_MS).toISOString() : null,
    reason: payment.completed ? "VERIFIED_COMPLETION" : expired ? "EXTERNAL_THREE_HOURS" : "PENDING",
    financialStateChanged: false,
    statusCheckIntervalSeconds: 120,
  };
}

export function presentationRoutes(
  store: Store,
  sessions: Sessions,
  clock: Clock,
  payments: Payments,
  routePresented?: (walletId: string, routeId: string) => Presented | undefined,
): RouteDefinition[] {
  return [
    {
      method: "GET",
      pattern: "/payments/presentation/:kind/:operationId",
      handler: ({ request, params }) => {
        const { wallet } = paymentSession(sessions, store, request);
        const kind = params.kind ?? "";
        const id = params.operationId ?? "";
        let payment: Presented | undefined;
        if (kind === "bitcoinClient") {
          const approval = payments.approval(id, wallet.id);
          payment = {
            state: approval.state,
            direction: "MAINNET_TO_MAINNET",
            createdAt: approval.createdAt,
            completed: approval.state === "CONFIRMED",
          };
        } else if (kind === "private") {
          const transfer = payments.transfer(id, wallet.id);
          payment =
            transfer === undefined
              ? undefined
              : {
                  state: transfer.status.toUpperCase(),
                  direction: "PRIVATE_TO_PRIVATE",
                  createdAt: transfer.createdAt,
                  completed: transfer.status === "completed",
                };
        } else if (kind === "balanceRoute" && routePresented !== undefined) {
          payment = routePresented(wallet.id, id);
        } else {
          throw invalidRequest("kind");
        }
        if (payment === undefined) {
          throw new ServiceRefusal(404, "PAYMENT_NOT_FOUND", "no such payment");
        }
        return jsonResponse(200, presentation(wallet.id, kind, id, payment, clock.now()));
      },
    },
  ];
}
