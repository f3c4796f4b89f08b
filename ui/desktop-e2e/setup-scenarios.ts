// The wallet set-up screen end to end, through the real program and its
// interface, against the development wallet service: from a fresh vault,
// create a wallet and confirm three words, reach the Overview, lock and
// unlock from the wallet list, export a portable backup, create and upload a
// recovery package, restore a known wallet under the service's grant with a
// second factor, create another wallet while one is signed in, remove a
// wallet, and import a watch-only wallet. Each screen is photographed, in
// the dark and light themes and in Arabic.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, statSync } from "node:fs";
import { basename, join } from "node:path";

import type { WebElement } from "selenium-webdriver";
import { By, Key } from "selenium-webdriver";

import { totpCode } from "../../tools/wallet-service/totp";
import { freshUserFolders } from "./folders";
import { introOver, photograph, reloadPage } from "./page";
import { openPortableBackup } from "./portable-backup";
import { DesktopProgram } from "./program";
import type { Scenario, ScenarioContext } from "./scenarios";
import { HANG_LIMIT_MS, sleep, until } from "./wait";

const PASSWORD = "Correct-Horse-7-Battery";
const BACKUP_PASSWORD = "Backup-Secret-42!";

/** A published BIP 39 phrase (all "abandon", then "art") and what its wallet's keys are. */
const KNOWN_PHRASE = `${"Abandon ".repeat(23)}art`;
const KNOWN_WALLET = {
  pseudonym: "Known wallet",
  identityPublicKey: "xgkLD1hECIz3hekRlaIZXpuHitG0B9stEiZtXEfnH9g=",
  transactionPublicKey: "ZHGZNbcYRAuzfN2I6yu6N6VRpEaBoFgnpZdcmngJirs=",
  ombrevaleAddress: "umbra1pu06gjtap2fkw7te39gns2pt799aggg9r7ld6sx",
};
/** How often the interface's security poller asks the core whether it locked. */
const SECURITY_STATUS_PERIOD_MS = 15_000;
const WATCHED_ADDRESS = "bcrt1qw508d6qejxtdg4y5r3zarvary0c5xw7kygt080";

export const xpathText = (text: string) => (text.includes('"') ? `'${text}'` : `"${text}"`);

export async function visible(program: DesktopProgram, xpath: string, what: string, ms = HANG_LIMIT_MS): Promise<WebElement> {
  return until(
    async () => {
      for (const element of await program.driver.findElements(By.xpath(xpath))) {
        if ((await element.isDisplayed()) && (await element.isEnabled())) {
          return element;
        }
      }
      return undefined;
    },
    ms,
    what,
    150,
  );
}

const button = (program: DesktopProgram, text: string, ms?: number) =>
  visible(program, `//button[contains(normalize-space(.), ${xpathText(text)}) or @aria-label=${xpathText(text)}]`, `the button "${text}"`, ms);

/** A copied secret's time limit in this scenario (the program users run keeps 60 s). */
const SECRET_CLIPBOARD_MS = 8_000;

/** The text on the display's clipboard, or "" when it holds none. */
function clipboardText(): string {
  try {
    return execFileSync("xclip", ["-selection", "clipboard", "-o"], { timeout: 5_000, stdio: ["ignore", "pipe", "ignore"] }).toString();
  } catch {
    return "";
  }
}

/** Whether the clipboard stops holding `text` within `ms`. */
async function leavesClipboard(text: string, ms: number): Promise<boolean> {
  return until(() => Promise.resolve(clipboardText() === text ? undefined : true), ms, "the clipboard to change", 200).then(
    () => true,
    () => false,
  );
}

export async function click(program: DesktopProgram, text: string, ms?: number): Promise<void> {
  await (await button(program, text, ms)).click();
}

/** Clicks the button through the display server, as the user's own click (a copy needs one). */
async function userClick(program: DesktopProgram, text: string): Promise<void> {
  await program.userClick(await button(program, text));
}

export async function type(program: DesktopProgram, placeholder: string, value: string, nth = 0): Promise<void> {
  const fields = await until(
    async () => {
      const found = await program.driver.findElements(By.xpath(`//*[@placeholder=${xpathText(placeholder)}]`));
      return found.length > nth ? found : undefined;
    },
    HANG_LIMIT_MS,
    `the field "${placeholder}"`,
  );
  const field = fields[nth] as WebElement;
  // Empties the field as a user would, key by key, so the page hears every change.
  const length = await program.inPage<number>("(element) => element.value.length", field);
  await field.sendKeys(...Array.from({ length }, () => Key.BACK_SPACE), value);
}

