// Drives the desktop program's test build through WebKitWebDriver under the
// display xvfb-run gives: the start page loads at the origin's root, a route
// path shows it too, the first command is answered, local storage survives
// a restart, closing the window ends the program with 0, set-up creates
// nothing in the data folder, and an unknown argument is refused.
//
//   node desktop_program_check.mjs PROGRAM SCRATCH
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync } from "node:fs";
import { CALL_LIMIT, SESSION_LIMIT, programProcesses, startDriver, until, withTimeout } from "./driver.mjs";

const [program, scratch] = process.argv.slice(2);
let failures = 0;
const check = (ok, name, detail = "") => {
  if (!ok) failures++;
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
};

async function session(base, args = []) {
  const body = { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: program, args: ["--automation", ...args] } } } };
  const response = await withTimeout(fetch(`${base}/session`, {
    method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body),
  }), SESSION_LIMIT, "session");
  const { value } = await response.json();
  if (!value.sessionId) throw new Error(`no session: ${JSON.stringify(value)}`);
  const run = async (script) => {
    const r = await withTimeout(fetch(`${base}/session/${value.sessionId}/execute/async`, {
      method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify({ script, args: [] }),
    }), CALL_LIMIT, "script");
    return (await r.json()).value;
  };
  const post = (path, payload) => withTimeout(fetch(`${base}/session/${value.sessionId}${path}`, {
    method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(payload),
  }), CALL_LIMIT, path).then((r) => r.json()).then((r) => r.value);
  return { id: value.sessionId, run, post };
}

const invokeScript = (command, args) =>
  `const done = arguments[0]; window.__WEBVIEW__.invoke(${JSON.stringify(command)}, ${args})` +
  `.then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e) }));`;

