// Every screen of the interface that a user can reach, with how to reach it
// in the built interface driven by the fake desktop program and the scripted
// service (e2e/support/desktop-world.ts). The accessibility check runs each
// row in every theme and language; a new screen adds its row here.
import type { BrowserContextOptions, Page } from "playwright-core";

import type { Locale } from "../src/i18n";
import { routeText } from "../src/send/routes/route-texts";
import type { FakePageApi } from "../src/testing/fake-page-api";
import { bytesToWords, encodeBech32 } from "../src/payments/bech32";
import { walletInfo } from "../src/testing/fake-gate-session";
import type { World } from "./support/desktop-world";
import { UNLOCKED_STATUS } from "./support/desktop-world";
import { HEALTHY_BITCOIN, OPEN_REGION, preferences } from "./support/scripted-service";

export interface ScreenRow {
  /** Names the run and its screenshots. */
  readonly name: string;
  /** Where the page opens. */
  readonly path: string;
  /**
   * The screen shows a fully signed-in wallet, so its theme and language are
   * the wallet's preferences: the run waits until they are applied. Screens
   * before a sign-in show the theme and language this computer last showed
   * a wallet in (the run keeps its own there).
   */
  readonly signedIn: boolean;
  /** The screen comes before the interface's themes (the boot screen, the start-up intro): its colours are its own. */
  readonly ownColours?: true;
  /** Changes to the browser context (motion, user agent). */
  readonly context?: BrowserContextOptions;
  /** Scripts the program and the service, before the page opens. */
  readonly arrange?: (world: World) => unknown;
  /** Waits until the screen shows (acting on the page where it must). */
  readonly reach: (world: World) => Promise<void>;
  /** The screen writes amounts inside translated text: their order is checked in Persian as well. */
  readonly amounts?: true;
  /** Further languages the screen is looked at in, for its amounts and its texts' direction (a sentence that opens with a name). */
  readonly languages?: readonly string[];
}

const APP_MODULE = /\/assets\/app-root-[\w-]+\.js$/;

const DENIED_REGION = { normalAccess: false, canCreateWallet: false, recoveryAvailable: true, code: "UK_REGION_BLOCKED" };

/** A vault whose wallets are all locked, or none at all. */
function noWallets(native: FakePageApi): void {
  native
    .handle("security_status", () => ({ state: "LOCKED" }))
    .handle("list_local_wallets", () => [])
    .handle("get_public_wallet_info", () => {
      // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
      throw "wallet is locked";
    });
}

const visible = (page: Page, selector: string) => page.locator(selector).first().waitFor({ state: "visible" });

/** The main layout, with its sidebar, around the page. */
const mainLayout = (page: Page) => visible(page, "[data-kel-content] main");

/** The unlocked wallet's card on the set-up screen, opened, with its management shown. */
async function walletManaged(page: Page): Promise<void> {
  await page.locator("[data-wallet-card] button").first().click();
  await page.locator("[data-wallet-card] button[aria-expanded]").click();
  await visible(page, "[data-testid=password-checklist]");
}

/** The managed wallet's removal form: its password field and the button that asks before removing. */
export const WALLET_REMOVAL = {
  password: "[data-testid=wallet-removal] input",
  button: "[data-testid=wallet-removal] button",
} as const;

/** The removal form with its password typed, so the button that asks is enabled. */
export async function walletRemovalTyped(page: Page): Promise<void> {
  await walletManaged(page);
  await page.locator(WALLET_REMOVAL.password).fill("Correct-Horse-7-Battery");
  await visible(page, `${WALLET_REMOVAL.button}:not([disabled])`);
}

/** The removal question, asked of the managed wallet. */
async function removalAsked({ page }: World): Promise<void> {
  await walletRemovalTyped(page);
  await page.locator(WALLET_REMOVAL.button).click();
  await visible(page, "[role=alertdialog]");
}

/** The languages whose removal question opens with the wallet's name. */
const NAME_FIRST_LANGUAGES = ["de", "hi", "ja", "tr", "nl", "fa"];

/** What Settings and Security read beyond the shell: the stored name, the summary and the authenticator's status. */
export const settingsWorld = ({ native, service }: World) => {
  native.handle("profile_display_name", () => "Desktop wallet");
  native.handle("cancel_profile_name", () => null);
  service
    .answer("GET", "/api/wallet/summary", { body: { walletId: "srv-wallet-1", walletName: "Desktop wallet" } })
    .answer("GET", "/api/auth/totp/status", { body: { enabled: false, available: true } });
};

