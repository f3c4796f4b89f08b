// Every screen of e2e/screens.ts, in the dark and the light theme, in English
// and in Arabic (the light theme as a wallet chose it, and as the screens before a sign-in keep it), checked with axe-core: any contrast or ARIA fault of the
// WCAG 2.1 A and AA rules fails, and so does an amount whose figure and
// currency come apart in right-to-left text or across lines, a figure
// written in other than Western digits, a text laid out against its own
// direction, or English in a right-to-left page that does not say so. The
// screens that write amounts inside translated text are looked at in
// Persian too, and a screen may name further languages to be looked at in,
// for the order of their amounts, their digits and their texts' direction.
// In Arabic and Persian, the names a screen reader hears (the notifications
// region, the announcement strip, Activity's amount filter) are the page's
// language's, and a route's words start on the page's start side.
// With OMBREVALE_SCREENSHOTS set, each run also saves the screen (and at
// 75 % and 125 % interface scale) under test-results/screens/ to be looked at.
import { mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";

import type { Page } from "playwright-core";
import { describe, it, vi } from "vitest";

import { activityText } from "../src/activity/activity-texts";
import type { Locale } from "../src/i18n";
import { shellTexts } from "../src/shell/shell-texts";
import type { ScreenRow } from "./screens";
import { SCREENS } from "./screens";
import { amountsOutOfOrder, foreignDigits } from "./support/amount-order";
import { directionFaults } from "./support/text-direction";
import type { Variant, World } from "./support/desktop-world";
import { VARIANTS } from "./support/desktop-world";
import { uiRoot } from "./support/servers";
import { servedProgram } from "./support/served-program";

const WCAG_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"];
const SCALES = [75, 125] as const;
// A run starts the whole interface; on a busy machine that takes a while.
vi.setConfig({ testTimeout: 300_000 });
const screenshots = process.env.OMBREVALE_SCREENSHOTS ? join(uiRoot, "test-results", "screens") : null;

const program = servedProgram();

// axe cannot judge text on a gradient (cards, the sidebar), so the contrast
// of the text inside them is checked again with each end of every gradient
// as a plain background; the text elsewhere keeps the background the first
// pass judged it on.
const GRADIENTS = [".kel-card", ".kel-neon-sidebar"];
const GRADIENT_ENDS = [
  ".kel-card { background: var(--kel-surface) !important; } .kel-neon-sidebar { background: var(--kel-sidebar) !important; }",
  ".kel-card { background: var(--kel-surface-upper) !important; } .kel-neon-sidebar { background: var(--kel-background) !important; }",
];

/** One fault of axe's report: the rule, and each element it failed on. */
interface AxeViolation {
  id: string;
  nodes: { target: string[]; failureSummary?: string }[];
}

/** What axe names to look at: the whole page, or only inside these elements. */
type AxeContext = { include: string[][] } | undefined;

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

/**
 * axe put into the page once, then run there as often as asked: the
 * interface has no frames, and a builder that injects axe for every pass
 * (and, for frames, opens a blank page after each) spent more time on that
 * than on the passes. Only faults are reported (resultTypes), which spares
 * axe describing every element that passed.
 */
async function axeRun(page: Page, context: AxeContext, options: Record<string, unknown>): Promise<string[]> {
  const installed = await page.evaluate(() => typeof (window as { axe?: unknown }).axe === "object");
  if (!installed) {
    await page.evaluate(AXE_SOURCE);
  }
  const violations = await page.evaluate(
    async ([context, options]) => {
      const axe = (window as unknown as { axe: { run(context: unknown, options: unknown): Promise<{ violations: AxeViolation[] }> } }).axe;
      const result = await axe.run(context ?? document, { ...options, resultTypes: ["violations"] });
      return result.violations.map(({ id, nodes }) => ({
        id,
        nodes: nodes.map(({ target, failureSummary }) => ({ target: target.map(String), failureSummary })),
      }));
    },
    [context, options] as const,
  );
  return violations.flatMap((violation) =>
    violation.nodes.map((node) => `${violation.id}: ${node.target.join(" ")}: ${node.failureSummary ?? ""}`),
  );
}

/**
 * Waits until every animation and transition on the page that ends has
 * ended (a spinner's never does). A colour read in the middle of a fade is
 * lighter or darker than the one the user reads, and how far a fade has got
 * when axe looks depends on how busy the machine is.
 */
async function atRest(page: Page): Promise<void> {
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((animation) => animation.effect?.getComputedTiming().endTime !== Infinity)
        // One whose element leaves the page is cancelled: nothing left to read.
        .map((animation) => animation.finished.catch(() => undefined)),
    ),
  );
}

