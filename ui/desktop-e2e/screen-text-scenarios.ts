// End-to-end scenarios of the texts the screens show: a hostile service's
// direction characters (U+202E, which shows what follows backwards, and
// U+200F, which reorders figures) in an activity status, in the
// preference-not-saved alert and in a recovery-package refusal read as
// typed; and a restart shows the lock screen in the language and theme the
// wallet was last used in.
import { join } from "node:path";

import { freshUserFolders } from "./folders";
import { fillField, openPath, pageReady, screenshot } from "./page";
import type { DesktopProgram } from "./program";
import type { Scenario, ScenarioContext } from "./scenarios";
import { createWallet, entryChunk, openOverview, pageSession, withProgram } from "./scenarios";
import { HANG_LIMIT_MS, sleep, until } from "./wait";

/** Clicks the first enabled element matching `selector`, waiting for it. */
function clickSelector(program: DesktopProgram, selector: string, what: string): Promise<true> {
  return until(
    () =>
      program
        .inPage<boolean>(
          "(selector) => { const found = document.querySelector(selector); if (!found || found.disabled) { return false; } found.click(); return true; }",
          selector,
        )
        .then((clicked) => (clicked ? true : undefined)),
    HANG_LIMIT_MS,
    what,
  );
}

interface Reading {
  /** The element's whole text, as the document holds it. */
  text: string;
  /** Every visible character stands to the right of the one before it (or starts a new line). */
  inOrder: boolean;
  glyphs: number;
}

/**
 * How the first element matching `selector` whose text contains `shown`
 * (direction characters aside) reads on the screen: its characters' boxes,
 * in the order the text holds them, must run left to right, so that what is
 * seen is what was typed.
 */
const READING = `(selector, shown) => {
  const bare = (text) => text.replace(/[\\u061c\\u200e\\u200f\\u202a-\\u202e\\u2066-\\u2069\\u206a-\\u206f]/gu, "");
  const found = Array.from(document.querySelectorAll(selector)).find((element) => bare(element.textContent).includes(shown));
  if (!found) { return null; }
  const walker = document.createTreeWalker(found, NodeFilter.SHOW_TEXT);
  const boxes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.data.length; i++) {
      if (node.data[i].trim() === "") { continue; }
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const box = range.getBoundingClientRect();
      if (box.width > 0) { boxes.push({ left: box.left, top: box.top }); }
    }
  }
  const inOrder = boxes.every((box, i) => i === 0 || box.top > boxes[i - 1].top + 2 || box.left >= boxes[i - 1].left - 0.5);
  return { text: found.textContent, inOrder, glyphs: boxes.length };
}`;

/** Waits for the element that shows `shown` and answers how it reads; undefined when it never comes. */
const readingOf = (program: DesktopProgram, selector: string, shown: string) =>
  until(
    () => program.inPage<Reading | null>(READING, selector, shown).then((reading) => reading ?? undefined),
    HANG_LIMIT_MS,
    `the text "${shown}"`,
  ).catch(() => undefined);

/**
 * Starts watching the page for the element READING finds and keeps how it
 * reads the moment it appears: a toast closes by itself after a few
 * seconds, which a busy machine can spend before a poll would look.
 */
const watchReading = (program: DesktopProgram, selector: string, shown: string) =>
  program.inPage(
    `(selector, shown) => {
      const read = ${READING};
      const kept = (window.__e2eReadings ??= {});
      const key = JSON.stringify([selector, shown]);
      const look = () => {
        const reading = read(selector, shown);
        if (reading) { kept[key] = reading; observer.disconnect(); }
      };
      const observer = new MutationObserver(look);
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      look();
    }`,
    selector,
    shown,
  );

/** The reading watchReading kept, waiting for it; undefined when the element never came. */
const watchedReading = (program: DesktopProgram, selector: string, shown: string) =>
  until(
    () =>
      program
        .inPage<Reading | null>('(key) => (window.__e2eReadings ?? {})[key] ?? null', JSON.stringify([selector, shown]))
        .then((reading) => reading ?? undefined),
    HANG_LIMIT_MS,
    `the text "${shown}"`,
  ).catch(() => undefined);

const DIRECTION_CHARACTERS = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069\u206a-\u206f]/u;

