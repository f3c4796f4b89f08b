// The balances the screen already knows from the service, refreshed as the
// Overview refreshes them: the private balance and the wallet's own
// available Bitcoin. Unknown until each read has answered with a decimal.
import { useQuery } from "@tanstack/react-query";

import { getGetBitcoinBalanceQueryOptions } from "../api/client/bitcoin-balance";
import { REFRESH_MS, walletSummaryQueryOptions } from "../overview/service-reads";
import { decimalSats } from "./checks/sats";

export interface KnownBalances {
  readonly privateSats: bigint | undefined;
  readonly bitcoinSats: bigint | undefined;
}

export function useKnownBalances(walletId: string | null): KnownBalances {
  const summary = useQuery(walletSummaryQueryOptions(walletId));
  const bitcoin = useQuery({ ...getGetBitcoinBalanceQueryOptions(walletId), refetchInterval: REFRESH_MS });
  return {
    privateSats: decimalSats(summary.data?.availableSats),
    bitcoinSats: decimalSats(bitcoin.data?.availableSats),
  };
}
