// A payment's route in words ("Bitcoin → Ombrevale Private"): the one place
// they are made, so that the preview, the route's progress, the receipt and
// Activity name a payment alike. A route is named by the ledgers it is paid
// from and the one it reaches; a private credit funded from Bitcoin alone
// names Bitcoin alone, one that also draws on the private balance names both.
import type { Locale } from "../../i18n";
import { directionOf } from "../../i18n";

export const ROUTE_LABELS = [
  "bitcoinToPrivate",
  "jointToPrivate",
  "privateToBitcoin",
  "jointToBitcoin",
  "bitcoinToBitcoin",
  "privateToPrivate",
] as const;
export type RouteLabel = (typeof ROUTE_LABELS)[number];

/** What names a route: its direction as the service names it, and the part the private balance pays. */
export interface RouteShape {
  readonly direction: string;
  /** Satoshis (a decimal text or a number); absent, unreadable or 0 for a route the private balance does not fund. */
  readonly privateContributionSats?: bigint | string | null;
}

function fundsPrivately(sats: RouteShape["privateContributionSats"]): boolean {
  if (typeof sats === "bigint") {
    return sats > 0n;
  }
  return typeof sats === "string" && /^\d+$/.test(sats) && BigInt(sats) > 0n;
}

/** The label of a route; a direction this interface does not route (a private transfer) stays within Ombrevale Private. */
export function routeLabel(shape: RouteShape): RouteLabel {
  switch (shape.direction) {
    case "MAINNET_TO_PRIVATE":
      return fundsPrivately(shape.privateContributionSats) ? "jointToPrivate" : "bitcoinToPrivate";
    case "MIXED_TO_MAINNET":
      return "jointToBitcoin";
    case "PRIVATE_TO_MAINNET":
      return "privateToBitcoin";
    case "MAINNET_TO_MAINNET":
      return "bitcoinToBitcoin";
    default:
      return "privateToPrivate";
  }
}

type Ledger = "bitcoin" | "private";

/** Where each label's payment is paid from (the other ledger first) and where it goes. */
const LEDGERS: Readonly<Record<RouteLabel, { readonly from: readonly Ledger[]; readonly to: Ledger }>> = {
  bitcoinToPrivate: { from: ["bitcoin"], to: "private" },
  jointToPrivate: { from: ["bitcoin", "private"], to: "private" },
  privateToBitcoin: { from: ["private"], to: "bitcoin" },
  jointToBitcoin: { from: ["private", "bitcoin"], to: "bitcoin" },
  bitcoinToBitcoin: { from: ["bitcoin"], to: "bitcoin" },
  privateToPrivate: { from: ["private"], to: "private" },
};

/** "Bitcoin" in the scripts that write it in their own letters; every other language keeps the Latin word. */
const BITCOIN_WORD: Readonly<Partial<Record<Locale, string>>> = {
  ar: "بيتكوين",
  fa: "بیت‌کوین",
  hi: "बिटकॉइन",
  ja: "ビットコイン",
  ko: "비트코인",
  ru: "Биткойн",
  "zh-CN": "比特币",
};

/** The product's name for its private ledger, the same in every language. */
const PRIVATE_NAME = "Ombrevale Private";

/** The route in words in `locale`; the arrow points the way the page reads. */
export function routeLabelText(locale: Locale, label: RouteLabel): string {
  const name = (ledger: Ledger) => (ledger === "private" ? PRIVATE_NAME : (BITCOIN_WORD[locale] ?? "Bitcoin"));
  const arrow = directionOf(locale) === "rtl" ? "←" : "→";
  const { from, to } = LEDGERS[label];
  return `${from.map(name).join(" + ")} ${arrow} ${name(to)}`;
}

/** The words of a route's shape in `locale`. */
export function routeWords(locale: Locale, shape: RouteShape): string {
  return routeLabelText(locale, routeLabel(shape));
}
