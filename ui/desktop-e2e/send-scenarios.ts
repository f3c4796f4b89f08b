// A Bitcoin send end to end through the real program, against the
// development wallet service's regtest network: the wallet's own outputs,
// compose, preview of the service's approval, the authorisation dialog with
// the vault password and an authenticator code, native signing, submission
// (the service checks every input's signature) and the receipt. A wrong
// password shows "Incorrect vault password." and signs nothing, and the
// right one typed into the same dialog then completes the send; a lock
// while the dialog is open abandons the send. Each step is photographed. A
// preview the user leaves, while the session's token is refused or by closing
// the window, releases the wallet's outputs for the next preview.
import { join } from "node:path";

import type { WebElement } from "selenium-webdriver";
import { Key } from "selenium-webdriver";

import { totpCode } from "../../tools/wallet-service/totp";
import { formatCount } from "../src/i18n/numbers";
import { firstReceiveAddress } from "./bip84";
import { freshUserFolders } from "./folders";
import { introOver, pageReady, reloadPage, screenshot, setTheme } from "./page";
import type { DesktopProgram } from "./program";
import type { Scenario, ScenarioContext } from "./scenarios";
import { entryChunk, openOverview, PASSWORD, pageSession, withProgram } from "./scenarios";
import { bodyText, click, type, visible, waitForText } from "./setup-scenarios";
import { HANG_LIMIT_MS, sleep, until } from "./wait";

const RECIPIENT = "bcrt1q6rz28mcfaxtmd6v789l9rrlrusdprr9pz3cppk";
const FUNDING = [50_000n, 30_000n];
const TOTAL_FUNDS = 80_000n;

interface CreatedWallet {
  wallet: { wallet_id: string };
  recovery_words: string[];
  verification_indices: number[];
}

/** A new confirmed wallet and its phrase, from which the check derives the account on its own. */
export async function walletWithPhrase(program: DesktopProgram): Promise<string> {
  const created = await program.invoke<CreatedWallet>("create_wallet", {
    password: PASSWORD,
    passwordConfirmation: PASSWORD,
    walletName: "Sender",
  });
  await program.invoke("verify_recovery_words", {
    walletId: created.wallet.wallet_id,
    indices: created.verification_indices,
    words: created.verification_indices.map((index) => created.recovery_words[index - 1]),
  });
  return created.recovery_words.join(" ");
}

/** Goes to `path` as the router does for a link. */
export async function navigate(program: DesktopProgram, path: string): Promise<void> {
  await program.inPage('(to) => { history.pushState(null, "", to); dispatchEvent(new PopStateEvent("popstate")); }', path);
}

/** The form field a label names (its text contains `label`). */
async function labelled(program: DesktopProgram, label: string): Promise<WebElement> {
  return until(
    () =>
      program.inPage<WebElement | null>(
        `(label) => {
          for (const element of document.querySelectorAll("label")) {
            if (element.textContent.includes(label) && element.control) return element.control;
          }
          return null;
        }`,
        label,
      ).then((element) => element ?? undefined),
    HANG_LIMIT_MS,
    `the field "${label}"`,
  );
}

async function fill(program: DesktopProgram, field: WebElement, value: string): Promise<void> {
  await program.inPage("(element) => { element.focus(); element.select && element.select(); }", field);
  await field.sendKeys(value);
}

const dialogOpen = (program: DesktopProgram) =>
  program.inPage<boolean>('() => document.querySelector("[role=dialog]") !== null');

/** Composes a Bitcoin send of `btc` to the recipient and asks for its preview. */
async function compose(program: DesktopProgram, btc: string): Promise<void> {
  await click(program, "External Bitcoin", HANG_LIMIT_MS);
  await type(program, "bcrt1q... (Regtest Address)", RECIPIENT);
  await fill(program, await labelled(program, "Recipient Amount"), btc);
  await click(program, "Check spendable Bitcoin and fees", HANG_LIMIT_MS);
}

