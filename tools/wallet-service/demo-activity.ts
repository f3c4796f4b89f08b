// A deterministic wallet history for development and end-to-end runs: the
// same items for the same wallet id and start time, enough of them (260) to
// page through, with every kind, status and direction the screens tell apart.
import { createHash } from "node:crypto";

import type { ActivityItem, Balances, WalletRecord } from "./store";

export const DEMO_ACTIVITY_COUNT = 260;
const HOUR_MS = 3_600_000;

const STATUSES = ["completed", "confirmed", "pending", "queued", "processing", "broadcast", "failed", "rejected", "cancelled", "reversed", "secured"];

function numberFrom(seed: string, index: number): number {
  return createHash("sha256").update(`${seed}:${String(index)}`).digest().readUInt32BE(0);
}

/** Item i of a wallet's demonstration history, `hoursBack` hours before `now`. */
function demoItem(walletId: string, index: number, now: number): ActivityItem {
  const n = numberFrom(walletId, index);
  const incoming = n % 3 === 0;
  const kind = n % 5;
  const transactionType = kind < 3 ? "private" : "external-bitcoin";
  // Two thirds completed or confirmed, so analytics has data; the rest spread over the other states.
  const status = n % 3 !== 2 ? (n % 2 === 0 ? "completed" : "confirmed") : (STATUSES[n % STATUSES.length] ?? "pending");
  const sats = BigInt(1000 + (n % 5_000_000));
  const createdAt = new Date(now - index * 37 * HOUR_MS - (n % 3600) * 1000).toISOString();
  const txid = createHash("sha256").update(`tx:${walletId}:${String(index)}`).digest("hex");
  const counterpart = `umbra-counterpart-${String(n % 17)}`;
  const base = {
    id: `demo-${String(index).padStart(4, "0")}-${txid.slice(0, 8)}`,
    direction: incoming ? ("incoming" as const) : ("outgoing" as const),
    type: incoming ? "received" : "sent",
    status,
    transactionType,
    amountSats: (incoming ? sats : -sats).toString(),
    createdAt,
    asset: transactionType === "private" ? "PRIVATE TRANSFER" : "REGTEST BTC",
  };
  if (index % 41 === 7) {
    return {
      ...base,
      id: `balance-route:${txid.slice(0, 16)}`,
      title: "Balance route",
      description: `Route to Bitcoin · TXID ${txid} · network fee: 0.00000450 BTC`,
      authoritativeStatus: index % 2 === 0 ? "BRIDGE_CONFIRMED" : "COMPLETED",
    };
  }
  if (index % 29 === 11) {
    return { ...base, type: "security", title: "New device sign-in", description: "A device signed in", amountSats: "0", asset: "NONE" };
  }
  const title = transactionType === "private" ? (incoming ? "Private transfer received" : "Private transfer sent") : incoming ? "Regtest deposit" : "External Bitcoin Send";
  return {
    ...base,
    title,
    description: `${incoming ? "From" : "Recipient:"} ${counterpart} · TXID ${txid} · ${String(1 + (n % 6))} confirmations`,
  };
}

export function demoActivity(walletId: string, now: number): ActivityItem[] {
  return Array.from({ length: DEMO_ACTIVITY_COUNT }, (_, i) => demoItem(walletId, i, now));
}

export const DEMO_BALANCES: Balances = {
  confirmedDepositSats: 150_000_000n,
  privateSats: 2_500_000n,
  pendingSats: 12_345n,
};

/** Gives a wallet the demonstration balances and history. */
export function seedDemoWallet(wallet: WalletRecord, now: number): void {
  wallet.balances = { ...DEMO_BALANCES };
  wallet.activity = demoActivity(wallet.id, now);
}
