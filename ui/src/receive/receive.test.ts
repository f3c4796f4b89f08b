import { describe, expect, it, vi } from "vitest";

import { bytesToWords, encodeBech32 } from "../payments/bech32";
import type { PublicBitcoinAccount, PublicWalletInfo } from "../native/native-wallet";
import type { DesktopSession } from "../session/service-session";
import type { ReceiveDependencies } from "./receive-address";
import { AccountNetworkMismatchError, InvalidServiceAddressError, loadReceiveAddresses } from "./receive-address";
import { receiveMode, watchAddressSlot } from "./receive-mode";
import type { BitcoinStatus } from "./receive-reads";

const ready: BitcoinStatus = {
  available: true,
  configuredNetwork: "regtest",
  chain: "regtest",
  chainCurrent: true,
  verificationProgress: 1,
  nonCustodialEnabled: true,
  nonCustodialReceiveEnabled: true,
  nonCustodialWatchWalletReady: true,
};
const mainnet: BitcoinStatus = { ...ready, configuredNetwork: "mainnet", chain: "mainnet" };

describe("receive mode", () => {
  it.each([
    ["outside the desktop program", false, ready, { ok: false, reason: "desktopRequired" }],
    ["no status yet", true, undefined, { ok: false, reason: "statusLoading" }],
    ["status unavailable", true, { ...ready, available: false }, { ok: false, reason: "statusUnavailable" }],
    ["node on another network", true, { ...ready, chain: "signet" }, { ok: false, reason: "nodeMismatch" }],
    ["stale node", true, { ...ready, chainCurrent: false }, { ok: false, reason: "nodeStale" }],
    ["mainnet ready", true, mainnet, { ok: true, mode: "client-owned" }],
    [
      "mainnet without a ready watch wallet",
      true,
      { ...mainnet, nonCustodialWatchWalletReady: false },
      { ok: false, reason: "mainnetWatchWallet" },
    ],
    ["regtest, non-custodial on", true, ready, { ok: true, mode: "client-owned" }],
    ["regtest, non-custodial off", true, { ...ready, nonCustodialEnabled: false }, { ok: true, mode: "legacy-custody" }],
  ] as const)("%s", (_name, inShell, status, expected) => {
    expect(receiveMode(inShell, status)).toEqual(expected);
  });

  it("puts a watch-only address source on the card its prefix names", () => {
    expect(watchAddressSlot({ source: "umbra1xyz", format: "address" })).toBe("private");
    expect(watchAddressSlot({ source: "tb1qxyz", format: "address" })).toBe("bitcoin");
    expect(watchAddressSlot({ source: "tpub...", format: "xpub" })).toBeUndefined();
  });
});

describe("receive addresses", () => {
  const regtestAddress = encodeBech32("bcrt", [0, ...bytesToWords(new Uint8Array(20).fill(1))], "bech32");
  const session = { local: { ombrevale_address: "umbra1private" } as PublicWalletInfo } as DesktopSession;
  const account: PublicBitcoinAccount = {
    network: "regtest",
    account_xpub: "tpubX",
    receive_descriptor: "wpkh(r)",
    change_descriptor: "wpkh(c)",
    first_receive_address: regtestAddress,
    first_change_address: "bcrt1qchange",
  };
  const deps = (overrides: Partial<ReceiveDependencies> = {}): ReceiveDependencies => ({
    session: () => Promise.resolve(session),
    publicBitcoinAccount: () => Promise.resolve(account),
    registerAccount: vi.fn(() => Promise.resolve()),
    issueReceiveAddress: vi.fn(() => Promise.resolve(regtestAddress)),
    ...overrides,
  });

  it("registers the wallet's own account and shows its first receive address", async () => {
    const d = deps();
    await expect(loadReceiveAddresses("client-owned", "regtest", d)).resolves.toEqual({
      privateAddress: "umbra1private",
      bitcoinAddress: regtestAddress,
    });
    expect(d.registerAccount).toHaveBeenCalledWith({
      network: "regtest",
      accountXpub: "tpubX",
      receiveDescriptor: "wpkh(r)",
      changeDescriptor: "wpkh(c)",
      firstReceiveAddress: regtestAddress,
      firstChangeAddress: "bcrt1qchange",
    });
  });

  it("refuses an account of another network", async () => {
    const d = deps({ publicBitcoinAccount: () => Promise.resolve({ ...account, network: "signet" }) });
    await expect(loadReceiveAddresses("client-owned", "regtest", d)).rejects.toThrow(
      new AccountNetworkMismatchError("signet", "regtest"),
    );
    expect(d.registerAccount).not.toHaveBeenCalled();
  });

  it.each([
    ["a mainnet address", "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4"],
    ["markup", "<img src=x onerror=alert(1)>"],
  ])("never shows an issued address that is not of the network: %s", async (_name, issued) => {
    const d = deps({ issueReceiveAddress: () => Promise.resolve(issued) });
    await expect(loadReceiveAddresses("legacy-custody", "regtest", d)).rejects.toBeInstanceOf(InvalidServiceAddressError);
  });

  it("asks the service for an address in legacy custody", async () => {
    const d = deps();
    await expect(loadReceiveAddresses("legacy-custody", "regtest", d)).resolves.toEqual({
      privateAddress: "umbra1private",
      bitcoinAddress: regtestAddress,
    });
    expect(d.registerAccount).not.toHaveBeenCalled();
  });
});