/** Opens the authorisation dialog and fills it in; the caller presses "Authorize". */
async function authorise(program: DesktopProgram, password: string, code: string): Promise<void> {
  await click(program, "Authorise & Sign Transfer", HANG_LIMIT_MS);
  await waitForText(program, "Confirm Transfer");
  await enterSecrets(program, password, code);
}

/** Types the password and the authenticator code into the open dialog. */
async function enterSecrets(program: DesktopProgram, password: string, code: string): Promise<void> {
  const secret = await visible(program, '//div[@role="dialog"]//input[@type="password"]', "the vault password field");
  await secret.sendKeys(password);
  await type(program, "TOTP code", code);
}

/** Chooses the stored language and loads the interface again; the wallet stays unlocked and signs in again. */
export async function inLocale(program: DesktopProgram, locale: string): Promise<void> {
  await reloadPage(program, '(locale) => { localStorage.setItem("ombrevale-locale", locale); }', locale);
  await until(
    () =>
      program
        .inPage<boolean>("(locale) => document.documentElement.lang === locale && document.querySelector('[data-kel-content]') !== null", locale)
        .then((ok) => (ok ? true : undefined)),
    HANG_LIMIT_MS,
    `the interface in ${locale}`,
  );
}

async function photograph(program: DesktopProgram, context: ScenarioContext, name: string): Promise<void> {
  await screenshot(program, join(context.screenshots, `send-${name}-dark.png`));
  await setTheme(program, "light");
  await program.screenshot(join(context.screenshots, `send-${name}-light.png`));
  await setTheme(program, "dark");
}

/** The panel's shown text, or "" while it is not there. */
const progressPanel = (program: DesktopProgram) =>
  program.inPage<string>('() => { const panel = document.querySelector("#payments-in-progress"); return panel ? panel.innerText.replace(/\\s+/g, " ") : ""; }');

/** The shown text of the first row of the Activity log that contains `text`, or "". */
export const logRow = (program: DesktopProgram, text: string) =>
  program.inPage<string>(
    `(text) => {
      for (const row of document.querySelectorAll("main table tbody tr")) {
        const shown = row.innerText.replace(/\\s+/g, " ");
        if (shown.includes(text)) return shown;
      }
      return "";
    }`,
    text,
  );

/** Opens the Activity log and waits for a row containing `text`; expands it and answers the row with its details. */
export async function loggedEntry(program: DesktopProgram, text: string): Promise<string> {
  await navigate(program, "/activity");
  await until(() => logRow(program, text).then((row) => (row !== "" ? true : undefined)), HANG_LIMIT_MS, `the log's entry "${text}"`);
  await program.inPage(
    `(text) => {
      for (const button of document.querySelectorAll("main table tbody button[aria-expanded=false]")) {
        if (button.closest("tr").innerText.includes(text)) { button.click(); return; }
      }
    }`,
    text,
  );
  await sleep(500);
  return program.inPage<string>('() => (document.querySelector("main table tbody") || {}).innerText || ""');
}

/** The Overview's recent activity once it lists an entry containing `text`, or "". */
export async function recentActivityShowing(program: DesktopProgram, text: string): Promise<string> {
  await navigate(program, "/");
  const section = () =>
    program.inPage<string>('() => (document.querySelector(\'section[aria-labelledby="recent-activity"]\') || {}).innerText || ""');
  return until(() => section().then((shown) => (shown.includes(text) ? shown.replace(/\s+/g, " ") : undefined)), HANG_LIMIT_MS, "the recent activity").catch(
    () => "",
  );
}

/** Opens Activity and the panel, and waits until it shows the payment `approvalId`. */
async function progressShowing(program: DesktopProgram, approvalId: string): Promise<string> {
  await navigate(program, "/activity");
  await until(() => progressPanel(program).then((text) => (text !== "" ? true : undefined)), HANG_LIMIT_MS, "the payments panel");
  await program.inPage('() => { document.querySelector("#payments-in-progress button[aria-expanded=false]")?.click(); }');
  return until(() => progressPanel(program).then((text) => (text.includes(approvalId) ? text : undefined)), HANG_LIMIT_MS, "the payment in the panel");
}

