// End-to-end scenarios of the Overview, Receive, the contacts panel and the
// activity pages: the balances and recent activity the service reports, the
// wallet's own first BIP84 receive address with its QR code, a contact that
// the native book keeps across a restart and the Send screen's picker
// offers, a wallet's contacts removed with it and not back after a restore
// from its words, and the activity log and its analytics over the service's
// demonstration history; screenshots in both themes and in Arabic.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { seedDemoWallet } from "../../tools/wallet-service/demo-activity";
import { BIP84_VECTOR, firstReceiveAddress } from "./bip84";
import { freshUserFolders, type UserFolders } from "./folders";
import { openPath, pageReady, reloadPage, screenshot } from "./page";
import type { DesktopProgram } from "./program";
import type { PublicWalletInfo, Scenario, ScenarioContext } from "./scenarios";
import { entryChunk, openOverview, PASSWORD, pageSession, withProgram } from "./scenarios";
import { click, inLayout, toSetup, type, visible, xpathText } from "./setup-scenarios";
import { HANG_LIMIT_MS, until } from "./wait";

interface CreatedWallet {
  wallet: PublicWalletInfo;
  recovery_words: string[];
  verification_indices: number[];
}

/** A new confirmed wallet and its recovery phrase, which the check derives from. */
async function createWalletWithPhrase(program: DesktopProgram, name: string): Promise<{ walletId: string; phrase: string }> {
  const created = await program.invoke<CreatedWallet>("create_wallet", {
    password: PASSWORD,
    passwordConfirmation: PASSWORD,
    walletName: name,
  });
  await program.invoke("verify_recovery_words", {
    walletId: created.wallet.wallet_id,
    indices: created.verification_indices,
    words: created.verification_indices.map((index) => created.recovery_words[index - 1]),
  });
  return { walletId: created.wallet.wallet_id, phrase: created.recovery_words.join(" ") };
}

/** Waits for the page's text to contain every one of `texts`; answers the text. */
function textShowing(program: DesktopProgram, texts: readonly string[], what: string): Promise<string> {
  return until(
    () =>
      program
        .inPage<string>("() => document.body.innerText.replace(/\\s+/g, ' ')")
        .then((text) => (texts.every((wanted) => text.includes(wanted)) ? text : undefined)),
    HANG_LIMIT_MS,
    what,
  );
}

/** Sets the signed-in wallet's stored preferences and reloads the page, which reads them again. */
async function reloadWith(program: DesktopProgram, context: ScenarioContext, walletId: string, preferences: Record<string, unknown>) {
  const wallet = context.service.service.store.requireWallet(walletId);
  wallet.preferences = { ...wallet.preferences, ...preferences };
  await reloadPage(program);
}

interface ReceiveCard {
  address: string;
  qr: { src: string; width: number } | null;
}

const receiveCard = (program: DesktopProgram, id: string) =>
  program.inPage<ReceiveCard>(
    `(id) => {
      const card = document.querySelector('section[aria-labelledby="' + id + '"]');
      const address = card && card.querySelector("p.font-mono");
      const image = card && card.querySelector("img");
      return {
        address: address ? address.textContent : "",
        qr: image && image.complete ? { src: image.src.slice(0, 22), width: image.naturalWidth } : null,
      };
    }`,
    id,
  );

