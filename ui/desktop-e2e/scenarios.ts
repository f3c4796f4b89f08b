// The end-to-end scenarios. Each starts the program from fresh per-user
// folders (an empty vault), checks what the user and the service would see,
// and leaves a screenshot of its end state.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { By } from "selenium-webdriver";

import { freshUserFolders } from "./folders";
import type { UserFolders } from "./folders";
import { APP_ORIGIN, introOver, pageReady, screenshot } from "./page";
import { DesktopProgram } from "./program";
import type { RunningService } from "./service";
import { setupScenarios } from "./setup-scenarios";
import { startUpdateFeed } from "./update-feed";
import { HANG_LIMIT_MS, sleep, until } from "./wait";

export interface ScenarioContext {
  /** The test build, ombrevale-desktop-test. */
  readonly program: string;
  /** The built interface the program embeds. */
  readonly uiDist: string;
  /** Where screenshots go. */
  readonly screenshots: string;
  /** Scratch space: a folder per scenario. */
  readonly scratch: string;
  readonly service: RunningService;
  check(ok: boolean, name: string, detail?: string): void;
}

export interface Scenario {
  readonly name: string;
  /** About how long it runs on a quiet machine, where above the usual 25 s; shares are balanced by it. */
  readonly seconds?: number;
  run(context: ScenarioContext): Promise<void>;
}

const BOOT_FAILED_TEXT = "Ombrevale could not initialize correctly. Please restart the application.";
export const PASSWORD = "Correct-Horse-7-Battery";
const SECURITY_EVENT = "native-security-change";

export interface PublicWalletInfo {
  wallet_id: string;
  wallet_name: string;
}
interface CreatedWallet {
  wallet: PublicWalletInfo;
  recovery_words: string[];
  verification_indices: number[];
}
interface SecurityStatus {
  state: string;
}
interface PageState {
  href: string;
  origin: string;
  path: string;
  content: boolean;
  failed: boolean;
  text: string;
}

export const pageState = (program: DesktopProgram) =>
  program.inPage<PageState>(
    `(failedText) => ({
      href: location.href,
      origin: location.origin,
      path: location.pathname,
      content: document.querySelector("[data-kel-content]") !== null,
      failed: (document.body ? document.body.innerText : "").includes(failedText),
      text: (document.body ? document.body.innerText : "").replace(/\\s+/g, " ").slice(0, 200),
    })`,
    BOOT_FAILED_TEXT,
  );

/** The security events the page hears from now on, kept in window.__e2eSecurityEvents. */
const recordSecurityEvents = (program: DesktopProgram) =>
  program.inPage(
    `async (name) => {
      window.__e2eSecurityEvents = [];
      await window.__WEBVIEW__.listen(name, (payload) => window.__e2eSecurityEvents.push(payload));
    }`,
    SECURITY_EVENT,
  );

const securityEvents = (program: DesktopProgram) => program.inPage<unknown[]>("() => window.__e2eSecurityEvents");

const onFirstRoute = (state: PageState) => state.content || state.path.startsWith("/wallet-setup");

/**
 * Waits for the interface to reach its first route, watching all the while
 * for the boot screen's failed text; answers the last state seen.
 */
async function bootedState(program: DesktopProgram): Promise<{ state: PageState; failedSeen: boolean }> {
  let failedSeen = false;
  let last: PageState | undefined;
  const state = await until(
    async () => {
      last = await pageState(program);
      failedSeen ||= last.failed;
      return onFirstRoute(last) ? last : undefined;
    },
    HANG_LIMIT_MS,
    "the interface's first route",
  ).catch((error: unknown) => {
    const where = last ? ` (last seen: ${last.href}, "${last.text}")` : "";
    throw new Error(`${error instanceof Error ? error.message : String(error)}${where}`);
  });
  return { state, failedSeen };
}

/**
 * Opens the Overview once the wallet is signed in, as the set-up screen
 * does after a sign-in (the router follows history.pushState), and waits
 * for the main layout, which the gates show a signed-in wallet; false when
 * it does not come. Whether the gates first sent the page to set-up depends
 * on how fast the wallet was made, so the harness does not rely on it.
 */
export async function openOverview(program: DesktopProgram): Promise<boolean> {
  await program.inPage('() => { history.pushState(null, "", "/"); }');
  return until(
    () => pageState(program).then((state) => (state.content ? true : undefined)),
    HANG_LIMIT_MS,
    "the main layout",
  ).catch(() => false);
}

