import { describe, expect, it } from "vitest";

import { ApiRuntimeError } from "../api/runtime-error";
import type { PublicWalletInfo } from "../native/native-wallet";
import { chooseInitialSetupView, type InitialViewDeps, menuTiles } from "./setup-view";

const wallet = { wallet_id: "w1" } as PublicWalletInfo;
const totpRequired = new ApiRuntimeError("AUTHENTICATION_FAILED", "x", { endpoint: "/auth/authenticate", status: 401 }, "TOTP_REQUIRED");

function deps(overrides: Partial<InitialViewDeps> = {}): InitialViewDeps {
  return {
    isDesktop: () => true,
    listWallets: () => Promise.resolve([wallet]),
    publicInfo: () => Promise.resolve(wallet),
    getDesktopSession: () => Promise.resolve({}),
    ...overrides,
  };
}

describe("the first view", () => {
  it.each<[string, Partial<InitialViewDeps>, boolean, unknown]>([
    ["outside the desktop program", { isDesktop: () => false }, false, { kind: "native-required" }],
    ["on the authenticator route, whatever the wallets", { listWallets: () => Promise.reject(new Error("x")) }, true, { kind: "view", view: "authenticator" }],
    ["with no wallet", { listWallets: () => Promise.resolve([]) }, false, { kind: "view", view: "menu", hasWallets: false }],
    ["when the listing fails", { listWallets: () => Promise.reject(new Error("x")) }, false, { kind: "view", view: "menu", hasWallets: false }],
    ["when no wallet is unlocked", { publicInfo: () => Promise.reject(new Error("wallet is locked")) }, false, { kind: "view", view: "menu", hasWallets: true }],
    ["when signed in", {}, false, { kind: "view", view: "open", hasWallets: true }],
    ["when sign-in needs the authenticator", { getDesktopSession: () => Promise.reject(totpRequired) }, false, { kind: "view", view: "authenticator", hasWallets: true }],
    ["when sign-in fails otherwise (a watch-only wallet)", { getDesktopSession: () => Promise.reject(new Error("Cannot authenticate with a watch-only wallet.")) }, false, { kind: "view", view: "open", hasWallets: true }],
  ])("%s", async (_name, overrides, authenticatorRoute, expected) => {
    expect(await chooseInitialSetupView(deps(overrides), authenticatorRoute)).toEqual(expected);
  });
});

describe("the menu's tiles", () => {
  it.each([
    [false, false, ["restore", "import"]],
    [false, true, ["create", "restore", "import"]],
    [true, false, ["open", "restore", "import"]],
    [true, true, ["open", "create", "restore", "import"]],
  ] as const)("with wallets %s and creation offered %s: %j", (hasWallets, offered, tiles) => {
    expect(menuTiles(hasWallets, offered)).toEqual(tiles);
  });
});
