// The funding sentence a route preview shows, in the reader's language.
import type { Locale } from "../../i18n";
import { formatSats } from "../../i18n/numbers";
import type { FundingSplit } from "./route-rules";
import { routeText } from "./route-texts";

/**
 * The sentence for `split`, or "" when the route shows none. `network` is
 * the Bitcoin network the route funds from, by its short name ("Mainnet",
 * "Signet", "Regtest").
 */
export function fundingSentence(locale: Locale, split: FundingSplit, network: string): string {
  if (split.kind === "none") {
    return "";
  }
  if (split.kind === "mainnetOnly") {
    return routeText(locale, "splitMainnetOnly", { network });
  }
  const sats = (value: bigint) => formatSats(locale, value);
  const uses = routeText(locale, "splitUses", {
    privateSats: sats(split.privateSats),
    mainnetSats: sats(split.mainnetSats),
    fundingFee: sats(split.fundingFeeMaxSats),
    privateFunded: sats(split.privateFundedSats),
    mainnetFunded: sats(split.mainnetFundedSats),
    network,
  });
  const tail =
    split.payoutFeeSats === undefined
      ? routeText(locale, "splitDelivery")
      : routeText(locale, "splitPayoutFee", { fee: sats(split.payoutFeeSats) });
  return `${uses} ${tail}`;
}
