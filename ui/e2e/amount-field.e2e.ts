// The amount fields in the built interface: the Send form's amount, in BTC
// and in dollars, and Activity's amount filter in BTC and in sats. What a
// field draws, read left to right as it stands on screen, is the amount it
// holds, whatever was pasted into it and whichever way the page reads; a
// text that could mean two amounts, that holds a direction character, digits
// of two scripts, a space that splits its digits or a character that only
// resembles a digit or a separator, is refused with a message that says why,
// and the field then holds nothing.
import type { Page } from "playwright-core";
import type { ExpectStatic } from "vitest";
import { describe, it, vi } from "vitest";

import type { Locale } from "../src/i18n";
import { notationExamples } from "../src/payments/btc-text";
import type { AmountMessage } from "../src/send/texts/form-texts";
import { amountMessageText, formText } from "../src/send/texts/form-texts";
import { activityBtcFilter, SEND_RECIPIENT, sendWorld } from "./screens";
import { drawnFieldText } from "./support/amount-order";
import type { World } from "./support/desktop-world";
import { servedProgram } from "./support/served-program";

vi.setConfig({ testTimeout: 300_000 });

const program = servedProgram();

/** What a field does with a pasted text: holds this amount (in its unit, ASCII figures), or refuses it with this message. */
type Outcome = { readonly holds: string } | { readonly refused: Exclude<AmountMessage["key"], "aboveBalance"> };

type Rows = readonly (readonly [string, Outcome])[];

// The locales every field is tried in: two left-to-right ones, one of them
// grouping with a no-break space, and the two right-to-left ones.
const LOCALES = ["en-US", "ar", "fa", "fr"] as const;
type TableLocale = (typeof LOCALES)[number];

/**
 * Pasted texts with direction characters, and Arabic-Indic and Persian
 * digits among them; the amounts stay within the scripted balance.
 */
const PASTED: readonly (readonly [string, Outcome])[] = [
  ["\u202e1.0", { refused: "amountControls" }],
  ["1\u202e0.5", { refused: "amountControls" }],
  ["\u202b0.5\u202c", { refused: "amountControls" }],
  ["\u20670.5\u2069", { refused: "amountControls" }],
  ["\u206e0.5", { refused: "amountControls" }],
  ["0\u200f.025", { holds: "0.025" }],
  ["\u200f0.0075\u200f", { holds: "0.0075" }],
  ["0\u061c.0125", { holds: "0.0125" }],
  ["\u200e0.00125", { holds: "0.00125" }],
  ["\u200f\u0660\u066b\u0660\u0660\u0663", { holds: "0.003" }],
  ["\u06f0\u200f\u066b\u06f0\u06f1\u06f5", { holds: "0.015" }],
  // An Arabic-Indic zero between Western digits is drawn like a dot: "1·5" that would hold 105.
  ["1\u06605", { refused: "amountScripts" }],
  ["0.0\u06605", { refused: "amountScripts" }],
  ["\u06f0\u066b\u0660\u06f2", { refused: "amountScripts" }],
  // A space splits Arabic-Indic digits into runs drawn in reverse order.
  ["\u0660 \u066b\u0660\u0665", { refused: "btcNotation" }],
  ["\u0660\u066b\u0660\u202f\u0665", { refused: "btcNotation" }],
  ["\u0661\u3000\u0665", { refused: "btcNotation" }],
  // Characters that only resemble a point or a digit are refused as a letter
  // is: between Arabic-Indic digits a one dot leader, a vertical comma or a
  // circled ten is drawn as punctuation of its own, the digits after it first.
  ["\u0660\u2024\u0660\u0662\u0665", { refused: "amountPattern" }],
  ["\u0660\ufe10\u0660\u0662", { refused: "amountPattern" }],
  ["\u0660\u066b\u0660\u2469", { refused: "amountPattern" }],
  ["\u0660\u2488\u0665", { refused: "amountPattern" }],
  ["\u0660\u066b\u{1f100}\u0665", { refused: "amountPattern" }],
  ["0\u2024025", { refused: "amountPattern" }],
  ["0.0\u{1d7d0}", { refused: "amountPattern" }],
  // Full-width digits and full stops are drawn in place, beside Arabic-Indic digits too.
  ["\uff10\uff0e\uff10\uff13\uff15", { holds: "0.035" }],
  ["\u0660\uff0e\u0660\u0664\u0665", { holds: "0.045" }],
  ["0.0\uff15", { refused: "amountScripts" }],
];

