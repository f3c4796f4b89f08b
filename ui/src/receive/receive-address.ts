// Getting the receive addresses: the wallet's own first BIP84 address,
// registered with the service, or one the service issues. Every Bitcoin
// address is checked against the configured network before it is shown.
import { accountRegistration } from "../api/account-registration";
import { bitcoinDestination } from "../payments/address-rules";
import type { DesktopSession } from "../session/service-session";
import type { ReceiveMode } from "./receive-mode";
import type { issueReceiveAddress, registerAccount } from "./receive-reads";
import type { PublicBitcoinAccount } from "../native/native-wallet";

export interface ReceiveAddresses {
  readonly privateAddress: string;
  readonly bitcoinAddress: string;
}

export interface ReceiveDependencies {
  session(): Promise<DesktopSession>;
  publicBitcoinAccount(network: string): Promise<PublicBitcoinAccount>;
  registerAccount: typeof registerAccount;
  issueReceiveAddress: typeof issueReceiveAddress;
}

/** Thrown for an address that is not one of the configured network. */
export class InvalidServiceAddressError extends Error {
  constructor(readonly network: string) {
    super("invalid receive address");
    this.name = "InvalidServiceAddressError";
  }
}

export class AccountNetworkMismatchError extends Error {
  constructor(returned: string, requested: string) {
    super(`Native wallet returned a ${returned} account for ${requested}`);
    this.name = "AccountNetworkMismatchError";
  }
}

function checkedAddress(address: string, network: string): string {
  const result = bitcoinDestination(address, network);
  if (!result.ok) {
    throw new InvalidServiceAddressError(network);
  }
  return result.value.canonicalAddress;
}

export async function loadReceiveAddresses(
  mode: ReceiveMode,
  network: string,
  deps: ReceiveDependencies,
): Promise<ReceiveAddresses> {
  const session = await deps.session();
  const privateAddress = session.local.ombrevale_address;
  if (mode === "legacy-custody") {
    return { privateAddress, bitcoinAddress: checkedAddress(await deps.issueReceiveAddress(), network) };
  }
  const account = await deps.publicBitcoinAccount(network);
  if (account.network !== network) {
    throw new AccountNetworkMismatchError(account.network, network);
  }
  const bitcoinAddress = checkedAddress(account.first_receive_address, network);
  await deps.registerAccount(accountRegistration(account));
  return { privateAddress, bitcoinAddress };
}