// What a compromised page can still ask of the program: names that are not
// what they seem, requests too large or too deep, a flood of update checks,
// downloads, and a crash of its own process. (The context menu is checked
// with real mouse events in webview_gtk_check: WebDriver's right click
// opens none.)
async function hostilePage(base) {
  const downloads = `${scratch}/downloads`;
  mkdirSync(downloads, { recursive: true });
  const s = await session(base, ["--report-window-close", "--report-page-loads", `--download-dir=${downloads}`]);
  const { main, threads } = programProcesses(driver, program);
  check(main.length === 1, "the program's process is found", main.join(" "));

  for (const [name, shown] of [["security_status\u0000tail", "security_status\u0000tail"], ["security_status\ud800", "security_status\ufffd"], ["x\ud800y", "x\ufffdy"]]) {
    const r = await s.run(invokeScript(name, "{}"));
    check(r && !r.ok && r.e === `Command ${shown} not found`, `the name ${JSON.stringify(name)} is unknown and shown in full`, JSON.stringify(r));
  }

  const TOO_LARGE = "invoke refused: the request is larger than 16 MiB";
  const huge = await s.run(invokeScript("unlock_wallet", "new Uint8Array(100 * 1024 * 1024)"));
  check(huge && !huge.ok && huge.e === TOO_LARGE, "100 MiB of bytes are refused with a clear error", JSON.stringify(huge));
  const deep = await s.run(invokeScript("unlock_wallet", "(() => { let d = {}; for (let i = 0; i < 30000; i++) d = { d }; return d; })()"));
  check(deep && !deep.ok, "a request nested 30,000 deep settles with an error", JSON.stringify(deep).slice(0, 160));
  const alive = await s.run(invokeScript("security_status", "{}"));
  check(alive && alive.ok && alive.v.state === "LOCKED", "the page still answers after them", JSON.stringify(alive));

  // 500 update checks at once (no feed answers here): they share one
  // request, and the program does not keep a thread for each.
  const checks = await s.run("const done = arguments[0]; Promise.allSettled(Array.from({ length: 500 }, () => window.__WEBVIEW__.invoke('check_trusted_update'))).then((r) => done(r.length));");
  check(checks === 500, "500 concurrent update checks are all answered", String(checks));
  const count = main.length === 1 ? threads(main[0]) : NaN;
  check(count < 100, "the program holds no thread per update check", `${count} threads`);

  // Downloads: a blob the page made is saved (name cleaned, mode 0600);
  // another address is not.
  const before = printed.length;
  await s.run("const a = document.createElement('a'); a.href = URL.createObjectURL(new Blob(['{\"backup\":1}'])); a.download = '../.wallet.ombrevale-wallet-backup.json'; const b = document.createElement('a'); b.href = '/robots.txt'; b.download = 'robots.txt'; b.click(); setTimeout(() => { a.click(); arguments[0](); }, 500);");
  const saved = await waitFor(/^download saved: /, before);
  await new Promise((r) => setTimeout(r, 1000));
  const files = readdirSync(downloads);
  check(saved !== undefined && files.length === 1 && files[0] === "wallet.ombrevale-wallet-backup.json", "only the page's own blob is saved, under a cleaned name", files.join(" "));
  if (files.length === 1) {
    const mode = (statSync(`${downloads}/${files[0]}`).mode & 0o777).toString(8);
    check(mode === "600" && readFileSync(`${downloads}/${files[0]}`, "utf8") === '{"backup":1}', "the download is written whole with mode 0600", mode);
  }

  // A crashed web process: the wallet locks, the start page loads again.
  const created = await s.run(invokeScript("create_wallet", "{ password: 'Crash-Test-Passphrase-2026!', passwordConfirmation: 'Crash-Test-Passphrase-2026!', walletName: 'Crash' }"));
  if (created && created.ok) {
    const c = created.v;
    const words = c.verification_indices.map((i) => c.recovery_words[i - 1]);
    await s.run(invokeScript("verify_recovery_words", JSON.stringify({ walletId: c.wallet.wallet_id, indices: c.verification_indices, words })));
  }
  const unlocked = await s.run(invokeScript("security_status", "{}"));
  check(unlocked && unlocked.ok && unlocked.v.state === "UNLOCKED", "a wallet is unlocked before the crash", JSON.stringify(unlocked).slice(0, 200));
  const { web } = programProcesses(driver, program);
  const mark = printed.length;
  for (const pid of web) process.kill(Number(pid), "SIGKILL");
  check(web.length >= 1, "the web process is found and killed", web.join(" "));
  const locked = await waitFor(/^window web-process-terminated: /, mark);
  check(locked === "window web-process-terminated: LOCKED", "the wallet is locked when the web process ends", String(locked));
  const logged = printed.slice(mark).filter((line) => line.startsWith("webview: the web process"));
  check(logged.length === 1, "one line says so", logged.join(" | "));
  const reloaded = await waitFor(/^page loaded: app:\/\/localhost\/$/, mark);
  check(reloaded !== undefined, "the application page is loaded again", String(reloaded));
  // Ended again soon after: loaded again all the same, after a pause.
  const again = printed.length;
  for (const pid of programProcesses(driver, program).web) process.kill(Number(pid), "SIGKILL");
  const reloadedAgain = await waitFor(/^page loaded: app:\/\/localhost\/$/, again);
  check(reloadedAgain !== undefined, "a second crash soon after is recovered too", String(reloadedAgain));
  for (const pid of main) process.kill(Number(pid), "SIGTERM");
  await fetch(`${base}/session/${s.id}`, { method: "DELETE" }).catch(() => {});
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

const { driver, base, printed, waitFor } = await startDriver();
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
  }), CALL_LIMIT, "navigation");
  const routed = await s.run("arguments[0](document.title + ' ' + location.href)");
  check(routed === "Ombrevale Wallet app://localhost/settings", "a route path shows the start page", routed);
  await s.run("localStorage.setItem('ombrevale-check', 'kept'); arguments[0]();");
  // The page closes its window; the program ends on its own.
  await s.run("window.__WEBVIEW__.closeWindow(); arguments[0]();");
  // What the program leaves is read once it has ended.
  await until(() => (programProcesses(driver, program).main.length === 0 ? true : undefined));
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

  await hostilePage(base);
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

// An argument the test build does not know ends it at once with 2 and one
// line that names the argument (never its value) and the options there are.
const options = "--automation, --ephemeral, --developer-tools, --report-first-reply, " +
  "--report-window-close, --report-page-loads, --report-zoom, --download-dir=DIR, " +
  "--report-context-menu, --secret-clipboard-ms=N, --step-clock-on-sigusr2";
const refusals = [
  [["--ephemeral", "--data-dir=/tmp/elsewhere"], "unknown option --data-dir"],
  [["--download-dir"], "no value given for --download-dir"],
  [["--automation=yes"], "no value taken by --automation"],
  // A known option with a value it cannot read: its own line, no list.
  [["--secret-clipboard-ms=soon"], "--secret-clipboard-ms takes a whole number of milliseconds from 1 to 3600000", false],
];
for (const [args, what, listed = true] of refusals) {
  const refused = await new Promise((resolve) => {
    const child = spawn(program, args, { stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    child.stderr.on("data", (d) => { err += d; });
    const timer = setTimeout(() => child.kill("SIGKILL"), 30000);
    child.on("exit", (c) => { clearTimeout(timer); resolve({ c, err }); });
  });
  const line = `ombrevale-desktop-test: ${what}${listed ? `; the options are ${options}` : ""}\n`;
  check(refused.c === 2 && refused.err === line, `${args.join(" ")}: refused with one line`,
    `${refused.c} ${refused.err.trim()}`);
}

console.log(`${failures} failure(s)`);
process.exit(failures === 0 ? 0 : 1);
