// The interface scale's allowed values and how the stored one is read.
import type { StorageLike } from "../storage/page-storage";
import { GuardedStorage } from "../storage/page-storage";


export const INTERFACE_SCALE_STORAGE_KEY = "ombrevale.interface-scale.v1";
export const MIN_INTERFACE_SCALE = 75;
export const MAX_INTERFACE_SCALE = 125;
export const INTERFACE_SCALE_STEP = 5;
export const DEFAULT_INTERFACE_SCALE = 100;

export type ScaleStorage = StorageLike;

/** `value` when it is a whole percentage the desktop program accepts, else 100. */
export function normaliseInterfaceScale(value: unknown): number {
  return typeof value === "number" &&
    Number.isInteger(value) &&
    value >= MIN_INTERFACE_SCALE &&
    value <= MAX_INTERFACE_SCALE &&
    value % INTERFACE_SCALE_STEP === 0
    ? value
    : DEFAULT_INTERFACE_SCALE;
}

/**
 * The stored percentage, normalised. Only two or three decimal digits count
 * as a stored value; anything else, or a storage that cannot be read, is 100.
 */
export function readStoredInterfaceScale(storage: ScaleStorage | null): number {
  const text = new GuardedStorage(storage).read(INTERFACE_SCALE_STORAGE_KEY);
  if (text === null || !/^[0-9]{2,3}$/.test(text)) {
    return DEFAULT_INTERFACE_SCALE;
  }
  return normaliseInterfaceScale(Number(text));
}
