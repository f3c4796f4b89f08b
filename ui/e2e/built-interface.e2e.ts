// The built interface in Chromium, served as the desktop program serves it:
// its start page and static files, and what its content-security policy
// lets the page do and refuses.
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { launchChromium } from "./support/browser";
import type { TestServer } from "./support/servers";
import {
  builtInterface,
  contentSecurityPolicy,
  serveInterface,
  serveOtherOrigin,
  uiRoot,
} from "./support/servers";

interface Violation {
  directive: string;
  blocked: string;
}

let browser: Browser;
let app: TestServer;
let service: TestServer;
let foreign: TestServer;
let page: Page;
let dist: string;
let consoleErrors: string[];

beforeAll(async () => {
  dist = builtInterface();
  service = await serveOtherOrigin();
  foreign = await serveOtherOrigin({
    "/frames.html": "<p>another site</p>",
    "/own.html": "<div id='root'>framed</div>",
  });
  app = await serveInterface(dist, contentSecurityPolicy(service.origin));
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await Promise.all([app?.close(), service?.close(), foreign?.close()]);
});

beforeEach(async () => {
  page = await browser.newPage({ viewport: { width: 1440, height: 960 } });
  consoleErrors = [];
  page.on("console", (message) => {
    if (message.type() === "error") {
      consoleErrors.push(message.text());
    }
  });
  // Every refusal the policy makes, as the page sees it.
  await page.addInitScript(() => {
    const seen: Violation[] = [];
    (window as unknown as { violations: Violation[] }).violations = seen;
    document.addEventListener("securitypolicyviolation", (event) => {
      seen.push({ directive: event.effectiveDirective, blocked: event.blockedURI });
    });
  });
  await page.goto(app.origin + "/");
  // The boot has rendered the application; outside the desktop program the
  // gates send every path to wallet set-up.
  await page.locator(".kel-app-ready").waitFor({ state: "attached" });
  await page.waitForURL(app.origin + "/wallet-setup");
  return () => page.close();
});

const violations = () =>
  page.evaluate(() => (window as unknown as { violations: Violation[] }).violations);

async function waitForViolation(directive: string): Promise<Violation[]> {
  await page.waitForFunction(
    (name) =>
      (window as unknown as { violations: Violation[] }).violations.some(
        (v) => v.directive === name,
      ),
    directive,
  );
  return violations();
}

describe("the start page", () => {
  it("loads under the policy without a refusal and shows the product", async () => {
    expect(await violations()).toEqual([]);
    expect(await page.title()).toBe("Ombrevale Wallet");
    const logoFile = readdirSync(join(dist, "assets")).find((name) => name.startsWith("ombrevale_official_logo_76-"));
    const width = await page.evaluate(async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      return img.naturalWidth;
    }, `./assets/${logoFile ?? "missing"}`);
    expect(width).toBe(512);
    mkdirSync(join(uiRoot, "test-results"), { recursive: true });
    await page.screenshot({ path: join(uiRoot, "test-results", "built-interface.png") });
  });

  it("carries the document's metadata, one script, one style sheet and only the root", async () => {
    const head = await page.evaluate(() => {
      const meta = (selector: string) =>
        document.querySelector(`meta[${selector}]`)?.getAttribute("content") ?? null;
      const scripts = Array.from(document.querySelectorAll("script"), (s) => ({
        type: s.type,
        crossorigin: s.hasAttribute("crossorigin"),
        src: s.getAttribute("src"),
      }));
      return {
        lang: document.documentElement.lang,
        background: document.documentElement.style.backgroundColor,
        charset: document.characterSet,
        viewport: meta("name='viewport'"),
        description: meta("name='description'"),
        ogTitle: meta("property='og:title'"),
        ogDescription: meta("property='og:description'"),
        cardTitle: meta("name='twitter:title'"),
        cardDescription: meta("name='twitter:description'"),
        robots: meta("name='robots'"),
        scripts,
        styles: Array.from(document.querySelectorAll("link[rel='stylesheet']"), (l) =>
          l.getAttribute("href"),
        ),
        body: Array.from(document.body.children, (c) => `${c.tagName}#${c.id}`),
      };
    });
    const description =
      "Ombrevale Wallet test environment for clearly separated External Bitcoin and Ombrevale Private transfer workflows.";
    // The start page says "en"; the locale provider then names the active locale.
    expect(readFileSync(join(dist, "index.html"), "utf8")).toMatch(/<html lang="en" /);
    expect(head).toMatchObject({
      lang: "en-US",
      background: "rgb(8, 9, 10)",
      charset: "UTF-8",
      viewport: "width=device-width, initial-scale=1.0, maximum-scale=1",
      description,
      ogTitle: "Ombrevale Wallet",
      ogDescription: description,
      cardTitle: "Ombrevale Wallet",
      cardDescription: description,
      robots: "index, follow",
      body: ["DIV#root"],
    });
    expect(head.scripts).toEqual([
      { type: "module", crossorigin: true, src: expect.stringMatching(/^\/assets\/index-[\w-]+\.js$/) as string },
    ]);
    expect(head.styles).toEqual([expect.stringMatching(/^\/assets\/style-[\w-]+\.css$/)]);
  });

  it("is built with the files the program embeds", () => {
    const assets = readdirSync(join(dist, "assets"));
    expect(assets.filter((name) => /^index-[\w-]+\.js$/.test(name))).toHaveLength(1);
    expect(assets.filter((name) => /^style-[\w-]+\.css$/.test(name))).toHaveLength(1);
    expect(assets.filter((name) => /^ombrevale_official_logo_\d+-[\w-]+\.png$/.test(name))).toHaveLength(1);
    const favicon = readFileSync(join(dist, "favicon.svg"), "utf8");
    expect(favicon).toMatch(/width="180"/);
    expect(favicon).toMatch(/height="180"/);
    expect(favicon).toMatch(/rx="36"/);
    expect(favicon).toMatch(/fill="#FF3C00"/);
  });

  it("answers /robots.txt with its two lines, byte for byte", async () => {
    const response = await page.goto(app.origin + "/robots.txt");
    expect((await response?.body())?.toString("latin1")).toBe("User-agent: *\nAllow: /\n");
  });
});

