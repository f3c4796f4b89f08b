// The native summary of a development-service test wallet on a device, as the
// desktop program would describe it to the page.
import type { KeyPair, TestWallet } from "../../../tools/wallet-service/test-support";
import type { PublicWalletInfo } from "../native/native-wallet";
import { walletInfo } from "./fake-gate-session";

export function testWalletInfo(wallet: TestWallet, device: KeyPair = wallet.device): PublicWalletInfo {
  return walletInfo({
    wallet_id: "0123456789abcdef0123456789abcdef",
    wallet_name: "Main wallet",
    wallet_identity_public_key: wallet.identity.publicText,
    transaction_public_key: wallet.transaction.publicText,
    device_public_key: device.publicText,
    ombrevale_address: wallet.address,
  });
}
