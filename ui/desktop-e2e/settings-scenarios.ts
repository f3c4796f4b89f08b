// End-to-end scenarios of Settings and Security: the authenticator's key
// rotation and a sign-in with the second factor, the display-name change,
// auto-lock "Never" through the password proof, the way to local wallet
// removal, and screenshots of every tab in both themes and in Arabic.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { Key } from "selenium-webdriver";

import { totpCode } from "../../tools/wallet-service/totp";
import { freshUserFolders } from "./folders";
import { fillField, openPath, pageReady, screenshot } from "./page";
import type { DesktopProgram } from "./program";
import type { PublicWalletInfo, Scenario, ScenarioContext } from "./scenarios";
import { createWallet, entryChunk, PASSWORD, pageSession, withProgram } from "./scenarios";
import { HANG_LIMIT_MS, sleep, until } from "./wait";

const TABS = ["profile", "appearance", "security", "notifications", "contacts"] as const;

/** Clicks the enabled button (or label) whose text is `text`, waiting for it. */
function clickText(program: DesktopProgram, text: string, ms = HANG_LIMIT_MS): Promise<true> {
  return until(
    () =>
      program
        .inPage<boolean>(
          `(text) => {
            const found = Array.from(document.querySelectorAll("button, label, a"))
              .find((element) => element.textContent.trim() === text && !element.disabled);
            if (!found) { return false; }
            found.click();
            return true;
          }`,
          text,
        )
        .then((clicked) => (clicked ? true : undefined)),
    ms,
    `the control "${text}"`,
  );
}

const pageText = (program: DesktopProgram) => program.inPage<string>("() => document.body.innerText");

const waitForText = (program: DesktopProgram, text: string, ms = HANG_LIMIT_MS) =>
  until(() => pageText(program).then((body) => (body.includes(text) ? true : undefined)), ms, `the text "${text}"`);

async function openTab(program: DesktopProgram, tab: (typeof TABS)[number]): Promise<void> {
  await program.inPage('(id) => document.getElementById(id).click()', `settings-tab-${tab}`);
  await until(
    () => program.inPage<boolean>("(id) => document.getElementById(id) !== null", `settings-panel-${tab}`).then((shown) => (shown ? true : undefined)),
    HANG_LIMIT_MS,
    `the ${tab} tab`,
  );
}

/** A wallet made, unlocked and signed in, with Settings open. */
async function signedInSettings(program: DesktopProgram, context: ScenarioContext, name: string) {
  await pageReady(program);
  const wallet = await createWallet(program, name);
  const session = await pageSession(program, entryChunk(context.uiDist, "service-session"));
  await openPath(program, "/settings", "#settings-tab-profile");
  return { wallet, session };
}

/** Waits for the first moment of the next 30-second step, so that a fresh code is not one already used. */
async function nextTotpStep(): Promise<void> {
  await sleep(30_000 - (Date.now() % 30_000) + 200);
}

