// Balance routes end to end through the real program. A private transfer
// larger than the private balance is funded from the wallet's own Bitcoin
// outputs (MAINNET_TO_PRIVATE): the development service reviews the route's
// binding, the core signs the funding PSBT under the send authorisation, the
// service checks every input's signature, and the route then follows the
// service's plan (one step per read) while the Send screen shows its progress
// and, once completed, its receipt; the recipient, another wallet of the
// service, is credited. A Bitcoin payment from the private
// balance (PRIVATE_TO_MAINNET) and one paid partly from the wallet's outputs
// (MIXED_TO_MAINNET, with a second dialog for the payout's signature after the
// bridge funding) end in the reserve's real payout transaction, whose id the
// progress view, the receipt and Activity show. After each route both the
// private balance and the Bitcoin outputs are what the route took, at the
// service and, for the routes to Bitcoin, on Overview. A mixed payout left
// before its bridge confirmed is continued after the program starts again,
// held to the terms the wallet kept when it signed the funding.
// Photographed in both themes, in English and in Arabic.
import { randomBytes, randomUUID } from "node:crypto";
import { join } from "node:path";

import { DEFAULT_PLANS } from "../../tools/wallet-service/balance-routes";
import { accountRegistration } from "../src/api/account-registration";
import type { PublicBitcoinAccount } from "../src/native/native-wallet";
import { formatSats } from "../src/i18n/numbers";
import { bytesToWords, encodeBech32 } from "../src/payments/bech32";
import { routeText } from "../src/send/routes/route-texts";
import { freshUserFolders } from "./folders";
import { introOver, pageReady, photograph } from "./page";
import type { DesktopProgram } from "./program";
import type { Scenario, ScenarioContext } from "./scenarios";
import { entryChunk, openOverview, PASSWORD, pageSession, withProgram } from "./scenarios";
import { inLocale, loggedEntry, logRow, navigate, recentActivityShowing, walletWithPhrase } from "./send-scenarios";
import { bodyText, click, type, visible, waitForText } from "./setup-scenarios";
import { HANG_LIMIT_MS, until } from "./wait";

const RECIPIENT = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(7))], "bech32m");
const FUNDING = [50_000n, 30_000n];
/** Where the routes to Bitcoin pay: an address of nobody's on the development network. */
const BITCOIN_RECIPIENT = "bcrt1q6rz28mcfaxtmd6v789l9rrlrusdprr9pz3cppk";
/** The private address a transfer into the wallet comes from. */
const SENDER = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(9))], "bech32m");

/** A wallet of the development service whose private address is `address`, as another user's would be. */
function serviceWallet(context: ScenarioContext, address: string): string {
  const key = () => randomBytes(32).toString("base64");
  return context.service.service.store.addWallet({ pseudonym: "Recipient", ombrevaleAddress: address, identityPublicKey: key(), transactionPublicKey: key() }).id;
}

/** What the funding transaction the wallet signed for the route took from its outputs: the bridge output and its fee. */
function fundingDebit(context: ScenarioContext, approvalId: string | null | undefined): bigint {
  return context.service.service.payments.approvals.get(approvalId ?? "")?.totalDebitSats ?? -1n;
}

/**
 * Checks that a completed mixed route of the scenario's funding spent the
 * whole private balance and, of the outputs, what its bridge funding
 * `approvalId` debited; answers what the outputs hold.
 */
function checkMixedSpent(context: ScenarioContext, walletId: string, approvalId: string | null | undefined, what: string): bigint {
  const balances = context.service.service.store.requireWallet(walletId).balances;
  const bitcoinLeft = 80_000n - fundingDebit(context, approvalId);
  context.check(
    balances.privateSats === 0n && balances.confirmedDepositSats === bitcoinLeft,
    what,
    `${balances.privateSats.toString()} ${balances.confirmedDepositSats.toString()}`,
  );
  return bitcoinLeft;
}

