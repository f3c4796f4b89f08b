import { invalidRequest, jsonResponse } from "../http";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import type { AuditEventRecord } from "../store";

export const AUDIT_EVENT_TYPES: ReadonlySet<string> = new Set([
  "WALLET_CREATED",
  "WALLET_UNLOCKED",
  "WALLET_LOCKED",
  "TOTP_ENROLLED",
  "TOTP_VERIFIED",
  "RECOVERY_PACKAGE_UPLOADED",
  "RECOVERY_PACKAGE_DELETED",
]);

const EVENT_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const MAX_EVENTS = 100;

function auditEvent(value: unknown, walletId: string): AuditEventRecord {
  if (typeof value !== "object" || value === null) {
    throw invalidRequest("event");
  }
  const { id, type, occurredAt, walletId: eventWallet } = value as Record<string, unknown>;
  if (
    typeof id !== "string" ||
    !EVENT_ID.test(id) ||
    typeof type !== "string" ||
    !AUDIT_EVENT_TYPES.has(type) ||
    typeof occurredAt !== "string" ||
    Number.isNaN(Date.parse(occurredAt)) ||
    eventWallet !== walletId
  ) {
    throw invalidRequest("event");
  }
  return { id: id.toLowerCase(), type, occurredAt, walletId };
}

/** The desktop's security events, uploaded for the signed-in wallet. */
export function auditRoutes(sessions: Sessions): RouteDefinition[] {
  return [
    {
      method: "POST",
      pattern: "/audit/events",
      handler: ({ request, body }) => {
        const { wallet } = sessions.require(request, "factor-optional");
        const events = body().array("events", MAX_EVENTS).map((event) => auditEvent(event, wallet.id));
        // An event sent again is accepted again and kept once.
        for (const event of events) {
          wallet.auditEvents.set(event.id, event);
        }
        return jsonResponse(200, { accepted: true, acceptedCount: events.length });
      },
    },
  ];
}
