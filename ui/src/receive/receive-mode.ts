// Where the Bitcoin receive address comes from, or why none can be had now.
import type { OverviewKey } from "../overview/overview-texts";
import type { BitcoinStatus } from "./receive-reads";

export type ReceiveMode = "client-owned" | "legacy-custody";
export type ReceiveModeResult =
  | { readonly ok: true; readonly mode: ReceiveMode }
  | { readonly ok: false; readonly reason: OverviewKey };

export function receiveMode(inShell: boolean, status: BitcoinStatus | undefined): ReceiveModeResult {
  if (!inShell) {
    return { ok: false, reason: "desktopRequired" };
  }
  if (status === undefined) {
    return { ok: false, reason: "statusLoading" };
  }
  if (!status.available) {
    return { ok: false, reason: "statusUnavailable" };
  }
  if (status.configuredNetwork !== status.chain) {
    return { ok: false, reason: "nodeMismatch" };
  }
  if (!status.chainCurrent) {
    return { ok: false, reason: "nodeStale" };
  }
  if (status.chain === "mainnet") {
    return status.nonCustodialReceiveEnabled === true && status.nonCustodialWatchWalletReady === true
      ? { ok: true, mode: "client-owned" }
      : { ok: false, reason: "mainnetWatchWallet" };
  }
  return { ok: true, mode: status.nonCustodialEnabled === true ? "client-owned" : "legacy-custody" };
}

/** Whether client-owned receiving is on for the network: it names the address button. */
export function clientReceivingEnabled(status: BitcoinStatus | undefined): boolean {
  if (status === undefined) {
    return false;
  }
  return status.chain === "mainnet"
    ? status.nonCustodialReceiveEnabled === true && status.nonCustodialWatchWalletReady === true
    : status.nonCustodialEnabled === true;
}

export function chainName(chain: string | undefined): "mainnet" | "signet" | "regtest" | undefined {
  return chain === "mainnet" || chain === "signet" || chain === "regtest" ? chain : undefined;
}

export function addressPrefix(chain: string | undefined): string {
  return chain === "mainnet" ? "bc1" : chain === "signet" ? "tb1" : "bcrt1";
}

export interface WatchSource {
  readonly source: string;
  readonly format: string;
}

/** Where a watch-only wallet's "address" source goes: the private card or the Bitcoin one. */
export function watchAddressSlot(source: WatchSource): "private" | "bitcoin" | undefined {
  if (source.format !== "address") {
    return undefined;
  }
  return source.source.startsWith("umbra") ? "private" : "bitcoin";
}
