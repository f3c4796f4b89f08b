// The toast store shared by whatever shows toasts and the toast area.
import { createContext, useContext, useSyncExternalStore } from "react";

import type { ToastRecord } from "./toast-store";
import { ToastStore } from "./toast-store";

export const ToastStoreContext = createContext<ToastStore>(new ToastStore());

export function useToastStore(): ToastStore {
  return useContext(ToastStoreContext);
}

export function useToasts(): readonly ToastRecord[] {
  const store = useToastStore();
  return useSyncExternalStore(store.subscribe, store.snapshot);
}
