// The unlocked wallet's public description, read once from the desktop program.
import { queryOptions, useQuery } from "@tanstack/react-query";

import { inDesktopShell } from "../api/desktop-shell";
import type { PublicWalletInfo } from "../native/native-wallet";
import { nativeWallet } from "../native/native-wallet";

export function localWalletQueryOptions() {
  return queryOptions({
    queryKey: ["native", "get_public_wallet_info"],
    queryFn: (): Promise<PublicWalletInfo> => nativeWallet.publicInfo(),
    enabled: inDesktopShell(),
    staleTime: Number.POSITIVE_INFINITY,
    retry: false,
  });
}

/** The local wallet's description; undefined outside the desktop program or while it loads. */
export function useLocalWallet() {
  return useQuery(localWalletQueryOptions());
}

export function isWatchOnly(info: PublicWalletInfo | undefined): boolean {
  return info?.wallet_kind === "watch_only";
}
