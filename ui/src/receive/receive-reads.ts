// The Receive screen's service calls, each reply checked against its schema.
import { z } from "zod";

import type { BitcoinOperationalStatus } from "../api/client/bitcoin-status";
import { getGetBitcoinOperationalStatusQueryOptions } from "../api/client/bitcoin-status";
import type { AccountRegistration } from "../api/account-registration";
import { customFetch } from "../api/custom-fetch";
import { parseReply } from "../api/reply-schema";

export type BitcoinStatus = BitcoinOperationalStatus;

export const receiveAddressSchema = z.object({ address: z.string() });
export const accountRegistrationSchema = z.object({}).passthrough();

export function bitcoinStatusQueryOptions() {
  return getGetBitcoinOperationalStatusQueryOptions();
}

export async function registerAccount(account: AccountRegistration): Promise<void> {
  const url = "/api/bitcoin/noncustodial/account";
  const reply = await customFetch<unknown>(url, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(account),
  });
  parseReply(accountRegistrationSchema, reply, url);
}

export async function issueReceiveAddress(): Promise<string> {
  const url = "/api/bitcoin/receive/address";
  const reply = await customFetch<unknown>(url, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: "{}",
  });
  return parseReply(receiveAddressSchema, reply, url).address;
}