/** Satoshis of a BTC text written with "." and ASCII digits. */
function sats(btc: string): string {
  const [whole = "0", fraction = ""] = btc.split(".");
  return String(BigInt(whole) * 100_000_000n + BigInt(fraction.padEnd(8, "0")));
}

// The locales of the table that write a decimal comma.
const DECIMAL_COMMA: ReadonlySet<Locale> = new Set(["fr", "de"]);

/**
 * A drawn amount with ASCII digits and ".": Arabic-Indic, Persian and
 * full-width digits read as the digits they are, the full-width full stop
 * and comma as "." and ",", "," as the locale reads it (the decimal point,
 * or a group separator, dropped), the Arabic decimal separator as the
 * decimal point. A grouping space is never drawn.
 */
function readDrawn(drawn: string, locale: Locale): string {
  return drawn
    .replace(/[\u0660-\u0669]/gu, (digit) => String((digit.codePointAt(0) ?? 0) - 0x0660))
    .replace(/[\u06f0-\u06f9]/gu, (digit) => String((digit.codePointAt(0) ?? 0) - 0x06f0))
    .replace(/[\uff10-\uff19]/gu, (digit) => String((digit.codePointAt(0) ?? 0) - 0xff10))
    .replace(/\uff0e/gu, ".")
    .replace(/\uff0c/gu, ",")
    .replace(/,/gu, DECIMAL_COMMA.has(locale) ? "." : "")
    .replace(/\u066b/u, ".");
}

/** How a test reaches one amount field and learns what it holds. */
interface FieldDriver {
  readonly field: string;
  readonly message: string;
  /** Satoshis of an amount in the field's unit. */
  readonly sats: (amount: string) => string;
  /** An amount to hold last, which the scripted service takes. */
  readonly last: string;
  /** Opens the field's screen, ready to take an amount. */
  open(world: World): Promise<void>;
  /** Empties the field and waits until it holds nothing. */
  clear(page: Page): Promise<void>;
  /** Waits until the field holds the amount of `expected` sats and returns what it holds, in sats. */
  held(world: World, expected: string): Promise<string>;
  /** Whether the screen shows that the field holds no amount. */
  holdsNone(page: Page): Promise<boolean>;
  /** Every amount the service was asked about, in sats. */
  asked(world: World): string[];
}

const SEND: FieldDriver = {
  field: "#send-amount",
  message: "#send-amount-error",
  sats,
  last: "0.0042",
  async open(world) {
    sendWorld(world);
    await world.page.goto(`${program.origin}/send`);
    await world.page.locator("#send-recipient").fill(SEND_RECIPIENT);
  },
  async clear(page) {
    await page.locator(SEND.field).fill("");
    await page.locator("[data-funds]").waitFor({ state: "detached" });
  },
  async held(world) {
    // The funds check runs for the amount the form holds.
    await world.page.locator("[data-funds=ready]").waitFor();
    return SEND.asked(world).at(-1) ?? "";
  },
  // No funds check, and nothing to preview.
  holdsNone: async (page) => (await page.locator("[data-funds]").count()) === 0 && (await page.locator("#send-preview-transfer").isDisabled()),
  asked: ({ service }) =>
    service.requests
      .filter((request) => request.method === "POST" && request.path === "/api/balance-routing/preview")
      .map((request) => (request.body as { amountSats: string }).amountSats),
};

// The scripted rate: US$65,000.00 a bitcoin, in cents.
const USD_CENTS_PER_BTC = 6_500_000n;

