// Every screen of the interface that a user can reach, with how to reach it
// in the built interface driven by the fake desktop program and the scripted
// service (e2e/support/desktop-world.ts). The accessibility check runs each
// row in every theme and language; a new screen adds its row here.
import type { BrowserContextOptions, Page } from "playwright-core";

import type { World } from "./support/desktop-world";
import { OPEN_REGION, preferences } from "./support/scripted-service";

export interface ScreenRow {
  /** Names the run and its screenshots. */
  readonly name: string;
  /** Where the page opens. */
  readonly path: string;
  /**
   * The screen shows a fully signed-in wallet, so its theme and language are
   * the wallet's preferences: the run waits until they are applied. Screens
   * before a sign-in are always dark, in the language kept on the computer.
   */
  readonly signedIn: boolean;
  /** Changes to the browser context (motion, user agent). */
  readonly context?: BrowserContextOptions;
  /** Scripts the program and the service, before the page opens. */
  readonly arrange?: (world: World) => unknown;
  /** Waits until the screen shows (acting on the page where it must). */
  readonly reach: (world: World) => Promise<void>;
}

const APP_MODULE = /\/assets\/app-root-[\w-]+\.js$/;

const DENIED_REGION = { normalAccess: false, canCreateWallet: false, recoveryAvailable: true, code: "UK_REGION_BLOCKED" };

const visible = (page: Page, selector: string) => page.locator(selector).first().waitFor({ state: "visible" });

/** The main layout, with its sidebar, around the page. */
const mainLayout = (page: Page) => visible(page, "[data-kel-content] main");

/** What Settings and Security read beyond the shell: the stored name, the summary and the authenticator's status. */
const settingsWorld = ({ native, service }: World) => {
  native.handle("profile_display_name", () => "Desktop wallet");
  native.handle("cancel_profile_name", () => null);
  service
    .answer("GET", "/api/wallet/summary", { body: { walletId: "srv-wallet-1", walletName: "Desktop wallet" } })
    .answer("GET", "/api/auth/totp/status", { body: { enabled: false, available: true } });
};