/** A new wallet, confirmed with its recovery words: sealed into the vault and unlocked. */
export async function createWallet(program: DesktopProgram, name: string): Promise<PublicWalletInfo> {
  const created = await program.invoke<CreatedWallet>("create_wallet", {
    password: PASSWORD,
    passwordConfirmation: PASSWORD,
    walletName: name,
  });
  const words = created.verification_indices.map((index) => created.recovery_words[index - 1]);
  return program.invoke<PublicWalletInfo>("verify_recovery_words", {
    walletId: created.wallet.wallet_id,
    indices: created.verification_indices,
    words,
  });
}

export const status = async (program: DesktopProgram) =>
  (await program.invoke<SecurityStatus>("security_status")).state;

export async function withProgram(
  context: ScenarioContext,
  folders: UserFolders,
  log: string,
  flags: readonly string[],
  body: (program: DesktopProgram) => Promise<void>,
): Promise<void> {
  const program = await DesktopProgram.start({ program: context.program, folders, flags, log });
  try {
    await body(program);
  } finally {
    await program.end();
  }
}

/**
 * The page address of one of the interface's own entry chunks in the built
 * folder ("service-session", "interface-scale"), whose export names the
 * build keeps so that a page script can import the application's instances.
 */
export function entryChunk(uiDist: string, entry: string): string {
  const assets = join(uiDist, "assets");
  const pattern = new RegExp(`^${entry}-[\\w-]+\\.js$`);
  const chunks = existsSync(assets) ? readdirSync(assets).filter((name) => pattern.test(name)) : [];
  if (chunks.length !== 1) {
    throw new Error(`expected one ${entry} chunk in ${assets}, found ${String(chunks.length)}`);
  }
  return `/assets/${chunks[0] as string}`;
}

export interface PageSession {
  walletId: string;
  deviceId: string;
  accessToken: string;
  localId: string;
}

/**
 * Signs the unlocked wallet in to the wallet service through the page's own
 * session module instance, the one its screens and guards use.
 */
export const pageSession = (program: DesktopProgram, chunk: string) =>
  program.inPage<PageSession>(
    `async (path) => {
      // The session entry keeps its export names for this import.
      const module = await import(path);
      if (typeof module.getDesktopSession !== "function") {
        throw new Error("the session chunk exports no getDesktopSession");
      }
      const session = await module.getDesktopSession();
      return { walletId: session.walletId, deviceId: session.deviceId,
               accessToken: session.accessToken, localId: session.local.wallet_id };
    }`,
    chunk,
  );


// ----- Idle lock -----------------------------------------------------------------

const IDLE_DIALOG = {
  title: "Wallet Locked",
  body: "Your wallet has been automatically locked due to inactivity.",
  button: "OK",
};

interface IdleDialog {
  title: string;
  body: string;
  button: string;
  focused: boolean;
}

/** The idle-lock dialog as the page shows it (by its accessible name and description), or null. */
const idleDialog = (program: DesktopProgram) =>
  program.inPage<IdleDialog | null>(`() => {
    const dialog = document.querySelector('[role="alertdialog"]');
    if (dialog === null) {
      return null;
    }
    const text = (id) => (id && document.getElementById(id) ? document.getElementById(id).textContent : "");
    const button = dialog.querySelector("button");
    return {
      title: text(dialog.getAttribute("aria-labelledby")),
      body: text(dialog.getAttribute("aria-describedby")),
      button: button ? button.textContent : "",
      focused: button !== null && document.activeElement === button,
    };
  }`);

// ----- Interface scale -------------------------------------------------------------

const SCALE_STORAGE_KEY = "ombrevale.interface-scale.v1";

interface ScaleState {
  /** The scaler's current value. */
  current: number;
  /** The page's layout width in CSS pixels, which the web view's zoom divides. */
  width: number;
  stored: string | null;
}

const scaleState = (program: DesktopProgram, chunk: string) =>
  program.inPage<ScaleState>(
    `async (path, key) => {
      const { interfaceScale } = await import(path);
      return { current: interfaceScale.current(), width: document.documentElement.clientWidth,
               stored: localStorage.getItem(key) };
    }`,
    chunk,
    SCALE_STORAGE_KEY,
  );

/** The zooms the program reported, as numbers, in order. */
const zoomReports = (program: DesktopProgram) =>
  program.lines.filter((line) => /^zoom [\d.]+$/.test(line)).map((line) => Number(line.slice(5)));