const sendBitcoin: Scenario = {
  name: "send-bitcoin",
  seconds: 150,
  async run(context) {
    const service = context.service.service;
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "send-bitcoin"));
    await withProgram(context, folders, join(context.scratch, "send-bitcoin.log"), [], async (program) => {
      await pageReady(program);
      const phrase = await walletWithPhrase(program);
      const session = await pageSession(program, chunk);
      const walletId = session.walletId;
      service.network.fund(walletId, FUNDING);
      context.check(await openOverview(program), "send: the signed-in wallet reaches the layout");

      // The screen in a right-to-left locale.
      await inLocale(program, "ar");
      await navigate(program, "/send");
      const rtl = await until(
        () =>
          program
            .inPage<boolean>('() => document.documentElement.dir === "rtl" && document.querySelector("#send-recipient") !== null')
            .then((ok) => (ok ? true : undefined)),
        HANG_LIMIT_MS,
        "the Send screen in Arabic",
      ).catch(() => false);
      context.check(rtl, "send: the screen opens right to left in Arabic");
      await photograph(program, context, "compose-ar");
      await inLocale(program, "en-US");
      // An authenticator from here on: the dialog asks for its code. (Enabled
      // after the reloads above, whose fresh sign-ins would ask for it too.)
      let { secret } = service.store.enableTotp(walletId);

      // Compose and preview: the account the program registered is the phrase's own.
      await navigate(program, "/send");
      await waitForText(program, "Send Value", HANG_LIMIT_MS);
      await photograph(program, context, "compose");
      await compose(program, "0.0006");
      const previewed = await waitForText(program, "Exact Miner Fee", HANG_LIMIT_MS);
      context.check(previewed, "send: the preview shows the approval's exact miner fee", (await bodyText(program)).slice(0, 300));
      context.check(
        service.network.account(walletId)?.firstReceiveAddress === firstReceiveAddress(phrase, "bcrt"),
        "send: the account the program registered derives from the wallet's phrase",
      );
      const [approval] = service.payments.approvalsOf(walletId);
      context.check(
        approval?.state === "ISSUED" && approval.recipientAmountSats === 60_000n && approval.recipient === RECIPIENT,
        "send: the service prepared one approval for the recipient and amount",
        `${String(approval?.state)} ${String(approval?.recipientAmountSats)}`,
      );
      await photograph(program, context, "preview");

      // A wrong password: the dialog says so, nothing is authorised or signed.
      const before = context.service.requests.length;
      await authorise(program, "Wrong-Horse-7-Battery", totpCode(secret, Date.now()));
      await photograph(program, context, "dialog");
      await click(program, "Authorize");
      context.check(await waitForText(program, "Incorrect vault password."), "send: a wrong password shows its message");
      await photograph(program, context, "wrong-password");
      const afterWrong = context.service.requests.slice(before);
      context.check(
        !afterWrong.some((line) => /^POST \/bitcoin\/(send-authorization|noncustodial\/submit) /.test(line)),
        "send: a wrong password asks for no token and submits nothing",
        afterWrong.join(", "),
      );
      const emptied = await program.inPage<boolean>(
        '() => [...document.querySelectorAll("[role=dialog] input[type=password]")].every((field) => field.value === "")',
      );
      context.check(emptied, "send: the password field is emptied after the attempt");
      context.check(approval?.state === "ISSUED" && approval.txid === null, "send: the approval stays unsigned");
      context.check(await dialogOpen(program), "send: the dialog stays open after a wrong password");
      // The core holds off a second password for a second after a wrong one.
      await sleep(1_500);

      // The right password and a fresh authenticator code in the same dialog: signed, submitted, receipt.
      await enterSecrets(program, PASSWORD, totpCode(secret, Date.now()));
      await click(program, "Authorize");
      const sent = await waitForText(program, "Bitcoin sent", HANG_LIMIT_MS);
      const receipt = await bodyText(program);
      await photograph(program, context, "receipt");
      const submitted = service.payments.approvals.get(approval?.approvalId ?? "");
      context.check(
        sent && submitted?.state === "BROADCAST",
        "send: after a wrong password, the right one in the same dialog signs and the service accepts the PSBT",
        `${String(submitted?.state)} ${(await bodyText(program)).slice(0, 300)}`,
      );
      context.check(receipt.includes(submitted?.txid ?? "(none)"), "send: the receipt shows the transaction id", receipt.slice(0, 400));
      context.check(
        service.network.balance(walletId) === TOTAL_FUNDS - (submitted?.totalDebitSats ?? 0n),
        "send: the wallet's outputs were spent and its change kept",
        service.network.balance(walletId).toString(),
      );

      // A lock while the dialog is open abandons the send: nothing signed, the approval cancelled.
      await click(program, "Send another payment");
      const composing = await waitForText(program, "Transfer network", HANG_LIMIT_MS);
      context.check(composing, "send: another payment starts from a fresh form", (await bodyText(program)).slice(0, 600));

      // Activity follows the payment until the service verifies it.
      const approvalId = approval?.approvalId ?? "(none)";
      const progress = await progressShowing(program, approvalId).catch(() => "");
      const link = await program.inPage<string>(
        '() => document.querySelector("#payments-in-progress-body a")?.getAttribute("href") ?? ""',
      );
      context.check(
        progress.includes("1 outstanding") && progress.includes("Broadcast") && progress.includes("Awaiting settlement verification"),
        "send: Activity shows the broadcast payment in progress",
        progress.slice(0, 300),
      );
      context.check(link === `/send?payment=${approvalId}&kind=bitcoinClient`, "send: the payment links back to itself on Send", link);
      await photograph(program, context, "in-progress");

      // The log lists the send from the service's own ledger: amount, recipient, status, txid.
      const entry = await loggedEntry(program, "External Bitcoin Send").catch(() => "");
      const row = await logRow(program, "External Bitcoin Send");
      context.check(
        row.includes("-0.00060000 BTC") && row.includes("Broadcast") && entry.includes(RECIPIENT) && entry.includes(submitted?.txid ?? "(none)"),
        "send: Activity lists the send with its amount, recipient, status and transaction id",
        entry.replace(/\s+/g, " ").slice(0, 600),
      );
      const deposits = await logRow(program, "+0.00050000 BTC");
      context.check(deposits.includes("Regtest deposit"), "send: Activity lists the deposits that funded the wallet", deposits);
      await photograph(program, context, "activity");
      const recent = await recentActivityShowing(program, "External Bitcoin Send");
      context.check(
        recent.includes("-0.00060000 BTC") && recent.includes("Broadcast") && !recent.includes("No recent activity"),
        "send: Overview's recent activity shows the send",
        recent.slice(0, 400),
      );
      await photograph(program, context, "overview");
      // Arabic needs a reload, whose sign-in would ask for the authenticator: it is set aside meanwhile.
      service.store.requireWallet(walletId).totp = undefined;
      await inLocale(program, "ar");
      await progressShowing(program, approvalId).catch(() => "");
      await screenshot(program, join(context.screenshots, "send-in-progress-ar-dark.png"));
      if (submitted !== undefined) {
        service.payments.setApprovalState(submitted, "CONFIRMED");
      }
      await program.inPage('() => { document.querySelector("#payments-in-progress-refresh")?.click(); }');
      const hidden = await until(() => progressPanel(program).then((text) => (text === "" ? true : undefined)), HANG_LIMIT_MS, "the panel to go").catch(() => false);
      context.check(hidden, "send: once the service confirms the payment the panel goes");
      await inLocale(program, "en-US");
      ({ secret } = service.store.enableTotp(walletId));
      await navigate(program, "/send");
      await waitForText(program, "Transfer network", HANG_LIMIT_MS);
      await introOver(program);
      // Back to the form cancels the previewed approval: the list names it closed, never pending.
      await compose(program, "0.00005");
      await waitForText(program, "Exact Miner Fee", HANG_LIMIT_MS);
      const dropped = service.payments.approvalsOf(walletId).find((entry) => entry.state === "ISSUED");
      await click(program, "Back to Edit");
      const closedRow = await until(
        () =>
          program
            .inPage<string>('() => [...document.querySelectorAll("section[aria-labelledby=send-approvals] li")].map((row) => row.innerText).join(" | ")')
            .then((rows) => (rows.includes("Cancelled") ? rows : undefined)),
        HANG_LIMIT_MS,
        "the cancelled approval in the list",
      ).catch(() => "");
      context.check(
        dropped?.state === "CANCELLED" && closedRow.includes("Cancelled"),
        "send: an approval cancelled by going back reads Cancelled in Recent Bitcoin approvals",
        `${String(dropped?.state)} ${closedRow.slice(0, 300)}`,
      );
      await program.inPage('() => document.querySelector("section[aria-labelledby=send-approvals]")?.scrollIntoView({ block: "center" })');
      await photograph(program, context, "approval-cancelled");
      await compose(program, "0.0001");
      await waitForText(program, "Exact Miner Fee", HANG_LIMIT_MS);
      const second = service.payments.approvalsOf(walletId).find((entry) => entry.state === "ISSUED");
      await authorise(program, PASSWORD, totpCode(secret, Date.now()));
      const beforeLock = context.service.requests.length;
      await program.invoke("lock_wallet");
      const closed = await until(() => dialogOpen(program).then((open) => (open ? undefined : true)), HANG_LIMIT_MS, "the dialog to close").catch(() => false);
      context.check(closed, "send: a lock closes the authorisation dialog");
      // The security poller notices the lock within its 15 s and returns to wallet set-up.
      context.check(await waitForText(program, "Open Existing Wallet", HANG_LIMIT_MS), "send: after the lock the program returns to wallet set-up");
      await sleep(1_500);
      await photograph(program, context, "after-lock");
      const afterLock = context.service.requests.slice(beforeLock);
      context.check(
        !afterLock.some((line) => /^POST \/bitcoin\/(send-authorization|noncustodial\/submit) /.test(line)),
        "send: after the lock nothing is authorised or submitted",
        afterLock.join(", "),
      );
      context.check(second?.state === "CANCELLED", "send: the open approval is cancelled at the service", String(second?.state));
    });
  },
};

