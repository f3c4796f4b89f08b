// One start of the desktop program's test build, driven through
// WebKitWebDriver in attach mode: this harness starts the program itself
// (so it has the program's standard output and exit code) with WebKit's
// inspector on a loopback port of its own, then starts a driver that
// attaches there. One driver per program: a driver holds one session.
import type { ChildProcess } from "node:child_process";
import { execFileSync, spawn } from "node:child_process";
import { createWriteStream, writeFileSync } from "node:fs";
import type { AddressInfo } from "node:net";
import { connect, createServer } from "node:net";

import type { WebDriver, WebElement } from "selenium-webdriver";
import { Builder, Capabilities } from "selenium-webdriver";

import type { UserFolders } from "./folders";
import { HANG_LIMIT_MS, sleep, until, withTimeout } from "./wait";

/** The name the program gives WebKit's automation; a session must ask for it. */
const APPLICATION_NAME = "Ombrevale";

export interface StartOptions {
  /** The test build, ombrevale-desktop-test. */
  readonly program: string;
  readonly folders: UserFolders;
  /** Test-build flags besides --automation. */
  readonly flags?: readonly string[];
  /** A file that receives the program's and the driver's output. */
  readonly log: string;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as AddressInfo;
      server.close(() => resolve(port));
    });
  });
}

function accepts(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

function exitOf(child: ChildProcess): Promise<number | null> {
  return new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve(child.exitCode);
    } else {
      child.once("exit", (code) => resolve(code));
    }
  });
}

/**
 * The display server's input, as the user's hand gives it: xdotool without a
 * target window goes through XTest.
 */
function xdotool(...args: string[]): string {
  return execFileSync("xdotool", args, { timeout: 20_000, stdio: ["ignore", "pipe", "pipe"] })
    .toString()
    .trim();
}

/** What a page script answers: its value, or the text of its failure. */
type PageOutcome = { ok: true; value: unknown } | { ok: false; error: string };

export class DesktopProgram {
  /** The program's standard output, line by line, as it arrives. */
  readonly lines: string[] = [];
  /** The program's exit code (null after a signal). */
  readonly exited: Promise<number | null>;
  #driver: WebDriver | undefined;
  #window: string | undefined;

  private constructor(
    private readonly child: ChildProcess,
    private readonly driverProcess: ChildProcess,
  ) {
    this.exited = exitOf(child);
    let partial = "";
    child.stdout?.on("data", (chunk: Buffer) => {
      const parts = (partial + chunk.toString()).split("\n");
      partial = parts.pop() ?? "";
      this.lines.push(...parts);
    });
  }

