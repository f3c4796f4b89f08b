import { readFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { ADDRESS_ERRORS, bitcoinDestination, isValidPrivateAddress, privateAddressCheck } from "./address-rules";
import { bytesToWords, decodeBech32, encodeBech32 } from "./bech32";

interface Vectors {
  readonly valid_bech32: string[];
  readonly valid_bech32m: string[];
  readonly invalid_bech32: { string: string }[];
  readonly invalid_bech32m: { string: string }[];
  readonly valid_address: [string, string][];
  readonly invalid_address: { address: string }[];
}

const vectors = JSON.parse(
  readFileSync(join(__dirname, "../../../tests/vectors/bech32-vectors.json"), "utf8"),
) as Vectors;

const NETWORK_OF_HRP: Record<string, string> = { bc: "mainnet", tb: "signet", bcrt: "regtest" };

describe("bech32 and bech32m checksums (BIP 173, BIP 350)", () => {
  it.each([
    ["bech32", vectors.valid_bech32, vectors.invalid_bech32],
    ["bech32m", vectors.valid_bech32m, vectors.invalid_bech32m],
  ] as const)("%s accepts the valid strings and refuses the invalid ones", (encoding, valid, invalid) => {
    for (const text of valid) {
      expect(decodeBech32(text, encoding), text).toBeDefined();
    }
    for (const { string } of invalid) {
      expect(decodeBech32(string, encoding), JSON.stringify(string)).toBeUndefined();
    }
  });
});

describe("Bitcoin destinations", () => {
  it("read every BIP 350 address that pays a supported script, and refuse the others as unsupported", () => {
    for (const [address, script] of vectors.valid_address) {
      const hrp = address.toLowerCase().slice(0, address.lastIndexOf("1"));
      const network = NETWORK_OF_HRP[hrp] ?? "mainnet";
      const result = bitcoinDestination(address, network);
      const supported = /^(0014.{40}|0020.{64}|5120.{64})$/.test(script);
      if (supported) {
        expect(result.ok && result.value.scriptPubKeyHex, address).toBe(script);
        expect(result.ok && result.value.canonicalAddress, address).toBe(address.toLowerCase());
      } else {
        expect(result, address).toEqual({ ok: false, error: ADDRESS_ERRORS.unsupportedWitness });
      }
    }
  });

  it("refuse every BIP 350 invalid address on every network", () => {
    for (const { address } of vectors.invalid_address) {
      for (const network of ["mainnet", "signet", "regtest"]) {
        expect(bitcoinDestination(address, network).ok, `${address} ${network}`).toBe(false);
      }
    }
  });

  const P2WPKH_UPPER = "BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4";
  const P2WPKH = P2WPKH_UPPER.toLowerCase();
  const TB_P2WSH = "tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7";
  const program32 = new Uint8Array(32).fill(7);
  const V1_IN_BECH32 = encodeBech32("bc", [1, ...bytesToWords(program32)], "bech32");
  const V0_32_IN_BECH32M = encodeBech32("bc", [0, ...bytesToWords(program32)], "bech32m");
  const BCRT = encodeBech32("bcrt", [0, ...bytesToWords(new Uint8Array(20).fill(3))], "bech32");

  it.each([
    ["upper case, lower-cased", P2WPKH_UPPER, "mainnet", { canonicalAddress: P2WPKH, addressType: "p2wpkh" }],
    ["mixed case", `${P2WPKH.slice(0, 10)}${P2WPKH.slice(10).toUpperCase()}`, "mainnet", ADDRESS_ERRORS.mixedCase],
    ["tb1 on signet", TB_P2WSH, "signet", { canonicalAddress: TB_P2WSH, addressType: "p2wsh" }],
    ["tb1 on regtest", TB_P2WSH, "regtest", ADDRESS_ERRORS.networkMismatch],
    ["tb1 on mainnet", TB_P2WSH, "mainnet", ADDRESS_ERRORS.networkMismatch],
    ["bcrt1 on regtest", BCRT, "regtest", { addressType: "p2wpkh" }],
    ["bcrt1 on signet", BCRT, "signet", ADDRESS_ERRORS.networkMismatch],
    ["version 1 in bech32", V1_IN_BECH32, "mainnet", ADDRESS_ERRORS.unsupportedWitness],
    ["version 0 of 32 bytes in bech32m", V0_32_IN_BECH32M, "mainnet", ADDRESS_ERRORS.unsupportedWitness],
    ["13 characters", "1".repeat(13), "mainnet", ADDRESS_ERRORS.invalid],
    ["91 characters", `bc1${"q".repeat(88)}`, "mainnet", ADDRESS_ERRORS.invalid],
    ["a space inside", `bc1q w508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4`, "mainnet", ADDRESS_ERRORS.invalid],
    ["an unknown network", P2WPKH, "testnet", ADDRESS_ERRORS.invalid],
    [
      "mainnet P2PKH",
      "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2",
      "mainnet",
      { addressType: "p2pkh", scriptPubKeyHex: "76a91477bff20c60e522dfaa3350c39b030a5d004e839a88ac" },
    ],
    [
      "mainnet P2SH",
      "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy",
      "mainnet",
      { addressType: "p2sh", scriptPubKeyHex: "a914b472a266d0bd89c13706a4132ccfb16f7c3b9fcb87" },
    ],
    ["mainnet P2PKH on signet", "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2", "signet", ADDRESS_ERRORS.networkMismatch],
    ["a broken base58 checksum", "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN3", "mainnet", ADDRESS_ERRORS.invalid],
  ] as const)("%s", (_name, address, network, expected) => {
    const result = bitcoinDestination(address, network);
    if (typeof expected === "string") {
      expect(result).toEqual({ ok: false, error: expected });
    } else {
      expect(result.ok && result.value).toMatchObject(expected);
    }
  });
});

describe("private addresses", () => {
  const program = new Uint8Array(20).fill(9);
  const valid = encodeBech32("umbra", [1, ...bytesToWords(program)], "bech32m");

  it.each([
    ["a valid address", valid, true],
    ["the same in capitals (checksum holds, stored lower-cased)", valid.toUpperCase(), true],
    ["bech32 instead of bech32m", encodeBech32("umbra", [1, ...bytesToWords(program)], "bech32"), false],
    ["another prefix", encodeBech32("umbrx", [1, ...bytesToWords(program)], "bech32m"), false],
    ["version 0", encodeBech32("umbra", [0, ...bytesToWords(program)], "bech32m"), false],
    ["a 32-byte program", encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(32))], "bech32m"), false],
  ])("%s", (_name, text, ok) => {
    expect(isValidPrivateAddress(text)).toBe(ok);
  });

  it("names the failure and lower-cases the accepted text", () => {
    expect(privateAddressCheck(valid.toUpperCase())).toEqual({ ok: true, value: valid });
    expect(privateAddressCheck(encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(32))], "bech32m"))).toEqual({
      ok: false,
      error: ADDRESS_ERRORS.invalidPrivatePayload,
    });
  });
});