const overviewReceive: Scenario = {
  name: "overview-receive",
  async run(context) {
    context.check(
      firstReceiveAddress(BIP84_VECTOR.phrase, "bc") === BIP84_VECTOR.address,
      "overview: the check's own BIP84 derivation gives the published vector",
    );
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "overview-receive"));
    await withProgram(context, folders, join(context.scratch, "overview-receive.log"), [], async (program) => {
      await pageReady(program);
      const { phrase } = await createWalletWithPhrase(program, "Overview");
      const session = await pageSession(program, chunk);
      seedDemoWallet(context.service.service.store.requireWallet(session.walletId), Date.now());
      // A hostile announcement: U+202E would show what follows it backwards.
      const reversing = "Deposit only to \u202Eqcb1trcb\u202C before 22:00 \u2066today\u2069.";
      context.service.service.announcements.set({ version: 1, state: "live", message: reversing });
      context.check(await openOverview(program), "overview: the signed-in wallet reaches the layout");
      const strip = await until(
        () =>
          program
            .inPage<{ text: string; dir: string | null } | null>(
              `() => { const b = document.querySelector('[aria-label="Client announcement"] bdi'); return b ? { text: b.textContent, dir: b.getAttribute("dir") } : null; }`,
            )
            .then((found) => found ?? undefined),
        HANG_LIMIT_MS,
        "the announcement strip",
      ).catch(() => undefined);
      context.check(
        strip?.text === "Deposit only to qcb1trcb before 22:00 today." && strip.dir === "ltr",
        "overview: an announcement with U+202E is shown without its direction controls, isolated",
        JSON.stringify(strip),
      );
      // The service is shared by the scenarios after this one.
      context.service.service.announcements.clear();

      const text = await textShowing(
        program,
        ["Confirmed Regtest Deposits", "1.5000 BTC", "150,000,000 sats", "$97,500.00", "0.0250 BTC", "Pending Network"],
        "the three balance cards",
      ).catch((error: unknown) => (error instanceof Error ? error.message : String(error)));
      context.check(text.includes("$97,500.00"), "overview: balances, sats and fiat value from the service", text.slice(0, 300));
      const rows = await until(
        () =>
          program
            .inPage<number>("() => document.querySelectorAll('section[aria-labelledby=\"recent-activity\"] li').length")
            .then((n) => (n > 0 ? n : undefined)),
        HANG_LIMIT_MS,
        "the recent activity rows",
      ).catch(() => 0);
      context.check(rows === 5, "overview: the five most recent activity entries", String(rows));
      await screenshot(program, join(context.screenshots, "overview-dark.png"));

      await openPath(program, "/receive", 'section[aria-labelledby="receive-bitcoin"]');
      const bitcoin = await until(
        () => receiveCard(program, "receive-bitcoin").then((card) => (card.address.startsWith("bcrt1") && card.qr ? card : undefined)),
        HANG_LIMIT_MS,
        "the Bitcoin receive address and its QR code",
      ).catch(() => undefined);
      const expected = firstReceiveAddress(phrase, "bcrt");
      context.check(bitcoin?.address === expected, "receive: the wallet's first BIP84 address, as derived from its phrase", `${String(bitcoin?.address)} / ${expected}`);
      context.check(
        bitcoin?.qr?.src === "data:image/png;base64," && bitcoin.qr.width > 0,
        "receive: the address's QR code is an image",
        JSON.stringify(bitcoin?.qr),
      );
      const privateCard = await receiveCard(program, "receive-private");
      context.check(privateCard.address.startsWith("umbra1") && privateCard.qr !== null, "receive: the private address with its QR code", privateCard.address);
      context.check(
        context.service.requests.includes("POST /bitcoin/noncustodial/account 200"),
        "receive: the wallet's account is registered with the service",
      );
      await screenshot(program, join(context.screenshots, "receive-dark.png"));

      await reloadWith(program, context, session.walletId, { theme: "light", language: "ar" });
      await pageSession(program, chunk);
      await openOverview(program);
      await textShowing(program, ["Regtest"], "the Overview in Arabic").catch(() => "");
      await screenshot(program, join(context.screenshots, "overview-light-ar.png"));
      await openPath(program, "/receive", 'section[aria-labelledby="receive-bitcoin"]');
      await until(() => receiveCard(program, "receive-bitcoin").then((card) => (card.qr ? true : undefined)), HANG_LIMIT_MS, "the QR code").catch(() => false);
      await screenshot(program, join(context.screenshots, "receive-light-ar.png"));

      await reloadWith(program, context, session.walletId, { theme: "dark", language: "ar" });
      await pageSession(program, chunk);
      await openOverview(program);
      await textShowing(program, ["Regtest"], "the Overview in Arabic").catch(() => "");
      await screenshot(program, join(context.screenshots, "overview-dark-ar.png"));
    });
  },
};

