// The built interface in Chromium as the desktop program shows it: a fake
// page API stands for the program (one unlocked wallet by default) and a
// scripted service for the wallet service, in one browser context per run,
// with the theme and the language of the run.
import type { Browser, BrowserContext, BrowserContextOptions, Page } from "playwright-core";

import type { FakePageApi } from "../../src/testing/fake-page-api";
import { createFakePageApi } from "../../src/testing/fake-page-api";
import { walletInfo } from "../../src/testing/fake-gate-session";
import { installContactBook } from "./contact-book";
import { installFakePageApiInPage } from "./fake-page-api";
import { ScriptedService } from "./scripted-service";

export const APP_VERSION = "1.0.76";

/** A theme and a language the interface is looked at in. */
export interface Variant {
  readonly name: string;
  readonly theme: "dark" | "light";
  readonly locale: string;
}

export const VARIANTS: readonly Variant[] = [
  { name: "dark", theme: "dark", locale: "en-US" },
  { name: "light", theme: "light", locale: "en-US" },
  { name: "arabic-dark", theme: "dark", locale: "ar" },
  { name: "arabic-light", theme: "light", locale: "ar" },
];

export interface World {
  readonly variant: Variant;
  readonly context: BrowserContext;
  readonly page: Page;
  /** The desktop program's side: script commands, emit the security event. */
  readonly native: FakePageApi;
  readonly service: ScriptedService;
  /** The interface's own origin. */
  readonly origin: string;
}

export const UNLOCKED_STATUS = {
  state: "UNLOCKED",
  native_boundary: true,
  vault_protection: "password+os",
  os_secure_storage: "available",
  auto_lock_seconds: 900,
  auto_lock_policy: "15m",
};

function desktopProgram(): FakePageApi {
  const wallet = walletInfo();
  const program = createFakePageApi({
    version: APP_VERSION,
    handlers: {
      security_status: () => UNLOCKED_STATUS,
      list_local_wallets: () => [wallet],
      get_public_wallet_info: () => wallet,
      bind_server_wallet: () => null,
      sign_auth_challenge: () => ({ signature: "c2lnbmF0dXJl" }),
      check_trusted_update: () => null,
      activity_heartbeat: () => null,
      set_interface_scale: () => null,
      set_auto_lock_policy: () => null,
    },
  });
  installContactBook(program);
  return program;
}

export interface OpenOptions {
  readonly browser: Browser;
  readonly origin: string;
  readonly serviceOrigin: string;
  readonly variant: Variant;
  /** Changes to the browser context (viewport, motion, user agent). */
  readonly context?: BrowserContextOptions;
}

/** A fresh context and page for one run; nothing is loaded yet. */
export async function openWorld({ browser, origin, serviceOrigin, variant, context: options }: OpenOptions): Promise<World> {
  const context = await browser.newContext({
    viewport: { width: 1440, height: 960 },
    reducedMotion: "reduce",
    colorScheme: variant.theme,
    ...options,
  });
  // Beside builds and other tests a busy machine can hold a step up for
  // longer than Playwright's usual 30 seconds.
  context.setDefaultTimeout(90_000);
  const native = desktopProgram();
  const service = new ScriptedService(serviceOrigin, variant.theme, variant.locale);
  await service.attach(context);
  const page = await context.newPage();
  await installFakePageApiInPage(page, native);
  // The language this computer was last used in, as the locale provider keeps
  // it, and the theme and language a wallet was last shown in here, which
  // the screens before a sign-in take.
  await page.addInitScript(
    ([locale, theme]) => {
      window.localStorage.setItem("ombrevale-locale", locale);
      window.localStorage.setItem("ombrevale.last-appearance.v1", JSON.stringify({ locale, theme }));
    },
    [variant.locale, variant.theme] as const,
  );
  return { variant, context, page, native, service, origin };
}
