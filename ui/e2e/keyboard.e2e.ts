// What axe-core does not see, checked as a keyboard user meets it in the
// built interface: the skip link is the first stop and leads into the page,
// Settings' tab arrows follow the reading direction in Arabic, and closing
// each dialog (Escape or Cancel) gives the focus back to the control that
// opened it, or beside it when closing has disabled that control. Also
// checks that the amount-order check itself finds a figure that has come
// apart in right-to-left text, and that every pager keeps the focus at its
// ends and says the new range in a polite live region. On the set-up
// screen: a tile opened with Enter puts the focus on its form's heading and
// the way back puts it on that tile; a restoration the core refuses puts it
// on the phrase or the refusal; "Generate Wallet" held by a missing name is
// the next stop after the confirmation, and says why.
import type { Page } from "playwright-core";
import { describe, it, vi } from "vitest";

import { activityText } from "../src/activity/activity-texts";
import type { Locale } from "../src/i18n";
import { formatBtc, formatPercent, formatSats, numberFormat } from "../src/i18n/numbers";
import { shellTexts } from "../src/shell/shell-texts";
import { setupText } from "../src/setup/texts/setup-texts";
import { pagerTexts } from "../src/shared/pager-texts";
import { walletInfo } from "../src/testing/fake-gate-session";
import { SCREENS, sendPreviewed, sendWorld, settingsWorld, WALLET_REMOVAL, walletRemovalTyped } from "./screens";
import { amountsOutOfOrder } from "./support/amount-order";
import type { Variant, World } from "./support/desktop-world";
import { HEALTHY_BITCOIN } from "./support/scripted-service";
import { servedProgram } from "./support/served-program";

vi.setConfig({ testTimeout: 300_000 });

const ENGLISH: Variant = { name: "dark", theme: "dark", locale: "en-US" };
const ARABIC: Variant = { name: "arabic-dark", theme: "dark", locale: "ar" };
const PERSIAN: Variant = { name: "persian-dark", theme: "dark", locale: "fa" };

const program = servedProgram();

async function withWorld(variant: Variant, arrange: ((world: World) => unknown) | undefined, work: (world: World) => Promise<void>): Promise<void> {
  const world = await program.open(variant);
  try {
    await arrange?.(world);
    await work(world);
  } finally {
    await world.context.close();
  }
}

/** Waits until the signed-in wallet's language is applied. */
const signedIn = (page: Page, locale: string) =>
  page.waitForFunction((lang) => document.documentElement.lang === lang && document.querySelector("[data-kel-content] main") !== null, locale);

/** A description of the focused element, for messages. */
const focused = (page: Page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    return element === null ? "nothing" : `${element.tagName.toLowerCase()}#${element.id} "${(element.textContent ?? "").trim().slice(0, 40)}"`;
  });

describe("the skip link", () => {
  it.concurrent.for([ENGLISH, ARABIC])("is the first stop in $locale and leads into the page", async (variant, { expect }) => {
    await withWorld(variant, undefined, async ({ page }) => {
      await page.goto(`${program.origin}/`);
      await signedIn(page, variant.locale);
      await page.locator("main h1").first().waitFor();
      await page.evaluate(() => {
        (document.activeElement as HTMLElement | null)?.blur();
      });
      await page.keyboard.press("Tab");
      const link = await page.evaluate(() => {
        const element = document.activeElement;
        return { tag: element?.tagName, text: element?.textContent, visible: element instanceof HTMLElement && element.getBoundingClientRect().width > 1 };
      });
      expect(link).toEqual({ tag: "A", text: shellTexts(variant.locale === "ar" ? "ar" : "en-US").skipToContent, visible: true });
      await page.keyboard.press("Enter");
      expect(await page.evaluate(() => document.activeElement?.id)).toBe("main-content");
      await page.keyboard.press("Tab");
      // The next stop is inside the page, past the sidebar's links.
      expect(await page.evaluate(() => document.activeElement?.closest("main")?.id), await focused(page)).toBe("main-content");
    });
  });
});

