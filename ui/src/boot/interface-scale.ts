// The stored interface scale, as far as the boot needs it: read the stored
// percentage and ask the desktop program to zoom the window to it.
import { invokeNative } from "../native/native-wallet";

export const SCALE_STORAGE_KEY = "ombrevale.interface-scale.v1";
export const MIN_SCALE = 75;
export const MAX_SCALE = 125;
export const SCALE_STEP = 5;
export const DEFAULT_SCALE = 100;

export type ScaleStorage = Pick<Storage, "getItem" | "setItem">;

export interface ScaleAnswer {
  readonly value: number;
  readonly saved: boolean;
  readonly applied: boolean;
}

/** `value` when it is a whole multiple of 5 from 75 to 125, else the default. */
export function normaliseScale(value: number): number {
  return Number.isInteger(value) &&
    value >= MIN_SCALE &&
    value <= MAX_SCALE &&
    value % SCALE_STEP === 0
    ? value
    : DEFAULT_SCALE;
}

/** The stored percentage: two or three digits that make a valid scale, else the default. */
export function readStoredScale(storage: ScaleStorage | null): number {
  try {
    const text = storage?.getItem(SCALE_STORAGE_KEY);
    return typeof text === "string" && /^\d{2,3}$/.test(text)
      ? normaliseScale(Number(text))
      : DEFAULT_SCALE;
  } catch {
    return DEFAULT_SCALE;
  }
}

/** Drops a zoom left on the root element by an earlier page. */
export function clearInlineZoom(root: HTMLElement): void {
  root.style.removeProperty("zoom");
  root.style.removeProperty("--kel-interface-zoom");
}

export interface ScaleApplierOptions {
  readonly setScale: (percent: number) => Promise<unknown>;
  readonly storage: ScaleStorage | null;
}

/**
 * Applies scales one at a time, in the order asked: the program zooms the
 * window, then the value becomes current and is stored. A refused zoom
 * changes nothing; a refused store keeps the zoom but answers not saved.
 */
export function createScaleApplier({ setScale, storage }: ScaleApplierOptions) {
  let current = DEFAULT_SCALE;
  let queue: Promise<unknown> = Promise.resolve();

  async function run(value: number): Promise<ScaleAnswer> {
    try {
      await setScale(value);
    } catch {
      return { value: current, saved: false, applied: false };
    }
    current = value;
    try {
      if (!storage) {
        return { value, saved: false, applied: true };
      }
      storage.setItem(SCALE_STORAGE_KEY, String(value));
      return { value, saved: true, applied: true };
    } catch {
      return { value, saved: false, applied: true };
    }
  }

  return {
    apply(requested: number): Promise<ScaleAnswer> {
      const value = normaliseScale(requested);
      const answer = queue.then(() => run(value));
      queue = answer;
      return answer;
    },
    current: () => current,
  };
}

function pageStorage(): ScaleStorage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const pageApplier = createScaleApplier({
  setScale: (percent) => invokeNative("set_interface_scale", { percent }),
  storage: pageStorage(),
});

/** Applies the stored scale to the window; the answer is not needed to go on. */
export function applyStoredInterfaceScale(): Promise<ScaleAnswer> {
  return pageApplier.apply(readStoredScale(pageStorage()));
}
