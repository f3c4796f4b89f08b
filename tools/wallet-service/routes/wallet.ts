import type { Body } from "../body";
import { invalidRequest, jsonResponse, ServiceRefusal } from "../http";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import type { ActivityItem, Balances, WalletRecord } from "../store";
import { requireActiveWallet } from "../wallet-access";

const LOCALES = [
  "en-US", "en-CA", "fr", "fr-CA", "de", "it", "es", "pt-BR", "ru", "hi",
  "ja", "ko", "id", "vi", "tr", "nl", "pl", "fa", "zh-CN", "ar",
];
const FIAT = ["GBP", "EUR", "USD", "JPY", "CNY", "CAD", "CHF", "AUD", "INR", "BRL", "NZD", "SGD", "KRW"];

// Each preference and the values it takes; "ar" is accepted though the
// published language set lacks it, because the interface offers it.
const PREFERENCE_VALUES: Readonly<Record<string, readonly unknown[]>> = {
  theme: ["dark", "light", "system"],
  language: LOCALES,
  preferredFiat: FIAT,
  autoLock: ["never", "15m", "30m", "1h"],
  notificationsEnabled: [true, false],
  incomingTransactionNotifications: [true, false],
  completedTransactionNotifications: [true, false],
  securityNotifications: [true, false],
  updateNotifications: [true, false],
  showTransactionAmounts: [true, false],
};

const SATS_PER_BTC = 100_000_000;
const NETWORK_NAME = "Regtest";

function btc(sats: bigint): number {
  return Number(sats) / SATS_PER_BTC;
}

function summary(wallet: WalletRecord) {
  const b: Balances = wallet.balances;
  return {
    walletId: wallet.id,
    walletName: wallet.pseudonym,
    ombrevaleAddress: wallet.ombrevaleAddress,
    network: NETWORK_NAME,
    btcBalance: btc(b.confirmedDepositSats),
    confirmedDepositSats: b.confirmedDepositSats.toString(),
    privateBalance: btc(b.privateSats),
    availableSats: b.privateSats.toString(),
    pendingBalance: btc(b.pendingSats),
    pendingSats: b.pendingSats.toString(),
  };
}

function changedPreferences(body: Body): Record<string, unknown> {
  const changes: Record<string, unknown> = {};
  for (const name of body.names()) {
    const allowed = PREFERENCE_VALUES[name];
    const value = body.raw(name);
    if (allowed === undefined || !allowed.includes(value)) {
      throw invalidRequest(name);
    }
    changes[name] = value;
  }
  return changes;
}

const SORTS = ["newest", "oldest", "highest", "lowest"];
const PAGE_SIZES = [25, 50, 100];

function positiveInteger(query: URLSearchParams, name: string, fallback: number): number {
  const text = query.get(name);
  if (text === null) {
    return fallback;
  }
  if (!/^[1-9]\d{0,5}$/.test(text)) {
    throw invalidRequest(name);
  }
  return Number(text);
}

function satsParam(query: URLSearchParams, name: string): bigint | undefined {
  const text = query.get(name);
  if (text === null) {
    return undefined;
  }
  if (!/^\d{1,16}$/.test(text)) {
    throw invalidRequest(name);
  }
  return BigInt(text);
}

function timeParam(query: URLSearchParams, name: string): number | undefined {
  const text = query.get(name);
  if (text === null) {
    return undefined;
  }
  const time = Date.parse(text);
  if (Number.isNaN(time)) {
    throw invalidRequest(name);
  }
  return time;
}

function magnitude(item: ActivityItem): bigint {
  const value = BigInt(item.amountSats);
  return value < 0n ? -value : value;
}

function contains(haystack: string, needle: string | null): boolean {
  return needle === null || haystack.toLowerCase().includes(needle.toLowerCase());
}

/** The entry as sent: a payment without a kind of its own is "received" or "sent" by its direction. */
function withKind(item: ActivityItem): ActivityItem {
  return { ...item, type: item.type ?? (item.direction === "incoming" ? "received" : "sent") };
}

