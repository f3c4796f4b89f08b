import { describe, expect, it } from "vitest";

import { addressNetworkName, bitcoinNetworkShortName } from "./networks";

describe("network names", () => {
  it.each([
    ["mainnet", "Bitcoin Mainnet"],
    ["signet", "Testnet/Signet"],
    ["regtest", "Regtest"],
  ] as const)("an address that %s accepts belongs to %s", (network, name) => {
    expect(addressNetworkName(network)).toBe(name);
  });

  it.each([
    ["regtest", "Regtest"],
    ["signet", "Signet"],
    ["mainnet", "Mainnet"],
    [undefined, "Mainnet"],
  ] as const)("the short name of %s is %s", (network, name) => {
    expect(bitcoinNetworkShortName(network)).toBe(name);
  });
});