describe("Settings' tab list in Arabic", () => {
  it("moves to the tab on the left with Arrow Left, as the page reads", async ({ expect }) => {
    await withWorld(ARABIC, settingsWorld, async ({ page }) => {
      await page.goto(`${program.origin}/settings`);
      await signedIn(page, "ar");
      const selected = () => page.evaluate(() => [document.activeElement?.id, document.querySelector("[role=tab][aria-selected=true]")?.id]);
      await page.locator("#settings-tab-profile").focus();
      // The next tab sits to the left of the current one.
      const [profile, appearance] = await Promise.all([page.locator("#settings-tab-profile").boundingBox(), page.locator("#settings-tab-appearance").boundingBox()]);
      expect((appearance?.x ?? 0) < (profile?.x ?? 0)).toBe(true);
      await page.keyboard.press("ArrowLeft");
      expect(await selected()).toEqual(["settings-tab-appearance", "settings-tab-appearance"]);
      await page.keyboard.press("ArrowRight");
      expect(await selected()).toEqual(["settings-tab-profile", "settings-tab-profile"]);
      await page.keyboard.press("ArrowRight");
      expect(await selected()).toEqual(["settings-tab-contacts", "settings-tab-contacts"]);
    });
  });
});

interface DialogRow {
  readonly name: string;
  /** English unless given. */
  readonly variant?: Variant;
  readonly path: string;
  readonly arrange?: (world: World) => unknown;
  /** Waits until the page is ready in the row's language; a signed-in wallet's screen by default. */
  readonly ready?: (page: Page, locale: string) => Promise<unknown>;
  /** Reaches the screen and answers the control that opens the dialog. */
  readonly opener: (page: Page) => Promise<string>;
  /** How the opener is pressed: Enter on it (unless given), or a click. */
  readonly by?: "keyboard" | "pointer";
  /** What shows once the dialog is open. */
  readonly shows: string;
  /** "Escape", or the selector of the dialog's cancel button (clicked). */
  readonly close: string;
  /** Where the focus must land, when not on the opener (which closing disables). */
  readonly returnsTo?: string;
}

const settingsTab = (tab: string, opener: string) => async (page: Page) => {
  await page.locator(`#settings-tab-${tab}`).click();
  await page.locator(opener).first().waitFor();
  return opener;
};

const DISPLAY_NAME_EDIT = "#settings-panel-profile button:not([disabled])";
const ADD_CONTACT = "#settings-panel-contacts header button:not([disabled])";
const DELETE_CONTACT = "#settings-panel-contacts li button:not([disabled]) >> nth=1";

/**
 * Answering no to the wallet removal empties its password, which disables
 * the button that asked: the focus goes to the password field before it.
 */
const REMOVAL_ROWS: readonly DialogRow[] = [ENGLISH, ARABIC].flatMap((variant) =>
  (["keyboard", "pointer"] as const).flatMap((by) =>
    (["Escape", "[role=alertdialog] button"] as const).map(
      (close): DialogRow => ({
        name: `the removal, ${variant.locale}, ${by}, ${close === "Escape" ? "Escape" : "Cancel"}`,
        variant,
        path: "/wallet-setup",
        // Before a sign-in the set-up screen speaks the language kept on the computer.
        ready: (page, locale) => page.waitForFunction((lang) => document.documentElement.lang === lang, locale),
        opener: async (page) => {
          await walletRemovalTyped(page);
          return WALLET_REMOVAL.button;
        },
        by,
        shows: "[role=alertdialog]",
        close,
        returnsTo: WALLET_REMOVAL.password,
      }),
    ),
  ),
);