/** Activity log rows of every look: a transfer with a labelled description, a route, a security event. */
const ACTIVITY_ITEMS = [
  {
    id: "demo-0001-aa11bb22",
    title: "External Bitcoin Send",
    description: `Recipient: bcrt1qexample · TXID ${"ab".repeat(32)} · network fee: 0.00000450 BTC · 3 confirmations`,
    direction: "outgoing",
    status: "completed",
    type: "sent",
    transactionType: "external-bitcoin",
    amountSats: "-125000",
    createdAt: "2026-01-02T10:00:00Z",
  },
  { id: "balance-route:r1", transactionType: "external-bitcoin", authoritativeStatus: "BRIDGE_CONFIRMED", amountSats: "-9000", createdAt: "2026-01-01T09:00:00Z" },
  { id: "sec-1", title: "New device sign-in", description: "A device signed in", type: "security", status: "secured", createdAt: "2026-01-01T08:00:00Z" },
  { id: "in-1", title: "Private transfer received", direction: "incoming", status: "pending", type: "received", transactionType: "private", amountSats: "42000", createdAt: "2025-12-30T08:00:00Z" },
];

/** The log answers with a page of `ACTIVITY_ITEMS`. */
const activityLog = ({ service }: World) => {
  service.answer("GET", "/api/activity", { body: { items: ACTIVITY_ITEMS, total: 61, page: 1 } });
};

/** The log's rows shown. */
const activityRows = (page: Page) => visible(page, "main table tbody button[aria-expanded]");

/** Payments of the local history: one awaiting settlement, one route for review, one whose read fails. */
const PROGRESS_PAYMENTS = {
  broadcast: "30000000-0000-4000-8000-000000000001",
  review: "30000000-0000-4000-8000-000000000002",
  failed: "30000000-0000-4000-8000-000000000003",
};

const progressWorld = async ({ page, service }: World) => {
  const history = JSON.stringify([
    { walletId: "srv-wallet-1", kind: "bitcoinClient", operationId: PROGRESS_PAYMENTS.broadcast },
    { walletId: "srv-wallet-1", kind: "balanceRoute", operationId: PROGRESS_PAYMENTS.review },
    { walletId: "srv-wallet-1", kind: "private", operationId: PROGRESS_PAYMENTS.failed },
  ]);
  await page.addInitScript((text) => localStorage.setItem("ombrevale.payment-history.v1.srv-wallet-1", text), history);
  service
    .answer("GET", "/api/activity", { body: { items: ACTIVITY_ITEMS, total: 61, page: 1 } })
    .answer("GET", `/api/bitcoin/noncustodial/approvals/${PROGRESS_PAYMENTS.broadcast}`, {
      body: { approvalId: PROGRESS_PAYMENTS.broadcast, walletId: "srv-wallet-1", state: "BROADCAST", txid: "cd".repeat(32) },
    })
    .answer("GET", `/api/balance-routing/${PROGRESS_PAYMENTS.review}`, {
      body: { id: PROGRESS_PAYMENTS.review, state: "BRIDGE_CONFIRMED", direction: "MIXED_TO_MAINNET" },
    })
    .answer("GET", `/api/transfers/${PROGRESS_PAYMENTS.failed}/status`, { status: 503, body: { code: "SERVICE_UNAVAILABLE" } });
};

/** Completed transfers of each kind over the last days, so the month view has bars. */
function recentTransfers(now: number) {
  const kinds = [
    ["sent", "outgoing", "private", "PRIVATE TRANSFER"],
    ["sent", "outgoing", "external-bitcoin", "REGTEST BTC"],
    ["received", "incoming", "private", "PRIVATE TRANSFER"],
  ] as const;
  return Array.from({ length: 12 }, (_, i) => {
    const [type, direction, transactionType, asset] = kinds[i % 3] ?? kinds[0];
    return {
      id: `t-${String(i)}`,
      type,
      direction,
      transactionType,
      asset,
      status: "completed",
      amountSats: String((direction === "incoming" ? 1 : -1) * (20000 + i * 7000)),
      createdAt: new Date(now - i * 2.5 * 86_400_000).toISOString(),
    };
  });
}

/** A private address for the Send rows. */
export const SEND_RECIPIENT = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(7))], "bech32m");
const SEND_OPERATION = "20000000-0000-4000-8000-000000000001";

