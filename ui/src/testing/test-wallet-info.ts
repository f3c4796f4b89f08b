// The native summary of a development-service test wallet on a device, as the
// desktop program would describe it to the page.
import type { KeyPair, TestWallet } from "../../../tools/wallet-service/test-support";
import type { PublicWalletInfo } from "../native/native-wallet";

export function testWalletInfo(wallet: TestWallet, device: KeyPair = wallet.device): PublicWalletInfo {
  return {
    wallet_id: "0123456789abcdef0123456789abcdef",
    wallet_name: "Main wallet",
    wallet_identity_public_key: wallet.identity.publicText,
    transaction_public_key: wallet.transaction.publicText,
    device_public_key: device.publicText,
    ombrevale_address: wallet.address,
    bitcoin_test_account: "tpub",
    protocol_version: 1,
    crypto_suite: "ed25519",
    backup_verified: true,
    wallet_kind: "full",
    capabilities: { can_unlock: true, can_sign: true, can_authenticate: true, can_bind_server: true, can_withdraw: true },
    watch_only_source: null,
    watch_only_format: null,
    watch_only_network: null,
  };
}