/** The Send amount typed in US dollars, converted at the scripted rate (halves round up). */
const SEND_USD: FieldDriver = {
  ...SEND,
  sats: (dollars) => {
    const [whole = "0", cents = ""] = dollars.split(".");
    const minor = BigInt(whole) * 100n + BigInt(cents.padEnd(2, "0"));
    return String((minor * 100_000_000n + USD_CENTS_PER_BTC / 2n) / USD_CENTS_PER_BTC);
  },
  last: "200",
  async open(world) {
    await SEND.open(world);
    await world.page.locator("select[aria-labelledby=send-amount-label]").selectOption("USD");
  },
};

/**
 * Pasted dollar amounts with direction characters, badly written ones (each
 * said as its own fiat fault, never as the BTC pattern), Arabic-Indic digits
 * and spaces: an ordinary, thin or ideographic space between Arabic-Indic
 * digits is drawn with the digits after it first.
 */
const PASTED_DOLLARS: Rows = [
  ["\u202e100", { refused: "amountControls" }],
  ["\u20671\u206900", { refused: "amountControls" }],
  ["1\u200f00", { holds: "100" }],
  ["\u200f250.5\u061c", { holds: "250.5" }],
  ["12.345", { refused: "fiatTwoDecimals" }],
  ["\u0661\u0665\u0660\u066b\u0662\u0665", { holds: "150.25" }],
  ["\u0661 \u0665\u0660", { refused: "fiatNotation" }],
  ["\u0661\u0662 \u066b\u0665", { refused: "fiatNotation" }],
  ["\u0661\u2009\u0665\u0660", { refused: "fiatNotation" }],
  ["\u0661\u3000\u0665\u0660", { refused: "fiatNotation" }],
  ["1\u06605", { refused: "amountScripts" }],
  ["\u0661\u066c\u0662\u0665\u0660", { refused: "fiatNotation" }],
  ["abc", { refused: "fiatNumber" }],
  ["-5", { refused: "fiatSign" }],
  // Look-alikes of a point, a comma or digits, which Arabic-Indic digits are drawn around in another order.
  ["\u0661\u0662\u2024\u0665", { refused: "fiatNumber" }],
  ["\u0661\ufe10\u0665\u0660\u0660", { refused: "fiatNumber" }],
  ["\u0661\u0662\u2469\u0663", { refused: "fiatNumber" }],
  ["\uff11\uff12\uff15\uff0e\uff17\uff15", { holds: "125.75" }],
  ["\u0661\u0667\u0665\uff0e\u0665", { holds: "175.5" }],
  ["1\uff15\uff10", { refused: "amountScripts" }],
];

/** The dollar rows of a locale: where it groups with "," a no-break space is no separator; French groups with one. */
function dollarRows(locale: TableLocale): Rows {
  const grouping: Rows =
    locale === "fr"
      ? [
          ["1\u202f250", { holds: "1250" }],
          ["\u0661\u00a0\u0663\u0665\u0660", { holds: "1350" }],
          ["\u0661\u0662\u0663,\u0667\u0665", { holds: "123.75" }],
          ["\uff11\uff12\uff14\uff0c\uff17\uff15", { holds: "124.75" }],
          ["12\u202f34", { refused: "fiatGrouping" }],
          ["1 250", { refused: "fiatNotation" }],
        ]
      : [
          ["1,250", { holds: "1250" }],
          ["\u0661,\u0663\u0665\u0660", { holds: "1350" }],
          ["\uff11\uff0c\uff14\uff15\uff10", { holds: "1450" }],
          ["1\u202f250", { refused: "fiatNotation" }],
          ["1,23,4", { refused: "fiatGrouping" }],
          ["12,50", { refused: "fiatDecimalSeparator" }],
        ];
  return [...PASTED_DOLLARS, ...grouping];
}

/** The filter's count beside the "Filters" button: there while a filter is active. */
const FILTER_COUNT = "main button[aria-controls=activity-filters] span";