/** Whether the Overview's balance card `title` comes to show `sats` as its figure in sats (en-US), with the card's text. */
async function overviewBalance(program: DesktopProgram, title: string, sats: bigint): Promise<{ shown: boolean; text: string }> {
  await navigate(program, "/");
  const lines = () =>
    program.inPage<string[]>("(title) => [...document.querySelectorAll(`section[aria-label=\"${title}\"] p`)].map((p) => p.textContent)", title);
  const wanted = formatSats("en-US", sats);
  const shown = await until(() => lines().then((texts) => (texts.includes(wanted) ? true : undefined)), HANG_LIMIT_MS, `${title} at ${wanted}`).catch(() => false);
  return { shown, text: `${title}: ${(await lines()).join(" / ")}` };
}

/** Waits until an element matching `selector` is on the page. */
const shown = (program: DesktopProgram, selector: string, what: string, ms = HANG_LIMIT_MS) =>
  until(
    () => program.inPage<boolean>("(selector) => document.querySelector(selector) !== null", selector).then((ok) => (ok ? true : undefined)),
    ms,
    what,
  ).catch(() => false);

const mainnetToPrivate: Scenario = {
  name: "route-mainnet-to-private",
  seconds: 65,
  async run(context) {
    const service = context.service.service;
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "route-mainnet-to-private"));
    await withProgram(context, folders, join(context.scratch, "route-mainnet-to-private.log"), [], async (program) => {
      await pageReady(program);
      await walletWithPhrase(program);
      const { walletId } = await pageSession(program, chunk);
      // The wallet's Bitcoin account, as its earlier Bitcoin use registered it, holds confirmed outputs.
      await registerAccount(program, context, walletId);
      service.network.fund(walletId, FUNDING);
      // The recipient is another wallet of the service.
      const recipientId = serviceWallet(context, RECIPIENT);
      context.check(await openOverview(program), "route: the signed-in wallet reaches the layout");

      // A private transfer the private balance (none) cannot cover: the service quotes a route.
      await navigate(program, "/send");
      await waitForText(program, "Send Value", HANG_LIMIT_MS);
      // The start-up intro keeps the screen inert while it plays.
      await introOver(program);
      await type(program, "umbra1... (Private Address)", RECIPIENT);
      const amount = await visible(program, '//input[@id="send-amount"]', "the amount field");
      await amount.sendKeys("0.0002");
      await click(program, "Preview Transfer", HANG_LIMIT_MS);
      const previewed = await waitForText(program, "Bitcoin → Ombrevale Private", HANG_LIMIT_MS);
      context.check(previewed, "route: the preview shows the route from Bitcoin to Ombrevale Private", (await bodyText(program)).replace(/\s+/g, " ").slice(-300));
      await photograph(program, context, "route-preview");

      // The dialog: the core verifies the password and signs the funding PSBT.
      await click(program, "Authorise & Sign Transfer", HANG_LIMIT_MS);
      await waitForText(program, "Confirm Transfer");
      const secret = await visible(program, '//div[@role="dialog"]//input[@type="password"]', "the vault password field");
      await secret.sendKeys(PASSWORD);
      await click(program, "Authorize");
      const progress = await shown(program, "#route-progress-heading", "the route's progress", HANG_LIMIT_MS);
      const progressText = await bodyText(program);
      await photograph(program, context, "route-progress");
      const [route] = [...service.balanceRoutes.routes.values()].filter((entry) => entry.walletId === walletId);
      context.check(
        progress && progressText.includes("Ombrevale Private transfer submitted") && progressText.includes(route?.id ?? "(none)"),
        "route: the progress view shows the submitted route",
        progressText.replace(/\s+/g, " ").slice(-300),
      );
      // Funded from the wallet's Bitcoin alone: the progress names the route as the preview did.
      context.check(
        progressText.includes("Bitcoin → Ombrevale Private") && !progressText.includes("+ Ombrevale Private →"),
        "route: the progress names the route as the preview did, Bitcoin alone funding it",
        progressText.replace(/\s+/g, " ").slice(0, 400),
      );
      context.check(
        route?.direction === "MAINNET_TO_PRIVATE" && route.signingAttempted && /^[0-9a-f]{64}$/.test(route.fundingTxid ?? ""),
        "route: the service accepted the funding PSBT the core signed",
        `${String(route?.direction)} ${String(route?.state)} ${String(route?.fundingTxid)}`,
      );
      context.check(
        service.network.balance(walletId) < 80_000n - 20_000n,
        "route: the wallet's outputs funded the route",
        service.network.balance(walletId).toString(),
      );

      // In Arabic: the page loads again, the watch reads the route on (one step per read).
      await inLocale(program, "ar");
      const rtlProgress = await shown(program, "#route-progress-heading", "the route's progress in Arabic");
      const rtl = await program.inPage<boolean>('() => document.documentElement.dir === "rtl"');
      context.check(rtlProgress && rtl, "route: the progress view shows right to left in Arabic");
      await photograph(program, context, "route-progress-ar");
      const receipt = await shown(program, "#send-receipt", "the route's receipt", HANG_LIMIT_MS);
      const receiptText = await bodyText(program);
      await photograph(program, context, "route-receipt-ar");
      context.check(
        receipt && route?.state === "COMPLETED" && receiptText.includes(route.id),
        "route: the completed route's receipt is shown",
        `${String(route?.state)} ${receiptText.replace(/\s+/g, " ").slice(-300)}`,
      );
      const record = await program.inPage<string | null>("(id) => localStorage.getItem(`ombrevale.pending-send.v1.${id}`)", walletId);
      context.check(record === null, "route: the completed route is no longer the original payment", String(record));

      // The service credited the recipient once and took only the funding from the sender.
      const received = service.ledger.items(service.store.requireWallet(recipientId)).filter((item) => item.id === `received:${route?.id ?? ""}`);
      context.check(
        service.store.requireWallet(recipientId).balances.privateSats === 20_000n && received.length === 1 && received[0]?.amountSats === "20000",
        "route: the recipient's private balance and Activity hold the amount, once",
        `${service.store.requireWallet(recipientId).balances.privateSats.toString()} ${JSON.stringify(received)}`,
      );
      const sender = service.store.requireWallet(walletId).balances;
      context.check(
        sender.privateSats === 0n && sender.confirmedDepositSats === 80_000n - fundingDebit(context, route?.approvalId),
        "route: the sender's private balance is untouched and its outputs paid the funding",
        `${sender.privateSats.toString()} ${sender.confirmedDepositSats.toString()}`,
      );
    });
  },
};