const path = (program: DesktopProgram) => program.inPage<string>("() => location.pathname");
export const bodyText = (program: DesktopProgram) => program.inPage<string>("() => document.body.innerText");

export async function waitForText(program: DesktopProgram, text: string, ms = HANG_LIMIT_MS): Promise<boolean> {
  return until(async () => ((await bodyText(program)).includes(text) ? true : undefined), ms, `the text "${text}"`).catch(() => false);
}

/** The main layout on `where`, as the wallet gate lets it through. */
export async function inLayout(program: DesktopProgram, where: string): Promise<boolean> {
  return until(
    () =>
      program
        .inPage<boolean>("(where) => location.pathname === where && document.querySelector('[data-kel-content]') !== null", where)
        .then((ok) => (ok ? true : undefined)),
    HANG_LIMIT_MS,
    `the layout on ${where}`,
  ).catch(() => false);
}

/** Goes to the set-up screen as the router does for a link. */
export async function toSetup(program: DesktopProgram): Promise<void> {
  await program.inPage('() => { history.pushState(null, "", "/wallet-setup"); dispatchEvent(new PopStateEvent("popstate")); }');
}

/** Chooses the stored language and starts the interface again on the set-up screen. */
async function restartInLocale(program: DesktopProgram, locale: string): Promise<void> {
  await reloadPage(
    program,
    `(locale) => { localStorage.setItem("ombrevale-locale", locale); history.replaceState(null, "", "/wallet-setup"); }`,
    locale,
  );
  await until(
    () => program.inPage<boolean>("() => document.readyState === 'complete' && document.documentElement.lang === 'ar'").then((ok) => (ok ? true : undefined)),
    HANG_LIMIT_MS,
    "the interface in Arabic",
  );
  await introOver(program);
}

const tile = (program: DesktopProgram, name: string) =>
  visible(program, `//button[@data-tile=${xpathText(name)}]`, `the ${name} tile`, HANG_LIMIT_MS).then((element) => element.click());

/** Each set-up view in Arabic, right to left, in both themes. */
async function arabicPass(program: DesktopProgram, context: ScenarioContext): Promise<void> {
  await restartInLocale(program, "ar");
  const shot = async (name: string) => {
    await sleep(400);
    await photograph(program, context, `setup-${name}-ar`);
  };
  await visible(program, '//li[@data-wallet-card]//button', "the wallet list", HANG_LIMIT_MS);
  await shot("wallet-list");
  // The way back is named in Arabic now.
  const back = () => visible(program, '//button[@data-testid="back-to-menu"]', "the way back to the menu").then((element) => element.click());
  await back();
  await visible(program, '//*[@data-testid="setup-menu"]', "the menu");
  await shot("menu");
  await tile(program, "create");
  await type(program, "12 حرفًا أو أكثر", "Abc1");
  await shot("create-form");
  await back();
  await tile(program, "restore");
  await shot("recover");
  await back();
  await tile(program, "import");
  await shot("import");
}

interface WalletEntry {
  wallet_id: string;
  wallet_name: string;
  backup_verified: boolean;
}

const wallets = (program: DesktopProgram) => program.invoke<WalletEntry[]>("list_local_wallets");
const securityState = async (program: DesktopProgram) => (await program.invoke<{ state: string }>("security_status")).state;

/** Creates a wallet through the set-up screen's creation view; answers the words it showed. */
async function createThroughScreen(program: DesktopProgram, context: ScenarioContext, name: string, photos: boolean): Promise<string[]> {
  await type(program, "Wallet Name", name);
  await type(program, "12+ characters", PASSWORD);
  await type(program, "Confirm Password", PASSWORD);
  if (photos) {
    await photograph(program, context, "setup-create-form");
  }
  await click(program, "Generate Wallet");
  const words = await until(
    async () => {
      const texts = await program.inPage<string[]>(
        `() => Array.from(document.querySelectorAll('[data-testid="recovery-words"] li span[lang]')).map((s) => s.textContent)`,
      );
      return texts.length === 24 ? texts : undefined;
    },
    HANG_LIMIT_MS,
    "the 24 recovery words",
  );
  if (photos) {
    await photograph(program, context, "setup-create-words");
  }
  await click(program, "Verify Backup");
  const labels = await until(
    async () => {
      const found = await program.inPage<string[]>(`() => Array.from(document.querySelectorAll("form label")).map((l) => l.textContent)`);
      return found.length === 3 ? found : undefined;
    },
    HANG_LIMIT_MS,
    "the three word fields",
  );
  const inputs = await program.driver.findElements(By.css("form input[type=text]"));
  for (const [i, label] of labels.entries()) {
    const position = Number(/\d+/.exec(label)?.[0]);
    const word = words[position - 1] ?? "";
    // Spaces and capitals are accepted: the check compares trimmed lower-case words.
    await (inputs[i] as WebElement).sendKeys(i === 0 ? ` ${word.toUpperCase()} ` : word);
  }
  if (photos) {
    await photograph(program, context, "setup-create-check");
  }
  await click(program, "Verify & Complete");
  return words;
}

