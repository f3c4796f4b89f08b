// The recent Bitcoin approvals under the Send form: the service's list every
// 5 s, each open approval read again by id for its current state.
import { formatDateTime, formatSats } from "../i18n/numbers";
import type { DesktopSession } from "../session/service-session";
import { ListenerSet } from "../shared/listener-set";
import type { IntervalTimers } from "../shared/timers";
import type { PaymentRequests } from "./payment-requests";
import type { ApprovalSummary } from "./send-api";
import { failureText, withoutBidiControls } from "../shared/outside-text";
import { sameId } from "../shared/uuid";

export const APPROVALS_REFRESH_MS = 5_000;
export const APPROVALS_PAGE_SIZE = 5;
const REREAD_STATES: ReadonlySet<string> = new Set(["SIGNED", "BROADCASTING", "BROADCAST", "CONFLICTED"]);

export type ApprovalRowStatus = "broadcast" | "completed" | "expired" | "cancelled" | "conflicted" | "pending";

export interface ApprovalRow {
  readonly summary: ApprovalSummary;
  readonly state: string;
  readonly txid: string | null;
  readonly status: ApprovalRowStatus;
}

export interface RecentApprovalsSnapshot {
  readonly rows: readonly ApprovalRow[] | null;
  readonly error: string | null;
}

export function approvalRowStatus(state: string): ApprovalRowStatus {
  switch (state) {
    case "BROADCAST":
      return "broadcast";
    case "CONFIRMED":
      return "completed";
    case "EXPIRED":
      return "expired";
    // A cancelled approval is closed: never shown as pending.
    case "CANCELLED":
      return "cancelled";
    case "REJECTED":
    case "CONFLICTED":
      return "conflicted";
    default:
      return "pending";
  }
}

export interface RecentApprovalsEnvironment {
  readonly requests: Pick<PaymentRequests, "approvals" | "approval">;
  readonly session: () => Promise<DesktopSession>;
  readonly timers: IntervalTimers;
}

export class RecentApprovals {
  readonly #env: RecentApprovalsEnvironment;
  readonly #walletId: string;
  readonly #listeners = new ListenerSet();
  #state: RecentApprovalsSnapshot = { rows: null, error: null };
  #generation = 0;
  #stop: (() => void) | undefined;

  constructor(env: RecentApprovalsEnvironment, walletId: string) {
    this.#env = env;
    this.#walletId = walletId;
  }

  readonly subscribe = (listener: () => void): (() => void) => this.#listeners.add(listener);
  readonly snapshot = (): RecentApprovalsSnapshot => this.#state;

  start(): void {
    void this.refresh();
    const handle = this.#env.timers.setInterval(() => void this.refresh(), APPROVALS_REFRESH_MS);
    this.#stop = () => this.#env.timers.clearInterval(handle);
  }

  dispose(): void {
    this.#generation += 1;
    this.#stop?.();
    this.#listeners.clear();
  }

  async refresh(): Promise<void> {
    const generation = ++this.#generation;
    try {
      const session = await this.#env.session();
      if (session.walletId !== this.#walletId) {
        return;
      }
      const list = await this.#env.requests.approvals(session.accessToken);
      const rows = await Promise.all(
        list.map(async (summary): Promise<ApprovalRow> => {
          let state = summary.state;
          let txid = summary.txid ?? null;
          if (REREAD_STATES.has(state)) {
            const current = await this.#env.requests.approval(session.accessToken, summary.approvalId);
            // A read that names another approval, or none, says nothing of this one: the list's own word stays.
            if (sameId(current.approvalId, summary.approvalId)) {
              state = current.state ?? state;
              txid = current.txid ?? txid;
            }
          }
          return { summary, state, txid, status: approvalRowStatus(state) };
        }),
      );
      if (generation === this.#generation) {
        this.#set({ rows, error: null });
      }
    } catch (error) {
      if (generation === this.#generation) {
        const message = error instanceof Error ? failureText(error) : "";
        this.#set({ rows: this.#state.rows, error: message === "" ? "Recent Bitcoin approvals are unavailable." : message });
      }
    }
  }

  #set(state: RecentApprovalsSnapshot): void {
    this.#state = state;
    this.#listeners.notify();
  }
}

/**
 * A time of an approval as the interface locale writes it (medium date,
 * short time, as the Overview does); Unix seconds and milliseconds and ISO
 * texts are read, anything else is shown as it came, without direction
 * characters (a written time keeps the formatter's own marks).
 */
export function approvalTimeText(value: unknown, locale: string): string {
  let time = Number.NaN;
  if (typeof value === "number" && Number.isFinite(value)) {
    time = value < 1e12 ? value * 1000 : value;
  } else if (typeof value === "string") {
    time = Date.parse(value);
  }
  if (Number.isNaN(time)) {
    return typeof value === "string" ? withoutBidiControls(value) : "";
  }
  return formatDateTime(locale, new Date(time), { dateStyle: "medium", timeStyle: "short" });
}

/** A sats amount of an approval as the interface writes sats; "" when it is no decimal amount. */
export function approvalSatsText(value: unknown, locale: string): string {
  const text = typeof value === "number" && Number.isSafeInteger(value) ? String(value) : value;
  return typeof text === "string" && /^\d{1,20}$/.test(text) ? formatSats(locale, BigInt(text)) : "";
}