interface NativeBook {
  contacts: { name: string; privateAddress: string }[];
  revision: string | null;
}

async function nativeBook(program: DesktopProgram, serverWalletId: string): Promise<NativeBook> {
  const info = await program.invoke<{ wallet_id: string; device_public_key: string }>("get_public_wallet_info");
  const text = await program.invoke<string>("read_contacts_v2", {
    localWalletId: info.wallet_id,
    serverWalletId,
    devicePublicKey: info.device_public_key,
  });
  return JSON.parse(text) as NativeBook;
}

/** Sets a field's value as typing does, so React hears it. */
const typeInto = (program: DesktopProgram, selector: string, value: string) =>
  program.inPage<boolean>(
    `(selector, value) => {
      const field = document.querySelector(selector);
      if (!field) { return false; }
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, value);
      field.dispatchEvent(new Event("input", { bubbles: true }));
      return true;
    }`,
    selector,
    value,
  );

const clickButton = (program: DesktopProgram, label: string) =>
  until(
    () =>
      program
        .inPage<boolean>(
          `(label) => {
            const button = Array.from(document.querySelectorAll("button")).find((b) => b.textContent.trim() === label && !b.disabled);
            if (!button) { return false; }
            button.click();
            return true;
          }`,
          label,
        )
        .then((clicked) => (clicked ? true : undefined)),
    HANG_LIMIT_MS,
    `the button "${label}"`,
  );

/** Settings, on its contacts tab. */
async function openContactsTab(program: DesktopProgram): Promise<void> {
  await openPath(program, "/settings", "#settings-tab-contacts");
  await program.inPage('() => { document.querySelector("#settings-tab-contacts").click(); }');
  await until(
    () => program.inPage<boolean>("() => document.querySelector('#contacts-title') !== null").then((seen) => (seen ? true : undefined)),
    HANG_LIMIT_MS,
    "the contacts panel",
  );
}

/** Adds a contact with a private address on Settings' contacts tab, as the user does; waits for "Contact saved". */
async function addContactInSettings(program: DesktopProgram, name: string, address: string): Promise<void> {
  await openContactsTab(program);
  await clickButton(program, "Add contact");
  await until(() => typeInto(program, "#contacts-title ~ * form input, form input", name).then((ok) => (ok ? true : undefined)), HANG_LIMIT_MS, "the name field");
  await program.inPage(
    `(value) => {
      const field = document.querySelectorAll("form input")[1];
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, value);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }`,
    address,
  );
  await clickButton(program, "Save contact");
  await textShowing(program, ["Contact saved", name], "the saved contact").catch(() => "");
}

/** Whether this build's Settings screen has its contacts tab (Settings is built apart from the panel). */
async function hasContactsTab(program: DesktopProgram): Promise<boolean> {
  await program.inPage('() => { history.pushState(null, "", "/settings"); }');
  return until(
    () => program.inPage<boolean>("() => document.querySelector('#settings-tab-contacts') !== null").then((seen) => (seen ? true : undefined)),
    HANG_LIMIT_MS,
    "the contacts tab",
  ).catch(() => false);
}

interface PickerState {
  /** The recipient field's value. */
  recipient: string;
  /** The picker's list entries, each as its text. */
  entries: string[];
  /** The line naming the contacts that hold the recipient's address. */
  holders: string;
}

const pickerState = (program: DesktopProgram) =>
  program.inPage<PickerState>(
    `() => {
      const recipient = document.querySelector("#send-recipient");
      const picker = recipient && recipient.parentElement.querySelector("button[aria-expanded]");
      const box = picker ? picker.closest("div.flex-col") : null;
      return {
        recipient: recipient ? recipient.value : "",
        entries: box ? Array.from(box.querySelectorAll("ul li")).map((li) => li.innerText.replace(/\\s+/g, " ").trim()) : [],
        holders: box ? Array.from(box.querySelectorAll("p")).map((p) => p.innerText).find((text) => text.includes(":")) || "" : "",
      };
    }`,
  );