const ACTIVITY: FieldDriver = {
  field: "#activity-amount-exact",
  message: "#activity-amount-exact-error",
  sats,
  last: "0.0042",
  async open({ page }) {
    await page.goto(`${program.origin}/activity`);
    await activityBtcFilter(page);
  },
  async clear(page) {
    await page.locator(ACTIVITY.field).fill("");
    await page.locator(FILTER_COUNT).waitFor({ state: "detached" });
  },
  async held(world, expected) {
    // The list asks the service for what the filter holds, once typing pauses.
    await world.page.locator(FILTER_COUNT).waitFor();
    await vi.waitFor(
      () => {
        if (!ACTIVITY.asked(world).includes(expected)) {
          throw new Error(`the list was not asked for ${expected} sats`);
        }
      },
      { timeout: 90_000, interval: 100 },
    );
    return expected;
  },
  holdsNone: async (page) => (await page.locator(FILTER_COUNT).count()) === 0,
  asked: ({ service }) =>
    service.requests
      .filter((request) => request.method === "GET" && request.path.startsWith("/api/activity?"))
      .flatMap((request) => new URLSearchParams(request.path.split("?")[1]).getAll("amountSats")),
};

/** Activity's filter in sats, the unit it starts in. */
const ACTIVITY_SATS: FieldDriver = {
  ...ACTIVITY,
  sats: (amount) => amount,
  last: "4200",
  async open({ page }) {
    await page.goto(`${program.origin}/activity`);
    await page.locator("main button[aria-controls=activity-filters]").click();
    await page.locator("fieldset[aria-labelledby=filter-amount] select").selectOption("exact");
  },
};

/** Pasted sats: whole digits of one script, with no separator of any kind. */
const PASTED_SATS: Rows = [
  ["\u0661\u0665\u0660\u0660", { holds: "1500" }],
  ["\u06f2\u06f5\u06f0\u06f0", { holds: "2500" }],
  ["35\u200f00", { holds: "3500" }],
  ["\u202e1500", { refused: "amountControls" }],
  ["1\u06605", { refused: "amountScripts" }],
  ["\u06f1\u0665\u0660\u0660", { refused: "amountScripts" }],
  ["\u0661 \u0665\u0660\u0660", { refused: "satsDigits" }],
  ["1\u202f500", { refused: "satsDigits" }],
  ["1\u3000500", { refused: "satsDigits" }],
  ["\uff14\uff15\uff10\uff10", { holds: "4500" }],
  ["\u0661\u0662\u2469\u0663", { refused: "satsDigits" }],
  ["\u0661\u2488\u0665", { refused: "satsDigits" }],
  ["1\uff15\uff10\uff10", { refused: "amountScripts" }],
];

/**
 * Pastes each text into the field and checks what it then draws and holds,
 * or that it says why it refuses the text and holds nothing; in the end the
 * service was asked about the held amounts alone.
 */
async function pasteEach(world: World, locale: Locale, driver: FieldDriver, rows: Rows, expect: ExpectStatic): Promise<void> {
  const { page } = world;
  await driver.open(world);
  await page.waitForFunction((lang) => document.documentElement.lang === lang, locale);
  const field = page.locator(driver.field);
  const message = page.locator(driver.message);
  const heldAmounts: string[] = [];
  for (const [pasted, outcome] of rows) {
    const name = `${locale} ${JSON.stringify(pasted)}`;
    await driver.clear(page);
    await field.fill(pasted);
    if ("holds" in outcome) {
      const held = await driver.held(world, driver.sats(outcome.holds));
      expect(held, name).toBe(driver.sats(outcome.holds));
      expect(driver.sats(readDrawn(await drawnFieldText(page, driver.field), locale)), name).toBe(held);
      expect(await message.count(), name).toBe(0);
      expect(await field.getAttribute("aria-invalid"), name).toBe("false");
      heldAmounts.push(held);
    } else {
      const key: AmountMessage = { key: outcome.refused };
      await message.filter({ hasText: amountMessageText(key, locale) }).waitFor();
      expect(await field.getAttribute("aria-invalid"), name).toBe("true");
      expect(await field.getAttribute("aria-describedby"), name).toBe(driver.message.slice(1));
      expect(await driver.holdsNone(page), name).toBe(true);
    }
  }
  // One more held amount: anything a refused text had handed on was asked about before it.
  await driver.clear(page);
  await field.fill(driver.last);
  heldAmounts.push(await driver.held(world, driver.sats(driver.last)));
  expect(new Set(driver.asked(world))).toEqual(new Set(heldAmounts));
}

