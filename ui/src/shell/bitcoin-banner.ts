// Which warning, if any, the Bitcoin status banner shows.
import type { BitcoinOperationalStatus } from "../api/client/bitcoin-status";
import type { PlaceholderValues, SettingsKey } from "../i18n";
import { formatPercent } from "../i18n/numbers";
import { isolatedOutsideText } from "../shared/outside-text";

export type BannerStatus =
  | { readonly phase: "loading" }
  | { readonly phase: "error" }
  | { readonly phase: "success"; readonly data: unknown };

export interface BannerText {
  readonly key: Extract<
    SettingsKey,
    | "bitcoinStatusUnavailable"
    | "bitcoinUnavailable"
    | "bitcoinRegtestClientSigningReady"
    | "bitcoinNonProduction"
    | "bitcoinNotReady"
    | "bitcoinCatchingUp"
  >;
  readonly values?: PlaceholderValues;
}

// The read is the service's word, not yet checked: every member may be anything.
type Status = Partial<Record<keyof BitcoinOperationalStatus, unknown>>;

function asStatus(data: unknown): Status | undefined {
  return typeof data === "object" && data !== null && !Array.isArray(data) ? data : undefined;
}

/**
 * Verification progress as a percentage with two decimals, as `locale` writes
 * percentages, rounded down: a node still verifying never reads 100.00 %.
 */
function progressText(status: Status, locale: string): string {
  const progress = typeof status.verificationProgress === "number" && Number.isFinite(status.verificationProgress) ? status.verificationProgress : 0;
  // Millionths first, so that a fraction binary cannot hold exactly (0.29)
  // is not taken down a step (28.99).
  const hundredths = Math.floor(Math.round(progress * 1_000_000) / 100);
  return formatPercent(locale, hundredths / 100, { minimum: 2, maximum: 2 });
}

// A network the service names, isolated in the sentence; one it does not
// name at all shows as a dash rather than as the word "undefined".
function networkText(network: unknown): string {
  const text = typeof network === "string" || typeof network === "number" ? isolatedOutsideText(String(network)) : "";
  return text === "" ? "—" : text;
}

/**
 * Whether a client-signed send can go out: inside the desktop program, on an
 * available node, with non-custodial sending enabled, on a test network (or
 * on mainnet with the send switch on).
 */
export function clientSigningReady(status: Status, inDesktopShell: boolean): boolean {
  const network = status.configuredNetwork;
  const mainnetSend = network === "mainnet" && status.nonCustodialSendEnabled === true;
  return (
    inDesktopShell &&
    status.available === true &&
    (status.nonCustodialEnabled === true || mainnetSend) &&
    (network === "regtest" || network === "signet" || mainnetSend)
  );
}

/** The banner's text for a status read, or null when the banner shows nothing. */
export function bitcoinBannerText(read: BannerStatus, inDesktopShell: boolean, locale: string): BannerText | null {
  if (read.phase === "loading") {
    return null;
  }
  const status = read.phase === "success" ? asStatus(read.data) : undefined;
  if (status === undefined) {
    return { key: "bitcoinStatusUnavailable" };
  }
  const available = status.available === true;
  const configured = status.configuredNetwork;
  const chain = status.chain;
  const current = status.chainCurrent === true;
  if (available && configured === "mainnet" && chain === "mainnet" && current) {
    return null;
  }
  if (!available) {
    return { key: "bitcoinUnavailable", values: { progress: progressText(status, locale) } };
  }
  if (configured === "regtest" && clientSigningReady(status, inDesktopShell)) {
    return { key: "bitcoinRegtestClientSigningReady" };
  }
  if (configured !== "mainnet" || chain !== "mainnet") {
    return {
      key: "bitcoinNonProduction",
      values: { configured: networkText(configured), connected: networkText(chain) },
    };
  }
  // Not reached while the quiet case above holds; kept so the order reads as the rules do.
  if (current) {
    return { key: "bitcoinNotReady" };
  }
  return { key: "bitcoinCatchingUp", values: { progress: progressText(status, locale) } };
}
