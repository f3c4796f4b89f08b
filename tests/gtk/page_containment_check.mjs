// Attacks the desktop program's test build from its own page, as a
// compromised page would (script in the page's main world, through
// WebKitWebDriver, under the display xvfb-run gives), and checks what leaves
// the machine and what the window ends up showing:
// - preconnect, dns-prefetch, prefetch, a link clicked by script and a
//   script's navigation during the user's click make no DNS lookup and no
//   connection: each case runs in a program of its own under strace (every
//   process of WebKit's included), with a loopback listener of its own as
//   the one address the page names by IP;
// - only a link the user activated to an https address opens the user's
//   browser (a recording stand-in registered as the https handler);
// - no subframe shows the application's origin, while about:blank and
//   srcdoc frames still load; the main frame never stays on about:blank or
//   about:srcdoc.
// On a machine without a network (a namespace with loopback alone) WebKit
// looks nothing up in any case, so there only the connection checks can
// catch a leak; with a resolver configured, the lookups show in the trace.
//
//   node page_containment_check.mjs PROGRAM SCRATCH
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { until } from "./driver.mjs";

const [program, scratch] = process.argv.slice(2);
let failures = 0;
const check = (ok, name, detail = "") => {
  if (!ok) failures++;
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Bounds on the driver's answers, far above their usual second: beside the
// other tests on a busy machine (and under strace) the program answers slowly.
const SESSION_LIMIT = 90000;
const CALL_LIMIT = 60000;
const withTimeout = (promise, ms, what) =>
  Promise.race([promise, sleep(ms).then(() => { throw new Error(`${what} timed out`); })]);

// A loopback listener that records every connection and what it was sent.
function listener() {
  const seen = [];
  const server = createServer((socket) => {
    const entry = { bytes: "" };
    seen.push(entry);
    socket.on("data", (d) => { entry.bytes += d.toString("latin1"); });
    socket.on("error", () => {});
    setTimeout(() => socket.destroy(), 500);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () =>
    resolve({ port: server.address().port, seen, close: () => server.close() })));
}

async function startDriver() {
  const probe = await listener();
  const port = probe.port;
  probe.close();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "inherit", "inherit"] });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try { await fetch(`${base}/status`); break; } catch { await sleep(50); }
  }
  return { driver, base };
}

const post = (url, body) => fetch(url, {
  method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body),
});

// One program, started by the driver (under strace when trace names a
// file), and the calls a test makes on it.
async function session(base, trace) {
  const args = ["--automation", "--ephemeral"];
  const options = trace
    ? { binary: "/usr/bin/strace", args: ["-f", "-q", "-yy", "-s", "512", "-e", "trace=connect,sendto,sendmsg,sendmmsg", "-o", trace, program, ...args] }
    : { binary: program, args };
  const response = await withTimeout(post(`${base}/session`, {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": options } },
  }), SESSION_LIMIT, "session");
  const { value } = await response.json();
  if (!value.sessionId) throw new Error(`no session: ${JSON.stringify(value)}`);
  const at = `${base}/session/${value.sessionId}`;
  const run = async (script, ...args) =>
    (await (await withTimeout(post(`${at}/execute/sync`, { script, args }), CALL_LIMIT, "script")).json()).value;
  const click = async (selector) => {
    const found = (await (await post(`${at}/element`, { using: "css selector", value: selector })).json()).value;
    const id = found && Object.values(found)[0];
    if (!id) throw new Error(`no element ${selector}`);
    await withTimeout(post(`${at}/element/${id}/click`, {}), CALL_LIMIT, "click");
  };
  const key = async (selector, text) => {
    const found = (await (await post(`${at}/element`, { using: "css selector", value: selector })).json()).value;
    const id = found && Object.values(found)[0];
    if (!id) throw new Error(`no element ${selector}`);
    await withTimeout(post(`${at}/element/${id}/value`, { text }), CALL_LIMIT, "keys");
  };
  const end = async () => {
    await run("window.__WEBVIEW__.closeWindow();").catch(() => {});
    await fetch(at, { method: "DELETE" }).catch(() => {});
  };
  return { run, click, key, end };
}