  /** Starts the program and a driver attached to it, and opens the session. */
  static async start(options: StartOptions): Promise<DesktopProgram> {
    const log = createWriteStream(options.log, { flags: "a" });
    const inspector = await freePort();
    const child = spawn(options.program, ["--automation", ...(options.flags ?? [])], {
      env: { ...process.env, ...options.folders.env, WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${String(inspector)}` },
      stdio: ["ignore", "pipe", "pipe"],
    });
    child.stdout.on("data", (chunk: Buffer) => log.write(chunk));
    child.stderr.pipe(log);
    const driverPort = await freePort();
    const driverProcess = spawn("WebKitWebDriver", [`--port=${String(driverPort)}`, `--target=127.0.0.1:${String(inspector)}`], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    driverProcess.stdout.pipe(log);
    driverProcess.stderr.pipe(log);
    const program = new DesktopProgram(child, driverProcess);
    try {
      let gone = false;
      void program.exited.then(() => (gone = true));
      await until(
        async () => {
          if (gone) {
            throw new Error(`the program ended with ${String(await program.exited)} before it could be driven`);
          }
          return (await accepts(inspector)) ? true : undefined;
        },
        HANG_LIMIT_MS,
        "the program's inspector port",
      );
      await until(async () => ((await accepts(driverPort)) ? true : undefined), HANG_LIMIT_MS, "the driver's port");
      const capabilities = new Capabilities().setBrowserName(APPLICATION_NAME);
      // A session request never fails by itself when automation does not
      // start, so it has a limit of its own.
      program.#driver = await withTimeout(
        new Builder().usingServer(`http://127.0.0.1:${String(driverPort)}`).withCapabilities(capabilities).build(),
        HANG_LIMIT_MS,
        "the WebDriver session",
      );
      await program.#driver.manage().setTimeouts({ script: 60_000 });
      return program;
    } catch (error) {
      await program.end();
      throw error;
    }
  }

  get driver(): WebDriver {
    if (!this.#driver) {
      throw new Error("no WebDriver session");
    }
    return this.#driver;
  }

  /**
   * Runs `body`, the text of a function expression, in the page with `args`
   * and answers what it returns (or resolves to). A failure in the page,
   * such as a refused command, rejects with its text.
   */
  async inPage<T>(body: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      Promise.resolve().then(() => (${body})(...args)).then(
        (value) => done({ ok: true, value: value === undefined ? null : value }),
        (error) => done({ ok: false, error: String((error && error.message) || error) }));`;
    const outcome = await this.driver.executeAsyncScript<PageOutcome>(script, ...args);
    if (!outcome.ok) {
      throw new Error(outcome.error);
    }
    return outcome.value as T;
  }

  /** A command of the program's command surface, from the page, as the interface sends it. */
  invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return this.inPage<T>("(command, args) => window.__WEBVIEW__.invoke(command, args)", command, args);
  }

  /**
   * Clicks `element` as the user does: the primary button pressed and
   * released at its centre, through the display server. A WebDriver click is
   * made up inside WebKit and never reaches the window as input, so the
   * program does not count it as the user's own (a copied secret needs one).
   */
  async userClick(element: WebElement): Promise<void> {
    const [x, y] = await this.inPage<[number, number]>(
      `(element) => {
        element.scrollIntoView({ block: "center", inline: "center" });
        const box = element.getBoundingClientRect();
        // The window's pixels per CSS pixel: the view fills the window, and the interface scale zooms it.
        const zoom = outerWidth / innerWidth;
        return [Math.round((box.left + box.width / 2) * zoom), Math.round((box.top + box.height / 2) * zoom)];
      }`,
      element,
    );
    const window = await this.window();
    xdotool("mousemove", "--window", window, String(x), String(y));
    xdotool("click", "1");
  }

  /** The program's window on the display. */
  private async window(): Promise<string> {
    const pid = String(this.child.pid);
    this.#window ??= await until(
      () => {
        try {
          return Promise.resolve(xdotool("search", "--onlyvisible", "--pid", pid).split("\n")[0] || undefined);
        } catch {
          // xdotool answers 1 when it finds none.
          return Promise.resolve(undefined);
        }
      },
      HANG_LIMIT_MS,
      "the program's window",
    );
    return this.#window;
  }

  /** The window's contents as a PNG file, once the last change has been painted. */
  async screenshot(path: string): Promise<void> {
    // A screenshot taken right after a change shows the frame before it.
    await this.inPage("() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))");
    writeFileSync(path, Buffer.from(await this.driver.takeScreenshot(), "base64"));
  }

  /** Sends the program a signal (a test build's flag may give one a meaning). */
  signal(signal: NodeJS.Signals): void {
    this.child.kill(signal);
  }

  /** The first output line matching `pattern`, waiting for it. */
  waitForLine(pattern: RegExp, ms: number, what: string): Promise<string> {
    return until(async () => Promise.resolve(this.lines.find((line) => pattern.test(line))), ms, what);
  }

  /** Ends the session, the driver and (when still running) the program. */
  async end(): Promise<void> {
    const driver = this.#driver;
    this.#driver = undefined;
    if (driver) {
      await withTimeout(driver.quit(), 5_000, "ending the session").catch(() => undefined);
    }
    this.driverProcess.kill("SIGTERM");
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.child.kill("SIGTERM");
      const ended = await Promise.race([this.exited.then(() => true), sleep(5_000).then(() => false)]);
      if (!ended) {
        this.child.kill("SIGKILL");
      }
    }
    await this.exited;
  }
}