// The form as the user types, the preview's figures and the receipt, through
// the real program: 210,000 sats in two outputs, field messages in English
// and Arabic, an amount typed with the German decimal comma, the preview's
// remaining balance and the receipt.
const FORM_FUNDING = [150_000n, 60_000n];
const FORM_BALANCE = 210_000n;
const SIGNET_RECIPIENT = "tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7";

/** Types into the field with `id` as a user would. */
async function typeInto(program: DesktopProgram, id: string, value: string): Promise<void> {
  const field = await visible(program, `//*[@id="${id}"]`, `the field ${id}`, HANG_LIMIT_MS);
  const length = await program.inPage<number>("(element) => element.value.length", field);
  await field.sendKeys(...Array.from({ length }, () => Key.BACK_SPACE), value);
}

/** The field's message as shown, with its accessible wiring. */
const fieldState = (program: DesktopProgram, id: string) =>
  program.inPage<{ invalid: string | null; describedBy: string | null; message: string; value: string }>(
    `(id) => {
      const field = document.getElementById(id);
      const describedBy = field?.getAttribute("aria-describedby") ?? null;
      return {
        invalid: field?.getAttribute("aria-invalid") ?? null,
        describedBy,
        message: describedBy === null ? "" : document.getElementById(describedBy)?.textContent ?? "",
        value: field?.value ?? "",
      };
    }`,
    id,
  );