const PASTED_RUNS = LOCALES.flatMap((locale) =>
  [
    { screen: "Send", driver: SEND, rows: PASTED },
    { screen: "Activity", driver: ACTIVITY, rows: PASTED },
    { screen: "Activity in sats", driver: ACTIVITY_SATS, rows: PASTED_SATS },
  ].map((run) => ({ ...run, locale })),
);

describe("pasted amounts", () => {
  it.concurrent.for(PASTED_RUNS)("$screen in $locale draws what it holds, or refuses the text", async ({ driver, rows, locale }, { expect }) => {
    const world = await program.open({ name: `pasted-${locale}`, theme: "dark", locale });
    try {
      await pasteEach(world, locale, driver, rows, expect);
    } finally {
      await world.context.close();
    }
  });
});

describe("pasted dollar amounts", () => {
  it.concurrent.for(LOCALES)("Send in US dollars in %s draws what it holds, or refuses the text", async (locale, { expect }) => {
    const world = await program.open({ name: `dollars-${locale}`, theme: "dark", locale });
    try {
      await pasteEach(world, locale, SEND_USD, dollarRows(locale), expect);
    } finally {
      await world.context.close();
    }
  });
});

describe("grouped amounts", () => {
  it.concurrent.for([
    {
      locale: "de",
      rows: [
        ["2.500", { refused: "btcNotation" }],
        ["1.234,5", { refused: "btcNotation" }],
        ["0,025", { holds: "0.025" }],
      ],
    },
    {
      locale: "en-US",
      rows: [
        ["2,500", { refused: "btcNotation" }],
        ["2.500", { holds: "2.5" }],
      ],
    },
  ] as const)("Activity's filter in $locale says how to write an amount it refuses", async ({ locale, rows }, { expect }) => {
    const world = await program.open({ name: `grouped-${locale}`, theme: "light", locale });
    try {
      await pasteEach(world, locale, ACTIVITY, rows, expect);
    } finally {
      await world.context.close();
    }
  });

  // German groups with ".": the Arabic decimal separator is still the
  // decimal point there, so twelve and a half is never read as 12,500.
  it("Send in US dollars in German reads the Arabic decimal separator as the decimal point", async ({ expect }) => {
    const world = await program.open({ name: "german-dollars", theme: "light", locale: "de" });
    try {
      await pasteEach(
        world,
        "de",
        SEND_USD,
        [
          ["\u0661\u0662\u0665\u066b\u0665", { holds: "125.5" }],
          ["\u0661\u0662\u066b\u0665\u0660\u0660", { refused: "fiatTwoDecimals" }],
          ["125\u066b75", { holds: "125.75" }],
        ],
        expect,
      );
    } finally {
      await world.context.close();
    }
  });

  it("Send in German reads 0,025 and 0.025 as 0.025 BTC and refuses 2.500 and 1.234,5, keeping what was typed", async ({ expect }) => {
    const world = await program.open({ name: "german", theme: "light", locale: "de" });
    try {
      const { page } = world;
      await SEND.open(world);
      await page.waitForFunction(() => document.documentElement.lang === "de");
      const amount = page.locator(SEND.field);
      const message = page.locator(SEND.message);

      for (const typed of ["0,025", "0.025"]) {
        await amount.fill(typed);
        await page.locator("[data-funds=ready]").waitFor();
        expect(await message.count(), typed).toBe(0);
      }
      expect(new Set(SEND.asked(world))).toEqual(new Set(["2500000"]));

      const notation = formText("de", "btcNotation", notationExamples("de"));
      for (const typed of ["2.500", "1.234,5"]) {
        await amount.fill(typed);
        await message.waitFor();
        expect(await message.textContent(), typed).toBe(notation);
        expect(await amount.getAttribute("aria-invalid")).toBe("true");
        expect(await page.locator("#send-preview-transfer").isDisabled()).toBe(true);
        // The field keeps what was typed, so it can be corrected.
        expect(await amount.inputValue()).toBe(typed);
      }
      // Nothing was checked for a refused text.
      expect(new Set(SEND.asked(world))).toEqual(new Set(["2500000"]));
    } finally {
      await world.context.close();
    }
  });
});