const DIALOGS: readonly DialogRow[] = [
  {
    name: "the display-name dialog, by Escape",
    path: "/settings",
    arrange: settingsWorld,
    opener: settingsTab("profile", DISPLAY_NAME_EDIT),
    shows: "[role=dialog] input",
    close: "Escape",
  },
  {
    name: "the display-name dialog, by Cancel",
    path: "/settings",
    arrange: settingsWorld,
    opener: settingsTab("profile", DISPLAY_NAME_EDIT),
    shows: "[role=dialog] input",
    close: "[role=dialog] button[type=button]",
  },
  {
    name: "the contact editor, by Cancel",
    path: "/settings",
    arrange: settingsWorld,
    opener: settingsTab("contacts", ADD_CONTACT),
    shows: "#contact-name",
    close: "#settings-panel-contacts form button[type=button]",
  },
  {
    name: "the contact editor, by Escape",
    path: "/settings",
    arrange: settingsWorld,
    opener: settingsTab("contacts", ADD_CONTACT),
    shows: "#contact-name",
    close: "Escape",
  },
  {
    name: "the contact deletion, by Escape",
    path: "/settings",
    arrange: settingsWorld,
    opener: settingsTab("contacts", DELETE_CONTACT),
    shows: "#settings-panel-contacts [role=alertdialog]",
    close: "Escape",
  },
  {
    name: "the send authorisation, by Escape",
    path: "/send",
    arrange: sendWorld,
    opener: async (page) => {
      await sendPreviewed(page);
      return "#send-authorise";
    },
    shows: "#send-password",
    close: "Escape",
  },
  ...REMOVAL_ROWS,
];

describe("closing a dialog", () => {
  it.concurrent.for(DIALOGS)("$name gives the focus back to a control that can take it", async (row, { expect }) => {
    const variant = row.variant ?? ENGLISH;
    await withWorld(variant, row.arrange, async ({ page }) => {
      await page.goto(`${program.origin}${row.path}`);
      await (row.ready ?? signedIn)(page, variant.locale);
      const opener = page.locator(await row.opener(page)).first();
      const mark = await opener.evaluate((element) => {
        element.setAttribute("data-opener", "true");
        return element.tagName;
      });
      if (row.by !== "pointer") {
        await opener.focus();
        await page.keyboard.press("Enter");
      } else {
        await opener.click();
      }
      await page.locator(row.shows).first().waitFor();
      if (row.close === "Escape") {
        await page.keyboard.press("Escape");
      } else {
        await page.locator(row.close).first().click();
      }
      await page.locator(row.shows).first().waitFor({ state: "detached" });
      const expected = row.returnsTo ?? "[data-opener=true]";
      const landed = (selector: string) => {
        const element = document.activeElement;
        return element !== null && element !== document.body && element.matches(selector) && !element.matches(":disabled");
      };
      await page.waitForFunction(landed, expected).catch(() => undefined);
      expect(await page.evaluate(landed, expected), `${mark} opened it; focus is on ${await focused(page)}, not ${expected}`).toBe(true);
    });
  });
});

/**
 * What a screen reader hears in English on a right-to-left page without
 * being told, and the password fields that run against the page: a
 * placeholder or a region's name can carry no mark of its own, so it must
 * be in the page's language or inside an element marked English, and a
 * field so marked must keep the page's direction like the fields beside it.
 */
function namesAndDirections(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const LATIN_ONLY = /^[^\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]*[A-Za-z]{2}[^\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufefc]*$/u;
    const found: string[] = [];
    const markedEnglish = (element: Element) => /^en\b/u.test(element.closest("[lang]")?.getAttribute("lang") ?? "");
    const pageDirection = getComputedStyle(document.documentElement).direction;
    for (const element of Array.from(document.querySelectorAll("main [placeholder], main [aria-label]"))) {
      for (const attribute of ["placeholder", "aria-label"]) {
        const name = element.getAttribute(attribute) ?? "";
        if (LATIN_ONLY.test(name) && !markedEnglish(element)) {
          found.push(`${element.tagName.toLowerCase()} ${attribute} "${name}" is English, not marked so`);
        }
        if (attribute === "aria-label" && LATIN_ONLY.test(name) && element.matches("section, [role=region]")) {
          found.push(`the region "${name}" is named in English`);
        }
      }
    }
    // The password fields of one form run as the page does, all alike (a
    // field for a key written left to right stands alone, in its own card).
    const fields = Array.from(document.querySelectorAll<HTMLInputElement>("main input[type=password]"));
    for (const field of fields) {
      const group = fields.filter((other) => other.closest("form, section") === field.closest("form, section"));
      const direction = getComputedStyle(field).direction;
      if (group.length > 1 && direction !== pageDirection) {
        found.push(`the password field "${field.placeholder}" runs ${direction} beside fields that run ${pageDirection}`);
      }
    }
    return [...new Set(found)];
  });
}

