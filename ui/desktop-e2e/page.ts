// The interface's page in the program: when it is ready, loading it
// again, opening a path, filling a field, its theme and its screenshots.
import { join } from "node:path";

import type { DesktopProgram } from "./program";
import { HANG_LIMIT_MS, sleep, until } from "./wait";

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
    HANG_LIMIT_MS,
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

/** Opens `path` the way the interface's own links do, and waits for an element matching `selector`. */
export async function openPath(program: DesktopProgram, path: string, selector: string): Promise<void> {
  await program.inPage('(to) => { history.pushState(null, "", to); }', path);
  await until(
    () => program.inPage<boolean>("(s) => document.querySelector(s) !== null", selector).then((seen) => (seen ? true : undefined)),
    HANG_LIMIT_MS,
    `the page ${path}`,
  );
}

/**
 * Sets the enabled field or select `selector` to `value` as a user's input or
 * choice would (so React hears it), waiting for the field.
 */
export function fillField(program: DesktopProgram, selector: string, value: string): Promise<true> {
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
    HANG_LIMIT_MS,
    `the field ${selector}`,
  );
}

/**
 * Waits for the start-up intro, which plays over the interface for a few
 * seconds, to end; false when it is still there after 20 s.
 */
export const introOver = (program: DesktopProgram) =>
  until(
    () =>
      program
        .inPage<boolean>('() => document.querySelector(".kel-intro") === null')
        .then((gone) => (gone ? true : undefined)),
    HANG_LIMIT_MS,
    "the end of the start-up intro",
  ).catch(() => false);

/** A screenshot of the interface itself, once the intro has ended. */
export async function screenshot(program: DesktopProgram, path: string): Promise<void> {
  await introOver(program);
  await program.screenshot(path);
}

/**
 * Switches the page's theme as the interface does: the class and the colour scheme its native controls follow.
 * Waits out the colour transitions (the sidebar's take 0.16 s), so a photograph never shows a half-changed colour.
 */
export async function setTheme(program: DesktopProgram, theme: "dark" | "light"): Promise<void> {
  await program.inPage(
    '(theme) => { document.documentElement.classList.toggle("dark", theme === "dark"); document.documentElement.style.colorScheme = theme; }',
    theme,
  );
  await sleep(400);
}

/** Screenshots `name`-dark.png and `name`-light.png of the screen as it is, once the intro has ended; the page is left dark. */
export async function photograph(program: DesktopProgram, context: { readonly screenshots: string }, name: string): Promise<void> {
  await screenshot(program, join(context.screenshots, `${name}-dark.png`));
  await setTheme(program, "light");
  await program.screenshot(join(context.screenshots, `${name}-light.png`));
  await setTheme(program, "dark");
}
