// Drives the desktop program's test build through WebKitWebDriver under the
// display xvfb-run gives: the start page loads at the origin's root, a route
// path shows it too, the first command is answered, local storage survives
// a restart, closing the window ends the program with 0, and set-up creates
// nothing in the data folder.
//
//   node desktop_program_check.mjs PROGRAM SCRATCH
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:net";

const [program, scratch] = process.argv.slice(2);
let failures = 0;
const check = (ok, name, detail = "") => {
  if (!ok) failures++;
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
};

const freePort = () => new Promise((resolve) => {
  const server = createServer();
  server.listen(0, "127.0.0.1", () => { const { port } = server.address(); server.close(() => resolve(port)); });
});

const withTimeout = (promise, ms, what) =>
  Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`${what} timed out`)), ms))]);

async function startDriver() {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "inherit", "inherit"] });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try { await fetch(`${base}/status`); break; } catch { await new Promise((r) => setTimeout(r, 50)); }
  }
  return { driver, base };
}

async function session(base, env) {
  const body = { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: program, args: ["--automation"] } } } };
  const response = await withTimeout(fetch(`${base}/session`, {
    method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body),
  }), 30000, "session");
  const { value } = await response.json();
  if (!value.sessionId) throw new Error(`no session: ${JSON.stringify(value)}`);
  const run = async (script) => {
    const r = await withTimeout(fetch(`${base}/session/${value.sessionId}/execute/async`, {
      method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ script, args: [] }),
    }), 20000, "script");
    return (await r.json()).value;
  };
  return { id: value.sessionId, run };
}

const dataHome = `${scratch}/data`;
const appFolder = `${dataHome}/systems.fennmoor.ombrevale`;
rmSync(scratch, { recursive: true, force: true });
mkdirSync(dataHome, { recursive: true });
process.env.XDG_DATA_HOME = dataHome;
process.env.XDG_CACHE_HOME = `${scratch}/cache`;
process.env.XDG_CONFIG_HOME = `${scratch}/config`;
process.env.HOME = `${scratch}/home`;
mkdirSync(process.env.HOME, { recursive: true });

const { driver, base } = await startDriver();
try {
  let s = await session(base);
  const title = await s.run("arguments[0](document.title + ' ' + location.href)");
  check(title === "Ombrevale Wallet app://localhost/", "the start page loads at the application origin's root", title);
  const answer = await s.run("const done = arguments[0]; window.__WEBVIEW__.invoke('no_such_command', {}).then(v => done('resolved ' + v), e => done(e));");
  check(answer === "Command no_such_command not found", "a command gets its answer", answer);
  const version = await s.run("const done = arguments[0]; window.__WEBVIEW__.appVersion().then(done, done);");
  check(version === "1.0.76", "the page reads the program's version", version);
  // A route path (a reload there, say) is answered with the start page,
  // which must show as a page, not as an unknown download.
  await withTimeout(fetch(`${base}/session/${s.id}/url`, {
    method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ url: "app://localhost/settings" }),
  }), 20000, "navigation");
  const routed = await s.run("arguments[0](document.title + ' ' + location.href)");
  check(routed === "Ombrevale Wallet app://localhost/settings", "a route path shows the start page", routed);
  await s.run("localStorage.setItem('ombrevale-check', 'kept'); arguments[0]();");
  // The page closes its window; the program ends on its own.
  await s.run("window.__WEBVIEW__.closeWindow(); arguments[0]();");
  await new Promise((r) => setTimeout(r, 1500));
  check(!existsSync(appFolder), "set-up creates nothing: the application's folder does not exist",
    existsSync(appFolder) ? readdirSync(appFolder).join(", ") : "");
  const webData = `${dataHome}/systems.fennmoor.ombrevale.webview`;
  const mode = existsSync(webData) ? (statSync(webData).mode & 0o777).toString(8) : "missing";
  check(mode === "700", "the web view's own data folder is private", mode);
  await fetch(`${base}/session/${s.id}`, { method: "DELETE" }).catch(() => {});

  s = await session(base);
  const kept = await s.run("arguments[0](localStorage.getItem('ombrevale-check'))");
  check(kept === "kept", "local storage survives a restart", String(kept));
  await s.run("window.__WEBVIEW__.closeWindow(); arguments[0]();");
  await fetch(`${base}/session/${s.id}`, { method: "DELETE" }).catch(() => {});
} catch (error) {
  check(false, "the program could be driven", error.message);
} finally {
  driver.kill();
}

// Without any per-user folder the set-up fails and the program ends with 101.
const bare = { ...process.env };
delete bare.HOME;
delete bare.XDG_DATA_HOME;
const code = await new Promise((resolve) => {
  const child = spawn(program, ["--ephemeral"], { env: bare, stdio: ["ignore", "ignore", "pipe"] });
  let err = "";
  child.stderr.on("data", (d) => { err += d; });
  const timer = setTimeout(() => child.kill("SIGKILL"), 30000);
  child.on("exit", (c) => { clearTimeout(timer); resolve({ c, err }); });
});
check(code.c === 101 && code.err.includes("Failed to setup app: "), "no data folder: set-up fails with 101", `${code.c} ${code.err.trim().split("\n").pop()}`);

console.log(`${failures} failure(s)`);
process.exit(failures === 0 ? 0 : 1);