describe("the boot", () => {
  const failedText = "Ombrevale could not initialize correctly. Please restart the application.";

  it("renders the application in an ordinary browser without the intro or a startup failure", async () => {
    expect(new URL(page.url()).pathname).toBe("/wallet-setup");
    expect(await page.getByText(failedText).count()).toBe(0);
    expect(await page.locator(".kel-intro").count()).toBe(0);
    expect(await page.locator(".kel-app-ready").getAttribute("inert")).toBeNull();
    expect(consoleErrors.filter((text) => text.includes("Ombrevale startup failure"))).toEqual([]);
  });

  it("shows the failed screen when a module cannot load, and its button restarts", async () => {
    const failing = await browser.newPage();
    try {
      await failing.route(/\/assets\/app-root-[\w-]+\.js$/, (route) => route.abort());
      await failing.goto(app.origin + "/");
      await failing.getByText(failedText).waitFor();
      const restart = failing.getByRole("button", { name: "Restart Ombrevale" });
      expect(await restart.evaluate((button) => getComputedStyle(button).backgroundColor)).toBe("rgb(36, 89, 196)");
      await failing.unroute(/\/assets\/app-root-[\w-]+\.js$/);
      await restart.click();
      await failing.locator(".kel-app-ready").waitFor({ state: "attached" });
    } finally {
      await failing.close();
    }
  });

  it("starts from a module that loads neither the component library nor the dictionaries", () => {
    // The boot screen has to be drawable when any of those fails to load.
    const assets = readdirSync(join(dist, "assets"));
    const start = assets.filter((name) => /^index-[\w-]+\.js$/.test(name));
    expect(start).toHaveLength(1);
    const source = readFileSync(join(dist, "assets", start[0] ?? ""), "utf8");
    const staticImports = [...source.matchAll(/(?:import|from)\s*"\.\/([\w-]+?)-[\w-]{8}\.js"/g)].map((m) => m[1]);
    // The scaler is its own entry; the bundler may also split it into a chunk of its own.
    const bootChunks = ["boot-support", "interface-scale", "interface-scaler", "native-wallet"];
    expect(staticImports.filter((name) => name !== undefined && !bootChunks.includes(name))).toEqual([]);
    expect(staticImports).toEqual(expect.arrayContaining(["boot-support", "native-wallet"]));
  });

  it("builds the service session as its own chunk that the page can import", async () => {
    const chunk = readdirSync(join(dist, "assets")).filter((name) => /^service-session-[\w-]+\.js$/.test(name));
    expect(chunk).toHaveLength(1);
    // Written as text: the test runner would rewrite an import() in a function.
    const exported = await page.evaluate(`import("./assets/${chunk[0] ?? ""}").then((session) =>
      ["getDesktopSession", "subscribeDesktopSession", "resetDesktopSession"].map((name) => typeof session[name]))`);
    expect(exported).toEqual(["function", "function", "function"]);
    expect(await violations()).toEqual([]);
  });
});