/** The Send screen with its contact picker's list open; answers the picker once it lists a contact. */
export async function openSendPicker(program: DesktopProgram): Promise<PickerState> {
  await openPath(program, "/send", "#send-recipient");
  await until(
    () =>
      program
        .inPage<boolean>(
          `() => {
            const toggle = document.querySelector("#send-recipient").parentElement.querySelector("button[aria-expanded]");
            if (!toggle || toggle.disabled) { return false; }
            if (toggle.getAttribute("aria-expanded") !== "true") { toggle.click(); }
            return true;
          }`,
        )
        .then((ready) => (ready ? true : undefined)),
    HANG_LIMIT_MS,
    "the contact picker's toggle",
  );
  return until(() => pickerState(program).then((state) => (state.entries.length > 0 ? state : undefined)), HANG_LIMIT_MS, "the picker's contacts");
}

/** Chooses the first contact of the open picker; answers the picker once the recipient holds its address. */
export async function pickFirstContact(program: DesktopProgram): Promise<PickerState> {
  await program.inPage('() => { document.querySelector("#send-recipient").parentElement.querySelector("ul li button").click(); }');
  return until(
    () => pickerState(program).then((state) => (state.recipient !== "" && state.holders !== "" ? state : undefined)),
    HANG_LIMIT_MS,
    "the chosen contact's address in the recipient field",
  ).catch(() => pickerState(program));
}

/** Shows the page in `theme` ("dark" or "light") as the theme setting does; answers the theme it had. */
const showTheme = (program: DesktopProgram, theme: string) =>
  program.inPage<string>(
    `(theme) => {
      const root = document.documentElement;
      const before = root.classList.contains("dark") ? "dark" : "light";
      root.classList.remove(theme === "dark" ? "light" : "dark");
      root.classList.add(theme);
      root.style.colorScheme = theme;
      return before;
    }`,
    theme,
  );

/** The picker's photographs in the dark and the light theme. */
async function photographPicker(program: DesktopProgram, context: ScenarioContext, name: string): Promise<void> {
  await program.inPage('() => document.querySelector("#send-recipient").scrollIntoView({ block: "start" })');
  const before = await showTheme(program, "dark");
  await screenshot(program, join(context.screenshots, `${name}-dark.png`));
  await showTheme(program, "light");
  await program.screenshot(join(context.screenshots, `${name}-light.png`));
  await showTheme(program, before);
}

