// The secret clipboard of the desktop program's test build, through
// WebKitWebDriver under the display xvfb-run gives, read back with xclip
// from the display's clipboard:
// - a copy from page script without a click or key press of the user's is
//   refused and leaves what the user had copied, also from a handler of a
//   synthetic click or key press, after the page posted an input report of
//   its own making, and 2,000 times over;
// - a real click (WebDriver's is a real input event to WebKit), or Enter or
//   Space on the focused button, copies once: a second copy after it is
//   refused; typing into a field lets the page copy nothing;
// - a copy while no wallet is unlocked is refused;
// - the copied secret is off the clipboard within 2 s of every kind of
//   lock: lock_wallet, switch_wallet, import_watch_only_wallet, the idle
//   lock, the end of the web process and the window's close.
//
//   node secret_clipboard_check.mjs PROGRAM SCRATCH
import { execFileSync } from "node:child_process";
import { mkdirSync, rmSync } from "node:fs";
import { CALL_LIMIT, SESSION_LIMIT, programProcesses, sleep, startDriver, withTimeout } from "./driver.mjs";

const [program, scratch] = process.argv.slice(2);
let failures = 0;
const check = (ok, name, detail = "") => {
  if (!ok) failures++;
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
};

const NEEDS_INPUT = "copy refused: a secret is copied only right after the user's own click or key press";
const NEEDS_WALLET = "copy refused: no wallet is unlocked";
const PASSWORD = "Clipboard-Check-Passphrase-2026!";

// The display's clipboard, "" when it holds nothing.
const clipboard = () => {
  try {
    return execFileSync("xclip", ["-selection", "clipboard", "-o"], { timeout: 5000, stdio: ["ignore", "pipe", "ignore"] }).toString();
  } catch {
    return "";
  }
};
// What the user copied elsewhere: xclip keeps it until another takes the clipboard.
const userCopies = (text) => execFileSync("xclip", ["-selection", "clipboard", "-i"], { input: text, timeout: 5000, stdio: ["pipe", "ignore", "ignore"] });
// Whether the clipboard comes to satisfy `test` within ms (polled, so the
// bound is a ceiling, not a wait).
const clipboardBecomes = async (test, ms) => {
  for (const end = Date.now() + ms; ; await sleep(100)) {
    if (test(clipboard())) return true;
    if (Date.now() > end) return false;
  }
};


async function session(base, args) {
  const post = (path, payload) => withTimeout(fetch(`${base}${path}`, {
    method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(payload),
  }), CALL_LIMIT, path).then((r) => r.json()).then((r) => r.value);
  const value = await withTimeout(post("/session", { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: program, args: ["--automation", ...args] } } } }), SESSION_LIMIT, "session");
  if (!value.sessionId) throw new Error(`no session: ${JSON.stringify(value)}`);
  const at = `/session/${value.sessionId}`;
  const run = (script) => post(`${at}/execute/async`, { script, args: [] });
  const invoke = (command, args = {}) => run(`const done = arguments[0]; window.__WEBVIEW__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}).then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e) }));`);
  // Page script's own copy, with no input of the user's.
  const scriptCopy = (text) => run(`const done = arguments[0]; window.__WEBVIEW__.copySecret(${JSON.stringify(text)}).then(() => done("copied"), (e) => done(String(e)));`);
  // A button on top of the page that copies each of window.__copy's texts
  // when clicked, recording each outcome.
  const installButton = () => run(`
    document.getElementById("copy-probe")?.remove();
    const b = document.createElement("button");
    b.id = "copy-probe";
    b.textContent = "Copy";
    b.style = "position:fixed;top:0;left:0;width:160px;height:60px;z-index:2147483647";
    window.__copy = [];
    window.__outcomes = [];
    const copy = () => { for (const text of window.__copy) window.__WEBVIEW__.copySecret(text).then(() => window.__outcomes.push("copied " + text), (e) => window.__outcomes.push(String(e))); };
    b.addEventListener("click", copy);
    document.documentElement.appendChild(b);
    arguments[0]();`);
  const outcomes = async (count) => {
    for (let i = 0; i < 200; i++) {
      const seen = await run("arguments[0](window.__outcomes || [])");
      if (Array.isArray(seen) && seen.length >= count) return seen;
      await sleep(50);
    }
    return run("arguments[0](window.__outcomes || [])");
  };
  // The user clicks the button, which copies `texts` one after the other.
  const click = async (...texts) => {
    await run(`window.__copy = ${JSON.stringify(texts)}; window.__outcomes = []; arguments[0]();`);
    const found = await post(`${at}/element`, { using: "css selector", value: "#copy-probe" });
    await post(`${at}/element/${Object.values(found)[0]}/click`, {});
    return outcomes(texts.length);
  };
  // The user presses `key` on the focused button, which clicks it.
  const press = async (text, key) => {
    await run(`window.__copy = [${JSON.stringify(text)}]; window.__outcomes = []; document.getElementById("copy-probe").focus(); arguments[0]();`);
    await post(`${at}/actions`, { actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }] });
    return outcomes(1);
  };
  // The user types into a field of the page's.
  const typeIntoField = async (text) => {
    await run(`document.getElementById("type-probe")?.remove(); const field = document.createElement("input"); field.id = "type-probe"; field.style = "position:fixed;top:80px;left:0;z-index:2147483647"; document.documentElement.appendChild(field); arguments[0]();`);
    const found = await post(`${at}/element`, { using: "css selector", value: "#type-probe" });
    await post(`${at}/element/${Object.values(found)[0]}/value`, { text });
  };
  const end = () => fetch(`${base}${at}`, { method: "DELETE" }).catch(() => {});
  return { run, invoke, scriptCopy, installButton, click, press, typeIntoField, end };
}

