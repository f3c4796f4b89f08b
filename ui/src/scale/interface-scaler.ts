// Applies the interface scale through the desktop program, one request at a
// time, and keeps the chosen value in the page's storage. The program only
// zooms the web view and remembers nothing, so the page re-applies the
// stored value on every load.
import { GuardedStorage, pageStorage } from "../storage/page-storage";
import { invokeNative, isDesktopShell } from "../native/native-wallet";
import type { ScaleStorage } from "./scale-values";
import {
  DEFAULT_INTERFACE_SCALE,
  INTERFACE_SCALE_STORAGE_KEY,
  normaliseInterfaceScale,
  readStoredInterfaceScale,
} from "./scale-values";

/** What one application came to. */
export interface ScaleAnswer {
  /** The scale in force afterwards: the requested one, or the previous one on failure. */
  readonly value: number;
  /** Whether the value is stored on this computer. */
  readonly saved: boolean;
  /** Whether the program took the zoom. */
  readonly applied: boolean;
}

export interface InterfaceScalerOptions {
  /** Asks the program to zoom the web view; rejects when it refuses. */
  readonly setScale: (percent: number) => Promise<unknown>;
  /** Where the value is kept; null where the page may not store anything. */
  readonly storage: () => ScaleStorage | null;
  /** Whether the page can scale at all (it runs inside the desktop program). */
  readonly supported: () => boolean;
}

export class InterfaceScaler {
  private currentValue = DEFAULT_INTERFACE_SCALE;
  private tail: Promise<unknown> = Promise.resolve();

  constructor(private readonly options: InterfaceScalerOptions) {}

  /** The scale last applied with success (100 until then). */
  current(): number {
    return this.currentValue;
  }

  isSupported(): boolean {
    return this.options.supported();
  }

  readStored(): number {
    return readStoredInterfaceScale(this.options.storage());
  }

  /**
   * Applies `requested` (normalised first) after every earlier application
   * has settled, so the program sees the values in the order asked for and
   * the last one asked for is the one left in force.
   */
  apply(requested: unknown): Promise<ScaleAnswer> {
    const value = normaliseInterfaceScale(requested);
    const run = this.tail.then(() => this.applyNow(value));
    this.tail = run;
    return run;
  }

  private async applyNow(value: number): Promise<ScaleAnswer> {
    try {
      await this.options.setScale(value);
    } catch {
      return { value: this.currentValue, saved: false, applied: false };
    }
    this.currentValue = value;
    // A full or refusing storage: the zoom holds for this page load only.
    const saved = new GuardedStorage(this.options.storage).write(INTERFACE_SCALE_STORAGE_KEY, String(value));
    return { value, saved, applied: true };
  }
}

/** The one scaler of the page, shared by the boot step and the Settings section. */
export const interfaceScale = new InterfaceScaler({
  setScale: (percent) => invokeNative("set_interface_scale", { percent }),
  storage: pageStorage,
  // Judged with the bridge's own test: off the program's origin the bridge
  // refuses to send, so a looser test would only offer a slider that fails.
  supported: isDesktopShell,
});

/** Drops a zoom the page set on its own root element (an older build did). */
export function clearInterfaceZoom(root: HTMLElement = document.documentElement): void {
  root.style.removeProperty("zoom");
  root.style.removeProperty("--kel-interface-zoom");
}

/**
 * The boot step, run once before the first render: clears any zoom the page
 * set on itself, then (inside the desktop program) applies the stored scale.
 * The boot does not wait for the answer: it resolves to the application's
 * answer, or to null where the page cannot scale, and never rejects.
 */
export function applyStoredInterfaceScale(
  scaler: InterfaceScaler = interfaceScale,
  root: HTMLElement = document.documentElement,
): Promise<ScaleAnswer | null> {
  clearInterfaceZoom(root);
  return scaler.isSupported() ? scaler.apply(scaler.readStored()) : Promise.resolve(null);
}