/** Waits until the field shows a message containing `text`. */
async function fieldSays(program: DesktopProgram, id: string, text: string): Promise<{ invalid: string | null; message: string }> {
  return until(
    () => fieldState(program, id).then((state) => (state.message.includes(text) && state.invalid === "true" ? state : undefined)),
    HANG_LIMIT_MS,
    `the message "${text}" under ${id}`,
  ).catch(() => fieldState(program, id));
}

/** Chooses the Bitcoin transfer network, whatever the language. */
async function chooseBitcoin(program: DesktopProgram): Promise<void> {
  await until(
    () =>
      program
        .inPage<boolean>(
          `() => {
            const choice = document.querySelectorAll("form fieldset button[aria-pressed]")[1];
            if (!choice || choice.disabled) return false;
            choice.click();
            return choice.getAttribute("aria-pressed") === "true";
          }`,
        )
        .then((ok) => (ok ? true : undefined)),
    HANG_LIMIT_MS,
    "the Bitcoin choice",
  );
}

const sendForm: Scenario = {
  name: "send-form",
  seconds: 120,
  async run(context) {
    const service = context.service.service;
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "send-form"));
    await withProgram(context, folders, join(context.scratch, "send-form.log"), [], async (program) => {
      await pageReady(program);
      await walletWithPhrase(program);
      const walletId = (await pageSession(program, chunk)).walletId;
      service.network.fund(walletId, FORM_FUNDING);
      context.check(await openOverview(program), "send form: the signed-in wallet reaches the layout");

      // Messages as the user types, in English and in Arabic.
      for (const locale of ["en-US", "ar"]) {
        await inLocale(program, locale);
        await navigate(program, "/send");
        await introOver(program);
        await chooseBitcoin(program);
        await typeInto(program, "send-recipient", "bcrt1qnotanaddress");
        const invalid = await fieldSays(program, "send-recipient", locale === "ar" ? "" : "Bitcoin address is not valid");
        context.check(invalid.invalid === "true" && invalid.message !== "", `send form (${locale}): an invalid address shows its message`, invalid.message);
        await typeInto(program, "send-recipient", SIGNET_RECIPIENT);
        const other = await fieldSays(program, "send-recipient", "Signet");
        context.check(other.message.includes("Signet") && other.message.includes("Regtest"), `send form (${locale}): another network's address names both networks`, other.message);
        await typeInto(program, "send-amount", "1e-4");
        const amount = await fieldSays(program, "send-amount", locale === "ar" ? "BTC" : "at most 8 decimals");
        context.check(amount.invalid === "true", `send form (${locale}): "1e-4" is refused under the field`, amount.message);
        const reason = await program.inPage<string>('() => document.getElementById("send-preview-reason")?.textContent ?? ""');
        const disabled = await program.inPage<boolean>('() => document.getElementById("send-preview-transfer")?.disabled === true');
        context.check(disabled && reason !== "", `send form (${locale}): the disabled button says why`, reason);
        if (locale === "en-US") {
          await photograph(program, context, "form-errors");
          await program.inPage('() => document.getElementById("send-preview-transfer")?.scrollIntoView({ block: "center" })');
          await photograph(program, context, "form-errors-reason");
        } else {
          await screenshot(program, join(context.screenshots, "send-form-errors-ar-dark.png"));
        }
      }

      // The German decimal comma, the preview's remaining balance.
      await inLocale(program, "de");
      await navigate(program, "/send");
      await introOver(program);
      await chooseBitcoin(program);
      await typeInto(program, "send-recipient", RECIPIENT);
      await typeInto(program, "send-amount", "0,0005");
      const typed = await fieldState(program, "send-amount");
      context.check(typed.value === "0,0005" && typed.invalid === "false", "send form: \"0,0005\" stays as typed in German, with no message", JSON.stringify(typed));
      await (await visible(program, '//*[@id="send-preview-transfer"]', "the preview button", HANG_LIMIT_MS)).click();
      await until(() => program.inPage<boolean>('() => document.getElementById("send-authorise") !== null').then((ok) => (ok ? true : undefined)), HANG_LIMIT_MS, "the preview").catch(() => undefined);
      const approval = service.payments.approvalsOf(walletId).find((entry) => entry.state === "ISSUED");
      context.check(approval?.recipientAmountSats === 50_000n, "send form: the German amount reached the service as 50,000 sats", String(approval?.recipientAmountSats));
      const remaining = FORM_BALANCE - (approval?.totalDebitSats ?? 0n);
      // The last row of the details is "Remaining Balance".
      // (The balance is read afresh as the preview opens.)
      const lastRow = () =>
        program.inPage<string>('() => [...document.querySelectorAll("section[aria-labelledby=send-preview] dl > div")].at(-1)?.innerText ?? ""');
      // Sats are grouped as German groups them; the isolates around the amount are left out.
      const grouped = (sats: bigint) => formatCount("de", sats);
      const readRow = () => lastRow().then((text) => text.replace(/[\u2066-\u2069]/gu, ""));
      const shown = await until(() => readRow().then((text) => (text.includes(grouped(remaining)) ? text : undefined)), HANG_LIMIT_MS, "the remaining balance").catch(
        () => readRow(),
      );
      context.check(
        shown.includes(grouped(remaining)) && !shown.includes(grouped(approval?.changeSats ?? -1n)),
        "send form: the remaining balance is the balance less the total deducted, not the change",
        `${remaining.toString()} | ${shown}`,
      );
      await photograph(program, context, "form-preview");

      // Now that the service knows the wallet's outputs, an amount above them says so before any check.
      await (await visible(program, '//section[@aria-labelledby="send-preview"]//button[1]', "the back button", HANG_LIMIT_MS)).click();
      await typeInto(program, "send-amount", "0,005");
      // The balance in German: a decimal comma, as every BTC amount of the interface locale.
      const above = await fieldSays(program, "send-amount", "0,00210000 BTC");
      const checked = await program.inPage<boolean>('() => document.getElementById("send-funds-line") !== null');
      context.check(above.message.includes("0,00210000 BTC") && !checked, "send form: an amount above the balance says so, and no funds check runs", above.message);

      // Preview and receipt in Arabic.
      await inLocale(program, "ar");
      await navigate(program, "/send");
      await introOver(program);
      await chooseBitcoin(program);
      await typeInto(program, "send-recipient", RECIPIENT);
      await typeInto(program, "send-amount", "0.0005");
      await (await visible(program, '//*[@id="send-preview-transfer"]', "the preview button", HANG_LIMIT_MS)).click();
      const authorise = await visible(program, '//*[@id="send-authorise"]', "the authorise button", HANG_LIMIT_MS);
      await screenshot(program, join(context.screenshots, "send-form-preview-ar-dark.png"));
      await authorise.click();
      const secret = await visible(program, '//*[@id="send-password"]', "the vault password field", HANG_LIMIT_MS);
      await secret.sendKeys(PASSWORD);
      await (await visible(program, '//*[@id="send-authorize"]', "the Authorize button", HANG_LIMIT_MS)).click();
      const receipt = await until(
        () => program.inPage<boolean>('() => document.getElementById("send-receipt") !== null').then((ok) => (ok ? true : undefined)),
        HANG_LIMIT_MS,
        "the receipt",
      ).catch(() => false);
      context.check(receipt, "send form: the Arabic send reaches its receipt");
      await screenshot(program, join(context.screenshots, "send-form-receipt-ar-dark.png"));
      await setTheme(program, "light");
      await program.screenshot(join(context.screenshots, "send-form-receipt-ar-light.png"));
      await setTheme(program, "dark");
      await inLocale(program, "en-US");
    });
  },
};

