// The fake page API inside a real browser page: what the page invokes is
// answered by the test's handlers, refusals stay plain strings, and events
// the test emits reach the page's listeners until they unlisten.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, expect, it } from "vitest";

import { createFakePageApi, notFound } from "../src/testing/fake-page-api";
import { launchChromium } from "./support/browser";
import { installFakePageApiInPage } from "./support/fake-page-api";
import type { TestServer } from "./support/servers";
import { serveOtherOrigin } from "./support/servers";

interface PageApiInPage {
  __WEBVIEW__: {
    invoke(command: string, args?: unknown): Promise<unknown>;
    listen(event: string, handler: (payload: unknown) => void): Promise<() => Promise<void>>;
    appVersion(): Promise<string>;
  };
  seen: unknown[];
  stop?: () => Promise<void>;
}

let browser: Browser;
let server: TestServer;
let page: Page;

beforeAll(async () => {
  server = await serveOtherOrigin({ "/": "<p>page</p>" });
  browser = await launchChromium();
  page = await browser.newPage();
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

it("answers the page's invokes and delivers events until the page unlistens", async () => {
  const fake = createFakePageApi({ version: "9.9.9" });
  fake.handle("security_status", (args) => ({ state: "LOCKED", echoed: args }));
  fake.handle("unlock_wallet", () => {
    // eslint-disable-next-line @typescript-eslint/only-throw-error
    throw "vault authentication failed";
  });
  await installFakePageApiInPage(page, fake);
  await page.goto(server.origin + "/");

  const answers = await page.evaluate(async () => {
    const api = (window as unknown as PageApiInPage).__WEBVIEW__;
    const settle = (p: Promise<unknown>) =>
      p.then(
        (value) => ({ value }),
        (error: unknown) => ({ error, isString: typeof error === "string" }),
      );
    return [
      await settle(api.invoke("security_status", { walletId: "w" })),
      await settle(api.invoke("unlock_wallet", { walletId: "w", password: "p" })),
      await settle(api.invoke("no_such_command")),
      await settle(api.appVersion()),
    ];
  });
  expect(answers).toEqual([
    { value: { state: "LOCKED", echoed: { walletId: "w" } } },
    { error: "vault authentication failed", isString: true },
    { error: notFound("no_such_command"), isString: true },
    { value: "9.9.9" },
  ]);
  expect(fake.calls.map((c) => c.command)).toEqual([
    "security_status",
    "unlock_wallet",
    "no_such_command",
  ]);

  await page.evaluate(async () => {
    const side = window as unknown as PageApiInPage;
    side.seen = [];
    side.stop = await side.__WEBVIEW__.listen("native-security-change", (p) => side.seen.push(p));
  });
  expect(fake.listenerCount("native-security-change")).toBe(1);
  await fake.emitSecurityChange("IDLE_LOCKED");
  await page.evaluate(() => (window as unknown as PageApiInPage).stop?.());
  await fake.emitSecurityChange("LOCKED");
  expect(await page.evaluate(() => (window as unknown as PageApiInPage).seen)).toEqual([
    "IDLE_LOCKED",
  ]);
  expect(fake.unlistened).toEqual(["native-security-change"]);
});