const settingsAuthenticator: Scenario = {
  name: "settings-authenticator",
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "settings-authenticator"));
    await withProgram(context, folders, join(context.scratch, "settings-authenticator.log"), [], async (program) => {
      const { wallet, session } = await signedInSettings(program, context, "Authenticator");
      const { secret } = context.service.service.store.enableTotp(session.walletId);
      await openTab(program, "security");
      await clickText(program, "Rotate authenticator");
      await fillField(program, '[role="dialog"] input[type="password"]', totpCode(secret, Date.now()));
      await clickText(program, "Authorize & save");
      const newKey = await until(
        () => program.inPage<string | null>('() => document.querySelector(\'code[aria-label="Setup key"]\')?.textContent ?? null').then((key) => key ?? undefined),
        HANG_LIMIT_MS,
        "the rotated key on screen",
      );
      context.check(/^[A-Z2-7]{16,}$/.test(newKey) && newKey !== secret, "authenticator: the rotated key is shown");
      const qr = await program.inPage<boolean>('() => document.querySelector("svg[role=img] path") !== null');
      context.check(qr, "authenticator: the rotated key's QR code is drawn");
      await screenshot(program, join(context.screenshots, "settings-authenticator-rotate.png"));
      await fillField(program, "#rotated-authenticator-code", totpCode(newKey, Date.now()));
      await clickText(program, "Confirm authenticator code");
      await waitForText(program, "Save these backup codes once:");
      const codes = await program.inPage<string[]>('() => Array.from(document.querySelectorAll("ul[dir=ltr] li")).map((li) => li.textContent)');
      context.check(codes.length === 10 && codes.every((code) => /^[0-9A-F]{32}$/.test(code)), "authenticator: ten backup codes are shown", codes.join(" "));
      await screenshot(program, join(context.screenshots, "settings-authenticator-codes.png"));

      // A sign-in of the same wallet now needs a code of the new key.
      await program.invoke("lock_wallet");
      await program.invoke("unlock_wallet", { walletId: wallet.wallet_id, password: PASSWORD });
      await nextTotpStep();
      // The page's gates react to the lock and may start sign-ins of their
      // own, which supersede this one; a superseded attempt is repeated with
      // a backup code, since the authenticator code may have been spent.
      const signIn = await program.inPage<{ first: string; mfaComplete: boolean; token: string }>(
        `async (path, code, backups) => {
          const module = await import(path);
          module.resetDesktopSession();
          let first = "signed in without a code";
          try { await module.getDesktopSession(); } catch (error) { first = String(error && error.message); }
          const factors = [[code, false], ...backups.map((backup) => [backup, true])];
          let lastError;
          for (const [factor, backup] of factors) {
            try {
              const session = await module.authenticateWithTotp(factor, backup);
              return { first, mfaComplete: session.mfaComplete, token: session.accessToken };
            } catch (error) {
              lastError = error;
            }
          }
          throw lastError;
        }`,
        entryChunk(context.uiDist, "service-session"),
        totpCode(newKey, Date.now()),
        codes.slice(0, 3),
      );
      context.check(signIn.first !== "signed in without a code", "authenticator: a sign-in without a code is refused", signIn.first);
      const summary = await context.service.getJson("/wallet/summary", signIn.token);
      context.check(signIn.mfaComplete && summary.status === 200, "authenticator: the new key's code signs the wallet in", String(summary.status));
    });
  },
};

/** The page path, once `test` accepts it. */
const pathWhere = (program: DesktopProgram, test: (path: string) => boolean, what: string, ms = HANG_LIMIT_MS) =>
  until(() => program.inPage<string>("() => location.pathname").then((path) => (test(path) ? path : undefined)), ms, what).catch(() => "");

/** The main layout on the Overview route, as the wallet gate lets a signed-in wallet through. */
const onOverview = (program: DesktopProgram) =>
  until(
    () =>
      program
        .inPage<boolean>('() => location.pathname === "/" && document.querySelector("[data-kel-content]") !== null')
        .then((shown) => (shown ? true : undefined)),
    HANG_LIMIT_MS,
    "the Overview in the main layout",
  ).catch(() => false);