/** Whether `a` is `ratio` times `b`, to a pixel's rounding. */
const scaledBy = (a: number, b: number, ratio: number) => Math.abs(a - b * ratio) <= ratio + 1;

// ----- Updates -----------------------------------------------------------------------

/** The version the program is built with, which its update check reports. */
const PROGRAM_VERSION = "1.0.76";
const NEWER_VERSION = "1.2.0";
const RELEASE_NOTES = "Faster start-up.\nNotes are text: <b>x</b> stays as written.";

interface UpdatesScreen {
  path: string;
  tiles: string[];
  notes: string | null;
  notesElements: number;
  text: string;
  updateNowDisabled: boolean;
}

const updatesScreen = (program: DesktopProgram) =>
  program.inPage<UpdatesScreen>(`() => {
    const notes = document.querySelector('section[aria-labelledby="ombrevale-update-notes"] p');
    const updateNow = Array.from(document.querySelectorAll("button")).find((b) => b.textContent === "Update Now");
    return {
      path: location.pathname,
      tiles: Array.from(document.querySelectorAll('p[dir="ltr"]')).map((p) => p.textContent),
      notes: notes ? notes.textContent : null,
      // The notes stand in one isolate; nothing inside it may be an element.
      notesElements: notes ? notes.querySelectorAll("*").length - notes.querySelectorAll(":scope > bdi").length : -1,
      text: document.body.innerText,
      updateNowDisabled: updateNow !== undefined && updateNow.disabled,
    };
  }`);

/** An installer that writes the arguments it was started with to `marker`, one a line. */
const recordingInstaller = (marker: string) =>
  new TextEncoder().encode(`#!/bin/sh\nprintf '%s\\n' "$@" > '${marker}'\n`);