const SETUP_FORMS = ["setup-create", "setup-recover", "setup-watch-only", "setup-wallet-manage"].map((name) => {
  const row = SCREENS.find((screen) => screen.name === name);
  if (row === undefined) {
    throw new Error(`no screen ${name}`);
  }
  return row;
});

describe("the set-up forms in a right-to-left language", () => {
  const rows = [ARABIC, PERSIAN].flatMap((variant) => SETUP_FORMS.map((row) => ({ name: `${row.name} in ${variant.locale}`, row, variant })));
  it.concurrent.for(rows)("$name names every field and region in its language and keeps its password fields in the page's direction", async ({ row, variant }, { expect }) => {
    await withWorld(variant, row.arrange, async (world) => {
      await world.page.goto(`${program.origin}${row.path}`);
      await row.reach(world);
      expect(await namesAndDirections(world.page)).toEqual([]);
    });
  });

  it.concurrent.for([ARABIC, PERSIAN])("asks $locale for a wallet name never typed once both passwords are typed, on the field and on the button", async (variant, { expect }) => {
    const create = SETUP_FORMS[0];
    await withWorld(variant, create?.arrange, async ({ page, native }) => {
      await page.goto(`${program.origin}/wallet-setup`);
      await page.locator("[data-tile=create]").click();
      const [password, confirmation] = [page.locator("input[type=password]").nth(0), page.locator("input[type=password]").nth(1)];
      await password.focus();
      await page.keyboard.type("Correct-Horse-7-Battery");
      await page.keyboard.press("Tab");
      await page.keyboard.type("Correct-Horse-7-Batter");
      // A confirmation that differs is marked and described by the mismatch.
      await page.waitForFunction(() => document.querySelectorAll("input[type=password][aria-invalid=true]").length === 1);
      const mismatch = await confirmation.getAttribute("aria-describedby");
      expect(await page.locator(`[id="${mismatch ?? ""}"]`).textContent()).not.toBe("");
      await page.keyboard.type("y");
      const name = page.locator("input[type=text]").first();
      await page.waitForFunction(() => document.querySelector("input[type=text]")?.getAttribute("aria-invalid") === "true");
      const described = await name.getAttribute("aria-describedby");
      const reason = setupText(variant.locale === "fa" ? "fa" : "ar", "walletNameRequired");
      expect(await page.locator(`[id="${described ?? ""}"]`).textContent()).toBe(reason);
      expect(await confirmation.getAttribute("aria-invalid")).toBe("false");
      // The next stop is the unavailable button, which says why by the same message; Enter on it sends nothing.
      await page.keyboard.press("Tab");
      const button = await page.evaluate(() => {
        const element = document.activeElement;
        const ids = (element?.getAttribute("aria-describedby") ?? "").split(" ").filter((id) => id !== "");
        return {
          type: element?.getAttribute("type"),
          unavailable: element?.getAttribute("aria-disabled"),
          description: ids.map((id) => document.getElementById(id)?.textContent ?? "").join(" "),
        };
      });
      expect(button).toEqual({ type: "submit", unavailable: "true", description: reason });
      await page.keyboard.press("Enter");
      expect(await page.evaluate(() => document.activeElement?.getAttribute("type"))).toBe("submit");
      expect(native.argsOf("create_wallet")).toEqual([]);
    });
  });
});

