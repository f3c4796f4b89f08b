/**
 * The tail of the query key of every read that depends on the signed-in
 * wallet: the wallet id of the fully signed-in session, or "no-session".
 */
export function walletKeyTail(walletId: string | null): readonly ["authenticated-wallet", string] {
  return ["authenticated-wallet", walletId ?? "no-session"];
}
