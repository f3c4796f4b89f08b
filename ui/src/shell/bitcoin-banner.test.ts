import { describe, expect, it } from "vitest";

import { translate } from "../i18n";
import type { BannerStatus } from "./bitcoin-banner";
import { bitcoinBannerText } from "./bitcoin-banner";

const healthy = {
  available: true,
  configuredNetwork: "mainnet",
  chain: "mainnet",
  chainCurrent: true,
  verificationProgress: 1,
  nonCustodialEnabled: false,
  nonCustodialSendEnabled: false,
};

const read = (data: unknown): BannerStatus => ({ phase: "success", data });

describe("bitcoinBannerText", () => {
  it.each<[string, BannerStatus, boolean, string | null]>([
    ["loading", { phase: "loading" }, true, null],
    ["a failed request", { phase: "error" }, true, "Bitcoin network status could not be verified. External Bitcoin sending is unavailable."],
    ["no data", read(undefined), true, "Bitcoin network status could not be verified. External Bitcoin sending is unavailable."],
    ["a reply that is not a record", read("<html>"), true, "Bitcoin network status could not be verified. External Bitcoin sending is unavailable."],
    ["a healthy mainnet", read(healthy), true, null],
    [
      "an unavailable node, progress with two decimals rounded down",
      read({ ...healthy, available: false, verificationProgress: 0.123456 }),
      true,
      "Bitcoin network unavailable or unverified (verification progress \u206612.34%\u2069). External sending is disabled.",
    ],
    [
      "a progress binary cannot hold exactly is not taken a step down",
      read({ ...healthy, available: false, verificationProgress: 0.29 }),
      true,
      "Bitcoin network unavailable or unverified (verification progress \u206629.00%\u2069). External sending is disabled.",
    ],
    [
      "regtest ready for client signing in the desktop program",
      read({ ...healthy, configuredNetwork: "regtest", chain: "regtest", nonCustodialEnabled: true }),
      true,
      "REGTEST — TEST BITCOIN ONLY. Client-signed External Send is available after local wallet unlock and session authorization. Regtest BTC has no monetary value.",
    ],
    [
      "regtest in a browser",
      read({ ...healthy, configuredNetwork: "regtest", chain: "regtest", nonCustodialEnabled: true }),
      false,
      "Non-production Bitcoin network: configured \u2066regtest\u2069, connected \u2066regtest\u2069. External Bitcoin sending is unavailable until the configured network is healthy, current, and authorized.",
    ],
    [
      "regtest without non-custodial sending",
      read({ ...healthy, configuredNetwork: "regtest", chain: "regtest" }),
      true,
      "Non-production Bitcoin network: configured \u2066regtest\u2069, connected \u2066regtest\u2069. External Bitcoin sending is unavailable until the configured network is healthy, current, and authorized.",
    ],
    [
      "signet ready for client signing still warns of a test network",
      read({ ...healthy, configuredNetwork: "signet", chain: "signet", nonCustodialEnabled: true }),
      true,
      "Non-production Bitcoin network: configured \u2066signet\u2069, connected \u2066signet\u2069. External Bitcoin sending is unavailable until the configured network is healthy, current, and authorized.",
    ],
    [
      "mainnet configured, connected to another chain",
      read({ ...healthy, chain: "test" }),
      true,
      "Non-production Bitcoin network: configured \u2066mainnet\u2069, connected \u2066test\u2069. External Bitcoin sending is unavailable until the configured network is healthy, current, and authorized.",
    ],
    [
      "no network named: a dash, never \"undefined\"",
      read({ ...healthy, configuredNetwork: undefined, chain: null }),
      true,
      "Non-production Bitcoin network: configured —, connected —. External Bitcoin sending is unavailable until the configured network is healthy, current, and authorized.",
    ],
    [
      "mainnet catching up, still verifying: never 100.00%",
      read({ ...healthy, chainCurrent: false, verificationProgress: 0.99996 }),
      true,
      "Bitcoin Core is catching up with Mainnet (verification progress \u206699.99%\u2069). External sending is disabled.",
    ],
    [
      "mainnet catching up, fully verified",
      read({ ...healthy, chainCurrent: false, verificationProgress: 1 }),
      true,
      "Bitcoin Core is catching up with Mainnet (verification progress \u2066100.00%\u2069). External sending is disabled.",
    ],
  ])("%s", (_case, status, inDesktopShell, english) => {
    const text = bitcoinBannerText(status, inDesktopShell, "en-US");
    expect(text === null ? null : translate("en-US", text.key, text.values)).toBe(english);
  });

  it.each([
    ["de", "\u206612,34\u00a0%\u2069"],
    ["tr", "\u2066%12,34\u2069"],
    ["fa", "\u206612.34%\u2069"],
  ])("writes the progress as %s writes a percentage", (locale, progress) => {
    const text = bitcoinBannerText(read({ ...healthy, available: false, verificationProgress: 0.123456 }), true, locale);
    expect(text?.values).toEqual({ progress });
  });

  // The names sit in a sentence of either direction: each isolated, in its own direction.
  it.each([
    ["a name", "regtest", "\u2066regtest\u2069"],
    ["an override", "reg\u202Etest", "\u2066regtest\u2069"],
    ["a right-to-left name", "\u200Fشبكة", "\u2067شبكة\u2069"],
  ])("isolates the network names: %s", (_case, chain, shown) => {
    const text = bitcoinBannerText(read({ ...healthy, configuredNetwork: "regtest", chain }), false, "ar");
    expect(text?.values).toEqual({ configured: "\u2066regtest\u2069", connected: shown });
  });
});
