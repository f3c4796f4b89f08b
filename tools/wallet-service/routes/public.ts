import { jsonResponse } from "../http";
import type { RouteDefinition } from "../router";

export interface FiatRate {
  readonly currency: string;
  readonly rateMinorPerBtc: string;
  readonly timestamp: string;
  readonly stale: boolean;
}

/** What the service says of the Bitcoin node and the market; tests change it freely. */
export interface MarketState {
  rates: FiatRate[];
  bitcoinStatus: Record<string, unknown>;
}

export function defaultMarket(now: number): MarketState {
  const timestamp = new Date(now).toISOString();
  const rate = (currency: string, rateMinorPerBtc: string): FiatRate => ({
    currency,
    rateMinorPerBtc,
    timestamp,
    stale: false,
  });
  return {
    rates: [rate("USD", "6500000"), rate("GBP", "5100000"), rate("EUR", "6000000"), rate("JPY", "980000000")],
    bitcoinStatus: {
      available: true,
      configuredNetwork: "regtest",
      chain: "regtest",
      chainCurrent: true,
      verificationProgress: 1,
      blocks: 101,
      requiredConfirmations: 1,
      nonCustodialEnabled: true,
      nonCustodialSendEnabled: true,
      nonCustodialReceiveEnabled: true,
      nonCustodialWatchWalletReady: true,
    },
  };
}

/** Reads anyone may make, signed in or not. */
export function publicRoutes(market: MarketState): RouteDefinition[] {
  return [
    { method: "GET", pattern: "/healthz", handler: () => jsonResponse(200, { ok: true }) },
    {
      method: "GET",
      pattern: "/market/btc-rates",
      handler: () => jsonResponse(200, { rates: market.rates }),
    },
    {
      method: "GET",
      pattern: "/bitcoin/status",
      handler: () => jsonResponse(200, market.bitcoinStatus),
    },
  ];
}