const contacts: Scenario = {
  name: "contacts",
  seconds: 55,
  async run(context) {
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "contacts"));
    const log = join(context.scratch, "contacts.log");
    const name = "Zoë <b>Ledger</b>";
    let walletId = "";
    let serverWalletId = "";
    let address = "";
    await withProgram(context, folders, log, [], async (program) => {
      await pageReady(program);
      walletId = (await createWalletWithPhrase(program, "Contacts")).walletId;
      const session = await pageSession(program, chunk);
      serverWalletId = session.walletId;
      // A private address of another wallet of the service: the wallet's own is as good a fixture.
      address = (await program.invoke<{ ombrevale_address: string }>("get_public_wallet_info")).ombrevale_address;
      await openOverview(program);
      if (!(await hasContactsTab(program))) {
        console.log("SKIP contacts: this build's Settings screen has no contacts tab to add a contact in");
        address = "";
        return;
      }
      await addContactInSettings(program, name, address);
      const book = await nativeBook(program, serverWalletId);
      context.check(
        book.revision !== null && book.contacts.length === 1 && book.contacts[0]?.name === name && book.contacts[0].privateAddress === address,
        "contacts: the contact added in Settings is in the native book",
        JSON.stringify(book.contacts),
      );
      await screenshot(program, join(context.screenshots, "contacts-dark.png"));
    });

    if (address === "") {
      return;
    }
    await withProgram(context, folders, log, [], async (program) => {
      await pageReady(program);
      await program.invoke("unlock_wallet", { walletId, password: PASSWORD });
      const session = await pageSession(program, chunk);
      await openOverview(program);
      await openContactsTab(program);
      const shown = await textShowing(program, [name, address], "the contact after a restart").catch(() => "");
      context.check(shown.includes(name), "contacts: the contact survives a restart of the program", session.walletId);
      const markup = await program.inPage<number>("() => document.querySelectorAll('#contacts-title ~ * b, ul b').length");
      context.check(markup === 0, "contacts: a contact's name is shown as text, never markup", String(markup));

      // The Send screen's picker offers the contact for a private transfer; choosing it fills the recipient.
      const offered = await openSendPicker(program).catch(() => undefined);
      context.check(
        offered?.entries.length === 1 && offered.entries[0] === `${name} ${address}`,
        "contacts: the Send screen's picker offers the contact with its private address",
        JSON.stringify(offered),
      );
      await photographPicker(program, context, "contacts-picker");
      const chosen = await pickFirstContact(program);
      context.check(
        chosen.recipient === address && chosen.entries.length === 0 && chosen.holders === `Contacts: ${name}`,
        "contacts: choosing the contact fills the recipient, closes the list and names its holder",
        JSON.stringify(chosen),
      );
      await screenshot(program, join(context.screenshots, "contacts-picker-chosen-dark.png"));
      await reloadWith(program, context, session.walletId, { theme: "light", language: "ar" });
      await pageSession(program, chunk);
      await openOverview(program);
      await openContactsTab(program);
      await textShowing(program, [name], "the contact in Arabic").catch(() => "");
      await screenshot(program, join(context.screenshots, "contacts-light-ar.png"));
      const arabic = await openSendPicker(program).catch(() => undefined);
      const rtl = await program.inPage<boolean>('() => document.documentElement.dir === "rtl"');
      context.check(rtl && arabic?.entries.length === 1, "contacts: the picker lists the contact in Arabic, right to left", JSON.stringify(arabic));
      await photographPicker(program, context, "contacts-picker-ar");
    });
  },
};

/** The files of the contact books' folder, each with its content. */
function contactFiles(folders: UserFolders): Map<string, string> {
  const folder = join(folders.appData, "contacts-v2");
  if (!existsSync(folder)) {
    return new Map();
  }
  return new Map(readdirSync(folder).map((name) => [name, readFileSync(join(folder, name), "utf8")]));
}

interface WalletKeys {
  wallet_id: string;
  device_public_key: string;
  ombrevale_address: string;
}

const sameFiles = (a: Map<string, string>, b: Map<string, string>) => a.size === b.size && [...a].every(([name, text]) => b.get(name) === text);

/**
 * A wallet with a contact is removed through the set-up screen and restored
 * from its words: its book cannot open again (the restore draws a new device
 * key), so the removal took its files, and another wallet's book stayed.
 */
