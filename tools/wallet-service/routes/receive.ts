// Receiving: the wallet's own Bitcoin account registered for watching, and
// addresses the service issues for wallets it keeps in custody.
import { createHash } from "node:crypto";

import { invalidRequest, jsonResponse } from "../http";
import { witnessAddress } from "../private-address";
import type { RouteDefinition } from "../router";
import type { Sessions } from "../sessions";
import { requireActiveWallet } from "../wallet-access";

export interface RegisteredAccount {
  readonly network: string;
  readonly accountXpub: string;
  readonly receiveDescriptor: string;
  readonly changeDescriptor: string;
  readonly firstReceiveAddress: string;
  readonly firstChangeAddress: string;
}

const ACCOUNT_MEMBERS = [
  "network",
  "accountXpub",
  "receiveDescriptor",
  "changeDescriptor",
  "firstReceiveAddress",
  "firstChangeAddress",
] as const;

/** The registered accounts and issued addresses, by wallet id; tests read them. */
export class ReceiveBook {
  readonly accounts = new Map<string, RegisteredAccount>();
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
      pattern: "/bitcoin/noncustodial/account",
      handler: ({ request, body }) => {
        const { wallet } = sessions.require(request, "factor-required");
        requireActiveWallet(wallet);
        const fields = body();
        const account = Object.fromEntries(ACCOUNT_MEMBERS.map((name) => [name, fields.text(name)])) as unknown as RegisteredAccount;
        if (account.network !== "regtest" || !account.firstReceiveAddress.startsWith("bcrt1")) {
          throw invalidRequest("network");
        }
        book.accounts.set(wallet.id, account);
        return jsonResponse(200, { registered: true, network: account.network, firstReceiveAddress: account.firstReceiveAddress });
      },
    },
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