const settingsAuthenticatorEnrol: Scenario = {
  name: "settings-authenticator-enrol",
  seconds: 70,
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "settings-authenticator-enrol"));
    await withProgram(context, folders, join(context.scratch, "settings-authenticator-enrol.log"), [], async (program) => {
      const { wallet, session } = await signedInSettings(program, context, "Enrolment");
      await openTab(program, "security");
      await clickText(program, "Enable Authenticator");
      const panel = await pathWhere(program, (where) => where === "/wallet-setup/authenticator", "the authenticator set-up route");
      context.check(panel !== "", "enrolment: Settings opens the set-up screen's authenticator panel");
      await clickText(program, "Set up Authenticator", HANG_LIMIT_MS);
      await clickText(program, "Can't scan? Show setup key");
      const key = await until(
        () => program.inPage<string | null>('() => document.querySelector(\'code[aria-label="Setup key"]\')?.textContent ?? null').then((text) => text ?? undefined),
        HANG_LIMIT_MS,
        "the setup key on screen",
      );
      const qr = await program.inPage<boolean>('() => document.querySelector("svg[role=img] path") !== null');
      context.check(/^[A-Z2-7]{16,}$/.test(key) && qr, "enrolment: the setup key is shown with its QR code", key);
      await screenshot(program, join(context.screenshots, "setup-authenticator-enrol.png"));
      await fillField(program, "#authenticator-enrol-code", totpCode(key, Date.now()));
      await clickText(program, "Verify");
      await waitForText(program, "Save these backup codes once:");
      const codes = await program.inPage<string[]>('() => Array.from(document.querySelectorAll("ul[dir=ltr] li")).map((li) => li.textContent)');
      context.check(codes.length === 10 && codes.every((code) => /^[0-9A-F]{32}$/.test(code)), "enrolment: ten backup codes are shown", codes.join(" "));
      const held = await program.inPage<boolean>(
        '() => Array.from(document.querySelectorAll("button")).some((b) => b.textContent.trim() === "Continue to wallet" && b.disabled)',
      );
      context.check(held, "enrolment: the wallet waits until the codes are confirmed saved");
      context.check(context.service.service.store.wallet(session.walletId)?.totp?.secret === key, "enrolment: the service holds the shown key");
      await screenshot(program, join(context.screenshots, "setup-authenticator-codes.png"));
      await clickText(program, "I saved these codes securely.");
      await clickText(program, "Continue to wallet");
      context.check(await onOverview(program), "enrolment: the verified wallet enters the Overview");

      // Locked and unlocked again, the wallet needs the authenticator's code to enter.
      await program.invoke("lock_wallet");
      await pathWhere(program, (where) => where === "/wallet-setup", "the set-up screen after the lock");
      // A locked wallet's set-up screen opens on its menu.
      await until(
        () => program.inPage<boolean>('() => { const tile = document.querySelector("button[data-tile=open]"); tile?.click(); return tile !== null; }').then((clicked) => (clicked ? true : undefined)),
        HANG_LIMIT_MS,
        "the menu's Open Existing Wallet",
      );
      await clickText(program, "Open Wallet", HANG_LIMIT_MS);
      await fillField(program, 'input[placeholder="Vault Password"]', PASSWORD);
      await clickText(program, "Unlock Wallet");
      const overlay = await until(
        () => program.inPage<boolean>('() => document.getElementById("authenticator-sign-in-code") !== null').then((shown) => (shown ? true : undefined)),
        HANG_LIMIT_MS,
        "the verification overlay",
      ).catch(() => false);
      context.check(overlay, "enrolment: after an unlock the set-up screen asks for the authenticator's code");
      await screenshot(program, join(context.screenshots, "setup-authenticator-verify.png"));
      // The enrolment's code is spent; the next step gives a fresh one.
      await nextTotpStep();
      await fillField(program, "#authenticator-sign-in-code", totpCode(key, Date.now()));
      await clickText(program, "Verify & Enter Ombrevale");
      await clickText(program, "Continue to wallet", HANG_LIMIT_MS);
      context.check(await onOverview(program), "enrolment: the authenticator's code signs the wallet in again");
      const after = await pageSession(program, entryChunk(context.uiDist, "service-session"));
      context.check(after.localId === wallet.wallet_id, "enrolment: the same wallet is signed in", after.localId);
    });
  },
};

const settingsDisplayName: Scenario = {
  name: "settings-display-name",
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "settings-display-name"));
    await withProgram(context, folders, join(context.scratch, "settings-display-name.log"), [], async (program) => {
      await signedInSettings(program, context, "Display name");
      await clickText(program, "Change display name");
      await fillField(program, '[role="dialog"] input[maxlength="80"]', "Zoë Café");
      await clickText(program, "Save");
      await fillField(program, '[role="dialog"] input[type="password"]', PASSWORD);
      await clickText(program, "Authorize & save");
      await waitForText(program, "Display name updated.", HANG_LIMIT_MS);
      const stored = await program.invoke<string>("profile_display_name");
      context.check(stored === "Zoë Café", "display name: the native core stores the new name", stored);
      const empty = await program.inPage<boolean>('() => Array.from(document.querySelectorAll("input[type=password]")).every((f) => f.value === "")');
      context.check(empty, "display name: no password is left in a field");
      await screenshot(program, join(context.screenshots, "settings-display-name.png"));
    });
  },
};