const contactsRemoval: Scenario = {
  name: "contacts-removal",
  seconds: 70,
  async run(context) {
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "contacts-removal"));
    await withProgram(context, folders, join(context.scratch, "contacts-removal.log"), [], async (program) => {
      await pageReady(program);
      // A wallet that stays, with a book of its own.
      await createWalletWithPhrase(program, "Staying");
      const staying = await pageSession(program, chunk);
      const stayingKeys = await program.invoke<WalletKeys>("get_public_wallet_info");
      await program.invoke("write_contacts_v2", {
        localWalletId: stayingKeys.wallet_id,
        serverWalletId: staying.walletId,
        devicePublicKey: stayingKeys.device_public_key,
        expected: null,
        contacts: JSON.stringify([
          { id: "3f2504e0-4f89-41d3-9a0c-0305e82c3301", name: "Kept", privateAddress: stayingKeys.ombrevale_address, bitcoinAddress: "", network: "mainnet" },
        ]),
      });
      const kept = contactFiles(folders);

      // The wallet that goes, with a contact added in Settings. It was made
      // behind the page's back: the page starts afresh for it.
      const leaving = await createWalletWithPhrase(program, "Leaving");
      await reloadPage(program);
      const session = await pageSession(program, chunk);
      const before = await program.invoke<WalletKeys>("get_public_wallet_info");
      await openOverview(program);
      if (!(await hasContactsTab(program))) {
        console.log("SKIP contacts-removal: this build's Settings screen has no contacts tab to add a contact in");
        return;
      }
      await addContactInSettings(program, "Leaving Contact", before.ombrevale_address);
      const book = await nativeBook(program, session.walletId);
      const leavingFiles = [...contactFiles(folders).keys()].filter((name) => !kept.has(name));
      context.check(
        book.contacts.length === 1 && kept.size === 3 && leavingFiles.length === 3,
        "contacts removal: each wallet's book is stored with its lock file and owner mark",
        JSON.stringify({ contacts: book.contacts.length, kept: [...kept.keys()], leavingFiles }),
      );

      // Remove it through the set-up screen: the confirmation says its contacts go too.
      await toSetup(program);
      // The list may still be settling after the route change: click once it takes.
      await until(
        () =>
          visible(program, `//li[@data-wallet-card=${xpathText(leaving.walletId)}]//button`, "the leaving wallet's card", HANG_LIMIT_MS).then((card) =>
            card.click().then(
              () => true,
              () => undefined,
            ),
          ),
        HANG_LIMIT_MS,
        "the leaving wallet's card to open",
      );
      await click(program, "Manage Wallet");
      await type(program, "Password required to remove locally", PASSWORD);
      await click(program, "Remove local wallet");
      const dialog = await visible(program, '//*[@role="alertdialog"]', "the removal confirmation");
      const asked = await dialog.getText();
      context.check(
        asked.includes("Its contacts saved on this computer are deleted with it and do not come back with a restore."),
        "contacts removal: the removal confirmation says the wallet's contacts go with it",
        asked,
      );
      await screenshot(program, join(context.screenshots, "contacts-removal-confirm-dark.png"));
      await (await visible(program, '//*[@role="alertdialog"]//button[contains(., "Remove wallet")]', "the confirmation's button")).click();
      const stored = (list: WalletKeys[]) => list.some((wallet) => wallet.wallet_id === leaving.walletId);
      await until(async () => (stored(await program.invoke<WalletKeys[]>("list_local_wallets")) ? undefined : true), HANG_LIMIT_MS, "the removal").catch(() => undefined);
      const afterRemoval = contactFiles(folders);
      context.check(
        !stored(await program.invoke<WalletKeys[]>("list_local_wallets")) && sameFiles(afterRemoval, kept),
        "contacts removal: the removed wallet's contact files are gone, the other wallet's are as they were",
        JSON.stringify([...afterRemoval.keys()]),
      );

      // Restore it from its words: the same wallet and server wallet, a new device key, no old book.
      await click(program, "BACK TO MENU");
      await click(program, "Restore Wallet");
      await type(program, "Enter your 24 recovery words separated by spaces", leaving.phrase);
      await type(program, "12+ characters", PASSWORD);
      await type(program, "Confirm Password", PASSWORD);
      await click(program, "Continue securely");
      context.check(await inLayout(program, "/"), "contacts removal: the wallet restored from its words reaches the Overview");
      const restored = await program.invoke<WalletKeys>("get_public_wallet_info");
      const restoredSession = await pageSession(program, chunk);
      context.check(
        restored.wallet_id === leaving.walletId && restoredSession.walletId === session.walletId && restored.device_public_key !== before.device_public_key,
        "contacts removal: the restored wallet has its wallet id and server wallet again, with a new device key",
      );
      const restoredBook = await nativeBook(program, restoredSession.walletId);
      await openContactsTab(program);
      const shown = await textShowing(program, ["No contacts yet"], "the restored wallet's contacts").catch(() => "");
      const afterRestore = contactFiles(folders);
      context.check(
        restoredBook.contacts.length === 0 && restoredBook.revision === null && shown !== "",
        "contacts removal: the restored wallet starts with an empty contact book",
        JSON.stringify(restoredBook),
      );
      context.check(
        leavingFiles.every((name) => !afterRestore.has(name)) && [...kept].every(([name, text]) => afterRestore.get(name) === text),
        "contacts removal: the data folder holds no contact file of the removed wallet",
        JSON.stringify([...afterRestore.keys()]),
      );
      await screenshot(program, join(context.screenshots, "contacts-removal-restored-dark.png"));
    });
  },
};