/** Registers the wallet's Bitcoin account with the service, as its earlier Bitcoin use would have. */
async function registerAccount(program: DesktopProgram, context: ScenarioContext, walletId: string): Promise<void> {
  const account = await program.invoke<PublicBitcoinAccount>("get_public_bitcoin_account", { network: "regtest" });
  context.service.service.network.register(walletId, accountRegistration(account));
}

/** Composes a Bitcoin payment of `btc` to the Bitcoin recipient (private funds first) and previews it. */
async function composeBitcoin(program: DesktopProgram, btc: string): Promise<void> {
  await navigate(program, "/send");
  await waitForText(program, "Send Value", HANG_LIMIT_MS);
  await introOver(program);
  await click(program, "External Bitcoin", HANG_LIMIT_MS);
  await type(program, "bcrt1q... (Regtest Address)", BITCOIN_RECIPIENT);
  const amount = await visible(program, '//input[@id="send-amount"]', "the amount field");
  await amount.sendKeys(btc);
  await click(program, "Preview Transfer", HANG_LIMIT_MS);
}

/** Types the vault password into the open dialog and authorises. */
async function authorise(program: DesktopProgram): Promise<void> {
  await waitForText(program, "Confirm Transfer", HANG_LIMIT_MS);
  const secret = await visible(program, '//div[@role="dialog"]//input[@type="password"]', "the vault password field");
  await secret.sendKeys(PASSWORD);
  await click(program, "Authorize");
}