/** What axe found, one line per fault and element, so a failure names them. */
async function faults(page: Page): Promise<string[]> {
  await atRest(page);
  // The start page forbids pinch zoom: the program zooms through its interface scale.
  const found = await axeRun(page, undefined, {
    runOnly: { type: "tag", values: WCAG_TAGS },
    rules: { "meta-viewport": { enabled: false } },
  });
  for (const css of GRADIENT_ENDS) {
    const sheet = await page.addStyleTag({ content: css });
    found.push(...(await contrastOnGradients(page)));
    await sheet.evaluate((element) => {
      element.parentNode?.removeChild(element);
    });
  }
  return [...new Set(found)];
}

const CONTRAST_ONLY = { runOnly: { type: "rule", values: ["color-contrast"] } };

/** The contrast faults of the text inside the gradients the page shows. */
async function contrastOnGradients(page: Page): Promise<string[]> {
  const shown: string[] = [];
  for (const selector of GRADIENTS) {
    if ((await page.locator(selector).count()) > 0) {
      shown.push(selector);
    }
  }
  if (shown.length === 0) {
    return [];
  }
  try {
    return await axeRun(page, { include: shown.map((selector) => [selector]) }, CONTRAST_ONLY);
  } catch (error) {
    if (!String(error).includes("No elements found for include")) {
      throw error;
    }
    // The page took a gradient away in the meantime: the whole page then.
    return axeRun(page, undefined, CONTRAST_ONLY);
  }
}

async function saveScreens(page: Page, variant: Variant, name: string): Promise<void> {
  if (screenshots === null) {
    return;
  }
  const folder = join(screenshots, variant.name);
  mkdirSync(folder, { recursive: true });
  await page.screenshot({ path: join(folder, `${name}.png`) });
  // The program's interface scale zooms the page: the layout sees a window
  // that much smaller or larger.
  const size = page.viewportSize() ?? { width: 1440, height: 960 };
  for (const scale of SCALES) {
    await page.setViewportSize({
      width: Math.round((size.width * 100) / scale),
      height: Math.round((size.height * 100) / scale),
    });
    await page.screenshot({ path: join(folder, `${name}-${String(scale)}.png`) });
  }
  await page.setViewportSize(size);
}

/** Opens `row`'s page and waits until it shows in the theme and language of the world's variant. */
async function reachScreen(world: World, row: ScreenRow): Promise<void> {
  await row.arrange?.(world);
  await world.page.goto(program.origin + row.path);
  await row.reach(world);
  if (row.signedIn) {
    // The wallet's preferences decide theme and language once it is signed in.
    await world.page.waitForFunction(
      ([theme, locale]) => document.documentElement.classList.contains(theme) && document.documentElement.lang === locale,
      [world.variant.theme, world.variant.locale] as const,
    );
  }
  await world.page.evaluate(() => document.fonts.ready);
}

const openScreenWorld = (variant: Variant, row: ScreenRow) =>
  program.open(variant, row.context);

describe.each(VARIANTS)("in the $name theme and language", (variant) => {
  // Each run has a browser context of its own, so runs overlap.
  // Screens whose colours are their own are the same in every theme: the dark runs take them.
  const rows = SCREENS.filter((row) => variant.theme === "dark" || row.ownColours !== true);
  it.concurrent.for(rows)("$name has no contrast or ARIA fault", async (row, { expect }) => {
    const world = await openScreenWorld(variant, row);
    try {
      await reachScreen(world, row);
      expect(await faults(world.page)).toEqual([]);
      // Right to left, every formatted amount still reads as one left-to-right unit.
      expect(await amountsOutOfOrder(world.page)).toEqual([]);
      expect(await foreignDigits(world.page)).toEqual([]);
      expect(await directionFaults(world.page)).toEqual([]);
      await saveScreens(world.page, variant, row.name);
    } finally {
      await world.context.close();
    }
  });
});