/** A vault with one wallet, locked: the set-up menu offers all four tiles. */
const LOCKED_WALLET = (world: World) => {
  screen("setup-menu").arrange?.(world);
  world.native.handle("list_local_wallets", () => [walletInfo()]);
};

/** Each tile, and the key in the set-up dictionary of the heading of the form it opens. */
const TILE_HEADINGS = [
  ["open", "localWallets"],
  ["create", "createNewWallet"],
  ["restore", "restoreWallet"],
  ["import", "importBackup"],
] as const;

/** Whether the focus is on an h2 whose text holds `text`. */
const headingFocused = (page: Page, text: string) =>
  page.evaluate((expected) => {
    const element = document.activeElement;
    return element?.tagName === "H2" && (element.textContent ?? "").includes(expected);
  }, text);

/** Waits until the focused element matches `selector`, then answers whether it does (false after the hang guard). */
const focusOn = (page: Page, selector: string) =>
  page
    .waitForFunction((wanted) => document.activeElement?.matches(wanted) === true, selector)
    .then(
      () => true,
      () => false,
    );

describe("the set-up menu by keyboard", () => {
  it.concurrent.for([ENGLISH, ARABIC])(
    "in $locale, Enter on a tile puts the focus on the opened form's heading, and the way back on that tile",
    async (variant, { expect }) => {
      const locale = variant.locale as Locale;
      await withWorld(variant, LOCKED_WALLET, async ({ page }) => {
        await page.goto(`${program.origin}/wallet-setup`);
        await page.locator("[data-testid=setup-menu]").waitFor();
        const back = async (tile: string) => {
          // The way back is the stop before the heading.
          await page.keyboard.press("Shift+Tab");
          expect(await focusOn(page, "[data-testid=back-to-menu]"), `the focus is on ${await focused(page)}`).toBe(true);
          await page.keyboard.press("Enter");
          expect(await focusOn(page, `[data-tile=${tile}]`), `back from ${tile}: the focus is on ${await focused(page)}`).toBe(true);
        };
        for (const [tile, heading] of TILE_HEADINGS) {
          await page.locator(`[data-tile=${tile}]`).focus();
          await page.keyboard.press("Enter");
          const title = setupText(locale, heading);
          await page.locator("[data-testid=back-to-menu]").waitFor();
          await expect.poll(() => headingFocused(page, title), { timeout: 60_000, interval: 100 }).toBe(true);
          if (tile === "open") {
            // The wallet list draws a heading of its own once the wallets are read: the focus moves on to it.
            await page.locator("[data-wallet-card]").first().waitFor();
            expect(await headingFocused(page, title), `the list is read: the focus is on ${await focused(page)}`).toBe(true);
          }
          await back(tile);
        }
        // The link under the backup card opens the watch-only form the same way; back leads to the tile of the view.
        await page.locator("[data-tile=import]").focus();
        await page.keyboard.press("Enter");
        await page.getByText("Import Watch-Only Wallet").focus();
        await page.keyboard.press("Enter");
        await expect.poll(() => headingFocused(page, setupText(locale, "watchOnlyWallet")), { timeout: 60_000, interval: 100 }).toBe(true);
        await back("import");
      });
    },
  );
});