/** The service and program a private send needs, from the funds check to the receipt. */
export const sendWorld = ({ native, service }: World) => {
  native
    .handle("authorize_send", () => "capability-1")
    .handle("sign_authorized_transaction", () => ({ signature: "c2lnbmF0dXJl" }));
  service
    .answer("GET", "/api/fee-policy", {
      body: { version: 3, internalFeeEnabled: true, serviceFeeCapGbpMinor: 5000, tiers: [{ id: "standard", enabled: true, order: 1, feeBps: 100, completionDelaySeconds: 86400 }] },
    })
    .answer("GET", "/api/wallet/summary", { body: { walletId: "srv-wallet-1", walletName: "Wallet", availableSats: "5000000" } })
    .answer("GET", "/api/market/btc-rates", {
      body: {
        rates: [
          { currency: "USD", rateMinorPerBtc: "6500000", timestamp: "2026-01-01T00:00:00Z", stale: false },
          { currency: "GBP", rateMinorPerBtc: "5000000", timestamp: "2026-01-01T00:00:00Z", stale: false },
        ],
      },
    })
    .answer("POST", "/api/balance-routing/preview", (request) => {
      const body = request.body as { destination: string; amountSats: string; tierId: string };
      return {
        body: {
          direction: "PRIVATE_TO_PRIVATE",
          destination: body.destination,
          amountSats: body.amountSats,
          serviceFeeSats: "1000",
          minerFeeSats: "0",
          totalRequiredSats: String(Number(body.amountSats) + 1000),
          privateAvailableSats: "5000000",
          confirmedClientSats: "0",
          combinedAvailableSats: "5000000",
          privateContributionSats: "0",
          mainnetContributionSats: "0",
          fundingFeeMaxSats: "0",
          feeExemptionRevision: "1",
          feeExempt: false,
          sufficient: true,
          requiresRouting: false,
          signerAvailable: true,
          tierId: body.tierId,
          policyVersion: 3,
        },
      };
    })
    .answer("POST", "/api/transfers/preview", (request) => {
      const body = request.body as { amountSats: string };
      return {
        body: {
          amountSats: body.amountSats,
          serviceFeeSats: "1000",
          minerFeeSats: "0",
          totalDeductedSats: String(Number(body.amountSats) + 1000),
          feeBps: 100,
          selectedTierId: "standard",
          tierName: "Standard",
          estimatedWindow: "up to 1 day",
          timingText: "up to 1 day",
          feeExemptionRevision: "1",
          feeExempt: false,
          feeRateGbpMinorPerBtc: "5000000",
        },
      };
    })
    .answer("POST", "/api/bitcoin/send-authorization/preview", (request) => {
      const intent = (request.body as { intent: Record<string, unknown> }).intent;
      const intentId = String(intent["paymentIntentId"]);
      // The transfer's status path carries the id the page made.
      service.answer("GET", `/api/transfers/${intentId}/status`, { body: { paymentIntentId: intentId, status: "queued" } });
      return {
        body: {
          challengeId: "challenge-1",
          binding: {
            recipient: intent["recipient"],
            amountSats: intent["amountSats"],
            feeBps: intent["feeBps"],
            policyVersion: intent["feePolicyVersion"],
            serviceFeeSats: intent["serviceFeeSats"],
            totalDebitSats: String(Number(intent["amountSats"]) + Number(intent["serviceFeeSats"])),
            feeExemptionRevision: intent["feeExemptionRevision"],
            feeExempt: intent["feeExempt"],
          },
        },
      };
    })
    .answer("POST", "/api/bitcoin/send-authorization/challenge-1/cancel", { body: {} })
    .answer("GET", "/api/auth/totp/status", { body: { enabled: true } })
    .answer("POST", "/api/bitcoin/send-authorization", { body: { authorizationId: "auth-1", authorization: "authorization-1" } })
    .answer("POST", "/api/transfers", { body: { status: "queued" } })
    .answer("GET", `/api/transfers/${SEND_OPERATION}/status`, { body: { paymentIntentId: SEND_OPERATION, status: "queued" } });
  return service;
};

const ROUTE_ID = "30000000-0000-4000-8000-000000000001";
const ROUTE_RECIPIENT = "bcrt1q6rz28mcfaxtmd6v789l9rrlrusdprr9pz3cppk";

/** A balance route with figures that add up, in `state`. */
function routeAnswer(direction: string, state: string, extra: Record<string, unknown> = {}): Record<string, unknown> {
  const mixed = direction === "MIXED_TO_MAINNET";
  return {
    id: ROUTE_ID,
    direction,
    state,
    network: "regtest",
    destination: direction === "MAINNET_TO_PRIVATE" ? SEND_RECIPIENT : ROUTE_RECIPIENT,
    amountSats: "500000",
    serviceFeeSats: "5000",
    minerFeeSats: "1500",
    totalDebitSats: mixed ? "508500" : "506500",
    privateContributionSats: mixed ? "300000" : "0",
    mainnetContributionSats: mixed ? "206500" : "506500",
    fundingFeeMaxSats: mixed ? "2000" : "0",
    signingAttempted: false,
    approvalState: null,
    ...extra,
  };
}

