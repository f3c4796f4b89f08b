// The interface's page in the program: when it is ready, and loading it again.
import type { DesktopProgram } from "./program";
import { until } from "./wait";

export const APP_ORIGIN = "app://localhost";

const READY = `(origin) => location.origin === origin && document.readyState === "complete" &&
  typeof window.__WEBVIEW__ === "object" && window.__e2eLeaving !== true`;

/** Waits until the start page has loaded on the application origin, its page API in place. */
export const pageReady = (program: DesktopProgram) =>
  until(
    () =>
      program
        .inPage<boolean>(READY, APP_ORIGIN)
        // A probe sent while a page unloads is refused; the next one reaches the new page.
        .catch(() => false)
        .then((ready) => (ready ? true : undefined)),
    30_000,
    "the start page on the application origin",
  );

/**
 * Runs `prepare` (the text of a function expression) in the page with
 * `args`, loads the page again and waits for the new one. The reload waits
 * for the script's answer: a reload inside the script can unload the page
 * before its answer leaves it.
 */
export async function reloadPage(program: DesktopProgram, prepare = "() => undefined", ...args: unknown[]): Promise<void> {
  await program.inPage(
    `(...args) => { (${prepare})(...args); window.__e2eLeaving = true; setTimeout(() => location.reload(), 0); }`,
    ...args,
  );
  await pageReady(program);
}