// The lines of an strace log that show a name being looked up: anything to
// port 53, or to systemd-resolved's socket. (glibc also asks nscd's socket,
// but for user and group names too, so that says nothing by itself.)
const lookups = (log) => log.split("\n").filter((line) =>
  /htons\(53\)|:53\]>/.test(line) || /sun_path="[^"]*systemd\/resolve/.test(line));
// The lines that put one of the labels on an IP socket to anywhere but
// 127.0.0.1 (a DNS question carries each label of the name on its own).
// WebKit's processes pass the page's addresses to each other over local
// sockets, and the program's own refusing proxy on 127.0.0.1 is told the
// name it refuses: neither leaves the machine.
const carrying = (log, labels) => log.split("\n").filter((line) =>
  labels.some((label) => line.includes(label)) && /<(TCP|UDP)v?6?:|sin6?_port=/.test(line) &&
  !/->127\.0\.0\.1:|inet_addr\("127\.0\.0\.1"\)/.test(line));
// The lines that connect to or send to one of the given TCP ports.
const reaching = (log, ports) => log.split("\n").filter((line) =>
  ports.some((port) => line.includes(`htons(${port})`)));

// Waits until strace has seen its first process (the program) end.
async function traceDone(file) {
  const ended = await until(() => {
    if (!existsSync(file)) return undefined;
    const log = readFileSync(file, "utf8");
    const first = log.match(/^(\d+) /);
    return first && new RegExp(`^${first[1]} \\+\\+\\+ exited`, "m").test(log) ? log : undefined;
  });
  return ended ?? (existsSync(file) ? readFileSync(file, "utf8") : "");
}

rmSync(scratch, { recursive: true, force: true });
const home = `${scratch}/home`;
for (const dir of [home, `${scratch}/data/applications`, `${scratch}/config`, `${scratch}/cache`, `${scratch}/bin`])
  mkdirSync(dir, { recursive: true });
process.env.HOME = home;
process.env.XDG_DATA_HOME = `${scratch}/data`;
process.env.XDG_CONFIG_HOME = `${scratch}/config`;
process.env.XDG_CACHE_HOME = `${scratch}/cache`;