/** Each screen in each further language it is looked at in: Persian for those that write amounts in translated text. */
const FURTHER = SCREENS.flatMap((row) =>
  [...new Set([...(row.amounts === true ? ["fa"] : []), ...(row.languages ?? [])])].map((locale) => ({
    name: `${row.name} in ${locale}`,
    row,
    variant: { name: locale === "fa" ? "persian-dark" : `${locale}-dark`, theme: "dark", locale } satisfies Variant,
  })),
);

describe("in further languages", () => {
  it.concurrent.for(FURTHER)("$name reads every amount in order, in Western digits, and every text in its direction", async ({ row, variant }, { expect }) => {
    const world = await openScreenWorld(variant, row);
    try {
      await reachScreen(world, row);
      expect(await amountsOutOfOrder(world.page)).toEqual([]);
      expect(await foreignDigits(world.page)).toEqual([]);
      expect(await directionFaults(world.page)).toEqual([]);
      await saveScreens(world.page, variant, row.name);
    } finally {
      await world.context.close();
    }
  });
});

interface NamesRow {
  readonly screen: string;
  readonly locale: Locale;
  /** What the screen shows a screen reader, as [what, heard, expected]. */
  readonly heard: (page: Page, locale: Locale) => Promise<readonly (readonly [string, string | null, string])[]>;
}

const ariaLabel = (page: Page, selector: string) => page.locator(selector).first().getAttribute("aria-label");

const NAMED_SCREENS: readonly Omit<NamesRow, "locale">[] = [
  {
    screen: "notices",
    heard: async (page, locale) => [
      ["the announcement strip", await ariaLabel(page, ".kel-announcement"), shellTexts(locale).announcement],
      // The toast library puts the key that reaches the region where the name says "{hotkey}".
      ["the notifications region", await ariaLabel(page, "[data-testid=floating-stack] [role=region]"), shellTexts(locale).notificationsRegion.replace("{hotkey}", "F8")],
    ],
  },
  {
    screen: "activity-amount-refused",
    heard: async (page, locale) => [
      ["the amount condition", await ariaLabel(page, "fieldset[aria-labelledby=filter-amount] select"), activityText(locale, "amountCondition")],
      ["the amount unit", await ariaLabel(page, "fieldset[aria-labelledby=filter-amount] [role=group]"), activityText(locale, "amountUnit")],
      ["the exact amount", await ariaLabel(page, "#activity-amount-exact"), activityText(locale, "exactAmount")],
    ],
  },
  {
    screen: "send-route-progress",
    // The route's words start where the page's lines start: at the right edge of their line.
    heard: async (page) => {
      const gap = await page.evaluate(() => {
        const heading = document.getElementById("route-progress-heading");
        const words = heading?.closest("section")?.querySelector("p > bdi");
        const line = words?.parentElement;
        if (!(words instanceof HTMLElement) || !(line instanceof HTMLElement)) {
          return "no route words";
        }
        const style = getComputedStyle(line);
        return String(Math.round(line.getBoundingClientRect().right - parseFloat(style.paddingRight) - words.getBoundingClientRect().right));
      });
      return [["the route's words, from the line's right edge", gap, "0"]];
    },
  },
];

const NAMES: readonly (NamesRow & { readonly name: string })[] = (["ar", "fa"] as const).flatMap((locale) =>
  NAMED_SCREENS.map((row) => ({ ...row, locale, name: `${row.screen} in ${locale}` })),
);

describe("what a screen reader hears in a right-to-left language", () => {
  it.concurrent.for(NAMES)("$name is in the page's language", async (named, { expect }) => {
    const row = SCREENS.find((candidate) => candidate.name === named.screen);
    if (row === undefined) {
      throw new Error(`no screen ${named.screen}`);
    }
    const variant: Variant = { name: `${named.locale}-dark`, theme: "dark", locale: named.locale };
    const world = await openScreenWorld(variant, row);
    try {
      await reachScreen(world, row);
      const heard = await named.heard(world.page, named.locale);
      expect(heard.map(([what, shown]) => [what, shown])).toEqual(heard.map(([what, , expected]) => [what, expected]));
    } finally {
      await world.context.close();
    }
  });
});
