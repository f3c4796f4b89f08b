// The Send form's BTC field in the built interface, in German: what is typed
// is read as one amount whatever the locale, and a text that could mean two
// amounts is refused with a message that says how to write it.
import { describe, it, vi } from "vitest";

import { notationExamples } from "../src/payments/btc-text";
import { formText } from "../src/send/texts/form-texts";
import { SEND_RECIPIENT, sendWorld } from "./screens";
import { servedProgram } from "./support/served-program";

vi.setConfig({ testTimeout: 300_000 });

const program = servedProgram();

describe("the BTC amount field in German", () => {
  it("reads 0,025 and 0.025 as 0.025 BTC and refuses 2.500 and 1.234,5", async ({ expect }) => {
    const world = await program.open({ name: "german", theme: "light", locale: "de" });
    try {
      sendWorld(world);
      const { page, service } = world;
      await page.goto(`${program.origin}/send`);
      await page.waitForFunction(() => document.documentElement.lang === "de");
      await page.locator("#send-recipient").fill(SEND_RECIPIENT);
      const amount = page.locator("#send-amount");
      const message = page.locator("#send-amount-error");
      const checkedAmounts = () =>
        service.requests
          .filter((request) => request.method === "POST" && request.path === "/api/balance-routing/preview")
          .map((request) => (request.body as { amountSats: string }).amountSats);

      for (const typed of ["0,025", "0.025"]) {
        await amount.fill(typed);
        await page.locator("[data-funds=ready]").waitFor();
        expect(await message.count(), typed).toBe(0);
      }
      expect(new Set(checkedAmounts())).toEqual(new Set(["2500000"]));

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
      expect(new Set(checkedAmounts())).toEqual(new Set(["2500000"]));
    } finally {
      await world.context.close();
    }
  });
});