/** A mixed route at its bridge with the binding the service keeps for it, funded and waiting for its payout. */
function refusedRoute(): Record<string, unknown> {
  const route = routeAnswer("MIXED_TO_MAINNET", "BRIDGE_CONFIRMED", { fundingTxid: "ab".repeat(32) });
  const binding = {
    kind: "balance_route",
    walletId: "srv-wallet-1",
    routeDirection: route.direction,
    network: route.network,
    recipient: route.destination,
    amountSats: route.amountSats,
    serviceFeeSats: route.serviceFeeSats,
    maxFeeSats: route.minerFeeSats,
    totalDebitSats: route.totalDebitSats,
    privateContributionSats: route.privateContributionSats,
    mainnetContributionSats: route.mainnetContributionSats,
    fundingFeeMaxSats: route.fundingFeeMaxSats,
  };
  return { ...route, authorizationBinding: binding };
}

/** The Send screen with `route` recorded as the original payment; the route watch reads it. */
const routeWorld =
  (route: Record<string, unknown>) =>
  async (world: World): Promise<void> => {
    sendWorld(world);
    world.service.answer("GET", `/api/balance-routing/${ROUTE_ID}`, { body: route });
    const record = JSON.stringify({ walletId: "srv-wallet-1", kind: "balanceRoute", operationId: ROUTE_ID });
    await world.page.addInitScript((text) => localStorage.setItem("ombrevale.pending-send.v1.srv-wallet-1", text), record);
  };

/** The form filled in, with the funds check passed. */
async function sendComposed(page: Page): Promise<void> {
  await visible(page, "#send-recipient");
  await page.locator("#send-recipient").fill(SEND_RECIPIENT);
  await page.locator("#send-amount").fill("0.001");
  await visible(page, "[data-funds=ready]");
}

/** A private send with the amount field showing its message for `amount`. */
async function sendAmountMessage(page: Page, amount: string): Promise<void> {
  await visible(page, "#send-recipient");
  await page.locator("#send-recipient").fill(SEND_RECIPIENT);
  await page.locator("#send-amount").fill(amount);
  await visible(page, "#send-amount-error");
}

/** Activity's filter panel open, asking for an exact amount in BTC. */
export async function activityBtcFilter(page: Page): Promise<void> {
  await page.locator("main button[aria-controls=activity-filters]").click();
  const amount = page.locator("fieldset[aria-labelledby=filter-amount]");
  await amount.locator("select").selectOption("exact");
  await amount.getByRole("button", { name: "BTC" }).click();
}

/** The wallet's own Bitcoin, which the amount field's balance check counts too. */
const withBitcoinBalance = (world: World) => {
  sendWorld(world).answer("GET", "/api/bitcoin/balance", { body: { availableSats: "120000" } });
};

/** Past Bitcoin approvals of every look the list shows, with times in seconds and as ISO texts. */
const RECENT_APPROVALS = [
  {
    approvalId: "40000000-0000-4000-8000-000000000001",
    state: "CONFIRMED",
    txid: "ef".repeat(32),
    network: "regtest",
    recipient: ROUTE_RECIPIENT,
    recipientAmountSats: "1250000",
    serviceFeeSats: "0",
    minerFeeSats: "1410",
    totalDebitSats: "1251410",
    changeSats: "48590",
    createdAt: "2026-01-02T10:00:00Z",
    updatedAt: "2026-01-02T10:20:00Z",
    expiresAt: 1767349800,
  },
  { approvalId: "40000000-0000-4000-8000-000000000002", state: "EXPIRED", network: "regtest", recipientAmountSats: 50282, createdAt: 1767260000 },
];

/**
 * Send on a regtest service where the desktop signs Bitcoin sends: recent
 * approvals to list, the wallet's own Bitcoin, and a funds check that finds
 * too little for a Bitcoin send.
 */
const bitcoinSendWorld = (world: World) => {
  sendWorld(world)
    .answer("GET", "/api/bitcoin/status", {
      body: { ...HEALTHY_BITCOIN, configuredNetwork: "regtest", chain: "regtest", nonCustodialEnabled: true, blocks: 120 },
    })
    .answer("GET", "/api/bitcoin/balance", { body: { availableSats: "120000" } })
    .answer("GET", "/api/bitcoin/noncustodial/approvals", { body: { approvals: RECENT_APPROVALS } })
    .answer("POST", "/api/balance-routing/preview", {
      status: 409,
      body: { code: "SEND_INSUFFICIENT_FUNDS", message: "Insufficient funds to cover this payment." },
    });
};

export async function sendPreviewed(page: Page): Promise<void> {
  await sendComposed(page);
  await page.locator("#send-preview-transfer").click();
  await visible(page, "#send-preview");
}

async function sendDialog(page: Page): Promise<void> {
  await sendPreviewed(page);
  await page.locator("#send-authorise").click();
  await visible(page, "#send-totp");
}

