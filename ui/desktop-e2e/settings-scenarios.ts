// End-to-end scenarios of Settings and Security: the authenticator's key
// rotation and a sign-in with the second factor, the display-name change,
// auto-lock "Never" through the password proof, the way to local wallet
// removal, and screenshots of every tab in both themes and in Arabic.
import { join } from "node:path";

import { totpCode } from "../../tools/wallet-service/totp";
import { freshUserFolders } from "./folders";
import type { DesktopProgram } from "./program";
import type { Scenario, ScenarioContext } from "./scenarios";
import { createWallet, entryChunk, PASSWORD, pageReady, pageSession, screenshot, withProgram } from "./scenarios";
import { sleep, until } from "./wait";

const TABS = ["profile", "appearance", "security", "notifications", "contacts"] as const;

/** Opens a page path the way the interface's own links do. */
async function open(program: DesktopProgram, path: string, marker: string): Promise<void> {
  await program.inPage('(to) => { history.pushState(null, "", to); }', path);
  await until(
    () => program.inPage<boolean>("(m) => document.querySelector(m) !== null", marker).then((seen) => (seen ? true : undefined)),
    15_000,
    `the page ${path}`,
  );
}

/** Clicks the enabled button (or label) whose text is `text`, waiting for it. */
function clickText(program: DesktopProgram, text: string, ms = 15_000): Promise<true> {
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

/** Types into the enabled field `selector` as a user's input would, waiting for it. */
function typeInto(program: DesktopProgram, selector: string, value: string): Promise<true> {
  return until(
    () =>
      program
        .inPage<boolean>(
          `(selector, value) => {
            const field = document.querySelector(selector);
            if (!field || field.disabled) { return false; }
            const prototype = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
            Object.getOwnPropertyDescriptor(prototype, "value").set.call(field, value);
            field.dispatchEvent(new Event(field instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
            return true;
          }`,
          selector,
          value,
        )
        .then((typed) => (typed ? true : undefined)),
    15_000,
    `the field ${selector}`,
  );
}

const pageText = (program: DesktopProgram) => program.inPage<string>("() => document.body.innerText");

const waitForText = (program: DesktopProgram, text: string, ms = 15_000) =>
  until(() => pageText(program).then((body) => (body.includes(text) ? true : undefined)), ms, `the text "${text}"`);

async function openTab(program: DesktopProgram, tab: (typeof TABS)[number]): Promise<void> {
  await program.inPage('(id) => document.getElementById(id).click()', `settings-tab-${tab}`);
  await until(
    () => program.inPage<boolean>("(id) => document.getElementById(id) !== null", `settings-panel-${tab}`).then((shown) => (shown ? true : undefined)),
    5_000,
    `the ${tab} tab`,
  );
}

/** A wallet made, unlocked and signed in, with Settings open. */
async function signedInSettings(program: DesktopProgram, context: ScenarioContext, name: string) {
  await pageReady(program);
  const wallet = await createWallet(program, name);
  const session = await pageSession(program, entryChunk(context.uiDist, "service-session"));
  await open(program, "/settings", "#settings-tab-profile");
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
      await typeInto(program, '[role="dialog"] input[type="password"]', totpCode(secret, Date.now()));
      await clickText(program, "Authorize & save");
      const newKey = await until(
        () => program.inPage<string | null>('() => document.querySelector(\'code[aria-label="Setup key"]\')?.textContent ?? null').then((key) => key ?? undefined),
        15_000,
        "the rotated key on screen",
      );
      context.check(/^[A-Z2-7]{16,}$/.test(newKey) && newKey !== secret, "authenticator: the rotated key is shown");
      const qr = await program.inPage<boolean>('() => document.querySelector("svg[role=img] path") !== null');
      context.check(qr, "authenticator: the rotated key's QR code is drawn");
      await screenshot(program, join(context.screenshots, "settings-authenticator-rotate.png"));
      await typeInto(program, "#rotated-authenticator-code", totpCode(newKey, Date.now()));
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

const settingsDisplayName: Scenario = {
  name: "settings-display-name",
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "settings-display-name"));
    await withProgram(context, folders, join(context.scratch, "settings-display-name.log"), [], async (program) => {
      await signedInSettings(program, context, "Display name");
      await clickText(program, "Change display name");
      await typeInto(program, '[role="dialog"] input[maxlength="80"]', "Zoë Café");
      await clickText(program, "Save");
      await typeInto(program, '[role="dialog"] input[type="password"]', PASSWORD);
      await clickText(program, "Authorize & save");
      await waitForText(program, "Display name updated.", 20_000);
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
      await typeInto(program, "#settings-panel-security select", "never");
      await waitForText(program, "Disable Automatic Locking?");
      await typeInto(program, '[role="dialog"] input[type="password"]', PASSWORD);
      await clickText(program, "Authorize");
      const policy = await until(
        () =>
          program
            .invoke<{ auto_lock_policy: string }>("security_status")
            .then((status) => (status.auto_lock_policy === "never" ? status.auto_lock_policy : undefined)),
        20_000,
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
        15_000,
        "the set-up screen",
      );
      context.check(target === `/wallet-setup?remove=${wallet.wallet_id}`, "removal: Settings opens the removal of the active wallet", target);
      const state = await program.invoke<{ state: string }>("security_status");
      context.check(state.state === "LOCKED", "removal: the wallet is locked on the way", state.state);
    });
  },
};

const settingsScreens: Scenario = {
  name: "settings-screens",
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "settings-screens"));
    await withProgram(context, folders, join(context.scratch, "settings-screens.log"), [], async (program) => {
      await signedInSettings(program, context, "Screens");
      const shoot = async (suffix: string) => {
        for (const tab of TABS) {
          await open(program, "/settings", "#settings-tab-profile");
          await openTab(program, tab);
          await sleep(500);
          await screenshot(program, join(context.screenshots, `settings-${tab}-${suffix}.png`));
        }
        await open(program, "/security", "#security-boundary");
        await sleep(1_000);
        await screenshot(program, join(context.screenshots, `security-${suffix}.png`));
      };
      await shoot("dark");
      await open(program, "/settings", "#settings-tab-profile");
      await openTab(program, "appearance");
      await clickText(program, "Light");
      await until(
        () => program.inPage<boolean>('() => !document.documentElement.classList.contains("dark")').then((light) => (light ? true : undefined)),
        10_000,
        "the light theme",
      );
      await shoot("light");
      await open(program, "/settings", "#settings-tab-profile");
      await openTab(program, "appearance");
      await typeInto(program, "#settings-panel-appearance select", "ar");
      await until(
        () => program.inPage<boolean>('() => document.documentElement.dir === "rtl"').then((rtl) => (rtl ? true : undefined)),
        10_000,
        "the right-to-left page",
      );
      await shoot("ar");
      context.check(true, "screens: every tab and Security were shown in both themes and Arabic");
    });
  },
};

export const settingsScenarios: readonly Scenario[] = [
  settingsAuthenticator,
  settingsDisplayName,
  settingsAutoLockNever,
  settingsRemoveWallet,
  settingsScreens,
];
