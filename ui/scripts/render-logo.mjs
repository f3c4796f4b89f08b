// Renders scripts/logo.svg to the product logo PNG with the system's
// Chromium, at the SVG's own size on a transparent background.
//
//   node scripts/render-logo.mjs [OUTPUT.png]
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2] ?? join(here, "..", "src", "assets", "ombrevale_official_logo_76.png");
const svg = readFileSync(join(here, "logo.svg"), "utf8");
const width = Number(/width="(\d+)"/.exec(svg)?.[1]);
const height = Number(/height="(\d+)"/.exec(svg)?.[1]);

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--disable-gpu", "--disable-quic", "--disable-background-networking"],
});
try {
  const page = await browser.newPage({ viewport: { width, height } });
  await page.setContent(
    `<html><body style="margin:0;background:transparent">${svg}</body></html>`,
  );
  await page.locator("svg").screenshot({ path: output, omitBackground: true });
} finally {
  await browser.close();
}
console.log(`wrote ${output}`);
