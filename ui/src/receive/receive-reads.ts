// The Receive screen's service calls, each reply checked against its schema.
import { queryOptions } from "@tanstack/react-query";
import { z } from "zod";

import { customFetch } from "../api/custom-fetch";

export const bitcoinStatusSchema = z.object({
  available: z.boolean(),
  configuredNetwork: z.string(),
  chain: z.string(),
  chainCurrent: z.boolean(),
  blocks: z.number().int().nonnegative().optional(),
  requiredConfirmations: z.number().int().nonnegative().optional(),
  nonCustodialEnabled: z.boolean().optional(),
  nonCustodialReceiveEnabled: z.boolean().optional(),
  nonCustodialWatchWalletReady: z.boolean().optional(),
});
export type BitcoinStatus = z.infer<typeof bitcoinStatusSchema>;

export const receiveAddressSchema = z.object({ address: z.string() });
export const accountRegistrationSchema = z.object({}).passthrough();

export const BITCOIN_STATUS_PATH = "/api/bitcoin/status";

// The node's status is public and the same for every wallet: its key carries no wallet.
export function bitcoinStatusQueryOptions() {
  return queryOptions({
    queryKey: [BITCOIN_STATUS_PATH, "checked"],
    queryFn: async ({ signal }) =>
      bitcoinStatusSchema.parse(await customFetch<unknown>(BITCOIN_STATUS_PATH, { method: "GET", signal })),
  });
}

export interface AccountRegistration {
  readonly network: string;
  readonly accountXpub: string;
  readonly receiveDescriptor: string;
  readonly changeDescriptor: string;
  readonly firstReceiveAddress: string;
  readonly firstChangeAddress: string;
}

export async function registerAccount(account: AccountRegistration): Promise<void> {
  accountRegistrationSchema.parse(
    await customFetch<unknown>("/api/bitcoin/noncustodial/account", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify(account),
    }),
  );
}

export async function issueReceiveAddress(): Promise<string> {
  const reply = await customFetch<unknown>("/api/bitcoin/receive/address", {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: "{}",
  });
  return receiveAddressSchema.parse(reply).address;
}