describe("the content-security policy", () => {
  it("refuses a fetch to a foreign origin and allows its own and the service's", async () => {
    const results = await page.evaluate(
      async ([serviceOrigin, foreignOrigin]) => {
        const attempt = (url: string) =>
          fetch(url).then(
            (r) => `ok ${r.status}`,
            (e: unknown) => `refused ${String(e)}`,
          );
        return {
          own: await attempt("/robots.txt"),
          service: await attempt(`${serviceOrigin}/api/health`),
          foreign: await attempt(`${foreignOrigin}/steal`),
        };
      },
      [service.origin, foreign.origin] as const,
    );
    expect(results.own).toBe("ok 200");
    expect(results.service).toBe("ok 200");
    expect(results.foreign).toMatch(/^refused /);
    expect(foreign.requests.filter((r) => r.endsWith("/steal"))).toEqual([]);
    expect(await waitForViolation("connect-src")).toContainEqual({
      directive: "connect-src",
      blocked: `${foreign.origin}/steal`,
    });
  });

  it("refuses inline script, in an element and in a handler attribute", async () => {
    await page.evaluate(() => {
      const script = document.createElement("script");
      script.textContent = "window.inlineRan = true;";
      document.body.append(script);
      const handler = document.createElement("div");
      handler.setAttribute("onclick", "window.handlerRan = true;");
      document.body.append(handler);
      handler.click();
    });
    const ran = await page.evaluate(() => {
      const w = window as unknown as { inlineRan?: boolean; handlerRan?: boolean };
      return [w.inlineRan ?? false, w.handlerRan ?? false];
    });
    expect(ran).toEqual([false, false]);
    await waitForViolation("script-src-elem");
    await waitForViolation("script-src-attr");
  });

  it("allows inline styles and data: images", async () => {
    const result = await page.evaluate(async () => {
      const styled = document.createElement("p");
      styled.setAttribute("style", "color: rgb(1, 2, 3)");
      const sheet = document.createElement("style");
      sheet.textContent = ".by-sheet { color: rgb(4, 5, 6); }";
      const bySheet = document.createElement("p");
      bySheet.className = "by-sheet";
      document.head.append(sheet);
      document.body.append(styled, bySheet);
      const image = new Image();
      const loaded = new Promise<number>((resolve) => {
        image.onload = () => resolve(image.naturalWidth);
        image.onerror = () => resolve(-1);
      });
      // A 1 by 1 PNG.
      image.src =
        "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
      return {
        attribute: getComputedStyle(styled).color,
        sheet: getComputedStyle(bySheet).color,
        imageWidth: await loaded,
      };
    });
    expect(result).toEqual({ attribute: "rgb(1, 2, 3)", sheet: "rgb(4, 5, 6)", imageWidth: 1 });
    expect(await violations()).toEqual([]);
  });

  it("cannot be framed by another origin", async () => {
    const host = await browser.newPage();
    try {
      await host.goto(foreign.origin + "/frames.html");
      const frameContent = async (url: string) => {
        await host.evaluate((src) => {
          const frame = document.createElement("iframe");
          frame.src = src;
          document.body.append(frame);
          return new Promise((resolve) => frame.addEventListener("load", resolve));
        }, url);
        const frame = host.frames().find((f) => f !== host.mainFrame() && f.url().length > 0);
        const content = await frame?.evaluate(() => document.getElementById("root")?.outerHTML);
        await host.evaluate(() => document.querySelector("iframe")?.remove());
        return content ?? null;
      };
      // The same kind of frame loads a page that has no such policy.
      expect(await frameContent(foreign.origin + "/own.html")).toContain("framed");
      expect(await frameContent(app.origin + "/")).toBeNull();
    } finally {
      await host.close();
    }
  });

  it("refuses a form post to another origin", async () => {
    await page.evaluate((target) => {
      const form = document.createElement("form");
      form.method = "post";
      form.action = target;
      document.body.append(form);
      form.submit();
    }, `${foreign.origin}/collect`);
    await waitForViolation("form-action");
    expect(page.url()).toBe(app.origin + "/wallet-setup");
    expect(foreign.requests.filter((r) => r.endsWith("/collect"))).toEqual([]);
  });

  it("refuses a change of the base address", async () => {
    const base = await page.evaluate((target) => {
      const element = document.createElement("base");
      element.href = target;
      document.head.prepend(element);
      return document.baseURI;
    }, `${foreign.origin}/`);
    expect(base).toBe(app.origin + "/wallet-setup");
    await waitForViolation("base-uri");
  });
});
