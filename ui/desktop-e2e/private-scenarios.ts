// Plain private transfers end to end through the real program, paid from
// the private balance and never touching Bitcoin: one to a private address
// typed into the Send screen, one to a contact chosen from its picker. Each
// passes the funds check against the development service's own quote,
// shows the chosen tier's fee in the form and the preview, is authorised
// with the vault password and signed by the core, and ends in its receipt,
// a lower private balance on the Overview and the transfer in Activity.
import { randomUUID } from "node:crypto";
import { join } from "node:path";

import { formatPercent, formatSats } from "../src/i18n/numbers";
import { bytesToWords, encodeBech32 } from "../src/payments/bech32";
import { freshUserFolders } from "./folders";
import { pickFirstContact, openSendPicker } from "./overview-scenarios";
import { introOver, pageReady, photograph } from "./page";
import type { DesktopProgram } from "./program";
import type { Scenario, ScenarioContext } from "./scenarios";
import { entryChunk, openOverview, PASSWORD, pageSession, withProgram } from "./scenarios";
import { loggedEntry, logRow, navigate, walletWithPhrase } from "./send-scenarios";
import { bodyText, click, type, visible, waitForText } from "./setup-scenarios";
import { HANG_LIMIT_MS, until } from "./wait";

/** Where a private transfer into the wallet comes from. */
const SENDER = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(9))], "bech32m");
const TYPED_RECIPIENT = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(5))], "bech32m");
const CONTACT_RECIPIENT = encodeBech32("umbra", [1, ...bytesToWords(new Uint8Array(20).fill(6))], "bech32m");
const CONTACT_NAME = "Ines Okafor";
const PRIVATE_FUNDS = 200_000n;
/** 0.0005 BTC in the first tier offered, Economy at 0.5 %: a fee of 250 sats. */
const AMOUNT = 50_000n;
const FEE = 250n;
// Amounts and percentages as the interface writes them in English, each isolated.
const FEE_PERCENT = formatPercent("en-US", 0.5);
const shownSats = (sats: bigint) => formatSats("en-US", sats);

/** A new wallet, signed in, whose private balance a transfer from another wallet has funded; answers its server id. */
async function fundedWallet(program: DesktopProgram, context: ScenarioContext): Promise<string> {
  await pageReady(program);
  await walletWithPhrase(program);
  const { walletId } = await pageSession(program, entryChunk(context.uiDist, "service-session"));
  context.service.service.ledger.receivePrivate(walletId, randomUUID(), SENDER, PRIVATE_FUNDS, Date.now());
  return walletId;
}

/** The Send screen with the private transfer type (its default), once the intro is over. */
async function openSend(program: DesktopProgram): Promise<void> {
  await navigate(program, "/send");
  await waitForText(program, "Send Value", HANG_LIMIT_MS);
  await introOver(program);
}

/**
 * From a private recipient in the form to the receipt and the log: the
 * amount, the funds check, the preview with the tier's fee, the dialog, and
 * what the service, the Overview and Activity then show. `label` names the
 * checks and screenshots.
 */