/**
 * Checks that a reading of the text on the screen is as typed: the element
 * holds it with no direction character left, and its characters run in the
 * order typed.
 */
function checkReadsAsTyped(context: ScenarioContext, reading: Reading | undefined, what: string) {
  context.check(
    reading !== undefined && !DIRECTION_CHARACTERS.test(reading.text) && reading.inOrder && reading.glyphs > 0,
    `${what} reads as typed`,
    JSON.stringify(reading ?? null),
  );
}

// Each hostile text as the service sends it, as it must read, and as an
// activity status the interface does not know reads ("txStatus" and the
// status with its first letter in capitals).
const OVERRIDE = { sent: "\u202Eheld for review\u202C", typed: "held for review", status: "txStatusHeld for review" };
const MARK = { sent: "\u200F1 000 000 held", typed: "1 000 000 held", status: "txStatus1 000 000 held" };

const hostileServiceTexts: Scenario = {
  name: "hostile-service-texts",
  seconds: 60,
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "hostile-service-texts"));
    await withProgram(context, folders, join(context.scratch, "hostile-service-texts.log"), [], async (program) => {
      await pageReady(program);
      await createWallet(program, "Hostile texts");
      const session = await pageSession(program, entryChunk(context.uiDist, "service-session"));
      const now = Date.now();
      const entry = (id: string, status: string, minutesAgo: number) => ({
        id,
        title: "Private transfer received",
        description: "From umbra-counterpart",
        direction: "incoming" as const,
        type: "received",
        status,
        transactionType: "private",
        amountSats: "1500",
        createdAt: new Date(now - minutesAgo * 60_000).toISOString(),
        asset: "PRIVATE TRANSFER",
      });
      context.service.service.store.requireWallet(session.walletId).activity = [
        entry("hostile-override", OVERRIDE.sent, 1),
        entry("hostile-mark", MARK.sent, 2),
      ];

      // An activity status the interface does not know shows "txStatus" and the status as sent.
      context.check(await openOverview(program), "hostile texts: the signed-in wallet reaches the layout");
      const badges = 'section[aria-labelledby="recent-activity"] li span';
      checkReadsAsTyped(context, await readingOf(program, badges, OVERRIDE.status), "an activity status with U+202E");
      checkReadsAsTyped(context, await readingOf(program, badges, MARK.status), "an activity status with U+200F");
      await screenshot(program, join(context.screenshots, "hostile-activity-status.png"));

      // The preference-not-saved alert, and its toast, show the service's refusal.
      await openPath(program, "/settings", "#settings-tab-profile");
      for (const [hostile, currency] of [
        [OVERRIDE, "EUR"],
        [MARK, "JPY"],
      ] as const) {
        context.service.service.faults.set("PUT /wallet/preferences", { status: 409, code: "PREFERENCE_REFUSED", error: `Not saved: ${hostile.sent}` });
        const shown = `Not saved: ${hostile.typed}`;
        const mark = hostile === OVERRIDE ? "U+202E" : "U+200F";
        await watchReading(program, "[role=alert]", shown);
        await watchReading(program, "li", shown);
        await fillField(program, "#settings-panel-profile select", currency);
        checkReadsAsTyped(context, await watchedReading(program, "[role=alert]", shown), `the preference-not-saved alert with ${mark}`);
        checkReadsAsTyped(context, await watchedReading(program, "li", shown), `the preference-not-saved toast with ${mark}`);
      }
      await screenshot(program, join(context.screenshots, "hostile-preference-alert.png"));

      // A recovery package the service lists and then refuses to hand over.
      context.service.service.faults.set("GET /auth/recovery-packages", {
        body: JSON.stringify([{ id: "hostile-package", createdAt: new Date(now).toISOString() }]),
        times: 20,
      });
      await openPath(program, "/wallet-setup", "main, [data-testid=setup-menu], button");
      await until(
        async () => {
          // The list of wallets or the menu, whichever comes: the menu's Restore tile is the way.
          await program.inPage(
            `() => { const back = Array.from(document.querySelectorAll("button")).find((b) => b.textContent.trim() === "BACK TO MENU"); if (back && !back.disabled) { back.click(); } }`,
          );
          return program.inPage<boolean>('() => document.querySelector("button[data-tile=restore]") !== null').then((shown) => (shown ? true : undefined));
        },
        HANG_LIMIT_MS,
        "the set-up menu",
      );
      await clickSelector(program, "button[data-tile=restore]", "the Restore Wallet tile");
      for (const hostile of [OVERRIDE, MARK]) {
        context.service.service.faults.set("GET /auth/recovery-packages/:id", { status: 409, code: "PACKAGE_REFUSED", error: `Package ${hostile.sent}` });
        await until(
          () =>
            program
              .inPage<boolean>(
                `() => {
                  const row = Array.from(document.querySelectorAll("li")).find((li) => li.querySelector("button:last-of-type")?.textContent.trim() === "Delete");
                  const fetch = row?.querySelector("button");
                  if (!fetch) { return false; }
                  fetch.click();
                  return true;
                }`,
              )
              .then((clicked) => (clicked ? true : undefined)),
          HANG_LIMIT_MS,
          "the listed recovery package",
        );
        checkReadsAsTyped(
          context,
          await readingOf(program, "p[role=status]", `Package ${hostile.typed}`),
          `the recovery-package error with ${hostile === OVERRIDE ? "U+202E" : "U+200F"}`,
        );
      }
      await screenshot(program, join(context.screenshots, "hostile-package-error.png"));
      context.service.service.faults.clear();
    });
  },
};

