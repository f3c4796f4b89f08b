// End-to-end scenarios of the service token's renewal and of a sign-in that
// never answers, against the development wallet service with short-lived
// tokens and held replies. Registered in run.ts after the main scenarios.
import { join } from "node:path";

import { accessText } from "../src/i18n/access-texts";
import { freshUserFolders } from "./folders";
import { pageReady, reloadPage, screenshot } from "./page";
import type { DesktopProgram } from "./program";
import type { Scenario, ScenarioContext } from "./scenarios";
import { createWallet, openOverview, withProgram } from "./scenarios";
import { HANG_LIMIT_MS, sleep, until } from "./wait";

/** 20-second tokens: the interface trusts each for 18 s, then renews it. */
const SHORT_TOKEN_SECONDS = 20;
const LOCAL_LIFETIME_MS = 18_000;
const LOCALE_KEY = "ombrevale-locale";

interface Watch {
  /** Polls in which the layout's content element was gone or replaced. */
  lost: number;
  /** Polls in which the access gate's denial or spinner showed. */
  interrupted: number;
  texts: string[];
}

/**
 * Watches, every 100 ms inside the page, that the main layout's content
 * element stays the very same element (a torn-down route tree makes a new
 * one) and that neither the denial nor a full-window spinner shows.
 */
const watchLayout = (program: DesktopProgram, denials: readonly string[]) =>
  program.inPage(
    `(denials) => {
      const marker = document.querySelector("[data-kel-content]");
      const watch = { lost: 0, interrupted: 0, texts: [] };
      window.__e2eLayoutWatch = watch;
      setInterval(() => {
        const text = document.body ? document.body.innerText : "";
        if (!marker || !document.contains(marker)) { watch.lost += 1; }
        if (denials.some((denial) => text.includes(denial)) || document.querySelector("[data-kel-content]") === null) {
          watch.interrupted += 1;
          if (watch.texts.length < 3) { watch.texts.push(text.replace(/\\s+/g, " ").slice(0, 120)); }
        }
      }, 100);
    }`,
    denials,
  );

const layoutWatch = (program: DesktopProgram) => program.inPage<Watch>("() => window.__e2eLayoutWatch");

const authenticates = (context: ScenarioContext, from: number) =>
  context.service.requests.slice(from).filter((line) => /^POST \/auth\/authenticate 2\d\d$/.test(line)).length;

/** Lets the next run of the program start in `locale` (the stored choice of this computer). */
async function restartInLocale(program: DesktopProgram, locale: string): Promise<void> {
  await reloadPage(program, "(key, locale) => { localStorage.setItem(key, locale); }", LOCALE_KEY, locale);
}

async function renewal(
  context: ScenarioContext,
  name: string,
  locale: string,
  arm: (context: ScenarioContext) => void,
): Promise<void> {
  const folders = freshUserFolders(join(context.scratch, name));
  const sessions = context.service.service.sessions;
  sessions.setLifetimeSeconds(SHORT_TOKEN_SECONDS);
  try {
    await withProgram(context, folders, join(context.scratch, `${name}.log`), [], async (program) => {
      await pageReady(program);
      await restartInLocale(program, locale);
      const before = context.service.requests.length;
      await createWallet(program, "Renewal");
      context.check(await openOverview(program), `${name}: the signed-in wallet reaches the layout`);
      // The wallet's stored language may replace the one chosen here: watch for both.
      await watchLayout(program, [accessText(locale, "authBody"), accessText("en-US", "authBody")]);
      arm(context);
      // Past two local lifetimes: at least one renewal, whichever path starts it.
      // The watch covers that time at least; a busy machine may renew later.
      await sleep(2 * LOCAL_LIFETIME_MS + 6_000);
      await until(() => Promise.resolve(authenticates(context, before) >= 2 ? true : undefined), HANG_LIMIT_MS, "a renewal").catch(() => undefined);
      const watch = await layoutWatch(program);
      context.check(authenticates(context, before) >= 2, `${name}: the token was renewed`, String(authenticates(context, before)));
      context.check(watch.lost === 0, `${name}: the screen was never torn down`, `${String(watch.lost)} polls`);
      context.check(
        watch.interrupted === 0,
        `${name}: no denial and no full-window spinner came between`,
        watch.texts.join(" | "),
      );
      await screenshot(program, join(context.screenshots, `${name}.png`));
    });
  } finally {
    sessions.setLifetimeSeconds(900);
    context.service.service.faults.clear();
  }
}

export const renewalScenarios: readonly Scenario[] = [
  {
    // Renewal started by the interface's own reads and checks once the local lifetime is over.
    name: "renewal-in-place",
    seconds: 65,
    run: (context) => renewal(context, "renewal-in-place", "en-US", () => undefined),
  },
  {
    // The 15 s access check sent just before the local deadline and refused
    // with a 401 just after it: one renewal and one retry, no denial.
    name: "renewal-after-401",
    seconds: 60,
    run: (context) =>
      renewal(context, "renewal-after-401", "ar", ({ service }) => {
        service.service.faults.set("GET /auth/wallet-access-status", {
          status: 401,
          code: "SESSION_INVALID",
          error: "session is expired, revoked, or unavailable",
          delayMs: 6_000,
        });
      }),
  },
  {
    // A challenge reply held past the 15 s limit: a visible line with the
    // spinner meanwhile, then the gates' service-unavailable card.
    name: "sign-in-held",
    async run(context) {
      const name = "sign-in-held";
      const folders = freshUserFolders(join(context.scratch, name));
      try {
        await withProgram(context, folders, join(context.scratch, `${name}.log`), [], async (program) => {
          await pageReady(program);
          await restartInLocale(program, "ar");
          await createWallet(program, "Held");
          context.service.service.faults.set("POST /auth/challenge", { delayMs: 25_000 });
          await program.inPage('() => { history.pushState(null, "", "/"); }');
          const waiting = await until(
            () =>
              program.inPage<string>(
                `() => { const s = document.querySelector('[role="status"]');
                  return s && s.innerText.trim() !== "" && s.getBoundingClientRect().height > 0 ? s.innerText.trim() : undefined; }`,
              ),
            HANG_LIMIT_MS,
            "a visible line with the spinner",
          ).catch(() => "");
          context.check(waiting !== "", `${name}: the spinner carries a visible line of text`, waiting);
          await screenshot(program, join(context.screenshots, `${name}-waiting.png`));
          const title = accessText("ar", "serviceTitle");
          const shown = await until(
            () =>
              program
                .inPage<boolean>("(title) => document.body.innerText.includes(title)", title)
                .then((seen) => (seen ? true : undefined)),
            HANG_LIMIT_MS,
            "the service-unavailable card",
          ).catch(() => false);
          context.check(shown, `${name}: after the limit the gates show "Service temporarily unavailable"`);
          await screenshot(program, join(context.screenshots, `${name}.png`));
        });
      } finally {
        context.service.service.faults.clear();
      }
    },
  },
];