export const SCREENS: readonly ScreenRow[] = [
  {
    name: "boot-loading",
    path: "/",
    signedIn: false,
    // The application module never arrives: the boot screen stays.
    arrange: ({ page }) => page.route(APP_MODULE, () => undefined),
    reach: ({ page }) => visible(page, "#root h1"),
  },
  {
    name: "boot-failed",
    path: "/",
    signedIn: false,
    arrange: ({ page }) => page.route(APP_MODULE, (route) => route.abort()),
    reach: ({ page }) => visible(page, "#root button"),
  },
  {
    name: "start-up-intro",
    path: "/",
    signedIn: false,
    context: { reducedMotion: "no-preference" },
    // The page's timers stand still until the intro shows, however slowly the
    // page starts; from then on it stays up for its full time.
    arrange: ({ page }) => page.clock.pauseAt(new Date("2026-06-01T12:00:00Z")),
    reach: async ({ page }) => {
      await visible(page, ".kel-intro");
      await page.clock.resume();
    },
  },
  {
    name: "terms-agreement",
    path: "/",
    signedIn: false,
    // The agreement is asked for inside the program on macOS only.
    context: { userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko)" },
    reach: ({ page }) => visible(page, "[role=document]"),
  },
  {
    name: "access-checking",
    path: "/",
    signedIn: false,
    arrange: ({ service }) => service.answer("GET", "/api/region/access", "hold"),
    reach: ({ page }) => visible(page, "[role=status]"),
  },
  {
    name: "access-denied",
    path: "/",
    signedIn: false,
    arrange: ({ service }) => service.answer("GET", "/api/region/access", { body: DENIED_REGION }),
    reach: ({ page }) => visible(page, "main section h1"),
  },
  {
    name: "access-denied-signed-in",
    path: "/",
    signedIn: true,
    // Open before the sign-in, closed for the signed-in wallet.
    arrange: ({ service }) =>
      service.answer("GET", "/api/region/access", (request) => ({
        body: request.signedIn ? DENIED_REGION : OPEN_REGION,
      })),
    reach: async ({ page }) => {
      await visible(page, "main section h1");
      await page.locator("main section button[aria-expanded]").click();
    },
  },
  {
    name: "security-hold",
    path: "/",
    signedIn: false,
    arrange: ({ service }) =>
      service.answer("GET", "/api/auth/wallet-access-status", {
        body: { walletId: "srv-wallet-1", status: "SECURITY_HOLD" },
      }),
    reach: ({ page }) => visible(page, "section[role=alert] h1"),
  },
  {
    name: "authentication-failed",
    path: "/",
    signedIn: false,
    arrange: ({ service }) =>
      service.answer("POST", "/api/auth/authenticate", { status: 503, body: { code: "SERVICE_UNAVAILABLE" } }),
    reach: ({ page }) => visible(page, "main section h1"),
  },
  {
    name: "wallet-setup",
    path: "/wallet-setup",
    signedIn: false,
    arrange: ({ native }) => native.handle("security_status", () => ({ state: "LOCKED" })),
    reach: ({ page }) => page.waitForURL(/\/wallet-setup$/),
  },
  {
    name: "overview",
    path: "/",
    signedIn: true,
    reach: ({ page }) => mainLayout(page),
  },
  {
    name: "updates-current",
    path: "/updates",
    signedIn: true,
    reach: ({ page }) => visible(page, "main [role=status] .font-medium"),
  },
  {
    name: "updates-available",
    path: "/updates",
    signedIn: true,
    arrange: ({ native }) =>
      native.handle("check_trusted_update", () => ({ version: "1.0.80", notes: "Faster start.\nClearer texts." })),
    reach: ({ page }) => visible(page, "#ombrevale-update-notes"),
  },
  {
    name: "updates-failed",
    path: "/updates",
    signedIn: true,
    arrange: ({ native }) =>
      native.handle("check_trusted_update", () => {
        // eslint-disable-next-line @typescript-eslint/only-throw-error
        throw "update feed unavailable";
      }),
    reach: ({ page }) => visible(page, "main [role=alert]"),
  },
  {
    name: "not-found",
    path: "/no-such-page",
    signedIn: true,
    reach: ({ page }) => visible(page, "main h1"),
  },
  {
    // Every notice at once: the Bitcoin warning, the announcement, the update
    // banner and a toast, which must not cover one another.
    name: "notices",
    path: "/",
    signedIn: true,
    arrange: ({ native, service, variant }) => {
      native.handle("check_trusted_update", () => ({ version: "1.0.80", notes: null }));
      service
        .answer("GET", "/api/bitcoin/status", {
          body: { available: true, configuredNetwork: "testnet", chain: "test", chainCurrent: true, verificationProgress: 1 },
        })
        .answer("GET", "/api/wallet/announcement", {
          body: { version: 3, state: "live", message: "Scheduled maintenance tonight from 22:00 UTC." },
          headers: { ETag: '"a3"' },
        })
        .answer("GET", "/api/wallet/preferences", {
          body: { ...preferences(variant.theme, variant.locale), notificationsEnabled: true },
        });
      let reads = 0;
      service.answer("GET", "/api/activity", () => {
        reads += 1;
        const status = reads === 1 ? "pending" : "completed";
        return { body: { items: [{ id: "a1", type: "sent", status, title: "Payment", description: "Sent" }], total: 1, page: 1 } };
      });
    },
    reach: async ({ page }) => {
      await visible(page, "[data-testid=bitcoin-status-banner]");
      await visible(page, ".kel-announcement");
      await visible(page, "[data-testid=floating-stack] a[href$='/updates']");
      // A change in the activity shows a toast; the read after the first is made when the window regains focus.
      await page.waitForFunction(() => document.querySelector("[data-testid=floating-stack] li") !== null || (window.dispatchEvent(new Event("visibilitychange")), false), undefined, { polling: 500 });
      // Pointing at the toast keeps it open while the screen is checked.
      await page.locator("[data-testid=floating-stack] li").hover();
    },
  },
  ...(["profile", "appearance", "security", "notifications", "contacts"] as const).map(
    (tab): ScreenRow => ({
      name: `settings-${tab}`,
      path: "/settings",
      signedIn: true,
      arrange: settingsWorld,
      reach: async ({ page }) => {
        await visible(page, "#settings-tab-profile");
        await page.locator(`#settings-tab-${tab}`).click();
        await visible(page, `#settings-panel-${tab}`);
        if (tab === "security") {
          await visible(page, "#authenticator-section-title ~ button");
        }
      },
    }),
  ),
  {
    name: "settings-display-name-dialog",
    path: "/settings",
    signedIn: true,
    arrange: settingsWorld,
    reach: async ({ page }) => {
      await page.locator("#settings-panel-profile button:not([disabled])").first().click();
      await visible(page, "[role=dialog] input");
    },
  },
  {
    name: "security",
    path: "/security",
    signedIn: true,
    arrange: settingsWorld,
    reach: ({ page }) => visible(page, "#security-two-factor ~ a"),
  },
  {
    name: "idle-locked",
    path: "/",
    signedIn: false,
    reach: async ({ page, native }) => {
      await mainLayout(page);
      // The guard heeds the event once its subscription is in place; until then, say it again.
      const dialog = page.locator("[role=alertdialog]");
      while (!(await dialog.isVisible())) {
        await native.emitSecurityChange("IDLE_LOCKED");
        await dialog.waitFor({ timeout: 1_000 }).catch(() => undefined);
      }
    },
  },
];