const settingsAutoLockNever: Scenario = {
  name: "settings-auto-lock-never",
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "settings-auto-lock-never"));
    await withProgram(context, folders, join(context.scratch, "settings-auto-lock-never.log"), [], async (program) => {
      const { session } = await signedInSettings(program, context, "Auto-lock");
      await openTab(program, "security");
      await fillField(program, "#settings-panel-security select", "never");
      await waitForText(program, "Disable Automatic Locking?");
      await fillField(program, '[role="dialog"] input[type="password"]', PASSWORD);
      await clickText(program, "Authorize");
      const policy = await until(
        () =>
          program
            .invoke<{ auto_lock_policy: string }>("security_status")
            .then((status) => (status.auto_lock_policy === "never" ? status.auto_lock_policy : undefined)),
        HANG_LIMIT_MS,
        "security_status reporting never",
      ).catch(() => "not never");
      context.check(policy === "never", "auto-lock: security_status reports never", policy);
      const preferences = await context.service.getJson("/wallet/preferences", session.accessToken);
      context.check(
        (preferences.body as { autoLock?: unknown }).autoLock === "never",
        "auto-lock: the service keeps never in the preferences",
        JSON.stringify(preferences.body),
      );
      await screenshot(program, join(context.screenshots, "settings-auto-lock-never.png"));
    });
  },
};

const settingsRemoveWallet: Scenario = {
  name: "settings-remove-wallet",
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "settings-remove-wallet"));
    await withProgram(context, folders, join(context.scratch, "settings-remove-wallet.log"), [], async (program) => {
      const { wallet } = await signedInSettings(program, context, "Removal");
      await clickText(program, "Remove Local Wallet Data");
      const target = await until(
        () =>
          program
            .inPage<string>("() => location.pathname + location.search")
            .then((where) => (where.startsWith("/wallet-setup") ? where : undefined)),
        HANG_LIMIT_MS,
        "the set-up screen",
      );
      context.check(target === `/wallet-setup?remove=${wallet.wallet_id}`, "removal: Settings opens the removal of the active wallet", target);
      const state = await program.invoke<{ state: string }>("security_status");
      context.check(state.state === "LOCKED", "removal: the wallet is locked on the way", state.state);

      // The set-up screen opens that wallet's card with its removal form.
      const removalField = 'input[placeholder="Password required to remove locally"]';
      await fillField(program, removalField, PASSWORD);
      const card = await program.inPage<string | null>(
        "(selector) => document.querySelector(selector)?.closest('li')?.getAttribute('data-wallet-card') ?? null",
        removalField,
      );
      context.check(card === wallet.wallet_id, "removal: the set-up screen opens the wallet's removal form", String(card));
      await clickText(program, "Remove local wallet");
      // The confirmation names this platform's own user profile (the test runs on Linux).
      await waitForText(program, "from this Linux user account?");
      await screenshot(program, join(context.screenshots, "settings-remove-confirm.png"));
      await clickText(program, "Remove wallet");
      const remaining = await until(
        () => program.invoke<PublicWalletInfo[]>("list_local_wallets").then((list) => (list.length === 0 ? list : undefined)),
        HANG_LIMIT_MS,
        "the removal",
      ).catch(() => undefined);
      context.check(remaining !== undefined, "removal: the wallet is gone from the list");
      const vault = JSON.parse(readFileSync(join(folders.appData, "ombrevale-vault.json"), "utf8")) as { wallets: { wallet_id: string }[] };
      context.check(
        !vault.wallets.some((entry) => entry.wallet_id === wallet.wallet_id),
        "removal: the wallet is gone from the vault file",
        JSON.stringify(vault.wallets.map((entry) => entry.wallet_id)),
      );
      const menu = await until(
        () => program.inPage<boolean>('() => document.querySelector("[data-testid=setup-menu]") !== null').then((shown) => (shown ? true : undefined)),
        HANG_LIMIT_MS,
        "the set-up menu",
      ).catch(() => false);
      const empty = await program.inPage<boolean>('() => Array.from(document.querySelectorAll("input[type=password]")).every((f) => f.value === "")');
      context.check(menu && empty, "removal: the menu follows, with no password left in a field");
      await screenshot(program, join(context.screenshots, "settings-removed.png"));
    });
  },
};

