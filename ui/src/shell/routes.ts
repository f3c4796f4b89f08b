// Which screen a page path shows.

export type ScreenName =
  | "walletSetup"
  | "overview"
  | "send"
  | "receive"
  | "activityAnalytics"
  | "activity"
  | "security"
  | "settings"
  | "updates"
  | "notFound";

/** Wallet set-up: where a locked or missing wallet sends the user. */
export const WALLET_SETUP_PATH = "/wallet-setup";
export const AUTHENTICATOR_SETUP_PATH = "/wallet-setup/authenticator";

/**
 * The query of a set-up address that opens the local wallet list's removal
 * form for one native wallet ("/wallet-setup?remove=<wallet id>"); Settings
 * sends the user there to remove the active wallet.
 */
export const REMOVE_WALLET_QUERY = "remove";

export function walletRemovalPath(walletId: string): string {
  return `${WALLET_SETUP_PATH}?${REMOVE_WALLET_QUERY}=${encodeURIComponent(walletId)}`;
}

/** The set-up screen's own paths, compared exactly; it has no main layout and the gates always let it through. */
export const SETUP_PATHS: readonly string[] = [WALLET_SETUP_PATH, AUTHENTICATOR_SETUP_PATH];

export function isWalletSetupPath(path: string): boolean {
  return SETUP_PATHS.includes(path);
}

/** The screens inside the main layout, first match wins. */
export const LAYOUT_ROUTES: ReadonlyArray<readonly [path: string, screen: ScreenName]> = [
  ["/", "overview"],
  ["/send", "send"],
  ["/receive", "receive"],
  ["/activity/analytics", "activityAnalytics"],
  ["/activity", "activity"],
  ["/security", "security"],
  ["/settings", "settings"],
  ["/updates", "updates"],
];

/** A layout route matches the whole path, in any letter case, with at most one trailing slash. */
function matchesRoute(route: string, path: string): boolean {
  const lower = path.toLowerCase();
  return lower === route || lower === `${route}/`;
}

export function screenForPath(path: string): ScreenName {
  if (isWalletSetupPath(path)) {
    return "walletSetup";
  }
  for (const [route, screen] of LAYOUT_ROUTES) {
    if (matchesRoute(route, path)) {
      return screen;
    }
  }
  return "notFound";
}

/** The Activity page gets the wide content area, on its exact path only. */
export function isWidePath(path: string): boolean {
  return path === "/activity" || path === "/activity/";
}