const CANCEL_ENDPOINT = "POST /bitcoin/noncustodial/approvals/:approvalId/cancel";

/** What the page keeps of cancels still to send, as stored; "" when nothing. */
const keptCancels = (program: DesktopProgram) =>
  program.inPage<string>(
    '() => Object.keys(localStorage).filter((key) => key.startsWith("ombrevale.pending-cancels.v1.")).map((key) => localStorage.getItem(key)).join(" ")',
  );

/** Opens Send, previews the payment of 0.0006 BTC (both funded outputs) and answers the service's approval for it. */
async function previewedApproval(program: DesktopProgram, service: ScenarioContext["service"]["service"], walletId: string, after: ReadonlySet<string>) {
  await navigate(program, "/send");
  await waitForText(program, "Send Value", HANG_LIMIT_MS);
  await introOver(program);
  await compose(program, "0.0006");
  await waitForText(program, "Exact Miner Fee", HANG_LIMIT_MS);
  return service.payments.approvalsOf(walletId).find((approval) => !after.has(approval.approvalId));
}

/** Whether the service reads the approval cancelled within `ms`. */
const cancelledWithin = (service: ScenarioContext["service"]["service"], approvalId: string, ms: number) =>
  until(() => Promise.resolve(service.payments.approvals.get(approvalId)?.state === "CANCELLED" ? true : undefined), ms, "the approval cancelled").catch(
    () => false,
  );

