// The floating boxes (update banner, toast) and the sidebar's footer, all on
// screen at once, in a left-to-right and a right-to-left locale: the boxes
// stand in the bottom corner at the end of the reading direction, the toast
// above the banner, and none covers another.
import type { Page } from "playwright-core";
import { expect, it } from "vitest";

import { SCREENS } from "./screens";
import { VARIANTS } from "./support/desktop-world";
import { servedProgram } from "./support/served-program";

interface Box {
  readonly left: number;
  readonly right: number;
  readonly top: number;
  readonly bottom: number;
}

const program = servedProgram();

async function box(page: Page, selector: string): Promise<Box> {
  const found = await page.locator(selector).first().boundingBox();
  if (found === null) {
    throw new Error(`${selector} is not on screen`);
  }
  return { left: found.x, right: found.x + found.width, top: found.y, bottom: found.y + found.height };
}

const overlap = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

const notices = SCREENS.find((row) => row.name === "notices");

it.each(VARIANTS.filter((variant) => variant.theme === "dark"))(
  "keeps the boxes apart at the end side in $locale",
  async (variant) => {
    if (notices === undefined) {
      throw new Error("the notices screen is missing from the table");
    }
    const world = await program.open(variant);
    try {
      await notices.arrange?.(world);
      await world.page.goto(program.origin + notices.path);
      await notices.reach(world);
      const { page } = world;
      const width = page.viewportSize()?.width ?? 0;
      const banner = await box(page, "[data-testid=floating-stack] a");
      const toast = await box(page, "[data-testid=floating-stack] li");
      const footer = await box(page, "aside > div:last-child");
      const sidebar = await box(page, "aside");

      expect([overlap(banner, toast), overlap(banner, footer), overlap(toast, footer)]).toEqual([false, false, false]);
      expect(toast.bottom).toBeLessThanOrEqual(banner.top);
      // The end side is the right in left-to-right, the left in right-to-left; the sidebar is at the start.
      const rtl = variant.locale === "ar";
      expect(rtl ? sidebar.right : sidebar.left).toBe(rtl ? width : 0);
      expect(rtl ? banner.left : width - banner.right).toBeLessThan(40);
    } finally {
      await world.context.close();
    }
  },
);