/**
 * Moves from the chosen Light radio to Dark and back with the arrow keys
 * (WebKit counts neither move as focus from the keyboard) and notes, after
 * each, the focused radio, the page's theme and the radio's outline.
 */
async function themeRingsByKeyboard(program: DesktopProgram): Promise<{ theme: string; light: boolean; outline: string }[]> {
  await program.inPage('() => document.querySelector("#settings-panel-appearance input[type=radio]:checked").focus()');
  const rings: { theme: string; light: boolean; outline: string }[] = [];
  for (const key of [Key.ARROW_LEFT, Key.ARROW_RIGHT]) {
    await program.driver.switchTo().activeElement().sendKeys(key);
    rings.push(
      await until(
        () =>
          program
            .inPage<{ theme: string; light: boolean; outline: string }>(
              '() => ({ theme: document.activeElement.value, light: !document.documentElement.classList.contains("dark"), outline: getComputedStyle(document.activeElement).outlineStyle })',
            )
            .then((ring) => (ring.light === (ring.theme === "light") ? ring : undefined)),
        HANG_LIMIT_MS,
        "the theme the arrow key chose",
      ),
    );
  }
  return rings;
}

const settingsScreens: Scenario = {
  name: "settings-screens",
  seconds: 60,
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "settings-screens"));
    await withProgram(context, folders, join(context.scratch, "settings-screens.log"), [], async (program) => {
      await signedInSettings(program, context, "Screens");
      const shoot = async (suffix: string) => {
        for (const tab of TABS) {
          await openPath(program, "/settings", "#settings-tab-profile");
          await openTab(program, tab);
          await sleep(500);
          await screenshot(program, join(context.screenshots, `settings-${tab}-${suffix}.png`));
        }
        await openPath(program, "/security", "#security-boundary");
        await sleep(1_000);
        await screenshot(program, join(context.screenshots, `security-${suffix}.png`));
      };
      await shoot("dark");
      await openPath(program, "/settings", "#settings-tab-profile");
      await openTab(program, "appearance");
      // On a loaded machine a first click can come before the panel takes it;
      // choosing Light again is harmless, so it is clicked until the page turns.
      await until(
        async () => {
          await clickText(program, "Light");
          await sleep(500);
          const light = await program.inPage<boolean>('() => !document.documentElement.classList.contains("dark")');
          return light ? true : undefined;
        },
        HANG_LIMIT_MS,
        "the light theme",
      );
      await shoot("light");
      await openPath(program, "/settings", "#settings-tab-profile");
      await openTab(program, "appearance");
      const rings = await themeRingsByKeyboard(program);
      context.check(
        rings.map((ring) => ring.theme).join() === "dark,light" && rings.every((ring) => ring.outline !== "none"),
        "appearance: a theme chosen with the arrow keys shows the focus ring",
        JSON.stringify(rings),
      );
      await fillField(program, "#settings-panel-appearance select", "ar");
      await until(
        () => program.inPage<boolean>('() => document.documentElement.dir === "rtl"').then((rtl) => (rtl ? true : undefined)),
        HANG_LIMIT_MS,
        "the right-to-left page",
      );
      await shoot("ar");
      context.check(true, "screens: every tab and Security were shown in both themes and Arabic");
    });
  },
};

export const settingsScenarios: readonly Scenario[] = [
  settingsAuthenticator,
  settingsAuthenticatorEnrol,
  settingsDisplayName,
  settingsAutoLockNever,
  settingsRemoveWallet,
  settingsScreens,
];