export const setupScenarios: readonly Scenario[] = [
  {
    name: "setup",
    seconds: 250,
    async run(context) {
      const folders = freshUserFolders(join(context.scratch, "setup"));
      const downloads = join(folders.root, "downloads");
      mkdirSync(downloads, { mode: 0o700 });
      const program = await DesktopProgram.start({
        program: context.program,
        folders,
        flags: [`--download-dir=${downloads}`, `--secret-clipboard-ms=${String(SECRET_CLIPBOARD_MS)}`],
        log: join(context.scratch, "setup.log"),
      });
      try {
        // A fresh vault: the program opens on the set-up menu.
        const menu = await visible(program, '//*[@data-testid="setup-menu"]', "the set-up menu", HANG_LIMIT_MS).then(() => true, () => false);
        context.check(menu && (await path(program)) === "/wallet-setup", "setup: a fresh start shows the set-up menu");
        context.check(
          (await bodyText(program)).includes("Create New Wallet") && !(await bodyText(program)).includes("Open Existing Wallet"),
          "setup: without wallets the menu offers creation but not opening",
        );
        await photograph(program, context, "setup-menu");

        // Create a wallet and confirm three of its words.
        await click(program, "Create New Wallet");
        const firstWords = await createThroughScreen(program, context, "Daily Spending", true);
        const listed = await waitForText(program, "Local Wallets", HANG_LIMIT_MS);
        const afterCreate = await wallets(program);
        context.check(
          listed && afterCreate.length === 1 && afterCreate[0]?.backup_verified === true,
          "setup: the confirmed wallet is stored with its backup verified and listed",
          JSON.stringify(afterCreate.map((w) => w.wallet_name)),
        );
        await photograph(program, context, "setup-wallet-list");

        await click(program, "Open Wallet");
        await photograph(program, context, "setup-wallet-card");
        await click(program, "Enter Cockpit", HANG_LIMIT_MS);
        context.check(await inLayout(program, "/"), "setup: Enter Cockpit reaches the Overview route");

        // Lock and unlock from the wallet list.
        await toSetup(program);
        await click(program, "Open Wallet", HANG_LIMIT_MS);
        await click(program, "Manage Wallet");
        await photograph(program, context, "setup-manage");
        await click(program, "Lock Vault");
        await until(async () => ((await securityState(program)) === "LOCKED" ? true : undefined), HANG_LIMIT_MS, "the lock").catch(() => undefined);
        context.check((await securityState(program)) === "LOCKED", "setup: Lock Vault locks the wallet");
        // The list stays on screen after the lock.
        await click(program, "Open Wallet", HANG_LIMIT_MS);
        await type(program, "Vault Password", PASSWORD);
        await photograph(program, context, "setup-unlock");
        await click(program, "Unlock Wallet");
        context.check(await inLayout(program, "/"), "setup: unlocking from the list enters the wallet");

        // Export a portable backup of the unlocked wallet: the keys leave
        // only with the vault password, and a wrong one saves nothing.
        await toSetup(program);
        await click(program, "Open Wallet", HANG_LIMIT_MS);
        await click(program, "Manage Wallet");
        const fillExport = async (vaultPassword: string) => {
          await type(program, "Vault Password", vaultPassword);
          await type(program, "New backup encryption password", BACKUP_PASSWORD);
          await type(program, "Confirm backup password", BACKUP_PASSWORD);
        };
        const exportAlert = () =>
          program.inPage<string>(`() => document.querySelector('section[aria-label="Export Portable Backup"] [role=alert]')?.textContent ?? ""`);
        await fillExport("Wrong-Horse-7-Battery");
        await click(program, "Download Encrypted Backup");
        const refusal = await until(async () => (await exportAlert()) || undefined, HANG_LIMIT_MS, "the export's refusal").catch(() => "");
        const emptied = await program.inPage<boolean>(`() => Array.from(document.querySelectorAll('section[aria-label="Export Portable Backup"] input')).every((input) => input.value === "")`);
        await sleep(1_000);
        const savedAnyway = program.lines.some((line) => line.startsWith("download saved: ")) || readdirSync(downloads).length > 0;
        context.check(
          refusal === "Incorrect vault password." && emptied && !savedAnyway,
          "setup: the export refuses a wrong vault password as an unlock does, empties the fields and saves nothing",
          JSON.stringify({ refusal, emptied, savedAnyway }),
        );
        await photograph(program, context, "setup-export-refused");
        // One wrong password holds password checks back for a second.
        await sleep(1_000);
        await fillExport(PASSWORD);
        await photograph(program, context, "setup-export");
        await click(program, "Download Encrypted Backup");
        const saved = await program
          .waitForLine(/^download saved: /, HANG_LIMIT_MS, "the saved backup")
          .then((line) => line.slice("download saved: ".length))
          .catch(() => "");
        context.check(
          saved !== "" && /^daily_spending-\d+\.ombrevale-wallet-backup\.json$/.test(basename(saved)),
          "setup: the portable backup is saved under the wallet's file name",
          saved,
        );
        if (saved !== "") {
          const told = await until(
            () =>
              program
                .inPage<string>(
                  `() => Array.from(document.querySelectorAll('section[aria-label="Export Portable Backup"] [role=status]')).map((e) => e.textContent).join(" | ")`,
                )
                .then((text) => (text.includes(saved) ? text : undefined)),
            HANG_LIMIT_MS,
            "the saved backup's place",
          ).catch(() => "");
          context.check(told !== "", "setup: the panel says where the backup was saved", told);
          await photograph(program, context, "setup-export-saved");
          const mode = statSync(saved).mode & 0o777;
          context.check(mode === 0o600, "setup: the saved backup file has mode 0600", mode.toString(8));
          let opened = "";
          try {
            const contents = openPortableBackup(readFileSync(saved, "utf8"), BACKUP_PASSWORD);
            if (contents.private.mnemonic !== firstWords.join(" ")) {
              opened = "its recovery phrase is not the wallet's";
            } else if (contents.public.wallet_id !== afterCreate[0]?.wallet_id) {
              opened = "its public description is another wallet's";
            }
          } catch (error) {
            opened = error instanceof Error ? error.message : String(error);
          }
          context.check(opened === "", "setup: the backup opens with its password and holds the wallet's phrase", opened);
        }

        // A recovery package, created and uploaded; its key can be shown.
        await click(program, "BACK TO MENU");
        await click(program, "Restore Wallet");
        const uploadsBefore = context.service.requests.filter((r) => r === "POST /auth/recovery-packages 201").length;
        await click(program, "Create & Upload");
        await type(program, "Vault Password", PASSWORD);
        await photograph(program, context, "setup-package-password");
        await (await visible(program, '//*[@role="dialog"]//button[@type="submit"]', "the prompt's button")).click();
        const uploaded = await waitForText(program, "Package uploaded.", HANG_LIMIT_MS);
        await click(program, "Show Recovery Key");
        const key = await program.inPage<string>(`() => document.querySelector('input[placeholder="Recovery Key (local only)"]').value`);
        context.check(
          uploaded &&
            /^[A-Za-z0-9+/]{43}=$/.test(key) &&
            context.service.requests.filter((r) => r === "POST /auth/recovery-packages 201").length === uploadsBefore + 1,
          "setup: a recovery package is uploaded and its Recovery Key can be read",
        );
        await photograph(program, context, "setup-recover");

        // The copied key leaves the clipboard after its limit, and at once when the core locks.
        await userClick(program, "Copy Recovery Key");
        const copiedAt = Date.now();
        const onClipboard = await until(() => Promise.resolve(clipboardText() === key ? true : undefined), HANG_LIMIT_MS, "the copied key", 100).then(
          () => true,
          () => false,
        );
        const gone = await leavesClipboard(key, SECRET_CLIPBOARD_MS + HANG_LIMIT_MS);
        const after = Date.now() - copiedAt;
        context.check(
          onClipboard && gone && after >= SECRET_CLIPBOARD_MS - 1_000,
          "setup: a copied Recovery Key is on the clipboard and gone from it after the limit",
          `gone after ${String(after)} ms`,
        );
        await userClick(program, "Copy Recovery Key");
        const againOnClipboard = await until(() => Promise.resolve(clipboardText() === key ? true : undefined), HANG_LIMIT_MS, "the copied key", 100).then(
          () => true,
          () => false,
        );
        await program.invoke("lock_wallet");
        context.check(
          againOnClipboard && (await leavesClipboard(key, 2_000)),
          "setup: a copied Recovery Key leaves the clipboard when the wallet locks",
        );
        // Locked, a click copies nothing and the panel says why.
        await userClick(program, "Copy Recovery Key");
        const refused = await waitForText(program, "Not copied. The wallet is locked. Unlock it to copy this secret.", HANG_LIMIT_MS);
        context.check(refused && clipboardText() !== key, "setup: a copy while the wallet is locked is refused and the panel says why");
        await program.inPage("() => document.querySelector('[role=alert]')?.scrollIntoView({ block: 'center' })");
        await photograph(program, context, "setup-recover-copy-refused");
        await click(program, "I have saved the Recovery Key");

        // Restore a known wallet under the service's grant, with its authenticator.
        const known = context.service.service.store.addWallet(KNOWN_WALLET);
        const { secret } = context.service.service.store.enableTotp(known.id);
        await type(program, "Enter your 24 recovery words separated by spaces", KNOWN_PHRASE);
        await type(program, "12+ characters", PASSWORD);
        await type(program, "Confirm Password", PASSWORD);
        await click(program, "Continue securely");
        const factorShown = await waitForText(program, "Authenticator verification required", HANG_LIMIT_MS);
        context.check(factorShown, "setup: the service asks the known wallet's second factor");
        await photograph(program, context, "setup-restore-factor");
        await type(program, "Enter 6-digit code", totpCode(secret, Date.now()));
        await click(program, "Verify and restore");
        context.check(await inLayout(program, "/"), "setup: the restored wallet is signed in and reaches the Overview");
        context.check(
          context.service.requests.includes("POST /auth/wallet-restore/complete 200") && (await wallets(program)).length === 2,
          "setup: the restore was completed with the service and stored",
        );

        // Creation while a wallet is signed in: the session ends first, the creation runs to its end.
        await toSetup(program);
        await click(program, "BACK TO MENU", HANG_LIMIT_MS);
        await click(program, "Create New Wallet");
        await createThroughScreen(program, context, "Second Wallet", false);
        await waitForText(program, "Local Wallets", HANG_LIMIT_MS);
        const afterSecond = await wallets(program);
        context.check(
          afterSecond.length === 3 && afterSecond.every((w) => w.backup_verified),
          "setup: a wallet created while another was signed in is stored",
          JSON.stringify(afterSecond.map((w) => w.wallet_name)),
        );

        // Remove a wallet that is not the active one.
        const removed = afterSecond.find((w) => w.wallet_name === "Daily Spending");
        const cards = await program.driver.findElements(By.xpath(`//li[@data-wallet-card=${xpathText(removed?.wallet_id ?? "")}]//button`));
        await (cards[0] as WebElement).click();
        await click(program, "Manage Wallet");
        await type(program, "Password required to remove locally", PASSWORD);
        await click(program, "Remove local wallet");
        await photograph(program, context, "setup-remove-confirm");
        await (await visible(program, '//*[@role="alertdialog"]//button[contains(., "Remove wallet")]', "the confirmation")).click();
        await until(async () => ((await wallets(program)).length === 2 ? true : undefined), HANG_LIMIT_MS, "the removal").catch(() => undefined);
        context.check(
          !(await wallets(program)).some((w) => w.wallet_id === removed?.wallet_id),
          "setup: the wallet is removed from this profile",
        );

        // A watch-only wallet lands on Receive.
        await click(program, "BACK TO MENU");
        await click(program, "Import Backup");
        await photograph(program, context, "setup-import");
        await click(program, "Import Watch-Only Wallet");
        await type(program, "Enter address…", WATCHED_ADDRESS);
        await photograph(program, context, "setup-watch-only");
        await click(program, "Import Watch-Only");
        context.check(await inLayout(program, "/receive"), "setup: the watch-only wallet lands on Receive");
        // The core stays locked while a watch-only wallet is watched: two of
        // the security poller's rounds later the user is still watching it.
        // (Nothing shows that a round passed, so this one waits the time out.)
        await sleep(2 * SECURITY_STATUS_PERIOD_MS + 5_000);
        context.check(
          (await path(program)) === "/receive" && (await inLayout(program, "/receive")),
          "setup: the watched wallet stays on screen past the security poller's rounds",
          await path(program),
        );

        await arabicPass(program, context);
        context.check(
          (await program.inPage<string>("() => document.documentElement.dir")) === "rtl" &&
            (await bodyText(program)).includes("استيراد نسخة احتياطية"),
          "setup: the set-up screen speaks Arabic, right to left",
        );
      } finally {
        await program.end();
      }
    },
  },
];
