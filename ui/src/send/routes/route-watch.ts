// The watch of the active route: every 5 s while a wallet is signed in and
// no authorisation, signing or submission runs, the recorded route (or the
// service's active one) is read and handed to the screen.
import type { IntervalTimers } from "../../shared/timers";
import { every } from "../../shared/timers";
import { sameId } from "../../shared/uuid";
import type { Route } from "./route-model";
import { routeIdOf } from "./route-model";
import { failureText } from "../../shared/outside-text";

export const WATCH_INTERVAL_MS = 5000;
export const IDENTITY_CHANGED = "The original payment identity changed.";
export const CHECK_FAILED = "Unable to check the original payment.";
export const EXISTING_PENDING =
  "An existing payment is pending. Check or resume that original payment before sending again.";

/** The original-payment record as the watch sees it. */
export type WatchedRecord =
  | { readonly kind: "none" }
  | { readonly kind: "route"; readonly routeId: string }
  | { readonly kind: "other" };

export interface RouteWatchPorts {
  readonly timers: IntervalTimers;
  /** True while an authorisation, signing or submission is in progress. */
  busy(): boolean;
  /** Reads the record; throws when it cannot be read. */
  readRecord(): WatchedRecord;
  /** Reads a route through the desktop session, which must be this wallet's. */
  readRoute(routeId: string): Promise<Route>;
  /** The service's active joint-funding route, or null. */
  readActive(): Promise<Route | null>;
  inHistory(routeId: string): boolean;
  /** True when the route's presentation says it no longer shows on Send. */
  released(routeId: string): Promise<boolean>;
  /** Records the route and moves it to the history at once. */
  recordToHistory(route: Route): void;
  /** Makes the route the original payment, with the message the screen shows. */
  adopt(route: Route, message: string): void;
  /** A recorded route that completed or was cancelled (or no longer exists): receipt and history. */
  finish(routeId: string, route: Route | null): void;
  /** A recorded route still on its way: the screen shows it. */
  show(route: Route): void;
  /** A failed round for a recorded route. */
  fail(message: string): void;
}

function sameRecord(a: WatchedRecord, b: WatchedRecord): boolean {
  return a.kind === b.kind && (a.kind !== "route" || (b.kind === "route" && sameId(a.routeId, b.routeId)));
}

/** One watch per signed-in wallet; `dispose()` stops it and drops answers still on their way. */
export class RouteWatch {
  readonly #ports: RouteWatchPorts;
  #stop: (() => void) | undefined;
  #running = false;
  #generation = 0;

  constructor(ports: RouteWatchPorts) {
    this.#ports = ports;
  }

  start(): void {
    if (this.#stop === undefined) {
      this.#stop = every(this.#ports.timers, WATCH_INTERVAL_MS, () => void this.round());
    }
  }

  dispose(): void {
    this.#stop?.();
    this.#stop = undefined;
    this.#generation += 1;
  }

  /** One round; skipped while busy or while the previous round runs. */
  async round(): Promise<void> {
    if (this.#running || this.#ports.busy()) {
      return;
    }
    this.#running = true;
    const generation = this.#generation;
    let record: WatchedRecord = { kind: "none" };
    try {
      record = this.#ports.readRecord();
      if (record.kind === "other") {
        return;
      }
      await this.#check(record, generation);
    } catch (error: unknown) {
      if (generation === this.#generation && record.kind === "route" && this.#current(record)) {
        this.#ports.fail((error instanceof Error && failureText(error)) || CHECK_FAILED);
      }
    } finally {
      this.#running = false;
    }
  }

  #current(record: WatchedRecord): boolean {
    try {
      return sameRecord(record, this.#ports.readRecord());
    } catch {
      return false;
    }
  }

  async #check(record: Exclude<WatchedRecord, { kind: "other" }>, generation: number): Promise<void> {
    const route = record.kind === "route" ? await this.#ports.readRoute(record.routeId) : await this.#ports.readActive();
    if (generation !== this.#generation || !this.#current(record) || this.#ports.busy()) {
      return;
    }
    const routeId = route === null ? undefined : routeIdOf(route);
    if (record.kind === "route" && route !== null && !sameId(routeId, record.routeId)) {
      throw new Error(IDENTITY_CHANGED);
    }
    const finished = route === null || routeId === undefined || route.state === "COMPLETED" || route.state === "CANCELLED";
    if (record.kind === "route") {
      if (finished) {
        this.#ports.finish(record.routeId, route);
      } else {
        this.#ports.show(route);
      }
      return;
    }
    if (route === null || routeId === undefined || finished || this.#ports.inHistory(routeId)) {
      return;
    }
    const released = await this.#ports.released(routeId);
    if (generation !== this.#generation || !this.#current(record)) {
      return;
    }
    if (released) {
      this.#ports.recordToHistory(route);
    } else {
      this.#ports.adopt(route, EXISTING_PENDING);
    }
  }
}
