/** The two wallet set-up routes: the gates always let the user reach them. */
export const WALLET_SETUP_PATH = "/wallet-setup";
export const AUTHENTICATOR_SETUP_PATH = "/wallet-setup/authenticator";

export function isWalletSetupPath(path: string): boolean {
  return path === WALLET_SETUP_PATH || path === AUTHENTICATOR_SETUP_PATH;
}
