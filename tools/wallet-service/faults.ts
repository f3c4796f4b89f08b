/**
 * A scripted misbehaviour of one endpoint. With `status`, `code` or `error`
 * the endpoint does not run and the fault's own error reply is sent; `body`
 * and `contentType` replace what is sent either way; `delayMs` holds the
 * reply back.
 */
export interface Fault {
  readonly status?: number;
  readonly code?: string;
  readonly error?: string;
  /** Raw body text, sent as is (for instance something that is not JSON). */
  readonly body?: string;
  readonly contentType?: string;
  readonly delayMs?: number;
  /** How many requests it applies to; once unless said otherwise. */
  readonly times?: number;
}

interface Armed {
  readonly fault: Fault;
  remaining: number;
}

/** Faults by endpoint ("POST /auth/challenge"); unknown endpoints are refused when scripted. */
export class FaultTable {
  readonly #armed = new Map<string, Armed>();

  constructor(private readonly routeIds: ReadonlySet<string>) {}

  set(routeId: string, fault: Fault): void {
    if (!this.routeIds.has(routeId)) {
      throw new Error(`no endpoint ${routeId}`);
    }
    const times = fault.times ?? 1;
    if (!(times >= 1)) {
      throw new Error("a fault applies at least once");
    }
    this.#armed.set(routeId, { fault, remaining: times });
  }

  clear(routeId?: string): void {
    if (routeId === undefined) {
      this.#armed.clear();
    } else {
      this.#armed.delete(routeId);
    }
  }

  /** The fault for this request of the endpoint, counting it. */
  take(routeId: string): Fault | undefined {
    const armed = this.#armed.get(routeId);
    if (armed === undefined) {
      return undefined;
    }
    armed.remaining -= 1;
    if (armed.remaining <= 0) {
      this.#armed.delete(routeId);
    }
    return armed.fault;
  }
}

export function replacesEndpoint(fault: Fault): boolean {
  return fault.status !== undefined || fault.code !== undefined || fault.error !== undefined;
}
