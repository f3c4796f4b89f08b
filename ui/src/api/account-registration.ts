// The service's registration of the wallet's public Bitcoin account, made
// from the program's own record of it: one mapping for Receive, Send and
// the development tools.
import type { PublicBitcoinAccount } from "../native/native-wallet";

export interface AccountRegistration {
  readonly network: string;
  readonly accountXpub: string;
  readonly receiveDescriptor: string;
  readonly changeDescriptor: string;
  readonly firstReceiveAddress: string;
  readonly firstChangeAddress: string;
}

/** The registration of `account`, field for field. */
export function accountRegistration(account: PublicBitcoinAccount): AccountRegistration {
  return {
    network: account.network,
    accountXpub: account.account_xpub,
    receiveDescriptor: account.receive_descriptor,
    changeDescriptor: account.change_descriptor,
    firstReceiveAddress: account.first_receive_address,
    firstChangeAddress: account.first_change_address,
  };
}