/**
 * From the authorised payout to the receipt and the log: the progress view
 * while the service holds the payout broadcast, in English and Arabic, then
 * the completed receipt (in `receiptLocale`) and the route's entry in
 * Activity and Overview.
 */
async function payoutToReceipt(
  program: DesktopProgram,
  context: ScenarioContext,
  walletId: string,
  label: string,
  amountText: string,
  receiptLocale: "ar" | "en-US",
): Promise<void> {
  const service = context.service.service;
  const routes = () => [...service.balanceRoutes.routes.values()].filter((entry) => entry.walletId === walletId);
  const progress = await until(
    () => bodyText(program).then((text) => (text.includes("Bitcoin transfer submitted") && !text.includes("Confirm Transfer") ? true : undefined)),
    HANG_LIMIT_MS,
    "the route's progress with its payout broadcast",
  ).catch(() => false);
  const progressText = await bodyText(program);
  const [route] = routes();
  context.check(
    progress && progressText.includes("Bitcoin transfer submitted") && progressText.includes(route?.reserveWithdrawalTxid ?? "(none)"),
    `${label}: the progress view shows the broadcast payout and its transaction id`,
    progressText.replace(/\s+/g, " ").slice(-400),
  );
  const payout = route?.payout;
  context.check(
    route?.state === "RESERVE_WITHDRAWAL_BROADCAST" && payout?.hex !== undefined && payout.txid === route.reserveWithdrawalTxid,
    `${label}: the reported payout is the reserve's signed transaction`,
    `${String(route?.state)} ${String(route?.reserveWithdrawalTxid)} ${String(payout?.txid)}`,
  );
  await photograph(program, context, `route-${label}-progress`);
  await inLocale(program, "ar");
  const rtlProgress = await shown(program, "#route-progress-heading", "the route's progress in Arabic");
  const rtl = await program.inPage<boolean>('() => document.documentElement.dir === "rtl"');
  context.check(rtlProgress && rtl, `${label}: the progress view shows right to left in Arabic`);
  await photograph(program, context, `route-${label}-progress-ar`);
  if (receiptLocale !== "ar") {
    await inLocale(program, receiptLocale);
    await shown(program, "#route-progress-heading", "the route's progress again");
  }
  // The service confirms the payout on the watch's next read.
  if (route !== undefined) {
    route.plan = ["COMPLETED"];
  }
  // A route to Bitcoin has its own withdrawal receipt.
  const receipt = await shown(program, "#route-receipt-heading", "the route's receipt", HANG_LIMIT_MS);
  const receiptText = await bodyText(program);
  await photograph(program, context, `route-${label}-receipt${receiptLocale === "ar" ? "-ar" : ""}`);
  context.check(
    receipt && route?.state === "COMPLETED" && receiptText.includes(route.reserveWithdrawalTxid ?? "(none)") && receiptText.includes(BITCOIN_RECIPIENT),
    `${label}: the completed route's receipt shows the recipient and the payout's transaction id`,
    `${String(route?.state)} ${receiptText.replace(/\s+/g, " ").slice(-400)}`,
  );
  if (receiptLocale === "ar") {
    await inLocale(program, "en-US");
  }
  const record = await program.inPage<string | null>("(id) => localStorage.getItem(`ombrevale.pending-send.v1.${id}`)", walletId);
  context.check(record === null, `${label}: the completed route is no longer the original payment`, String(record));

  const entry = await loggedEntry(program, "Ombrevale Private → Bitcoin").catch(() => "");
  const row = await logRow(program, "Ombrevale Private → Bitcoin");
  context.check(
    row.includes(amountText) && row.includes("Completed") && entry.includes(BITCOIN_RECIPIENT) && entry.includes(route?.reserveWithdrawalTxid ?? "(none)"),
    `${label}: Activity lists the route with its amount, recipient, status and payout transaction id`,
    entry.replace(/\s+/g, " ").slice(0, 600),
  );
  await photograph(program, context, `route-${label}-activity`);
  const recent = await recentActivityShowing(program, "Ombrevale Private → Bitcoin");
  context.check(recent.includes(amountText), `${label}: Overview's recent activity shows the route`, recent.slice(0, 300));
}

