// The end-to-end scenarios. Each starts the program from fresh per-user
// folders (an empty vault), checks what the user and the service would see,
// and leaves a screenshot of its end state.
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";

import { freshUserFolders } from "./folders";
import type { UserFolders } from "./folders";
import { DesktopProgram } from "./program";
import type { RunningService } from "./service";
import { sleep, until } from "./wait";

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
  run(context: ScenarioContext): Promise<void>;
}

const APP_ORIGIN = "app://localhost";
const BOOT_FAILED_TEXT = "Ombrevale could not initialize correctly. Please restart the application.";
const PASSWORD = "Correct-Horse-7-Battery";
const SECURITY_EVENT = "native-security-change";

interface PublicWalletInfo {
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

const pageState = (program: DesktopProgram) =>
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
    30_000,
    "the interface's first route",
  ).catch((error: unknown) => {
    const where = last ? ` (last seen: ${last.href}, "${last.text}")` : "";
    throw new Error(`${error instanceof Error ? error.message : String(error)}${where}`);
  });
  return { state, failedSeen };
}

/** Waits until the start page has loaded on the application origin, its page API in place. */
const pageReady = (program: DesktopProgram) =>
  until(
    () =>
      program.inPage<boolean>(
        `(origin) => location.origin === origin && document.readyState === "complete" &&
          typeof window.__WEBVIEW__ === "object"`,
        APP_ORIGIN,
      ).then((ready) => (ready ? true : undefined)),
    30_000,
    "the start page on the application origin",
  );

/**
 * Waits for the start-up intro, which plays over the interface for a few
 * seconds, to end; false when it is still there after 20 s.
 */
const introOver = (program: DesktopProgram) =>
  until(
    () =>
      program
        .inPage<boolean>('() => document.querySelector(".kel-intro") === null')
        .then((gone) => (gone ? true : undefined)),
    20_000,
    "the end of the start-up intro",
  ).catch(() => false);

/** A screenshot of the interface itself, once the intro has ended. */
async function screenshot(program: DesktopProgram, path: string): Promise<void> {
  await introOver(program);
  await program.screenshot(path);
}

/** A new wallet, confirmed with its recovery words: sealed into the vault and unlocked. */
async function createWallet(program: DesktopProgram, name: string): Promise<PublicWalletInfo> {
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

const status = async (program: DesktopProgram) =>
  (await program.invoke<SecurityStatus>("security_status")).state;

async function withProgram(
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

/** The file name of the interface's service-session chunk in the built folder. */
function sessionChunk(uiDist: string): string {
  const assets = join(uiDist, "assets");
  const chunks = existsSync(assets) ? readdirSync(assets).filter((name) => /^service-session-[\w-]+\.js$/.test(name)) : [];
  if (chunks.length !== 1) {
    throw new Error(`expected one service-session chunk in ${assets}, found ${String(chunks.length)}`);
  }
  return chunks[0] as string;
}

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
      const chunk = sessionChunk(context.uiDist);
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
        // The page's own session module instance, the one its screens use.
        const session = await program.inPage<{ walletId: string; deviceId: string; accessToken: string; localId: string }>(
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
          `/assets/${chunk}`,
        );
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
        await program.inPage(
          `async (name) => {
            window.__e2eSecurityEvents = [];
            await window.__WEBVIEW__.listen(name, (payload) => window.__e2eSecurityEvents.push(payload));
          }`,
          SECURITY_EVENT,
        );
        await program.invoke("lock_wallet");
        const events = await until(
          async () => {
            const seen = await program.inPage<unknown[]>("() => window.__e2eSecurityEvents");
            return seen.length > 0 ? seen : undefined;
          },
          10_000,
          "a security event",
        );
        context.check(events[0] === "LOCKED", "lock event: the page's listener receives LOCKED", JSON.stringify(events));
        context.check((await status(program)) === "LOCKED", "lock event: the core reports LOCKED");
        // The idle-lock watcher speaks only of idle locks, and an explicit
        // lock leaves it nothing to report: a few of its ticks later the
        // page has still heard only the one event.
        await sleep(1_500);
        const later = await program.inPage<unknown[]>("() => window.__e2eSecurityEvents");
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
        const code = await Promise.race([program.exited, sleep(20_000).then(() => "still running")]);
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
];