export const scenarios: readonly Scenario[] = [
  {
    name: "boot",
    async run(context) {
      const folders = freshUserFolders(join(context.scratch, "boot"));
      await withProgram(context, folders, join(context.scratch, "boot.log"), [], async (program) => {
        const { state, failedSeen } = await bootedState(program);
        context.check(state.origin === APP_ORIGIN, "boot: the page is on the application origin", state.href);
        context.check(onFirstRoute(state), "boot: the interface reaches its first route", state.path);
        context.check(await introOver(program), "boot: the start-up intro gives way to the interface");
        // The boot screen's failure timer runs for 20 s from the start; a
        // boot that finished has cleared it.
        const settled = await pageState(program);
        context.check(
          !failedSeen && !settled.failed,
          "boot: the failed text never shows",
          failedSeen || settled.failed ? settled.text : "",
        );
        await screenshot(program, join(context.screenshots, "boot.png"));
      });
    },
  },
  {
    name: "sign-in",
    async run(context) {
      const chunk = entryChunk(context.uiDist, "service-session");
      const folders = freshUserFolders(join(context.scratch, "sign-in"));
      const seenBefore = context.service.requests.length;
      await withProgram(context, folders, join(context.scratch, "sign-in.log"), [], async (program) => {
        await pageReady(program);
        const wallet = await createWallet(program, "End to end");
        // The wallet is in the vault: it opens again with its password.
        await program.invoke("lock_wallet");
        const unlocked = await program.invoke<PublicWalletInfo>("unlock_wallet", {
          walletId: wallet.wallet_id,
          password: PASSWORD,
        });
        context.check(unlocked.wallet_id === wallet.wallet_id, "sign-in: the created wallet unlocks", unlocked.wallet_id);
        const session = await pageSession(program, chunk);
        context.check(session.localId === wallet.wallet_id, "sign-in: the session is the unlocked wallet's", session.localId);
        const summary = await context.service.getJson("/wallet/summary", session.accessToken);
        const serviceWalletId = (summary.body as { walletId?: unknown }).walletId;
        context.check(
          summary.status === 200 && serviceWalletId === session.walletId && session.walletId !== "",
          "sign-in: the service knows the session's wallet by the same id",
          `${String(summary.status)} ${String(serviceWalletId)} / ${session.walletId}`,
        );
        const seen = context.service.requests.slice(seenBefore);
        const order = ["register", "challenge", "authenticate"].map((step) =>
          seen.findIndex((line) => new RegExp(`^POST /auth/${step} 2\\d\\d$`).test(line)),
        );
        context.check(
          order.every((at, i) => at >= 0 && (i === 0 || at > (order[i - 1] ?? -1))),
          "sign-in: the service saw register, challenge and authenticate, in order",
          seen.join(", "),
        );
        context.check(await openOverview(program), "sign-in: the gates let the signed-in wallet through to the layout");
        await screenshot(program, join(context.screenshots, "sign-in.png"));
      });
    },
  },
  {
    name: "lock-event",
    async run(context) {
      const folders = freshUserFolders(join(context.scratch, "lock-event"));
      await withProgram(context, folders, join(context.scratch, "lock-event.log"), [], async (program) => {
        await pageReady(program);
        await createWallet(program, "Lock event");
        context.check((await status(program)) === "UNLOCKED", "lock event: the new wallet is unlocked");
        await recordSecurityEvents(program);
        await program.invoke("lock_wallet");
        const events = await until(
          async () => {
            const seen = await securityEvents(program);
            return seen.length > 0 ? seen : undefined;
          },
          HANG_LIMIT_MS,
          "a security event",
        );
        context.check(events[0] === "LOCKED", "lock event: the page's listener receives LOCKED", JSON.stringify(events));
        context.check((await status(program)) === "LOCKED", "lock event: the core reports LOCKED");
        // The idle-lock watcher speaks only of idle locks, and an explicit
        // lock leaves it nothing to report: a few of its ticks later the
        // page has still heard only the one event.
        await sleep(1_500);
        const later = await securityEvents(program);
        context.check(
          JSON.stringify(later) === JSON.stringify(["LOCKED"]),
          "lock event: nothing follows from the idle-lock watcher",
          JSON.stringify(later),
        );
        await screenshot(program, join(context.screenshots, "lock-event.png"));
      });
    },
  },
  {
    name: "close-locks",
    async run(context) {
      const folders = freshUserFolders(join(context.scratch, "close-locks"));
      const log = join(context.scratch, "close-locks.log");
      let walletId = "";
      const program = await DesktopProgram.start({
        program: context.program,
        folders,
        flags: ["--report-window-close"],
        log,
      });
      try {
        await pageReady(program);
        walletId = (await createWallet(program, "Closed window")).wallet_id;
        context.check((await status(program)) === "UNLOCKED", "close: the wallet is unlocked before the close");
        // The page asks for its window to close, as a user's close does;
        // a moment later, so that this script's answer leaves first.
        await program.inPage("() => { setTimeout(() => window.__WEBVIEW__.closeWindow(), 100); }");
        const code = await Promise.race([program.exited, sleep(HANG_LIMIT_MS).then(() => "still running")]);
        context.check(code === 0, "close: the program ends with 0", String(code));
        const reports = program.lines.filter((line) => line.startsWith("window "));
        // The hook has locked the wallet by the time the close request is
        // handled, and the destruction finds it locked too.
        context.check(
          JSON.stringify(reports) === JSON.stringify(["window close-requested: LOCKED", "window destroyed: LOCKED"]),
          "close: the window hook locks the wallet on the close request",
          reports.join(" | "),
        );
      } finally {
        await program.end();
      }
      await withProgram(context, folders, log, [], async (again) => {
        await pageReady(again);
        const wallets = await again.invoke<PublicWalletInfo[]>("list_local_wallets");
        context.check(
          wallets.length === 1 && wallets[0]?.wallet_id === walletId,
          "close: a new start finds the wallet in the vault",
          wallets.map((w) => w.wallet_id).join(", "),
        );
        context.check((await status(again)) === "LOCKED", "close: a new start reports the vault locked");
        await screenshot(again, join(context.screenshots, "close-locks.png"));
      });
    },
  },
  {
    name: "idle-lock",
    async run(context) {
      const chunk = entryChunk(context.uiDist, "service-session");
      const folders = freshUserFolders(join(context.scratch, "idle-lock"));
      const log = join(context.scratch, "idle-lock.log");
      await withProgram(context, folders, log, ["--step-clock-on-sigusr2"], async (program) => {
        await pageReady(program);
        await createWallet(program, "Idle lock");
        const session = await pageSession(program, chunk);
        await recordSecurityEvents(program);
        // The idle limit passes at once: the core's clock moves an hour on.
        program.signal("SIGUSR2");
        await program.waitForLine(/^clock stepped 3600 s$/, HANG_LIMIT_MS, "the clock's step");
        const dialog = await until(
          () => idleDialog(program).then((shown) => shown ?? undefined),
          HANG_LIMIT_MS,
          "the idle-lock dialog",
        );
        context.check(
          dialog.title === IDLE_DIALOG.title && dialog.body === IDLE_DIALOG.body && dialog.button === IDLE_DIALOG.button,
          "idle lock: the page shows the idle-lock dialog",
          JSON.stringify(dialog),
        );
        context.check(dialog.focused, "idle lock: the dialog's button has the focus");
        context.check(
          JSON.stringify(await securityEvents(program)) === JSON.stringify(["IDLE_LOCKED"]),
          "idle lock: the page heard IDLE_LOCKED once",
          JSON.stringify(await securityEvents(program)),
        );
        context.check((await status(program)) === "LOCKED", "idle lock: the core reports LOCKED");
        // The guard ended the sign-in: the service refuses its token.
        const refused = await until(
          async () => {
            const answer = await context.service.getJson("/wallet/summary", session.accessToken);
            return answer.status === 401 ? answer : undefined;
          },
          HANG_LIMIT_MS,
          "the service's refusal of the idle session's token",
        ).catch(() => undefined);
        context.check(refused !== undefined, "idle lock: the service session is revoked");
        await screenshot(program, join(context.screenshots, "idle-lock.png"));
        // A real click on the dialog's button, as the user's.
        await program.driver.findElement(By.css('[role="alertdialog"] button')).click();
        const after = await until(
          async () => {
            const state = await pageState(program);
            const open = await idleDialog(program);
            return state.path === "/wallet-setup" && open === null ? state : undefined;
          },
          HANG_LIMIT_MS,
          "the way back to wallet set-up",
        ).catch(() => undefined);
        context.check(after !== undefined, "idle lock: OK leads to /wallet-setup without the dialog");
      });
    },
  },
  {
    name: "scale",
    async run(context) {
      const chunk = entryChunk(context.uiDist, "interface-scale");
      const sessionEntry = entryChunk(context.uiDist, "service-session");
      const folders = freshUserFolders(join(context.scratch, "scale"));
      const log = join(context.scratch, "scale.log");
      let normalWidth = 0;
      let walletId = "";
      await withProgram(context, folders, log, ["--report-zoom"], async (program) => {
        await pageReady(program);
        // A wallet for the next start to sign in with, so that its
        // screenshot shows the layout at the stored scale.
        walletId = (await createWallet(program, "Scale")).wallet_id;
        const before = await scaleState(program, chunk);
        normalWidth = before.width;
        context.check(
          before.current === 100 && before.stored !== "125",
          "scale: a new page starts at 100",
          JSON.stringify(before),
        );
        // The section's own path: the page's scaler asks the program for 125.
        const answer = await program.inPage<unknown>(
          "async (path) => (await import(path)).interfaceScale.apply(125)",
          chunk,
        );
        const { value, saved, applied } = answer as { value?: unknown; saved?: unknown; applied?: unknown };
        context.check(
          value === 125 && saved === true && applied === true,
          "scale: the scaler's answer for 125",
          JSON.stringify(answer),
        );
        await program.waitForLine(/^zoom 1\.25$/, HANG_LIMIT_MS, "the program's zoom report").catch(() => "");
        context.check(
          JSON.stringify(zoomReports(program)) === JSON.stringify([1.25]),
          "scale: the program zooms the web view to 1.25",
          JSON.stringify(zoomReports(program)),
        );
        const zoomed = await until(
          async () => {
            const state = await scaleState(program, chunk);
            return state.width !== before.width ? state : undefined;
          },
          HANG_LIMIT_MS,
          "the page's width under the zoom",
        ).catch(() => scaleState(program, chunk));
        context.check(
          scaledBy(before.width, zoomed.width, 1.25),
          "scale: the page's CSS width shrinks by the zoom",
          `${String(before.width)} -> ${String(zoomed.width)}`,
        );
        context.check(
          zoomed.stored === "125" && zoomed.current === 125,
          "scale: 125 is stored and current",
          JSON.stringify(zoomed),
        );
        // The program refuses a value off the scale and keeps the zoom.
        const refusal = await program.inPage<string>(
          `() => window.__WEBVIEW__.invoke("set_interface_scale", { percent: 130 }).then(
            () => "applied", (error) => String(error))`,
        );
        await sleep(300);
        const kept = await scaleState(program, chunk);
        context.check(
          refusal === "Invalid interface scale" && zoomReports(program).length === 1 && kept.width === zoomed.width,
          "scale: 130 is refused and the zoom stays",
          `${refusal}; ${JSON.stringify(zoomReports(program))}; ${String(kept.width)}`,
        );
      });
      // The program remembers nothing; the page's boot applies what it stored.
      await withProgram(context, folders, log, ["--report-zoom"], async (again) => {
        await again.waitForLine(/^zoom 1\.25$/, HANG_LIMIT_MS, "the zoom at the next start").catch(() => "");
        context.check(
          JSON.stringify(zoomReports(again)) === JSON.stringify([1.25]),
          "scale: the next start zooms the web view to the stored 1.25",
          JSON.stringify(zoomReports(again)),
        );
        await pageReady(again);
        const state = await scaleState(again, chunk);
        context.check(
          state.current === 125 && scaledBy(normalWidth, state.width, 1.25),
          "scale: the next start's page is at 125",
          `${JSON.stringify(state)}; normal width ${String(normalWidth)}`,
        );
        await again.invoke("unlock_wallet", { walletId, password: PASSWORD });
        await pageSession(again, sessionEntry);
        await openOverview(again);
        await screenshot(again, join(context.screenshots, "scale.png"));
      });
    },
  },
  {
    name: "updates",
    async run(context) {
      const chunk = entryChunk(context.uiDist, "service-session");
      const folders = freshUserFolders(join(context.scratch, "updates"));
      const log = join(context.scratch, "updates.log");
      const marker = join(folders.root, "installer-ran");
      const feed = await startUpdateFeed({
        version: NEWER_VERSION,
        notes: RELEASE_NOTES,
        package: recordingInstaller(marker),
      });
      try {
        await withProgram(context, folders, log, [], async (program) => {
          await pageReady(program);
          await createWallet(program, "Updates");
          await pageSession(program, chunk);
          await openOverview(program);
          // The banner announces the release over the layout; the user follows it.
          const bannerPath = "//a[contains(., 'New update available')]";
          await until(
            async () => ((await program.driver.findElements(By.xpath(bannerPath))).length > 0 ? true : undefined),
            HANG_LIMIT_MS,
            "the update banner",
          );
          await introOver(program);
          await program.driver.findElement(By.xpath(bannerPath)).click();
          const screen = await until(
            async () => {
              const seen = await updatesScreen(program);
              return seen.path === "/updates" && seen.notes !== null ? seen : undefined;
            },
            HANG_LIMIT_MS,
            "the Updates screen with the release",
          );
          context.check(
            JSON.stringify(screen.tiles.slice(0, 2)) === JSON.stringify([PROGRAM_VERSION, NEWER_VERSION]),
            "updates: the screen shows the installed and the newer version",
            JSON.stringify(screen.tiles),
          );
          context.check(
            screen.notes === RELEASE_NOTES && screen.notesElements === 0,
            "updates: the notes appear as text, markup and all",
            JSON.stringify(screen.notes),
          );
          context.check(
            screen.text.includes("<b>x</b>") && screen.text.includes("New update available"),
            "updates: the page reads the notes literally and announces the release",
          );
          context.check(
            screen.updateNowDisabled && screen.text.includes("Installation is not enabled in this build."),
            "updates: the screen does not install",
          );
          context.check(
            feed.requests.length > 0 &&
              feed.requests.every((line) => line === `GET /updates/latest.json ombrevale-desktop/${PROGRAM_VERSION}`),
            "updates: the program only read the feed",
            feed.requests.join(", "),
          );
          await screenshot(program, join(context.screenshots, "updates.png"));
          // The release is signed as the program demands: the install command
          // downloads it, verifies it, starts its installer and ends the program.
          await program.inPage(`() => {
            window.__e2eInstall = "sent";
            window.__WEBVIEW__.invoke("install_trusted_update", {}).then(
              () => (window.__e2eInstall = "answered"), (error) => (window.__e2eInstall = String(error)));
          }`);
          const code = await Promise.race([program.exited, sleep(HANG_LIMIT_MS).then(() => "still running")]);
          const failure = code === 0 ? "" : await program.inPage<string>("() => window.__e2eInstall").catch(() => "");
          context.check(
            code === 0,
            "updates: installing the signed release ends the program with 0",
            `${String(code)} ${failure}`,
          );
          const ran = await until(
            () => Promise.resolve(existsSync(marker) ? readFileSync(marker, "utf8") : undefined),
            HANG_LIMIT_MS,
            "the installer's record",
          ).catch(() => "");
          context.check(
            ran.startsWith("/UPDATE\n/ARGS\n"),
            "updates: the verified installer ran, asked to start the program again",
            JSON.stringify(ran),
          );
        });
      } finally {
        await feed.close();
      }
    },
  },
  ...setupScenarios,
];