const privateToMainnet: Scenario = {
  name: "route-private-to-mainnet",
  seconds: 65,
  async run(context) {
    const service = context.service.service;
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "route-private-to-mainnet"));
    try {
      await withProgram(context, folders, join(context.scratch, "route-private-to-mainnet.log"), [], async (program) => {
        await pageReady(program);
        await walletWithPhrase(program);
        const { walletId } = await pageSession(program, chunk);
        // A private transfer into the wallet: the private balance pays the Bitcoin recipient.
        service.ledger.receivePrivate(walletId, randomUUID(), SENDER, 100_000n, Date.now());
        // The service holds the payout broadcast until the scenario lets it confirm.
        service.balanceRoutes.plans = { ...service.balanceRoutes.plans, payout: ["RESERVE_WITHDRAWAL_BROADCAST"] };
        context.check(await openOverview(program), "route p2m: the signed-in wallet reaches the layout");

        await composeBitcoin(program, "0.0002");
        const previewed = await waitForText(program, "Ombrevale Private → Bitcoin", HANG_LIMIT_MS);
        context.check(previewed, "route p2m: the preview shows the route from Ombrevale Private to Bitcoin", (await bodyText(program)).replace(/\s+/g, " ").slice(-300));
        await photograph(program, context, "route-p2m-preview");

        await click(program, "Authorise & Sign Transfer", HANG_LIMIT_MS);
        await waitForText(program, "Confirm Transfer", HANG_LIMIT_MS);
        await photograph(program, context, "route-p2m-dialog");
        await authorise(program);
        await payoutToReceipt(program, context, walletId, "p2m", "-0.00020000 BTC", "ar");
        const [route] = [...service.balanceRoutes.routes.values()].filter((entry) => entry.walletId === walletId);
        context.check(
          route?.direction === "PRIVATE_TO_MAINNET" && route.signingAttempted,
          "route p2m: the service took the customer signature the core made",
          `${String(route?.direction)} ${String(route?.state)}`,
        );
        const balances = service.store.requireWallet(walletId).balances;
        const privateLeft = 100_000n - (route?.totalDebitSats ?? 0n);
        context.check(
          balances.privateSats === privateLeft && balances.confirmedDepositSats === 0n,
          "route p2m: the private balance paid the route's total debit, and no Bitcoin output was spent",
          `${balances.privateSats.toString()} ${balances.confirmedDepositSats.toString()}`,
        );
        const card = await overviewBalance(program, "Ombrevale Private", privateLeft);
        context.check(card.shown, "route p2m: Overview shows the private balance the route left", card.text);
      });
    } finally {
      // The service is shared with later scenarios: its routes follow the ordinary plans again.
      service.balanceRoutes.plans = { ...DEFAULT_PLANS };
    }
  },
};