export const SCREENS: readonly ScreenRow[] = [
  {
    name: "boot-loading",
    ownColours: true,
    path: "/",
    signedIn: false,
    // The application module never arrives: the boot screen stays.
    arrange: ({ page }) => page.route(APP_MODULE, () => undefined),
    reach: ({ page }) => visible(page, "#root h1"),
  },
  {
    name: "boot-failed",
    ownColours: true,
    path: "/",
    signedIn: false,
    arrange: ({ page }) => page.route(APP_MODULE, (route) => route.abort()),
    reach: ({ page }) => visible(page, "#root button"),
  },
  {
    name: "start-up-intro",
    ownColours: true,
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
    name: "setup-menu",
    path: "/wallet-setup",
    signedIn: false,
    arrange: ({ native }) => noWallets(native),
    reach: ({ page }) => visible(page, "[data-testid=setup-menu]"),
  },
  {
    name: "setup-create",
    path: "/wallet-setup",
    signedIn: false,
    // Persian falls back to English for some of its texts: each marked, none turning a field.
    languages: ["fa"],
    arrange: ({ native }) => noWallets(native),
    reach: async ({ page }) => {
      await page.locator("[data-tile=create]").click();
      await page.locator("input[type=password]").first().fill("Abc1");
      await visible(page, "[data-testid=password-checklist]");
    },
  },
  {
    name: "setup-recover",
    path: "/wallet-setup",
    signedIn: false,
    // Persian falls back to English for some of its texts: each marked, none turning a field.
    languages: ["fa"],
    arrange: ({ native }) => noWallets(native),
    reach: async ({ page }) => {
      await page.locator("[data-tile=restore]").click();
      await visible(page, "textarea");
    },
  },
  {
    // A phrase of 13 words and a blank name: each field says why "Continue securely" stays disabled.
    name: "setup-recover-field-messages",
    path: "/wallet-setup",
    signedIn: false,
    languages: ["fa"],
    arrange: ({ native }) => noWallets(native),
    reach: async ({ page }) => {
      await page.locator("[data-tile=restore]").click();
      await page.locator("input[type=text]").first().fill(" ");
      await page.locator("textarea").fill(Array.from({ length: 13 }, () => "abandon").join(" "));
      await page.locator("textarea").blur();
      await page.locator("input[type=text]").first().focus();
      await page.locator("input[type=text]").first().blur();
      await visible(page, "textarea[aria-invalid=true]");
      await visible(page, "input[type=text][aria-invalid=true]");
    },
  },
  {
    // Both passwords ready and no name: "Generate Wallet" is unavailable, described by the name's message.
    name: "setup-create-name-missing",
    path: "/wallet-setup",
    signedIn: false,
    arrange: ({ native }) => noWallets(native),
    reach: async ({ page }) => {
      await page.locator("[data-tile=create]").click();
      await page.locator("input[type=password]").nth(0).fill("Correct-Horse-7-Battery");
      await page.locator("input[type=password]").nth(1).fill("Correct-Horse-7-Battery");
      await visible(page, "button[type=submit][aria-disabled=true][aria-describedby]");
    },
  },
  {
    // The core refuses a phrase whose words are all in the list: the phrase is marked and described by the refusal.
    name: "setup-recover-refused",
    path: "/wallet-setup",
    signedIn: false,
    arrange: ({ native }) => {
      noWallets(native);
      native.handle("prepare_wallet_restore", () => {
        // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
        throw "invalid recovery phrase";
      });
    },
    reach: async ({ page }) => {
      await page.locator("[data-tile=restore]").click();
      await page.locator("textarea").fill(Array.from({ length: 12 }, () => "abandon").join(" "));
      await page.locator("input[type=password]").nth(1).fill("Correct-Horse-7-Battery");
      await page.locator("input[type=password]").nth(2).fill("Correct-Horse-7-Battery");
      await page.locator("form button[type=submit]").click();
      await visible(page, "textarea[aria-invalid=true]:focus");
    },
  },
  {
    // A new recovery package's key, and the program's refusal to copy it.
    name: "setup-recovery-key-copy-refused",
    path: "/wallet-setup",
    signedIn: false,
    arrange: ({ native, service }) => {
      native.handle("export_recovery_package", () => ({ package: "sealed-package", recoveryKey: "a".repeat(43) + "=" }));
      native.handleCopy(() => {
        // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
        throw "copy refused: no wallet is unlocked";
      });
      service.answer("GET", "/api/auth/recovery-packages", { body: [] }).answer("POST", "/api/auth/recovery-packages", { status: 201, body: {} });
    },
    reach: async ({ page }) => {
      await page.getByTestId("back-to-menu").click();
      await page.locator("[data-tile=restore]").click();
      await page.locator("button:has(svg.lucide-upload)").click();
      await page.locator("[role=dialog] input[type=password]").fill("Correct-Horse-7-Battery");
      await page.locator("[role=dialog] button[type=submit]").click();
      await page.locator("button:has(svg.lucide-copy)").click();
      await page.locator("[role=alert]").first().scrollIntoViewIfNeeded();
      await visible(page, "[role=alert]");
    },
  },
  {
    name: "setup-import",
    path: "/wallet-setup",
    signedIn: false,
    arrange: ({ native }) => noWallets(native),
    reach: async ({ page }) => {
      await page.locator("[data-tile=import]").click();
      await visible(page, "#backup-import-unavailable");
    },
  },
  {
    name: "setup-watch-only",
    path: "/wallet-setup",
    signedIn: false,
    // Persian falls back to English for some of its texts: each marked, none turning a field.
    languages: ["fa"],
    arrange: ({ native }) => noWallets(native),
    reach: async ({ page }) => {
      await page.locator("[data-tile=import]").click();
      await page.getByText("Import Watch-Only Wallet").click();
      await visible(page, "select");
    },
  },
  {
    // The unlocked wallet's card, opened and managed: the export is there.
    name: "setup-wallet-manage",
    path: "/wallet-setup",
    signedIn: false,
    // Persian falls back to English for some of its texts: each marked, none turning a field.
    languages: ["fa"],
    reach: ({ page }) => walletManaged(page),
  },
  {
    // Its removal, asked before it is done, in the languages whose question opens with the wallet's name.
    name: "setup-wallet-remove-dialog",
    path: "/wallet-setup",
    signedIn: false,
    languages: NAME_FIRST_LANGUAGES,
    reach: removalAsked,
  },
  {
    // The same question about a wallet with an Arabic name: the sentence still runs in the page's direction.
    name: "setup-wallet-remove-dialog-arabic-name",
    path: "/wallet-setup",
    signedIn: false,
    languages: NAME_FIRST_LANGUAGES,
    arrange: ({ native }) => {
      const wallet = walletInfo({ wallet_name: "محفظة الادخار" });
      native.handle("list_local_wallets", () => [wallet]).handle("get_public_wallet_info", () => wallet);
    },
    reach: removalAsked,
  },
  {
    // More than six wallets: two pages, names of both directions, the pager at the first page.
    name: "setup-wallet-pages",
    path: "/wallet-setup",
    signedIn: false,
    languages: ["fa"],
    arrange: ({ native }) => {
      const names = ["Main", "محفظة الادخار", "Travel", "کیف پول خانه", "Savings", "Trading", "Archive"];
      const wallets = names.map((name, i) => walletInfo({ wallet_id: i === 0 ? "local-1" : `local-${String(i + 1)}`, wallet_name: name }));
      native.handle("list_local_wallets", () => wallets);
    },
    reach: async ({ page }) => {
      await visible(page, "[data-wallet-card]");
      await visible(page, "section button:has(svg.lucide-chevron-right):not([disabled])");
    },
  },
  {
    // The recovery packages stored for the wallet, one fetched: texts Persian reads in English.
    name: "setup-recovery-packages",
    path: "/wallet-setup",
    signedIn: false,
    languages: ["fa"],
    arrange: ({ service }) => {
      service
        .answer("GET", "/api/auth/recovery-packages", {
          body: [
            { id: "package-1", createdAt: "2026-01-15T12:00:00.000Z" },
            { id: "package-2", createdAt: "2026-02-01T08:30:00.000Z" },
          ],
        })
        .answer("GET", "/api/auth/recovery-packages/package-1", { body: { ciphertext: "sealed-package" } });
    },
    reach: async ({ page }) => {
      await page.getByTestId("back-to-menu").click();
      await page.locator("[data-tile=restore]").click();
      await page.locator("li button:has(svg.lucide-trash-2)").first().waitFor();
      await page.locator("li button:not(:has(svg))").first().click();
      await page.locator("[data-testid=recovery-package-loaded]").waitFor({ state: "attached" });
      await page.locator("[role=status]").last().scrollIntoViewIfNeeded();
    },
  },
  {
    // The set-up screen in existing-wallets-only mode, under the denial's wallet options.
    name: "setup-existing-only",
    path: "/",
    signedIn: false,
    arrange: ({ native, service }) => {
      noWallets(native);
      native.handle("list_local_wallets", () => [{ ...walletInfo(), backup_verified: true }]);
      service.answer("GET", "/api/region/access", { body: DENIED_REGION });
    },
    reach: async ({ page }) => {
      await visible(page, "main section h1");
      await page.locator("main section button[aria-expanded]").click();
      await visible(page, "[data-testid=setup-menu]");
    },
  },
  {
    name: "overview",
    path: "/",
    signedIn: true,
    reach: ({ page }) => mainLayout(page),
  },
  {
    name: "overview-balances",
    amounts: true,
    path: "/",
    signedIn: true,
    arrange: ({ service }) => {
      service
        .answer("GET", "/api/wallet/summary", {
          body: {
            walletId: "srv-wallet-1",
            walletName: "Wallet",
            network: "Regtest",
            btcBalance: 1.5,
            confirmedDepositSats: "150000000",
            privateBalance: 0.025,
            availableSats: "2500000",
            pendingBalance: 0.00012345,
            pendingSats: "12345",
          },
        })
        .answer("GET", "/api/market/btc-rates", {
          body: { rates: [{ currency: "USD", rateMinorPerBtc: "6500000", timestamp: "2026-01-01T00:00:00Z", stale: false }] },
        })
        .answer("GET", "/api/activity", {
          body: {
            items: [
              { id: "a1", title: "Regtest deposit", direction: "incoming", status: "completed", amountSats: "1500", createdAt: "2026-01-02T10:00:00Z" },
              { id: "a2", title: "Lunch", direction: "outgoing", status: "queued", amountSats: "-700", createdAt: "2026-01-01T10:00:00Z" },
              { id: "balance-route:r1", transactionType: "external-bitcoin", authoritativeStatus: "FAILED", amountSats: "-9000", createdAt: "2026-01-01T09:00:00Z" },
            ],
            total: 3,
            page: 1,
          },
        });
    },
    reach: ({ page }) => visible(page, 'section[aria-labelledby="recent-activity"] li'),
  },
  {
    name: "send-compose",
    amounts: true,
    path: "/send",
    signedIn: true,
    arrange: sendWorld,
    reach: ({ page }) => sendComposed(page),
  },
  {
    name: "send-amount-above-balance",
    path: "/send",
    signedIn: true,
    amounts: true,
    arrange: withBitcoinBalance,
    reach: ({ page }) => sendAmountMessage(page, "0.06"),
  },
  {
    name: "send-amount-minimum",
    path: "/send",
    signedIn: true,
    amounts: true,
    arrange: sendWorld,
    reach: ({ page }) => sendAmountMessage(page, "0"),
  },
  {
    name: "send-amount-direction-characters",
    path: "/send",
    signedIn: true,
    amounts: true,
    arrange: sendWorld,
    reach: ({ page }) => sendAmountMessage(page, "\u202e1.0"),
  },
  {
    name: "send-funds-notice",
    path: "/send",
    signedIn: true,
    amounts: true,
    arrange: bitcoinSendWorld,
    reach: async ({ page }) => {
      await visible(page, "#send-recipient");
      // The second network choice: External Bitcoin.
      await page.locator("form fieldset button[aria-pressed]").nth(1).click();
      await page.locator("#send-recipient").fill(ROUTE_RECIPIENT);
      await page.locator("#send-amount").fill("0.001");
      // Both figures: the amount asked for and the spendable Bitcoin read for the notice.
      await page.locator("[role=dialog] dd", { hasText: "BTC" }).nth(1).waitFor();
    },
  },
  {
    name: "send-approvals",
    path: "/send",
    signedIn: true,
    amounts: true,
    arrange: bitcoinSendWorld,
    reach: async ({ page }) => {
      const first = page.locator("section[aria-labelledby=send-approvals] li button[aria-expanded]").first();
      await first.click();
      await visible(page, "section[aria-labelledby=send-approvals] li dl");
    },
  },
  {
    name: "send-preview",
    amounts: true,
    path: "/send",
    signedIn: true,
    arrange: sendWorld,
    reach: ({ page }) => sendPreviewed(page),
  },
  {
    name: "send-dialog",
    path: "/send",
    signedIn: true,
    arrange: sendWorld,
    reach: ({ page }) => sendDialog(page),
  },
  {
    name: "send-receipt",
    amounts: true,
    path: "/send",
    signedIn: true,
    arrange: sendWorld,
    reach: async ({ page }) => {
      await sendDialog(page);
      await page.locator("#send-password").fill("password");
      await page.locator("#send-authorize").click();
      await visible(page, "#send-receipt");
    },
  },
  {
    name: "send-status",
    path: "/send",
    signedIn: true,
    arrange: async (world) => {
      sendWorld(world);
      const record = JSON.stringify({ walletId: "srv-wallet-1", kind: "private", operationId: SEND_OPERATION });
      await world.page.addInitScript((text) => localStorage.setItem("ombrevale.pending-send.v1.srv-wallet-1", text), record);
    },
    reach: ({ page }) => visible(page, "#send-status"),
  },
  {
    name: "send-route-progress",
    amounts: true,
    path: "/send",
    signedIn: true,
    arrange: routeWorld(routeAnswer("MAINNET_TO_PRIVATE", "FUNDING_CONFIRMING", { signingAttempted: true, fundingTxid: "ab".repeat(32) })),
    reach: ({ page }) => visible(page, "#route-progress-heading"),
  },
  {
    name: "send-route-status",
    amounts: true,
    path: "/send",
    signedIn: true,
    arrange: routeWorld(routeAnswer("MIXED_TO_MAINNET", "FUNDING_PREPARED")),
    reach: ({ page }) => visible(page, "#route-status-details button"),
  },
  {
    // A mixed route at its bridge, recorded before this wallet kept the terms it signed: taken up again, it is refused.
    name: "send-route-refused",
    amounts: true,
    path: "/send",
    signedIn: true,
    arrange: routeWorld(refusedRoute()),
    reach: async ({ page, variant }) => {
      await visible(page, "#route-progress-continue");
      await page.locator("#route-progress-continue").click();
      await page.getByText(routeText(variant.locale as Locale, "resumeTermsUnkept")).first().waitFor({ state: "visible" });
    },
  },
  {
    name: "send-route-receipt",
    amounts: true,
    path: "/send",
    signedIn: true,
    arrange: routeWorld(routeAnswer("PRIVATE_TO_MAINNET", "COMPLETED", { signingAttempted: true, reserveWithdrawalTxid: "cd".repeat(32) })),
    reach: ({ page }) => visible(page, "#route-receipt-heading"),
  },
  {
    name: "send-watch-only",
    path: "/send",
    // A watch-only wallet is never unlocked nor signed in; the gate lets it through to Send.
    signedIn: false,
    arrange: ({ native }) => {
      const watch = walletInfo({ wallet_kind: "watch_only" });
      native
        .handle("security_status", () => ({ ...UNLOCKED_STATUS, state: "LOCKED" }))
        .handle("get_public_wallet_info", () => watch)
        .handle("list_local_wallets", () => [watch]);
    },
    reach: ({ page }) => visible(page, "#send-watch"),
  },
  {
    name: "receive",
    path: "/receive",
    signedIn: true,
    reach: ({ page }) => visible(page, 'section[aria-labelledby="receive-private"] img'),
  },
  {
    name: "activity",
    amounts: true,
    path: "/activity",
    signedIn: true,
    arrange: activityLog,
    reach: async ({ page }) => {
      await activityRows(page);
      await page.locator("main button[aria-controls=activity-filters]").click();
      await page.locator("main table tbody button[aria-expanded]").first().click();
      await visible(page, "#activity-filters");
      await visible(page, "main table dl");
    },
  },
  {
    name: "activity-amount-refused",
    amounts: true,
    path: "/activity",
    signedIn: true,
    arrange: activityLog,
    reach: async ({ page }) => {
      await activityRows(page);
      await activityBtcFilter(page);
      // Grouped in every locale the run looks at: it could mean 2.5 or 2,500 BTC.
      await page.locator("#activity-amount-exact").fill("2,500");
      await visible(page, "#activity-amount-exact-error");
    },
  },
  {
    name: "activity-progress",
    path: "/activity",
    signedIn: true,
    arrange: progressWorld,
    reach: async ({ page }) => {
      await visible(page, "#payments-in-progress");
      await visible(page, "main table tbody button[aria-expanded]");
    },
  },
  {
    name: "activity-progress-expanded",
    path: "/activity",
    signedIn: true,
    arrange: progressWorld,
    reach: async ({ page }) => {
      await page.locator("#payments-in-progress button[aria-expanded]").click();
      await visible(page, "#payments-in-progress-body li");
      await visible(page, "main table tbody button[aria-expanded]");
    },
  },
  {
    name: "activity-empty",
    path: "/activity",
    signedIn: true,
    arrange: ({ service }) => {
      service.answer("GET", "/api/activity", { body: { items: [], total: 0, page: 1 } });
    },
    reach: ({ page }) => visible(page, "main section p.font-medium"),
  },
  {
    name: "analytics",
    amounts: true,
    // Reached from the log, as users do: the test server serves the page at the root paths only.
    path: "/activity",
    signedIn: true,
    arrange: ({ service }) => {
      service.answer("GET", "/api/activity", { body: { items: recentTransfers(Date.now()), total: 12, page: 1 } });
    },
    reach: async ({ page }) => {
      await page.locator('main a[href="/activity/analytics"]').click();
      await visible(page, "#analytics-distribution");
    },
  },
  {
    // At 125 % interface scale (the layout sees a window that much smaller): the distribution's amounts stay whole.
    name: "analytics-125",
    amounts: true,
    path: "/activity",
    signedIn: true,
    context: { viewport: { width: 1152, height: 768 } },
    arrange: ({ service }) => {
      service.answer("GET", "/api/activity", { body: { items: recentTransfers(Date.now()), total: 12, page: 1 } });
    },
    reach: async ({ page, variant }) => {
      await page.locator('main a[href="/activity/analytics"]').click();
      await visible(page, "#analytics-distribution");
      // Once the wallet's language is applied, nothing moves the page any more.
      await page.waitForFunction((locale) => document.documentElement.lang === locale, variant.locale);
      await page.locator("#analytics-distribution").scrollIntoViewIfNeeded();
    },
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
