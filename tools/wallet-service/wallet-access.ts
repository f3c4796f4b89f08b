import { ServiceRefusal } from "./http";
import type { WalletRecord } from "./store";

export const HOLD_MESSAGE = "Wallet temporarily restricted";

export function securityHoldRefusal(): ServiceRefusal {
  return new ServiceRefusal(423, "WALLET_SECURITY_HOLD", HOLD_MESSAGE);
}

/** Refuses wallet operations for a wallet whose access is not active. */
export function requireActiveWallet(wallet: WalletRecord): void {
  switch (wallet.accessStatus) {
    case "ACTIVE":
      return;
    case "SECURITY_HOLD":
      throw securityHoldRefusal();
    case "FROZEN":
      throw new ServiceRefusal(423, "WALLET_FROZEN", "Wallet access is frozen");
    case "UNAVAILABLE":
      throw new ServiceRefusal(503, "WALLET_UNAVAILABLE", "Wallet access is unavailable");
  }
}
