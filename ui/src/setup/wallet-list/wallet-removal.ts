// A removal as the wallet list learns it: the program removes the wallet from
// the vault first and its contact books after, so a failure can come after
// the wallet has gone. The list then must not treat the removal as refused.
import { nativeWallet } from "../../native/native-wallet";

export type RemovalOutcome =
  /** The wallet is gone; `failure` is what went wrong after it went, if anything. */
  | { readonly removed: true; readonly failure: unknown }
  /** The program refused: the wallet is stored as before. */
  | { readonly removed: false; readonly failure: unknown };

/**
 * Asks the program to remove the wallet. A refusal counts as a removal when
 * the wallet is no longer listed afterwards; a listing that fails leaves it a
 * refusal, since nothing shows the wallet gone.
 */
export async function removeWallet(walletId: string, password: string): Promise<RemovalOutcome> {
  try {
    await nativeWallet.remove(walletId, password);
    return { removed: true, failure: undefined };
  } catch (failure) {
    const listed = await nativeWallet.list().catch(() => null);
    const gone = listed !== null && !listed.some((wallet) => wallet.wallet_id === walletId);
    return { removed: gone, failure };
  }
}