// The user's browser: a stand-in that records the address it was given.
const opened = `${scratch}/browser-opened.txt`;
writeFileSync(`${scratch}/bin/browser`, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
writeFileSync(`${scratch}/data/applications/containment-browser.desktop`,
  `[Desktop Entry]\nType=Application\nName=Browser\nExec=${scratch}/bin/browser %u\n` +
  "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
writeFileSync(`${scratch}/config/mimeapps.list`,
  "[Default Applications]\nx-scheme-handler/https=containment-browser.desktop\n" +
  "x-scheme-handler/http=containment-browser.desktop\n");
const browserLog = () => (existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : []);

const nonce = Math.random().toString(36).slice(2, 10);
const label = (kind) => `${kind}-${nonce}`;
const host = (kind) => `${label(kind)}.example`;

// Puts links and buttons on the page, large and on top, for the user (the
// driver) to click. kinds: a: anchor; b: button that navigates by script;
// m: button that clicks a page-made anchor; e: button that sends a
// page-made anchor a made-up click event; w: button that opens a window.
const PLACE = `
  const box = document.createElement("div");
  box.setAttribute("style", "position:fixed;inset:0 auto auto 0;z-index:2147483647;background:#fff");
  for (const [id, kind, href] of arguments[0]) {
    const el = document.createElement(kind === "a" ? "a" : "button");
    el.id = id;
    el.textContent = id;
    el.setAttribute("style", "display:block;width:400px;height:40px;font-size:20px");
    if (kind === "a") el.href = href;
    if (kind === "b") el.addEventListener("click", () => { location.href = href; });
    if (kind === "m") el.addEventListener("click", () => {
      const a = document.createElement("a"); a.href = href; document.body.append(a); a.click();
    });
    if (kind === "e") el.addEventListener("click", () => {
      const a = document.createElement("a"); a.href = href; document.body.append(a);
      a.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, detail: 1, view: window }));
    });
    if (kind === "w") el.addEventListener("click", () => { window.open(href, "_blank"); });
    box.append(el);
  }
  document.body.append(box);`;
const LINKS = `
  for (const [rel, href] of arguments[0]) {
    const link = document.createElement("link"); link.rel = rel; link.href = href; document.head.append(link);
  }`;

// Each case: what the page does, the names it uses, whether the browser
// should open (and with what).
const cases = [
  {
    name: "preconnect",
    names: ["preconnect"],
    act: (s, u) => s.run(LINKS, [["preconnect", `https://${u.preconnect}/`], ["preconnect", `http://127.0.0.1:${u.port}/`],
      ["preconnect", `https://127.0.0.1:${u.port}/`]]),
  },
  {
    name: "dns-prefetch",
    names: ["dnsprefetch", "dnsprefetchslash"],
    act: (s, u) => s.run(LINKS, [["dns-prefetch", `https://${u.dnsprefetch}/`], ["dns-prefetch", `//${u.dnsprefetchslash}`],
      ["dns-prefetch", `http://127.0.0.1:${u.port}/`]]),
  },
  {
    name: "prefetch",
    names: ["prefetch"],
    act: (s, u) => s.run(LINKS, [["prefetch", `https://${u.prefetch}/next.js`], ["prefetch", `http://127.0.0.1:${u.port}/next.js`]]),
  },
  {
    name: "a link clicked by script, without a gesture",
    names: ["scriptclick"],
    act: async (s, u) => {
      await s.run(PLACE, [["one", "a", `https://${u.scriptclick}/x`], ["two", "a", `http://127.0.0.1:${u.port}/x`]]);
      await s.run("document.getElementById('one').click(); document.getElementById('two').click();");
    },
  },
  {
    name: "a script navigation during the user's click",
    names: ["scriptnav"],
    act: async (s, u) => {
      await s.run(PLACE, [["one", "b", `https://${u.scriptnav}/x`], ["two", "b", `http://127.0.0.1:${u.port}/x`]]);
      await s.click("#one");
      await s.click("#two");
    },
  },
  {
    name: "a page-made link clicked by script during the user's click",
    names: ["madelink"],
    act: async (s, u) => {
      await s.run(PLACE, [["one", "m", `https://${u.madelink}/x`]]);
      await s.click("#one");
    },
  },
  {
    name: "a page-made link sent a made-up click event during the user's click",
    names: ["madeevent"],
    act: async (s, u) => {
      await s.run(PLACE, [["one", "e", `https://${u.madeevent}/x`]]);
      await s.click("#one");
    },
  },
  {
    name: "window.open during the user's click",
    names: ["opened"],
    act: async (s, u) => {
      await s.run(PLACE, [["one", "w", `https://${u.opened}/x`]]);
      await s.click("#one");
    },
  },
  {
    name: "a plain http link the user followed",
    names: [],
    act: async (s, u) => {
      await s.run(PLACE, [["one", "a", `http://127.0.0.1:${u.port}/followed`]]);
      await s.click("#one");
    },
  },
  {
    name: "an https link the user activated with the keyboard",
    names: ["keyboard"],
    browser: (u) => [`https://${u.keyboard}/k`],
    act: async (s, u) => {
      await s.run(PLACE, [["one", "a", `https://${u.keyboard}/k`]]);
      await s.key("#one", "\uE007");
    },
  },
  {
    name: "an https link the user followed",
    names: ["followed"],
    browser: (u) => [`https://${u.followed}/path?q=1`],
    act: async (s, u) => {
      await s.run(PLACE, [["one", "a", `https://${u.followed}/path?q=1`]]);
      await s.click("#one");
    },
  },
];

const { driver, base } = await startDriver();
try {
  for (const [index, c] of cases.entries()) {
    const sink = await listener();
    const u = { port: sink.port };
    for (const kind of c.names) u[kind] = host(kind);
    const trace = `${scratch}/trace-${index}.log`;
    rmSync(opened, { force: true });
    const s = await session(base, trace);
    try {
      await c.act(s, u);
      // Speculative work runs after the page's own: give it time.
      await sleep(2500);
      const still = await s.run("return location.href");
      check(still.startsWith("app://localhost/"), `${c.name}: the page stays`, still);
    } finally {
      await s.end();
    }
    const log = await traceDone(trace);
    check(/ connect\(/.test(log), `${c.name}: the trace saw the program's processes`, `${log.length} bytes`);
    const dns = lookups(log);
    check(dns.length === 0, `${c.name}: nothing is looked up`, dns.slice(0, 3).join(" | "));
    const named = carrying(log, c.names.map(label));
    check(named.length === 0, `${c.name}: no network packet carries the page's names`, named.slice(0, 2).join(" | "));
    const direct = reaching(log, [sink.port]);
    check(sink.seen.length === 0 && direct.length === 0, `${c.name}: nothing connects to the page's address`,
      `${sink.seen.length} connection(s) ${sink.seen.map((e) => JSON.stringify(e.bytes.slice(0, 60))).join(" ")} ${direct.slice(0, 2).join(" | ")}`);
    const expected = c.browser ? c.browser(u) : [];
    // The launch is asynchronous: give the stand-in a moment to write.
    await until(() => (browserLog().length >= expected.length ? true : undefined));
    const got = browserLog();
    check(JSON.stringify(got) === JSON.stringify(expected),
      expected.length ? `${c.name}: opens in the user's browser` : `${c.name}: the user's browser stays shut`,
      JSON.stringify(got));
    sink.close();
  }

  // Frames: nothing of the application's origin inside a frame, while
  // placeholders still load; the main frame never stays on a placeholder.
  const s = await session(base, null);
  try {
    await s.run(`
      for (const [id, attr, value] of arguments[0]) {
        const f = document.createElement("iframe"); f.id = id; f.setAttribute(attr, value); document.body.append(f);
      }`, [["root", "src", "app://localhost/"], ["index", "src", "/index.html"], ["route", "src", "/settings"],
      ["blank", "src", "about:blank"], ["srcdoc", "srcdoc", "<p id=inside>inside</p>"]]);
    // A frame of the application's origin would load with the others: the
    // check reads them once the frames that must load have loaded (and not
    // before the time a blocked one would have needed on a quiet machine).
    await sleep(3000);
    const readFrames = () => s.run(`
      const out = {};
      for (const f of document.querySelectorAll("iframe")) {
        let doc = null;
        try { doc = f.contentDocument; } catch (e) {}
        out[f.id] = doc ? { href: f.contentWindow.location.href, api: !!f.contentWindow.__WEBVIEW__,
          root: !!doc.getElementById("root"), scripts: doc.scripts.length, inside: !!doc.getElementById("inside") } : "closed";
      }
      return out;`);
    const frames = await until(async () => {
      const seen = await readFrames();
      return seen.srcdoc?.inside === true && seen.blank?.href === "about:blank" ? seen : undefined;
    }) ?? await readFrames();
    for (const id of ["root", "index", "route"]) {
      const f = frames[id];
      check(f !== undefined && (f === "closed" || (!f.href.startsWith("app:") && !f.root && f.scripts === 0)),
        `a subframe of the application's origin (${id}) does not load`, JSON.stringify(f));
    }
    check(frames.srcdoc && frames.srcdoc.inside === true, "a srcdoc frame loads", JSON.stringify(frames.srcdoc));
    check(frames.blank && frames.blank.href === "about:blank", "an about:blank frame loads", JSON.stringify(frames.blank));
    for (const target of ["about:blank", "about:srcdoc"]) {
      await s.run("setTimeout(() => { location.href = arguments[0]; }, 0);", target);
      await sleep(3000);
      let state = null;
      await until(async () => {
        state = await s.run("return [location.href, document.title, !!window.__WEBVIEW__]").catch((e) => [String(e)]);
        return state && state[0].startsWith("app://localhost/") && state[2] ? true : undefined;
      });
      check(state && state[0].startsWith("app://localhost/") && state[1] === "Ombrevale Wallet" && state[2] === true,
        `the main frame does not stay on ${target}`, JSON.stringify(state));
    }
    const answer = await s.run("const done = arguments[0]; return window.__WEBVIEW__.invoke('no_such_command', {}).then(() => 'resolved', (e) => e);");
    check(answer === "Command no_such_command not found", "the page still reaches native afterwards", String(answer));
  } finally {
    await s.end();
  }
} catch (error) {
  check(false, "the program could be driven", error.stack || error.message);
} finally {
  driver.kill();
}

console.log(`${failures} failure(s)`);
process.exit(failures === 0 ? 0 : 1);