rmSync(scratch, { recursive: true, force: true });
for (const folder of ["data", "cache", "config", "home"]) mkdirSync(`${scratch}/${folder}`, { recursive: true });
process.env.XDG_DATA_HOME = `${scratch}/data`;
process.env.XDG_CACHE_HOME = `${scratch}/cache`;
process.env.XDG_CONFIG_HOME = `${scratch}/config`;
process.env.HOME = `${scratch}/home`;

const { driver, base, printed, waitFor } = await startDriver();
try {
  // A limit far beyond the test: whatever clears the clipboard here is a lock.
  const s = await session(base, ["--ephemeral", "--step-clock-on-sigusr2", "--report-window-close", "--report-page-loads", "--secret-clipboard-ms=3600000"]);
  await s.installButton();

  // No wallet yet: even a real click copies nothing.
  userCopies("the user's own address");
  const locked = await s.click("secret while locked");
  check(locked.length === 1 && locked[0] === NEEDS_WALLET, "a copy while no wallet is unlocked is refused", JSON.stringify(locked));
  check(clipboard() === "the user's own address", "and leaves what the user copied", clipboard());

  const created = await s.invoke("create_wallet", { password: PASSWORD, passwordConfirmation: PASSWORD, walletName: "Clipboard" });
  const wallet = created?.v?.wallet?.wallet_id;
  if (created?.ok) {
    const c = created.v;
    await s.invoke("verify_recovery_words", { walletId: wallet, indices: c.verification_indices, words: c.verification_indices.map((i) => c.recovery_words[i - 1]) });
  }
  const unlock = async (on = s) => (await on.invoke("unlock_wallet", { walletId: wallet, password: PASSWORD }))?.ok === true;
  const state = async () => (await s.invoke("security_status"))?.v?.state;
  check((await state()) === "UNLOCKED", "a wallet is unlocked", created?.ok ? "" : JSON.stringify(created));

  // Page script alone, however it goes about it, copies nothing.
  const direct = await s.scriptCopy("bc1q-attacker");
  check(direct === NEEDS_INPUT, "page script's own copy is refused with a clear error", direct);
  const synthetic = await s.run(`const done = arguments[0];
    const copies = [];
    const copy = () => copies.push(window.__WEBVIEW__.copySecret("bc1q-attacker").then(() => "copied", String));
    const field = document.createElement("input");
    document.documentElement.appendChild(field);
    field.addEventListener("click", copy);
    field.addEventListener("keydown", copy);
    field.addEventListener("pointerdown", copy);
    field.click();
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    field.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));
    field.remove();
    Promise.all(copies).then(done);`);
  check(synthetic.length === 3 && synthetic.every((o) => o === NEEDS_INPUT), "a copy in the page's handler of its own click(), key press or pointer press is refused", JSON.stringify(synthetic));
  // Nor by posting the bridge's input report itself.
  const forged = await s.run(`const done = arguments[0];
    document.addEventListener("webview:reply", (event) => { const reply = JSON.parse(event.detail); if (reply.id === 987654) done(reply.error); });
    document.dispatchEvent(new CustomEvent("webview:request", { detail: "987654\\n" + JSON.stringify({ kind: "user_input" }) }));`);
  const afterForged = await s.scriptCopy("bc1q-attacker");
  check(forged === "unknown request" && afterForged === NEEDS_INPUT, "the page cannot report an input of its own making", `${forged} / ${afterForged}`);
  const flood = await s.run("const done = arguments[0]; Promise.allSettled(Array.from({ length: 2000 }, () => window.__WEBVIEW__.copySecret('bc1q-attacker'))).then((r) => done(r.filter((o) => o.status === 'rejected' && o.reason === " + JSON.stringify(NEEDS_INPUT) + ").length));");
  check(flood === 2000, "2,000 copies from page script are all refused", String(flood));
  check(clipboard() === "the user's own address", "what the user copied is still on the clipboard", clipboard());

  // The user's click copies once; a second copy after it is refused.
  const twice = await s.click("secret one", "secret two");
  check(twice.length === 2 && twice[0] === "copied secret one" && twice[1] === NEEDS_INPUT, "a real click copies once; a second copy after it is refused", JSON.stringify(twice));
  check(clipboard() === "secret one", "the clicked copy is on the clipboard", clipboard());
  const after = await s.scriptCopy("bc1q-attacker");
  check(after === NEEDS_INPUT && clipboard() === "secret one", "page script cannot copy on the click the user spent", after);
  for (const [name, key] of [["Enter", "\uE007"], ["Space", " "]]) {
    const pressed = await s.press(`secret ${name}`, key);
    check(pressed.length === 1 && pressed[0] === `copied secret ${name}` && clipboard() === `secret ${name}`, `${name} on the focused button copies`, JSON.stringify(pressed));
  }
  // Typing is no click: the page gets no copy out of the user's key presses in a field.
  await s.typeIntoField("bc1q typed by the user");
  const whileTyping = await s.scriptCopy("bc1q-attacker");
  check(whileTyping === NEEDS_INPUT && clipboard() === "secret Space", "key presses in a field let the page copy nothing", whileTyping);

  // Every kind of lock takes the copied secret off the clipboard within 2 s.
  const { main, web } = programProcesses(driver, program);
  const locks = [
    ["lock_wallet", () => s.invoke("lock_wallet")],
    ["switch_wallet", () => s.invoke("switch_wallet", { walletId: wallet })],
    ["import_watch_only_wallet", () => s.invoke("import_watch_only_wallet", { source: "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx", sourceFormat: "address", network: "signet", walletName: "Watched" })],
    ["the idle lock", () => { for (const pid of main) process.kill(Number(pid), "SIGUSR2"); }],
  ];
  for (const [kind, lock] of locks) {
    const unlocked = (await state()) === "UNLOCKED" || (await unlock());
    const copied = await s.click(`secret before ${kind}`);
    check(unlocked && copied[0] === `copied secret before ${kind}` && clipboard() === `secret before ${kind}`, `${kind}: the secret is copied`, JSON.stringify(copied));
    await lock();
    check(await clipboardBecomes((text) => text === "", 2000), `${kind}: the clipboard is empty within 2 s`, clipboard());
    check((await state()) !== "UNLOCKED", `${kind}: the wallet is locked`);
  }

  check(await unlock(), "the wallet is unlocked again");
  const beforeCrash = await s.click("secret before the crash");
  check(beforeCrash[0] === "copied secret before the crash", "the secret is copied before the web process ends", JSON.stringify(beforeCrash));
  const mark = printed.length;
  for (const pid of web) process.kill(Number(pid), "SIGKILL");
  check(await clipboardBecomes((text) => text === "", 2000), "the end of the web process: the clipboard is empty within 2 s", clipboard());
  check((await waitFor(/^window web-process-terminated: /, mark)) === "window web-process-terminated: LOCKED", "the end of the web process: the wallet is locked");
  // The driver's session ends with the page's process; so does this program.
  await s.end();
  for (const pid of main) process.kill(Number(pid), "SIGTERM");

  // The window's close, in a program of its own: the page closes it with a
  // secret copied.
  const t = await session(base, ["--ephemeral", "--secret-clipboard-ms=3600000"]);
  await t.installButton();
  check(await unlock(t), "the next start unlocks the wallet");
  const beforeClose = await t.click("secret before the close");
  check(beforeClose[0] === "copied secret before the close", "the secret is copied before the window closes", JSON.stringify(beforeClose));
  await t.run("window.__WEBVIEW__.closeWindow(); arguments[0]();").catch(() => {});
  check(await clipboardBecomes((text) => text === "", 2000), "the window's close: the clipboard is empty within 2 s", clipboard());
  await t.end();
} catch (error) {
  check(false, "the program could be driven", error.message);
} finally {
  driver.kill();
}

console.log(`${failures} failure(s)`);
process.exit(failures === 0 ? 0 : 1);
