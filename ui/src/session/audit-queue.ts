import type { ApiRequestOptions } from "../api/api-request";
import { auditUploadReply } from "./api/replies";
import { bearerHeader } from "../api/bearer";
import type { GuardedStorage } from "../storage/page-storage";
import { isUuid } from "../shared/uuid";

export const AUDIT_QUEUE_KEY = "ombrevale.audit.queue.v1";
const MAX_EVENTS = 100;

export const AUDIT_EVENT_TYPES = [
  "WALLET_CREATED",
  "WALLET_UNLOCKED",
  "WALLET_LOCKED",
  "TOTP_ENROLLED",
  "TOTP_VERIFIED",
  "RECOVERY_PACKAGE_UPLOADED",
  "RECOVERY_PACKAGE_DELETED",
] as const;

export type AuditEventType = (typeof AUDIT_EVENT_TYPES)[number];

export interface AuditEvent {
  readonly id: string;
  readonly type: AuditEventType;
  /** ISO 8601 time of recording. */
  readonly occurredAt: string;
  /** The server wallet id. */
  readonly walletId: string;
}

export const AUDIT_UPLOAD_DEFERRED =
  "Ombrevale audit upload deferred; retrying on the next authenticated opportunity.";

const TYPES: ReadonlySet<string> = new Set(AUDIT_EVENT_TYPES);

export function isAuditEventType(value: unknown): value is AuditEventType {
  return typeof value === "string" && TYPES.has(value);
}

function nonBlank(value: unknown): value is string {
  return typeof value === "string" && value.trim() !== "";
}

/** The event a stored entry holds, or undefined when the entry is not a valid event. */
function validEvent(entry: unknown): AuditEvent | undefined {
  if (typeof entry !== "object" || entry === null) {
    return undefined;
  }
  const { id, type, occurredAt, walletId } = entry as Record<string, unknown>;
  if (
    !isUuid(id) ||
    !isAuditEventType(type) ||
    !nonBlank(walletId) ||
    !nonBlank(occurredAt) ||
    Number.isNaN(Date.parse(occurredAt))
  ) {
    return undefined;
  }
  return { id, type, occurredAt, walletId };
}

function parseStored(text: string): unknown[] {
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? (value as unknown[]) : [];
  } catch {
    return [];
  }
}

export interface AuditQueueDependencies {
  readonly storage: GuardedStorage;
  /** Wall-clock milliseconds. */
  readonly now: () => number;
  readonly randomUUID: () => string;
  readonly request: <T>(path: string, options: ApiRequestOptions) => Promise<T>;
  readonly warn: (message: string) => void;
}

/**
 * Security events kept locally until the service has taken them: a short list,
 * oldest first, that a failed upload leaves in place for the next one.
 */
export class AuditQueue {
  constructor(private readonly deps: AuditQueueDependencies) {}

  /** The queued events; repairs what is stored when it holds anything else. */
  read(): AuditEvent[] {
    const stored = this.deps.storage.read(AUDIT_QUEUE_KEY) ?? "[]";
    const events = parseStored(stored)
      .map(validEvent)
      .filter((event): event is AuditEvent => event !== undefined)
      .slice(-MAX_EVENTS);
    const text = JSON.stringify(events);
    if (text !== stored) {
      this.deps.storage.write(AUDIT_QUEUE_KEY, text);
    }
    return events;
  }

  record(type: AuditEventType, walletId: string): void {
    if (!isAuditEventType(type) || !nonBlank(walletId)) {
      return;
    }
    const event: AuditEvent = {
      id: this.deps.randomUUID(),
      type,
      occurredAt: new Date(this.deps.now()).toISOString(),
      walletId,
    };
    this.#write([...this.read(), event]);
  }

  /**
   * Sends the wallet's queued events with the session's token. Only a reply
   * that accepts every event sent removes them, and then exactly those: an
   * event recorded while the upload ran waits for the next one.
   */
  async upload(accessToken: string, walletId: string): Promise<void> {
    const events = this.read().filter((event) => event.walletId === walletId);
    if (events.length === 0) {
      return;
    }
    try {
      const reply = await this.deps.request<unknown>("/audit/events", {
        method: "POST",
        headers: { authorization: bearerHeader(accessToken) },
        body: JSON.stringify({ events }),
      });
      if (!isFullAcceptance(reply, events.length)) {
        throw new Error("audit events not accepted");
      }
    } catch {
      this.deps.warn(AUDIT_UPLOAD_DEFERRED);
      return;
    }
    const sent = new Set(events.map((event) => event.id));
    this.#write(this.read().filter((event) => !sent.has(event.id)));
  }

  #write(events: readonly AuditEvent[]): void {
    this.deps.storage.write(AUDIT_QUEUE_KEY, JSON.stringify(events.slice(-MAX_EVENTS)));
  }
}

function isFullAcceptance(reply: unknown, sent: number): boolean {
  const parsed = auditUploadReply.safeParse(reply);
  return parsed.success && parsed.data.accepted && (parsed.data.acceptedCount ?? 0) >= sent;
}