const mixedToMainnet: Scenario = {
  name: "route-mixed-to-mainnet",
  seconds: 90,
  async run(context) {
    const service = context.service.service;
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "route-mixed-to-mainnet"));
    try {
      await withProgram(context, folders, join(context.scratch, "route-mixed-to-mainnet.log"), [], async (program) => {
        await pageReady(program);
        await walletWithPhrase(program);
        const { walletId } = await pageSession(program, chunk);
        await registerAccount(program, context, walletId);
        service.network.fund(walletId, FUNDING);
        service.ledger.receivePrivate(walletId, randomUUID(), SENDER, 5_000n, Date.now());
        service.balanceRoutes.plans = { ...service.balanceRoutes.plans, payout: ["RESERVE_WITHDRAWAL_BROADCAST"] };
        context.check(await openOverview(program), "route mixed: the signed-in wallet reaches the layout");

        await composeBitcoin(program, "0.0002");
        const previewed = await waitForText(program, "from Ombrevale Private and", HANG_LIMIT_MS);
        context.check(previewed, "route mixed: the preview shows the funding split", (await bodyText(program)).replace(/\s+/g, " ").slice(-400));
        await photograph(program, context, "route-mixed-preview");

        // The first signature: the bridge funding PSBT over the wallet's own outputs.
        await click(program, "Authorise & Sign Transfer", HANG_LIMIT_MS);
        await waitForText(program, "Confirm Transfer", HANG_LIMIT_MS);
        await photograph(program, context, "route-mixed-dialog");
        await authorise(program);
        const route = () => [...service.balanceRoutes.routes.values()].find((entry) => entry.walletId === walletId);
        // The second signature: after the bridge is confirmed the dialog opens again for the payout.
        const payoutDialog = await until(
          () =>
            program
              .inPage<boolean>('() => document.querySelector("[role=dialog]") !== null')
              .then((open) => (open && route()?.state === "RESERVE_WITHDRAWAL_PREPARED" ? true : undefined)),
          HANG_LIMIT_MS,
          "the payout's signature dialog",
        ).catch(() => false);
        const current = route();
        context.check(
          payoutDialog && current?.direction === "MIXED_TO_MAINNET" && /^[0-9a-f]{64}$/.test(current.fundingTxid ?? ""),
          "route mixed: the funding PSBT the core signed was accepted, and the dialog asks for the payout's signature",
          `${String(current?.direction)} ${String(current?.state)} ${String(current?.fundingTxid)}`,
        );
        context.check(
          service.network.reserve.unspent().some((utxo) => utxo.txid === current?.fundingTxid),
          "route mixed: the bridge funding is the reserve's",
        );
        const payoutText = await program.inPage<string>('() => document.querySelector("[role=dialog]")?.textContent ?? ""');
        context.check(
          payoutText.includes(routeText("en-US", "dialogPayout")) && payoutText.includes(BITCOIN_RECIPIENT) && payoutText.includes(formatSats("en-US", 20_000n)),
          "route mixed: the payout's dialog says it signs the payout, to its recipient and amount",
          payoutText.slice(0, 400),
        );
        await photograph(program, context, "route-mixed-payout-dialog");
        await authorise(program);
        await payoutToReceipt(program, context, walletId, "mixed", "-0.00020000 BTC", "en-US");
        const bitcoinLeft = checkMixedSpent(context, walletId, current?.approvalId, "route mixed: the private contribution was spent, and the outputs paid the bridge funding");
        const cards = [
          await overviewBalance(program, "Ombrevale Private", 0n),
          await overviewBalance(program, "Confirmed Regtest Deposits", bitcoinLeft),
        ];
        context.check(
          cards.every((card) => card.shown),
          "route mixed: Overview shows both balances the route left",
          cards.map((card) => card.text).join(" | "),
        );
      });
    } finally {
      // The service is shared with later scenarios: its routes follow the ordinary plans again.
      service.balanceRoutes.plans = { ...DEFAULT_PLANS };
    }
  },
};

/**
 * A mixed payout whose funding the core signed, left before its bridge
 * confirmed: the program starts again, and the route, now at its bridge, is
 * continued from the Send screen and its payout signed. The wallet kept
 * the terms it signed the funding under, and the resume is held to them.
 */