describe("a restoration the core refuses", () => {
  const PHRASE = Array.from({ length: 12 }, () => "abandon").join(" ");
  const PASSWORD = "Correct-Horse-7-Battery";

  it.concurrent.for([ENGLISH, ARABIC])(
    "in $locale, leaves the focus on the phrase, described by the refusal, or on the refusal itself",
    async (variant, { expect }) => {
      let refusal = "invalid recovery phrase";
      const arrange = (world: World) => {
        screen("setup-menu").arrange?.(world);
        world.native.handle("prepare_wallet_restore", () => {
          // eslint-disable-next-line @typescript-eslint/only-throw-error -- the program refuses with plain strings
          throw refusal;
        });
      };
      await withWorld(variant, arrange, async ({ page, native }) => {
        await page.goto(`${program.origin}/wallet-setup`);
        await page.locator("[data-tile=restore]").click();
        const form = page.locator("form", { has: page.locator("textarea") });
        const passwords = form.locator("input[type=password]");
        const alert = form.locator("[role=alert]");
        const submit = async () => {
          await passwords.nth(1).fill(PASSWORD);
          await passwords.nth(2).fill(PASSWORD);
          await form.locator("button[type=submit]:not([disabled])").focus();
          await page.keyboard.press("Enter");
          await alert.waitFor();
        };
        await page.locator("textarea").fill(PHRASE);
        await submit();
        expect(await focusOn(page, "textarea"), `the focus is on ${await focused(page)}`).toBe(true);
        const phrase = await page.evaluate(() => {
          const field = document.activeElement;
          const message = field?.closest("form")?.querySelector("[role=alert]");
          const described = (field?.getAttribute("aria-describedby") ?? "").split(" ");
          return { invalid: field?.getAttribute("aria-invalid"), described: message != null && message.id !== "" && described.includes(message.id) };
        });
        expect(phrase).toEqual({ invalid: "true", described: true });
        // The passwords went as the command started; the phrase stays to be corrected.
        expect(await passwords.nth(1).inputValue()).toBe("");
        expect(await passwords.nth(2).inputValue()).toBe("");
        expect(await page.locator("textarea").inputValue()).toBe(PHRASE);

        // Any other refusal: the focus goes to the message, and the phrase is no longer marked.
        refusal = "security hold is active";
        await submit();
        await alert.filter({ hasText: refusal }).waitFor();
        expect(await focusOn(page, "form [role=alert]"), `the focus is on ${await focused(page)}`).toBe(true);
        expect(await page.locator("textarea").getAttribute("aria-invalid")).toBe("false");
        expect(native.argsOf("prepare_wallet_restore")).toHaveLength(2);
      });
    },
  );
});

/** The screen of e2e/screens.ts named `name`. */
function screen(name: string) {
  const row = SCREENS.find((candidate) => candidate.name === name);
  if (row === undefined) {
    throw new Error(`no screen ${name}`);
  }
  return row;
}

/** Four payments of the local history whose reads fail: two pages of payments in progress. */
const FOUR_IN_PROGRESS = async ({ page, service }: World) => {
  const ids = [1, 2, 3, 4].map((n) => `30000000-0000-4000-8000-00000000000${String(n)}`);
  const history = JSON.stringify(ids.map((operationId) => ({ walletId: "srv-wallet-1", kind: "private", operationId })));
  await page.addInitScript((text) => localStorage.setItem("ombrevale.payment-history.v1.srv-wallet-1", text), history);
  for (const id of ids) {
    service.answer("GET", `/api/transfers/${id}/status`, { status: 503, body: { code: "SERVICE_UNAVAILABLE" } });
  }
};

interface PagerRow {
  readonly name: string;
  readonly variant: Variant;
  readonly path: string;
  readonly arrange: (world: World) => unknown;
  /** Waits until the pager shows. */
  readonly reach: (world: World) => Promise<unknown>;
  readonly previous: string;
  readonly next: string;
  /** What the live region says on each page, in order. */
  readonly ranges: readonly string[];
}

const rangeOf = (locale: Locale, key: "showing" | "progressShowing", from: number, to: number, total: number) => {
  const number = numberFormat(locale);
  return key === "showing"
    ? activityText(locale, key, { from: number.format(from), to: number.format(to), total: number.format(total) })
    : activityText(locale, key, { a: number.format(from), b: number.format(to), n: number.format(total) });
};

