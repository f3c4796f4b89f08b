// A balance route end to end through the real program: a private transfer
// larger than the private balance is funded from the wallet's own Bitcoin
// outputs (MAINNET_TO_PRIVATE). The development service reviews the route's
// binding, the core signs the funding PSBT under the send authorisation,
// the service checks every input's signature, and the route then follows
// the service's plan (one step per read) while the Send screen shows its
// progress and, once completed, its receipt. Photographed in both themes,
// in English and in Arabic.
import { join } from "node:path";

import type { PublicBitcoinAccount } from "../src/native/native-wallet";
import { bytesToWords, encodeBech32 } from "../src/payments/bech32";
import { freshUserFolders } from "./folders";
import type { DesktopProgram } from "./program";
import type { Scenario, ScenarioContext } from "./scenarios";
import { entryChunk, introOver, openOverview, PASSWORD, pageReady, pageSession, screenshot, withProgram } from "./scenarios";
import { inLocale, navigate, walletWithPhrase } from "./send-scenarios";
import { bodyText, click, setTheme, type, visible, waitForText } from "./setup-scenarios";
import { until } from "./wait";

const RECIPIENT = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(7))], "bech32m");
const FUNDING = [50_000n, 30_000n];

async function photograph(program: DesktopProgram, context: ScenarioContext, name: string): Promise<void> {
  await screenshot(program, join(context.screenshots, `route-${name}-dark.png`));
  await setTheme(program, "light");
  await program.screenshot(join(context.screenshots, `route-${name}-light.png`));
  await setTheme(program, "dark");
}

/** Waits until an element matching `selector` is on the page. */
const shown = (program: DesktopProgram, selector: string, what: string, ms = 30_000) =>
  until(
    () => program.inPage<boolean>("(selector) => document.querySelector(selector) !== null", selector).then((ok) => (ok ? true : undefined)),
    ms,
    what,
  ).catch(() => false);

const mainnetToPrivate: Scenario = {
  name: "route-mainnet-to-private",
  async run(context) {
    const service = context.service.service;
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "route-mainnet-to-private"));
    await withProgram(context, folders, join(context.scratch, "route-mainnet-to-private.log"), [], async (program) => {
      await pageReady(program);
      await walletWithPhrase(program);
      const { walletId } = await pageSession(program, chunk);
      // The wallet's Bitcoin account, as its earlier Bitcoin use registered it, holds confirmed outputs.
      const account = await program.invoke<PublicBitcoinAccount>("get_public_bitcoin_account", { network: "regtest" });
      service.network.register(walletId, {
        network: account.network,
        accountXpub: account.account_xpub,
        receiveDescriptor: account.receive_descriptor,
        changeDescriptor: account.change_descriptor,
        firstReceiveAddress: account.first_receive_address,
        firstChangeAddress: account.first_change_address,
      });
      service.network.fund(walletId, FUNDING);
      context.check(await openOverview(program), "route: the signed-in wallet reaches the layout");

      // A private transfer the private balance (none) cannot cover: the service quotes a route.
      await navigate(program, "/send");
      await waitForText(program, "Send Value", 30_000);
      // The start-up intro keeps the screen inert while it plays.
      await introOver(program);
      await type(program, "umbra1... (Private Address)", RECIPIENT);
      const amount = await visible(program, '//input[@id="send-amount"]', "the amount field");
      await amount.sendKeys("0.0002");
      await click(program, "Preview Transfer", 30_000);
      const previewed = await waitForText(program, "Bitcoin → Ombrevale Private", 30_000);
      context.check(previewed, "route: the preview shows the route from Bitcoin to Ombrevale Private", (await bodyText(program)).replace(/\s+/g, " ").slice(-300));
      await photograph(program, context, "preview");

      // The dialog: the core verifies the password and signs the funding PSBT.
      await click(program, "Authorise & Sign Transfer", 30_000);
      await waitForText(program, "Confirm Transfer");
      const secret = await visible(program, '//div[@role="dialog"]//input[@type="password"]', "the vault password field");
      await secret.sendKeys(PASSWORD);
      await click(program, "Authorize");
      const progress = await shown(program, "#route-progress-heading", "the route's progress", 45_000);
      const progressText = await bodyText(program);
      await photograph(program, context, "progress");
      const [route] = [...service.balanceRoutes.routes.values()].filter((entry) => entry.walletId === walletId);
      context.check(
        progress && progressText.includes("Ombrevale Private transfer submitted") && progressText.includes(route?.id ?? "(none)"),
        "route: the progress view shows the submitted route",
        progressText.replace(/\s+/g, " ").slice(-300),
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
      await photograph(program, context, "progress-ar");
      const receipt = await shown(program, "#send-receipt", "the route's receipt", 30_000);
      const receiptText = await bodyText(program);
      await photograph(program, context, "receipt-ar");
      context.check(
        receipt && route?.state === "COMPLETED" && receiptText.includes(route.id),
        "route: the completed route's receipt is shown",
        `${String(route?.state)} ${receiptText.replace(/\s+/g, " ").slice(-300)}`,
      );
      const record = await program.inPage<string | null>("(id) => localStorage.getItem(`ombrevale.pending-send.v1.${id}`)", walletId);
      context.check(record === null, "route: the completed route is no longer the original payment", String(record));
    });
  },
};

export const routeScenarios: readonly Scenario[] = [mainnetToPrivate];
