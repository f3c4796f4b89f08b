// The funding sentence a route preview shows, in the reader's language.
import type { Locale } from "../../i18n";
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
  const uses = routeText(locale, "splitUses", {
    privateSats: split.privateSats.toString(),
    mainnetSats: split.mainnetSats.toString(),
    fundingFee: split.fundingFeeMaxSats.toString(),
    privateFunded: split.privateFundedSats.toString(),
    mainnetFunded: split.mainnetFundedSats.toString(),
    network,
  });
  const tail =
    split.payoutFeeSats === undefined
      ? routeText(locale, "splitDelivery")
      : routeText(locale, "splitPayoutFee", { fee: split.payoutFeeSats.toString() });
  return `${uses} ${tail}`;
}
