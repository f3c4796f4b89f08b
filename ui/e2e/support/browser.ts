// Debian's Chromium, driven by playwright-core; no browser is downloaded.
import type { Browser } from "playwright-core";
import { chromium } from "playwright-core";

export const chromiumPath = process.env.CHROMIUM ?? "/usr/bin/chromium";

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: chromiumPath,
    headless: true,
    // No traffic of Chromium's own: the machine has no network beyond loopback.
    args: ["--disable-gpu", "--disable-quic", "--disable-background-networking"],
  });
}
