// A panel's book state for the signed-in wallet, built anew when the wallet changes.
import { useEffect, useState, useSyncExternalStore } from "react";

import type { BookSnapshot } from "./book-state";
import { BookState } from "./book-state";
import { pageBookService } from "./page-book-service";

const NO_BOOK: BookSnapshot = { book: undefined, busy: false, error: undefined, legacyConflict: undefined };
const noSubscription = () => () => undefined;

export function useBookState(serverWalletId: string | null): { state: BookState | undefined; snapshot: BookSnapshot } {
  const [state, setState] = useState<BookState | undefined>(undefined);
  useEffect(() => {
    if (serverWalletId === null) {
      setState(undefined);
      return undefined;
    }
    const next = new BookState(pageBookService, serverWalletId);
    setState(next);
    void next.load();
    return () => next.dispose();
  }, [serverWalletId]);
  const snapshot = useSyncExternalStore(
    state?.subscribe ?? noSubscription,
    state?.snapshot ?? (() => NO_BOOK),
  );
  return { state, snapshot };
}
