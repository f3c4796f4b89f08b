// The three Bitcoin networks the wallet knows and what each one is called.

export const BITCOIN_NETWORKS = ["mainnet", "signet", "regtest"] as const;
export type BitcoinNetwork = (typeof BITCOIN_NETWORKS)[number];

interface NetworkFacts {
  /** Human-readable part of its segregated-witness addresses. */
  readonly hrp: string;
  /** The prefix users see at the start of those addresses. */
  readonly addressPrefix: string;
  readonly p2pkhVersion: number;
  readonly p2shVersion: number;
  readonly displayName: string;
}

export const NETWORK_FACTS: Readonly<Record<BitcoinNetwork, NetworkFacts>> = {
  mainnet: { hrp: "bc", addressPrefix: "bc1", p2pkhVersion: 0, p2shVersion: 5, displayName: "Bitcoin Mainnet" },
  signet: { hrp: "tb", addressPrefix: "tb1", p2pkhVersion: 111, p2shVersion: 196, displayName: "Signet" },
  regtest: { hrp: "bcrt", addressPrefix: "bcrt1", p2pkhVersion: 111, p2shVersion: 196, displayName: "Regtest" },
};

export function isBitcoinNetwork(value: unknown): value is BitcoinNetwork {
  return typeof value === "string" && (BITCOIN_NETWORKS as readonly string[]).includes(value);
}

/**
 * The name a sentence gives the network Bitcoin moves on: the configured
 * network's display name, "Bitcoin Mainnet" while it is not known.
 */
export function bitcoinNetworkName(network: unknown): string {
  return NETWORK_FACTS[isBitcoinNetwork(network) ? network : "mainnet"].displayName;
}

/** The network's short name beside "Ombrevale Private": "Mainnet", "Signet" or "Regtest" ("Mainnet" while unknown). */
export function bitcoinNetworkShortName(network: unknown): string {
  return isBitcoinNetwork(network) && network !== "mainnet" ? NETWORK_FACTS[network].displayName : "Mainnet";
}

/**
 * Where an address that `network`'s rules accept may belong, for a sentence
 * that names it: a tb1 address (and a base58 test address) serves testnet as
 * well as signet, so both are named.
 */
export function addressNetworkName(network: BitcoinNetwork): string {
  return network === "signet" ? "Testnet/Signet" : NETWORK_FACTS[network].displayName;
}