interface Appearance {
  lang: string;
  dir: string;
  light: boolean;
  path: string;
  text: string;
}

const appearance = (program: DesktopProgram) =>
  program.inPage<Appearance>(`() => ({
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    light: document.documentElement.classList.contains("light"),
    path: location.pathname,
    text: document.body.innerText,
  })`);

const restartAppearance: Scenario = {
  name: "restart-appearance",
  seconds: 50,
  async run(context) {
    const folders = freshUserFolders(join(context.scratch, "restart-appearance"));
    const log = join(context.scratch, "restart-appearance.log");
    await withProgram(context, folders, log, [], async (program) => {
      await pageReady(program);
      await createWallet(program, "Tageskonto");
      await pageSession(program, entryChunk(context.uiDist, "service-session"));
      await openPath(program, "/settings", "#settings-tab-appearance");
      await clickSelector(program, "#settings-tab-appearance", "the Appearance tab");
      // On a loaded machine a first click can come before the panel takes it;
      // choosing Light again is harmless, so it is clicked until the page turns.
      await until(
        async () => {
          await program.inPage(
            '() => { const light = Array.from(document.querySelectorAll("#settings-panel-appearance button, #settings-panel-appearance label")).find((e) => e.textContent.trim() === "Light"); light?.click(); }',
          );
          await sleep(300);
          return (await appearance(program)).light ? true : undefined;
        },
        HANG_LIMIT_MS,
        "the light theme",
      );
      await fillField(program, "#settings-panel-appearance select", "de");
      const chosen = await until(
        () => appearance(program).then((shown) => (shown.lang === "de" && shown.light ? shown : undefined)),
        HANG_LIMIT_MS,
        "German in the light theme",
      ).catch(() => undefined);
      context.check(chosen !== undefined, "restart: the wallet is shown in German and the light theme", JSON.stringify(chosen?.lang));
    });

    // A new start: the wallet is locked, and its lock screen is as the user left it.
    await withProgram(context, folders, log, [], async (again) => {
      await pageReady(again);
      const shown = await until(
        () => appearance(again).then((seen) => (seen.path === "/wallet-setup" && seen.text.includes("Wallet wiederherstellen") ? seen : undefined)),
        HANG_LIMIT_MS,
        "the lock screen",
      ).catch(() => undefined);
      context.check(
        shown !== undefined && shown.lang === "de" && shown.dir === "ltr" && shown.light,
        "restart: the lock screen is in the language and theme last used (German, light)",
        JSON.stringify(shown === undefined ? null : { lang: shown.lang, light: shown.light, path: shown.path }),
      );
      await screenshot(again, join(context.screenshots, "restart-lock-screen-de-light.png"));
    });
  },
};

export const screenTextScenarios: readonly Scenario[] = [hostileServiceTexts, restartAppearance];
