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
      "an unavailable node, progress with two decimals",
      read({ ...healthy, available: false, verificationProgress: 0.123456 }),
      true,
      "Bitcoin network unavailable or unverified (verification progress \u206612.35%\u2069). External sending is disabled.",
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
      "Non-production Bitcoin network: configured regtest, connected regtest. External Bitcoin sending is unavailable until the configured network is healthy, current, and authorized.",
    ],
    [
      "regtest without non-custodial sending",
      read({ ...healthy, configuredNetwork: "regtest", chain: "regtest" }),
      true,
      "Non-production Bitcoin network: configured regtest, connected regtest. External Bitcoin sending is unavailable until the configured network is healthy, current, and authorized.",
    ],
    [
      "signet ready for client signing still warns of a test network",
      read({ ...healthy, configuredNetwork: "signet", chain: "signet", nonCustodialEnabled: true }),
      true,
      "Non-production Bitcoin network: configured signet, connected signet. External Bitcoin sending is unavailable until the configured network is healthy, current, and authorized.",
    ],
    [
      "mainnet configured, connected to another chain",
      read({ ...healthy, chain: "test" }),
      true,
      "Non-production Bitcoin network: configured mainnet, connected test. External Bitcoin sending is unavailable until the configured network is healthy, current, and authorized.",
    ],
    [
      "mainnet catching up",
      read({ ...healthy, chainCurrent: false, verificationProgress: 0.99995 }),
      true,
      "Bitcoin Core is catching up with Mainnet (verification progress \u2066100.00%\u2069). External sending is disabled.",
    ],
  ])("%s", (_case, status, inDesktopShell, english) => {
    const text = bitcoinBannerText(status, inDesktopShell, "en-US");
    expect(text === null ? null : translate("en-US", text.key, text.values)).toBe(english);
  });

  it.each([
    ["de", "\u206612,35\u00a0%\u2069"],
    ["tr", "\u2066%12,35\u2069"],
    ["fa", "\u206612.35%\u2069"],
  ])("writes the progress as %s writes a percentage", (locale, progress) => {
    const text = bitcoinBannerText(read({ ...healthy, available: false, verificationProgress: 0.123456 }), true, locale);
    expect(text?.values).toEqual({ progress });
  });
});