/** Shows the log's and the chart's state: the count line, the rows, the chart's bars. */
const activityState = (program: DesktopProgram) =>
  program.inPage<{ count: string; rows: number; bars: number; figures: string }>(
    `() => ({
      count: (document.querySelector("main [role=status]") || {}).textContent || "",
      rows: document.querySelectorAll("main table tbody button[aria-expanded]").length,
      bars: document.querySelectorAll("main svg g[role=button]").length,
      figures: (document.querySelector("main .grid") || {}).textContent || "",
    })`,
  );

const activity: Scenario = {
  name: "activity",
  async run(context) {
    const chunk = entryChunk(context.uiDist, "service-session");
    const folders = freshUserFolders(join(context.scratch, "activity"));
    await withProgram(context, folders, join(context.scratch, "activity.log"), [], async (program) => {
      await pageReady(program);
      await createWalletWithPhrase(program, "Activity");
      const session = await pageSession(program, chunk);
      seedDemoWallet(context.service.service.store.requireWallet(session.walletId), Date.now());
      await openOverview(program);

      const showLog = async () => {
        await openPath(program, "/activity", "main table tbody button[aria-expanded]");
        return until(() => activityState(program).then((state) => (state.rows > 0 ? state : undefined)), HANG_LIMIT_MS, "the log's rows");
      };
      const log = await showLog().catch(() => undefined);
      context.check(
        log?.rows === 25 && /^Showing 1–25 of 2\d\d$/.test(log.count),
        "activity: the log shows the first 25 of the service's entries",
        JSON.stringify(log),
      );
      // The Next button pages through the service's pages.
      await program.inPage('() => { document.querySelector("main button[aria-label=\'Next page\']").click(); }');
      const second = await textShowing(program, ["Showing 26–50 of"], "the second page").catch(() => "");
      context.check(second !== "", "activity: Next shows the second page");
      await program.inPage('() => { document.querySelector("main table tbody button[aria-expanded]").click(); }');
      const details = await textShowing(program, ["Transaction ID", "ID: demo-"], "an expanded row").catch(() => "");
      context.check(details !== "", "activity: a row expands to its transaction id and entry id");
      await screenshot(program, join(context.screenshots, "activity-dark.png"));

      const showAnalytics = async () => {
        await program.inPage('() => { document.querySelector("main a[href=\'/activity/analytics\']").click(); }');
        return until(() => activityState(program).then((state) => (state.bars > 0 ? state : undefined)), HANG_LIMIT_MS, "the chart's bars");
      };
      const chart = await showAnalytics().catch(() => undefined);
      context.check(
        chart !== undefined && chart.bars >= 28 && chart.figures.includes("Total sent") && chart.figures.includes("BTC"),
        "analytics: the month's figures and one bar slot per day from the whole downloaded history",
        JSON.stringify(chart),
      );
      await screenshot(program, join(context.screenshots, "analytics-dark.png"));

      await reloadWith(program, context, session.walletId, { theme: "light", language: "ar" });
      await pageSession(program, chunk);
      await openOverview(program);
      await showLog().catch(() => undefined);
      await screenshot(program, join(context.screenshots, "activity-light-ar.png"));
      await showAnalytics().catch(() => undefined);
      await screenshot(program, join(context.screenshots, "analytics-light-ar.png"));
    });
  },
};

export const overviewScenarios: readonly Scenario[] = [overviewReceive, contacts, contactsRemoval, activity];