const PAGERS: readonly PagerRow[] = [ENGLISH, ARABIC].flatMap((variant): PagerRow[] => {
  const locale = variant.locale as Locale;
  const pages = pagerTexts(locale);
  const wallets = screen("setup-wallet-pages");
  return [
    {
      name: `the wallet list, ${locale}`,
      variant,
      path: "/wallet-setup",
      arrange: (world) => wallets.arrange?.(world),
      reach: (world) => wallets.reach(world),
      ...pages,
      ranges: ["1–6 / 7", "7–7 / 7"],
    },
    {
      name: `the activity log, ${locale}`,
      variant,
      path: "/activity",
      arrange: (world) => screen("activity-amount-refused").arrange?.(world),
      reach: ({ page }) => page.locator("main table tbody button[aria-expanded]").first().waitFor(),
      ...pages,
      ranges: [rangeOf(locale, "showing", 1, 25, 61), rangeOf(locale, "showing", 26, 50, 61), rangeOf(locale, "showing", 51, 61, 61)],
    },
    {
      name: `payments in progress, ${locale}`,
      variant,
      path: "/activity",
      arrange: FOUR_IN_PROGRESS,
      reach: async ({ page }) => {
        await page.locator("#payments-in-progress button[aria-expanded]").click();
        await page.locator("#payments-in-progress-body li").first().waitFor();
      },
      previous: activityText(locale, "progressPrevious"),
      next: activityText(locale, "progressNext"),
      ranges: [rangeOf(locale, "progressShowing", 1, 3, 4), rangeOf(locale, "progressShowing", 4, 4, 4)],
    },
  ];
});

describe("a pager at its ends", () => {
  it.concurrent.for(PAGERS)("$name keeps the focus and says the range", async (row, { expect }) => {
    await withWorld(row.variant, row.arrange, async (world) => {
      const { page } = world;
      await page.goto(`${program.origin}${row.path}`);
      await page.waitForFunction((lang) => document.documentElement.lang === lang, row.variant.locale);
      await row.reach(world);
      /** Whether a polite live region says `text`. */
      const said = (text: string) =>
        page.waitForFunction(
          (expected) =>
            [...document.querySelectorAll("[role=status], [aria-live=polite]")].some(
              (region) => region.getAttribute("aria-live") !== "off" && (region.textContent ?? "").includes(expected),
            ),
          text,
        );
      /** Presses Enter on the button named `name` once for each range it should show, up to its end; the focus must stay on it. */
      const toEnd = async (name: string, ranges: readonly string[]) => {
        const button = page.locator(`button[aria-label="${name}"]`);
        await button.focus();
        for (const range of ranges) {
          await page.keyboard.press("Enter");
          await said(range);
        }
        expect(await button.getAttribute("aria-disabled")).toBe("true");
        const kept = await page.evaluate((label) => document.activeElement?.getAttribute("aria-label") === label, name);
        expect(kept, `the focus is on ${await focused(page)}`).toBe(true);
        // Pressed again at its end, it stays where it is.
        await page.keyboard.press("Enter");
        await said(ranges.at(-1) ?? "");
        expect(await page.evaluate((label) => document.activeElement?.getAttribute("aria-label") === label, name)).toBe(true);
      };
      await said(row.ranges[0] ?? "");
      await toEnd(row.next, row.ranges.slice(1));
      await toEnd(row.previous, row.ranges.slice(0, -1).reverse());
    });
  });
});

