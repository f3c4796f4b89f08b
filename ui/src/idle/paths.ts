/** Where both the idle dialog and the security poller send the user once the core is locked. */
export const WALLET_SETUP_PATH = "/wallet-setup";