const mixedResumed: Scenario = {
  name: "route-mixed-resumed",
  seconds: 120,
  async run(context) {
    const service = context.service.service;
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "route-mixed-resumed"));
    const log = join(context.scratch, "route-mixed-resumed.log");
    const route = (walletId: string) => [...service.balanceRoutes.routes.values()].find((entry) => entry.walletId === walletId);
    let localId = "";
    let walletId = "";
    try {
      // The bridge does not confirm while the program runs; the payout is held broadcast until the receipt.
      service.balanceRoutes.plans = { ...service.balanceRoutes.plans, MIXED_TO_MAINNET: ["FUNDING_CONFIRMING"], payout: ["RESERVE_WITHDRAWAL_BROADCAST"] };
      await withProgram(context, folders, log, [], async (program) => {
        await pageReady(program);
        await walletWithPhrase(program);
        const session = await pageSession(program, chunk);
        ({ walletId, localId } = session);
        await registerAccount(program, context, walletId);
        service.network.fund(walletId, FUNDING);
        service.ledger.receivePrivate(walletId, randomUUID(), SENDER, 5_000n, Date.now());
        context.check(await openOverview(program), "route resumed: the signed-in wallet reaches the layout");
        await composeBitcoin(program, "0.0002");
        await waitForText(program, "from Ombrevale Private and", HANG_LIMIT_MS);
        await click(program, "Authorise & Sign Transfer", HANG_LIMIT_MS);
        await authorise(program);
        const funding = await shown(program, "#route-progress-heading", "the route's funding in progress", HANG_LIMIT_MS);
        const funded = route(walletId);
        context.check(
          funding && funded?.state === "FUNDING_CONFIRMING" && /^[0-9a-f]{64}$/.test(funded.fundingTxid ?? ""),
          "route resumed: the funding the core signed was accepted, its bridge not yet confirmed",
          `${String(funded?.state)} ${String(funded?.fundingTxid)}`,
        );
        const kept = await program.inPage<string | null>("(id) => localStorage.getItem(`ombrevale.route-terms.v1.${id}`)", walletId);
        context.check(
          kept !== null && kept.includes(funded?.id ?? "(none)") && kept.includes(BITCOIN_RECIPIENT),
          "route resumed: the wallet kept the terms it signed the funding under",
          String(kept).slice(0, 200),
        );
      });

      const funded = route(walletId);
      if (funded !== undefined) {
        service.balanceRoutes.setState(funded, "BRIDGE_CONFIRMED");
      }
      await withProgram(context, folders, log, [], async (program) => {
        await pageReady(program);
        await program.invoke("unlock_wallet", { walletId: localId, password: PASSWORD });
        await pageSession(program, chunk);
        context.check(await openOverview(program), "route resumed: the wallet signs in again after the restart");
        await navigate(program, "/send");
        const offered = await waitForText(program, "Review and continue original payment", HANG_LIMIT_MS);
        const progressText = await bodyText(program);
        context.check(
          offered && progressText.includes("Cancel original unsigned payment"),
          "route resumed: after the restart the route at its bridge offers to continue or cancel it",
          progressText.replace(/\s+/g, " ").slice(-400),
        );
        await photograph(program, context, "route-resumed-bridge");
        await click(program, "Review and continue original payment", HANG_LIMIT_MS);
        const previewed = await waitForText(program, "Back to original payment", HANG_LIMIT_MS);
        const previewText = await bodyText(program);
        context.check(
          previewed && previewText.includes(BITCOIN_RECIPIENT) && previewText.includes("20,000"),
          "route resumed: the continued route's preview shows the terms signed before the restart",
          previewText.replace(/\s+/g, " ").slice(-400),
        );
        await photograph(program, context, "route-resumed-preview");
        await click(program, "Authorise & Sign Transfer", HANG_LIMIT_MS);
        await authorise(program);
        await payoutToReceipt(program, context, walletId, "resumed", "-0.00020000 BTC", "en-US");
        checkMixedSpent(context, walletId, funded?.approvalId, "route resumed: the private contribution and the bridge funding were each spent once");
        const kept = await program.inPage<string | null>("(id) => localStorage.getItem(`ombrevale.route-terms.v1.${id}`)", walletId);
        context.check(!String(kept).includes(funded?.id ?? "(none)"), "route resumed: the completed route's signed terms are no longer kept", String(kept));
      });
    } finally {
      // The service is shared with later scenarios: its routes follow the ordinary plans again.
      service.balanceRoutes.plans = { ...DEFAULT_PLANS };
    }
  },
};

export const routeScenarios: readonly Scenario[] = [mainnetToPrivate, privateToMainnet, mixedToMainnet, mixedResumed];
