// Receiving into custody: addresses the service issues for wallets it keeps.
// (The wallet's own account is registered with the development network.)
import { createHash } from "node:crypto";

import { jsonResponse } from "../http";
import { witnessAddress } from "../private-address";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import { requireActiveWallet } from "../wallet-access";

/** The issued addresses, by wallet id; tests read them. */
export class ReceiveBook {
  readonly issued = new Map<string, string[]>();
}

/** A custody address of a wallet on regtest: a P2WPKH of a hash of the wallet id and a counter. */
export function custodyAddress(walletId: string, index: number): string {
  const program = createHash("sha256").update(`custody:${walletId}:${String(index)}`).digest().subarray(0, 20);
  return witnessAddress("bcrt", 0, program);
}

export function receiveRoutes(sessions: Sessions, book: ReceiveBook = new ReceiveBook()): RouteDefinition[] {
  return [
    {
      method: "POST",
      pattern: "/bitcoin/receive/address",
      handler: ({ request }) => {
        const { wallet } = sessions.require(request, "factor-required");
        requireActiveWallet(wallet);
        const issued = book.issued.get(wallet.id) ?? [];
        const address = custodyAddress(wallet.id, issued.length);
        book.issued.set(wallet.id, [...issued, address]);
        return jsonResponse(200, { address });
      },
    },
  ];
}