async function payPrivately(program: DesktopProgram, context: ScenarioContext, walletId: string, recipient: string, label: string): Promise<void> {
  const service = context.service.service;
  const amount = await visible(program, '//input[@id="send-amount"]', "the amount field");
  await amount.sendKeys("0.0005");
  const checked = await until(
    () => bodyText(program).then((text) => (text.includes("Current funds check passed") || text.includes("Retry funds and fees check") ? text : undefined)),
    HANG_LIMIT_MS,
    "the funds check",
  ).catch(() => bodyText(program));
  context.check(
    checked.includes(`Total quoted debit: ${shownSats(AMOUNT + FEE)}`),
    `private ${label}: the funds check passes the service's quote`,
    checked.replace(/\s+/g, " ").slice(-500),
  );
  const tierLine = await program.inPage<string>('() => document.querySelector("form fieldset legend + p")?.textContent ?? ""');
  context.check(tierLine.startsWith(`Economy · ${FEE_PERCENT} Fee`), `private ${label}: the form shows the fee the quote charges`, tierLine);
  await program.inPage('() => document.getElementById("send-preview-transfer")?.scrollIntoView({ block: "center" })');
  await photograph(program, context, `private-${label}-compose`);

  await click(program, "Preview Transfer", HANG_LIMIT_MS);
  const previewed = await waitForText(program, "Ombrevale Private transfer", HANG_LIMIT_MS);
  const preview = (await bodyText(program)).replace(/\s+/g, " ");
  context.check(
    previewed && preview.includes(recipient) && preview.includes(`Ombrevale Service Fee (${FEE_PERCENT})`) && preview.includes(shownSats(FEE)),
    `private ${label}: the preview shows the recipient and the tier's fee`,
    preview.slice(-700),
  );
  await photograph(program, context, `private-${label}-preview`);

  await click(program, "Authorise & Sign Transfer", HANG_LIMIT_MS);
  await waitForText(program, "Confirm Transfer", HANG_LIMIT_MS);
  const secret = await visible(program, '//div[@role="dialog"]//input[@type="password"]', "the vault password field");
  await secret.sendKeys(PASSWORD);
  await click(program, "Authorize");
  const receipt = await until(
    () =>
      program
        .inPage<string>('() => document.querySelector("section[aria-labelledby=send-receipt]")?.innerText ?? ""')
        .then((text) => (text !== "" ? text : undefined)),
    HANG_LIMIT_MS,
    "the receipt",
  ).catch(() => "");
  const [transfer] = [...service.payments.transfers.values()].filter((entry) => entry.walletId === walletId);
  context.check(
    receipt.includes("Private transfer sent") && receipt.includes(recipient) && receipt.includes(transfer?.paymentIntentId ?? "(none)"),
    `private ${label}: the receipt names the recipient and the transfer`,
    receipt.replace(/\s+/g, " ").slice(0, 600),
  );
  await photograph(program, context, `private-${label}-receipt`);
  context.check(
    transfer?.recipient === recipient && transfer.amountSats === AMOUNT && transfer.serviceFeeSats === FEE,
    `private ${label}: the service accepted the transfer the core signed`,
    `${String(transfer?.recipient)} ${String(transfer?.amountSats)} ${String(transfer?.serviceFeeSats)}`,
  );
  const left = PRIVATE_FUNDS - AMOUNT - FEE;
  context.check(
    service.store.requireWallet(walletId).balances.privateSats === left,
    `private ${label}: the private balance is lowered by the amount and the fee`,
    service.store.requireWallet(walletId).balances.privateSats.toString(),
  );
  const record = await program.inPage<string | null>("(id) => localStorage.getItem(`ombrevale.pending-send.v1.${id}`)", walletId);
  context.check(record === null, `private ${label}: the completed transfer is no longer the original payment`, String(record));

  await navigate(program, "/");
  const shownLeft = `${left.toLocaleString("en-US")} sats`;
  const overview = await until(() => bodyText(program).then((text) => (text.includes(shownLeft) ? text : undefined)), HANG_LIMIT_MS, "the lower balance").catch(() =>
    bodyText(program),
  );
  context.check(overview.includes(shownLeft), `private ${label}: the Overview shows the lower private balance`, overview.replace(/\s+/g, " ").slice(0, 500));

  const entry = await loggedEntry(program, "Private transfer sent").catch(() => "");
  const row = await logRow(program, "Private transfer sent");
  context.check(
    row.includes("-0.00050000 BTC") && entry.includes(recipient),
    `private ${label}: Activity lists the transfer with its amount and recipient`,
    entry.replace(/\s+/g, " ").slice(0, 600),
  );
  await photograph(program, context, `private-${label}-activity`);
}

const typedRecipient: Scenario = {
  name: "send-private-typed",
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "send-private-typed"));
    await withProgram(context, folders, join(context.scratch, "send-private-typed.log"), [], async (program) => {
      const walletId = await fundedWallet(program, context);
      context.check(await openOverview(program), "private typed: the signed-in wallet reaches the layout");
      await openSend(program);
      await type(program, "umbra1... (Private Address)", TYPED_RECIPIENT);
      await payPrivately(program, context, walletId, TYPED_RECIPIENT, "typed");
    });
  },
};

interface PublicInfo {
  wallet_id: string;
  device_public_key: string;
}

const contactRecipient: Scenario = {
  name: "send-private-contact",
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "send-private-contact"));
    await withProgram(context, folders, join(context.scratch, "send-private-contact.log"), [], async (program) => {
      const walletId = await fundedWallet(program, context);
      // The contact as the Settings panel saves it (that panel has its own scenario).
      const info = await program.invoke<PublicInfo>("get_public_wallet_info");
      const contact = { id: randomUUID(), name: CONTACT_NAME, privateAddress: CONTACT_RECIPIENT, bitcoinAddress: "", network: "mainnet" };
      await program.invoke("write_contacts_v2", {
        localWalletId: info.wallet_id,
        serverWalletId: walletId,
        devicePublicKey: info.device_public_key,
        expected: null,
        contacts: JSON.stringify([contact]),
      });
      context.check(await openOverview(program), "private contact: the signed-in wallet reaches the layout");
      const offered = await openSendPicker(program).catch(() => undefined);
      context.check(
        offered?.entries.length === 1 && offered.entries[0] === `${CONTACT_NAME} ${CONTACT_RECIPIENT}`,
        "private contact: the Send screen's picker offers the contact",
        JSON.stringify(offered),
      );
      await introOver(program);
      const chosen = await pickFirstContact(program).catch(() => undefined);
      context.check(chosen?.recipient === CONTACT_RECIPIENT, "private contact: choosing the contact fills the recipient", JSON.stringify(chosen));
      await payPrivately(program, context, walletId, CONTACT_RECIPIENT, "contact");
    });
  },
};

export const privateScenarios: readonly Scenario[] = [typedRecipient, contactRecipient];
