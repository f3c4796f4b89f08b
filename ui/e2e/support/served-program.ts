// The built interface served as the desktop program serves it, with one
// Chromium, for a test file that opens desktop worlds on it: started before
// the file's tests, closed after them.
import type { Browser, BrowserContextOptions } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

import { SERVICE_ORIGIN } from "../../src/api/service-origin";
import { launchChromium } from "./browser";
import type { Variant, World } from "./desktop-world";
import { openWorld } from "./desktop-world";
import type { TestServer } from "./servers";
import { builtInterface, contentSecurityPolicy, serveInterface } from "./servers";

export interface ServedProgram {
  /** The served interface's origin; read inside a test. */
  readonly origin: string;
  /** The file's Chromium; read inside a test. */
  readonly browser: Browser;
  /** A fresh desktop world in `variant`, with `context` changes to its browser context. */
  open(variant: Variant, context?: BrowserContextOptions): Promise<World>;
}

/** Registers the file's start and end; call once at a test file's top level. */
export function servedProgram(): ServedProgram {
  let browser: Browser | undefined;
  let app: TestServer | undefined;
  beforeAll(async () => {
    app = await serveInterface(builtInterface(), contentSecurityPolicy(SERVICE_ORIGIN), { asProgram: true });
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
    await app?.close();
  });
  const started = () => {
    if (browser === undefined || app === undefined) {
      throw new Error("the served program is read before it started");
    }
    return { browser, app };
  };
  return {
    get origin() {
      return started().app.origin;
    },
    get browser() {
      return started().browser;
    },
    open: (variant, context) =>
      openWorld({ browser: started().browser, origin: started().app.origin, serviceOrigin: SERVICE_ORIGIN, variant, context }),
  };
}
