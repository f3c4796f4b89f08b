// Which view the set-up screen opens with, and which tiles its menu offers:
// plain functions over what the desktop program and the service answer.
import type { PublicWalletInfo } from "../native/native-wallet";
import { serviceErrorCode } from "../api/service-code";

export type SetupView =
  | "loading"
  | "menu"
  | "open"
  | "create"
  | "recover"
  | "import"
  | "import-watch-only"
  | "authenticator";

export interface InitialViewDeps {
  readonly isDesktop: () => boolean;
  readonly listWallets: () => Promise<readonly PublicWalletInfo[]>;
  readonly publicInfo: () => Promise<PublicWalletInfo>;
  readonly getDesktopSession: () => Promise<unknown>;
}

export type InitialChoice =
  | { readonly kind: "native-required" }
  | { readonly kind: "view"; readonly view: SetupView; readonly hasWallets?: boolean };

/**
 * The first view for `authenticatorRoute` (the page is on the
 * authenticator path). Never fails: listing or reading failures lead to the
 * menu, sign-in failures other than a missing second factor to the list.
 */
export async function chooseInitialSetupView(
  deps: InitialViewDeps,
  authenticatorRoute: boolean,
): Promise<InitialChoice> {
  if (!deps.isDesktop()) {
    return { kind: "native-required" };
  }
  if (authenticatorRoute) {
    return { kind: "view", view: "authenticator" };
  }
  let count: number;
  try {
    count = (await deps.listWallets()).length;
  } catch {
    return { kind: "view", view: "menu", hasWallets: false };
  }
  if (count === 0) {
    return { kind: "view", view: "menu", hasWallets: false };
  }
  try {
    await deps.publicInfo();
  } catch {
    return { kind: "view", view: "menu", hasWallets: true };
  }
  try {
    await deps.getDesktopSession();
  } catch (error) {
    if (serviceErrorCode(error) === "TOTP_REQUIRED") {
      return { kind: "view", view: "authenticator", hasWallets: true };
    }
  }
  return { kind: "view", view: "open", hasWallets: true };
}

export type MenuTile = "open" | "create" | "restore" | "import";

/** The menu's tiles, in order: open only once a wallet was found, create only when offered. */
export function menuTiles(hasWallets: boolean, creationOffered: boolean): readonly MenuTile[] {
  return [
    ...(hasWallets ? (["open"] as const) : []),
    ...(creationOffered ? (["create"] as const) : []),
    "restore",
    "import",
  ];
}

/** The view each tile opens. */
export const TILE_VIEW: Readonly<Record<MenuTile, SetupView>> = {
  open: "open",
  create: "create",
  restore: "recover",
  import: "import",
};

/**
 * The tile a view was opened from, which takes the focus back when the user
 * returns to the menu; the watch-only form is reached from the backup card.
 * Null for the views no tile opens.
 */
export function tileOfView(view: SetupView): MenuTile | null {
  switch (view) {
    case "open":
      return "open";
    case "create":
      return "create";
    case "recover":
      return "restore";
    case "import":
    case "import-watch-only":
      return "import";
    case "loading":
    case "menu":
    case "authenticator":
      return null;
  }
}