const sendPreviewLeft: Scenario = {
  name: "send-preview-left",
  seconds: 80,
  async run(context) {
    const service = context.service.service;
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "send-preview-left"));
    const log = join(context.scratch, "send-preview-left.log");
    const seen = new Set<string>();
    let localId = "";
    let left = "";
    await withProgram(context, folders, log, [], async (program) => {
      await pageReady(program);
      await walletWithPhrase(program);
      const first = await pageSession(program, chunk);
      localId = first.localId;
      service.network.fund(first.walletId, FUNDING);
      context.check(await openOverview(program), "preview left: the signed-in wallet reaches the layout");

      // Left while the service refuses the session's token: the cancel goes again with the next session's.
      const held = await previewedApproval(program, service, first.walletId, seen);
      seen.add(held?.approvalId ?? "");
      context.check(held?.state === "ISSUED" && held.recipientAmountSats === 60_000n, "preview left: the preview holds an approval for both outputs", String(held?.state));
      const before = context.service.requests.length;
      service.sessions.revoke((await pageSession(program, chunk)).accessToken);
      await navigate(program, "/");
      const released = await cancelledWithin(service, held?.approvalId ?? "", HANG_LIMIT_MS);
      const cancels = context.service.requests.slice(before).filter((line) => line.startsWith(CANCEL_ENDPOINT));
      context.check(released, "preview left: leaving the preview cancels its approval at once", cancels.join(", "));
      // Refused with the old token, it went again with the new session's (unless a poll renewed the session first).
      context.check(
        cancels.at(-1) === `${CANCEL_ENDPOINT} 200` && cancels.slice(0, -1).every((line) => line === `${CANCEL_ENDPOINT} 401`),
        "preview left: the cancel that the service accepted went with the renewed session's token",
        cancels.join(", "),
      );
      // The service records the cancel before the page reads its answer.
      await until(() => keptCancels(program).then((kept) => (kept === "" ? true : undefined)), HANG_LIMIT_MS, "nothing kept").catch(() => undefined);
      context.check((await keptCancels(program)) === "", "preview left: an answered cancel is not kept", await keptCancels(program));

      // The outputs are spendable again: the whole amount previews at once.
      const again = await previewedApproval(program, service, first.walletId, seen);
      seen.add(again?.approvalId ?? "");
      context.check(again?.state === "ISSUED" && again.recipientAmountSats === 60_000n, "preview left: the whole amount previews again", String(again?.state));
      left = again?.approvalId ?? "";
      await photograph(program, context, "preview-again");
    });

    // The window closed with that preview open: the next start's Send visit cancels it.
    await withProgram(context, folders, log, [], async (program) => {
      await pageReady(program);
      await program.invoke("unlock_wallet", { walletId: localId, password: PASSWORD });
      await pageSession(program, chunk);
      context.check(await openOverview(program), "preview left: the wallet signs in again after a restart");
      await navigate(program, "/send");
      await waitForText(program, "Send Value", HANG_LIMIT_MS);
      context.check(await cancelledWithin(service, left, HANG_LIMIT_MS), "preview left: after a closed window, the next Send visit cancels the approval");
      await until(() => keptCancels(program).then((kept) => (kept === "" ? true : undefined)), HANG_LIMIT_MS, "nothing kept").catch(() => undefined);
      context.check((await keptCancels(program)) === "", "preview left: nothing is kept once the service answered", await keptCancels(program));
      await screenshot(program, join(context.screenshots, "send-preview-left.png"));
    });
  },
};

export const sendScenarios: readonly Scenario[] = [sendBitcoin, sendForm, sendPreviewLeft];