describe("the contact editor", () => {
  it("tells which field is wrong once it is left or on save, and saves an address of the service's network", async ({ expect }) => {
    const regtest = (world: World) => {
      settingsWorld(world);
      world.service.answer("GET", "/api/bitcoin/status", { body: { ...HEALTHY_BITCOIN, configuredNetwork: "regtest", chain: "regtest" } });
    };
    await withWorld(ENGLISH, regtest, async ({ page }) => {
      await page.goto(`${program.origin}/settings`);
      await signedIn(page, "en-US");
      await settingsTab("contacts", ADD_CONTACT)(page);
      await page.locator(ADD_CONTACT).click();
      const name = page.locator("#contact-name");
      await name.waitFor();
      await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe("contact-name");
      // Nothing is said while the user is still in the field.
      expect(await name.getAttribute("aria-invalid")).toBe("false");
      await page.keyboard.press("Tab");
      expect(await name.getAttribute("aria-invalid")).toBe("true");
      const described = (await name.getAttribute("aria-describedby")) ?? "";
      expect(await page.locator(`#${described}`).textContent()).toBe("Enter a name.");
      // The address fields are not yet judged: the user has not left them.
      expect(await page.locator("#contact-privateAddress").getAttribute("aria-invalid")).toBe("false");
      await page.locator("#settings-panel-contacts form button[type=submit]").click();
      expect(await page.locator("#settings-panel-contacts form [role=alert]").textContent()).toBe("Enter a name and at least one valid address.");
      expect(await page.locator("#contact-bitcoinAddress").getAttribute("aria-describedby")).toBe("contact-addresses-message");
      expect(await page.evaluate(() => document.activeElement?.id)).toBe("contact-name");
      // A regtest service: its network is offered beside Bitcoin Mainnet.
      expect(await page.locator("#contact-network option").evaluateAll((options) => options.map((option) => (option as HTMLOptionElement).value))).toEqual([
        "mainnet",
        "regtest",
      ]);
      await name.fill("Regtest friend");
      await page.locator("#contact-network").selectOption("regtest");
      await page.locator("#contact-bitcoinAddress").fill("bcrt1q6rz28mcfaxtmd6v789l9rrlrusdprr9pz3cppk");
      await page.locator("#settings-panel-contacts form button[type=submit]").click();
      await page.locator("#settings-panel-contacts li", { hasText: "Regtest friend" }).waitFor();
      expect(await page.locator("#settings-panel-contacts li", { hasText: "Regtest friend" }).textContent()).toContain("Regtest");
      expect(await page.getByRole("button", { name: "Edit Regtest friend" }).count()).toBe(1);
    });
  });
});

describe("the amount-order check", () => {
  it("finds a currency amount that came apart in Arabic text, and passes an isolated one", async ({ expect }) => {
    const page = await program.browser.newPage();
    try {
      await page.setContent(
        `<html dir="rtl" lang="ar"><body style="font-size:20px">
           <p id="apart">الرصيد ‏97,500.00 US$ اليوم</p>
           <p id="whole">الرصيد \u206697,500.00 US$\u2069 اليوم</p>
           <p id="btc">المبلغ \u20660.0250 BTC\u2069</p>
         </body></html>`,
      );
      const found = await amountsOutOfOrder(page);
      expect(found).toHaveLength(1);
      expect(found[0]).toContain("97,500.00 US$");
      expect(found[0]).toContain("الرصيد ‏97,500.00 US$ اليوم");
    } finally {
      await page.close();
    }
  });

  it("finds sats that came apart or read backwards, and passes the interface's own", async ({ expect }) => {
    const page = await program.browser.newPage();
    try {
      await page.setContent(
        `<html dir="rtl" lang="ar"><body style="font-size:20px">
           <p>يستلم المستلم 500000 sats اليوم</p>
           <p>يستلم المستلم \u2066500,000 ساتوشي\u2069 اليوم</p>
           <p>يستلم المستلم ${formatSats("ar", 500_000n)} اليوم</p>
           <p>يستلم المستلم ${formatSats("en-US", 500_000n)} اليوم</p>
           <p>رسوم ${formatPercent("ar", 0.5)} · ${formatBtc("fa", 5_100_000n)}</p>
           <p>رسوم 1% · حتى 1 يوم</p>
         </body></html>`,
      );
      const found = await amountsOutOfOrder(page);
      expect(found).toHaveLength(3);
      expect(found[0]).toContain('"500000 sats"');
      expect(found[1]).toContain('"500,000 ساتوشي"');
      expect(found[2]).toContain('"1%"');
    } finally {
      await page.close();
    }
  });
});