/** One page of a wallet's activity, filtered and sorted as the query asks. */
export function activityPage(items: readonly ActivityItem[], query: URLSearchParams) {
  const sort = query.get("sort") ?? "newest";
  if (!SORTS.includes(sort)) {
    throw invalidRequest("sort");
  }
  const page = positiveInteger(query, "page", 1);
  const pageSize = positiveInteger(query, "pageSize", 25);
  if (!PAGE_SIZES.includes(pageSize)) {
    throw invalidRequest("pageSize");
  }
  const from = timeParam(query, "from");
  const to = timeParam(query, "to");
  const exact = satsParam(query, "amountSats");
  const min = satsParam(query, "minAmountSats");
  const max = satsParam(query, "maxAmountSats");
  const type = query.get("type");
  const status = query.get("status");

  const matching = items.filter((item) => {
    const time = Date.parse(item.createdAt);
    const amount = magnitude(item);
    return (
      contains(`${item.title} ${item.description} ${item.id}`, query.get("search")) &&
      contains(item.description, query.get("walletSearch")) &&
      contains(`${item.id} ${item.description}`, query.get("transactionSearch")) &&
      (from === undefined || time >= from) &&
      (to === undefined || time <= to) &&
      (exact === undefined || amount === exact) &&
      (min === undefined || amount >= min) &&
      (max === undefined || amount <= max) &&
      (type === null || item.transactionType === type || item.direction === type) &&
      (status === null || item.status === status)
    );
  });
  const order = (a: ActivityItem, b: ActivityItem): number => {
    switch (sort) {
      case "oldest":
        return Date.parse(a.createdAt) - Date.parse(b.createdAt);
      case "highest":
        return magnitude(b) > magnitude(a) ? 1 : magnitude(b) < magnitude(a) ? -1 : 0;
      case "lowest":
        return magnitude(a) > magnitude(b) ? 1 : magnitude(a) < magnitude(b) ? -1 : 0;
      default:
        return Date.parse(b.createdAt) - Date.parse(a.createdAt);
    }
  };
  const sorted = [...matching].sort(order);
  return {
    items: sorted.slice((page - 1) * pageSize, page * pageSize).map(withKind),
    total: sorted.length,
    page,
  };
}

/**
 * The signed-in wallet's own records: summary, preferences, activity and
 * Bitcoin balance. The activity is the wallet's stored items (a seeded
 * history) followed by what `ledger` tells of the service's own records.
 */
export function walletRoutes(sessions: Sessions, ledger: (wallet: WalletRecord) => readonly ActivityItem[] = () => []): RouteDefinition[] {
  const activeWallet = (request: Parameters<Sessions["require"]>[0]): WalletRecord => {
    const { wallet } = sessions.require(request, "factor-required");
    requireActiveWallet(wallet);
    return wallet;
  };
  return [
    {
      method: "GET",
      pattern: "/wallet/summary",
      handler: ({ request }) => jsonResponse(200, summary(activeWallet(request))),
    },
    {
      method: "GET",
      pattern: "/wallet/preferences",
      handler: ({ request }) => jsonResponse(200, activeWallet(request).preferences),
    },
    {
      method: "PUT",
      pattern: "/wallet/preferences",
      handler: ({ request, body }) => {
        const wallet = activeWallet(request);
        const changes = changedPreferences(body());
        // "never" is stored only by the authorised auto-lock exchange; a plain write may keep it, not set it.
        if (changes.autoLock === "never" && wallet.preferences.autoLock !== "never") {
          throw new ServiceRefusal(403, "AUTO_LOCK_AUTHORIZATION_REQUIRED", "auto-lock never needs authorisation");
        }
        wallet.preferences = { ...wallet.preferences, ...changes };
        return jsonResponse(200, wallet.preferences);
      },
    },
    {
      method: "GET",
      pattern: "/activity",
      handler: ({ request }) => {
        const wallet = activeWallet(request);
        return jsonResponse(200, activityPage([...wallet.activity, ...ledger(wallet)], request.query));
      },
    },
    {
      method: "GET",
      pattern: "/bitcoin/balance",
      handler: ({ request }) => {
        const { balances } = activeWallet(request);
        return jsonResponse(200, {
          availableSats: balances.confirmedDepositSats.toString(),
          confirmedSats: balances.confirmedDepositSats.toString(),
          pendingSats: balances.pendingSats.toString(),
          network: NETWORK_NAME.toLowerCase(),
        });
      },
    },
  ];
}
