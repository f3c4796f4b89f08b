// The secret clipboard of the desktop program's test build, through
// WebKitWebDriver under the display xvfb-run gives, read back with xclip
// from the display's clipboard. The user's input is given as the display
// server delivers it (xdotool, through XTest); WebDriver only runs page
// script, since its own clicks and keys are made up inside WebKit:
// - page script alone copies nothing and leaves what the user had copied:
//   its own copy, a copy from a handler of a synthetic click or key press,
//   an input report of its own making, 2,000 copies, and every way of
//   making the engine itself click (a label's click() on its checkbox, a
//   synthetic Enter in a form field or on a button, Space on a button it
//   focused, also a hidden one), a click() from a timer, form.submit(), a
//   WebDriver click, and a copy made more than 5 s after the user's last
//   input;
// - a real click, or Enter or Space on the focused button, copies once: a
//   second copy after it is refused; letters, Tab, arrows and Enter or
//   Space with Ctrl or Alt let the page copy nothing;
// - a key counts once each time it goes down: a Space the page leaves
//   unhandled (which the engine hands back to the window) grants one copy,
//   and so does Space held down for 2 s, however often it repeats, also on
//   a list box whose popup each repeat opens or closes (taking the focus
//   from the page and giving it back);
// - the Enter that submits the unlock form grants no copy once the wallet
//   is unlocked; a real click after the unlock copies; a real click, or
//   Enter in the unlock form, made while locked grants no copy even to one
//   the page sends together with the unlock, right behind it;
// - the same real click on another window of the display (one laid over
//   the button), or a click or key press another client sends to the
//   window, lets the page copy nothing;
// - a copy while no wallet is unlocked is refused;
// - the copied secret leaves the clipboard at every kind of
//   lock: lock_wallet, switch_wallet, import_watch_only_wallet, the idle
//   lock, the end of the web process and the window's close.
//
//   node secret_clipboard_check.mjs PROGRAM SCRATCH
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, rmSync } from "node:fs";
import { CALL_LIMIT, HANG_LIMIT, SESSION_LIMIT, programProcesses, sleep, startDriver, withTimeout } from "./driver.mjs";

const [program, scratch] = process.argv.slice(2);
let failures = 0;
const check = (ok, name, detail = "") => {
  if (!ok) failures++;
  console.log(`${ok ? "PASS" : "FAIL"} ${name}${detail ? ": " + detail : ""}`);
};

const NEEDS_INPUT = "copy refused: a secret is copied only right after the user's own click, or Enter or Space, in the window";
const NEEDS_WALLET = "copy refused: no wallet is unlocked";
const PASSWORD = "Clipboard-Check-Passphrase-2026!";
// Where the page's copy button lies, in the window's pixels (the view fills
// the window and is not zoomed).
const BUTTON = { x: 80, y: 30 };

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
// Whether `probe` comes to answer true within ms (polled, so the bound is a
// ceiling, not a wait).
const becomes = async (probe, ms, every = 100) => {
  for (const end = Date.now() + ms; ; await sleep(every)) {
    if (await probe()) return true;
    if (Date.now() > end) return false;
  }
};
const clipboardBecomes = (test, ms) => becomes(() => test(clipboard()), ms);

// The display server's input, as the user's hand gives it: xdotool without
// a target window goes through XTest. With --window it sends the event
// itself (XSendEvent), which is only used where that is the point.
const xdotool = (...args) => execFileSync("xdotool", args, { timeout: 20000, stdio: ["ignore", "pipe", "pipe"] }).toString().trim();
// The visible top-level windows of process `pid`, or of the windows named `name`.
const windowsOf = (how, what) => {
  try {
    return xdotool("search", "--onlyvisible", how, String(what)).split("\n").filter(Boolean);
  } catch {
    return [];  // xdotool search answers 1 when it finds none
  }
};
const shownWindow = async (how, what) => {
  let found = [];
  await becomes(() => (found = windowsOf(how, what)).length > 0, 30000);
  if (found.length === 0) throw new Error(`no window of ${what}`);
  return found[0];
};

async function session(base, args, known) {
  const post = (path, payload) => withTimeout(fetch(`${base}${path}`, {
    method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(payload),
  }), CALL_LIMIT, path).then((r) => r.json()).then((r) => r.value);
  const value = await withTimeout(post("/session", { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: program, args: ["--automation", ...args] } } } }), SESSION_LIMIT, "session");
  if (!value.sessionId) throw new Error(`no session: ${JSON.stringify(value)}`);
  const at = `/session/${value.sessionId}`;
  const run = (script) => post(`${at}/execute/async`, { script, args: [] });
  const invoke = (command, args = {}) => run(`const done = arguments[0]; window.__WEBVIEW__.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)}).then((v) => done({ ok: true, v }), (e) => done({ ok: false, e: String(e) }));`);
  // This session's program, and its window.
  const pid = programProcesses(known.driver, program).main.find((p) => !known.pids.has(p));
  if (pid === undefined) throw new Error("the program's process was not found");
  known.pids.add(pid);
  const window = await shownWindow("--pid", pid);
  // Page script's own copy, with no input of the user's.
  const scriptCopy = (text) => run(`const done = arguments[0]; window.__WEBVIEW__.copySecret(${JSON.stringify(text)}).then(() => done("copied"), (e) => done(String(e)));`);
  // A button on top of the page that copies each of window.__copy's texts
  // when clicked, recording each outcome; the page's trusted key presses
  // are recorded too.
  const installButton = () => run(`
    document.getElementById("copy-probe")?.remove();
    const b = document.createElement("button");
    b.id = "copy-probe";
    b.textContent = "Copy";
    b.style = "position:fixed;top:0;left:0;width:160px;height:60px;z-index:2147483647";
    window.__copy = [];
    window.__outcomes = [];
    window.__keys = [];
    const copy = () => { for (const text of window.__copy) window.__WEBVIEW__.copySecret(text).then(() => window.__outcomes.push("copied " + text), (e) => window.__outcomes.push(String(e))); };
    b.addEventListener("click", copy);
    if (!window.__keysHeard) { window.__keysHeard = true; addEventListener("keydown", (e) => { if (e.isTrusted) window.__keys.push(e.key); }, true); }
    document.documentElement.appendChild(b);
    arguments[0]();`);
  const outcomes = async (count) => {
    let seen = [];
    await becomes(async () => (seen = await run("arguments[0](window.__outcomes || [])")).length >= count, 10000, 50);
    return seen;
  };
  // Sets what the button copies when clicked and focuses it.
  const arm = (texts) => run(`window.__copy = ${JSON.stringify(texts)}; window.__outcomes = []; window.__keys = []; document.getElementById("copy-probe").focus(); arguments[0]();`);
  // A real click at the button's place (where nothing may lie over it).
  const realClick = () => {
    xdotool("mousemove", "--window", window, String(BUTTON.x), String(BUTTON.y));
    xdotool("click", "1");
  };
  // The user clicks the button, which copies `texts` one after the other.
  const click = async (...texts) => {
    await arm(texts);
    realClick();
    return outcomes(texts.length);
  };
  // The user presses `key` on the focused button.
  const press = async (key, ...texts) => {
    await arm(texts);
    xdotool("windowfocus", "--sync", window);
    xdotool("key", key);
    return outcomes(texts.length);
  };
  // WebDriver's click on the button.
  const driverClick = async (...texts) => {
    await arm(texts);
    const found = await post(`${at}/element`, { using: "css selector", value: "#copy-probe" });
    await post(`${at}/element/${Object.values(found)[0]}/click`, {});
    return outcomes(texts.length);
  };
  // Page script does `way` (the body of an async function that may use
  // `stage`, an element of its own on the page), copying from every click
  // the page sees while it runs and once after it; answers whether one of
  // those clicks carried the engine's mark of a real one, and each copy's
  // outcome.
  const launder = (way) => run(`const done = arguments[0];
    const copies = [];
    let trusted = false;
    const copy = () => copies.push(window.__WEBVIEW__.copySecret("bc1q-attacker").then(() => "copied", String));
    const onClick = (event) => { trusted = trusted || event.isTrusted; copy(); };
    addEventListener("click", onClick, true);
    const stage = document.createElement("div");
    document.documentElement.appendChild(stage);
    // Focuses the stage's element matching the selector and strikes Enter or
    // Space on it, with every field the engine reads of a key event
    // (keyIdentifier is its own, older one).
    const strike = (selector, name) => {
      const target = stage.querySelector(selector);
      target.focus();
      const [key, keyIdentifier, code] = name === "Enter" ? ["Enter", "Enter", 13] : [" ", "U+0020", 32];
      for (const type of ["keydown", "keypress", "keyup"])
        target.dispatchEvent(new KeyboardEvent(type, { key, keyIdentifier, keyCode: code, which: code, charCode: type === "keypress" ? code : 0, bubbles: true, cancelable: true }));
    };
    (async () => { ${way} })().then(() => new Promise((resolve) => setTimeout(resolve, 100))).then(() => {
      copy();
      removeEventListener("click", onClick, true);
      stage.remove();
      return Promise.all(copies);
    }).then((outcomes) => done({ trusted, outcomes }), (error) => done({ trusted, outcomes: ["failed: " + String(error)] }));`);
  // A focused element of the page's that handles no key, so the engine
  // hands each key event back to the window; with `tag` "select", a list
  // box, which opens its popup on Space. On every trusted key down of
  // `key` (a repeat too) and on its key up, page script makes the engine
  // click (a label's click()) and tries a copy; the outcomes are kept by
  // event kind. A key down of "x" tries a copy too, kept as "end": its
  // outcome comes after every earlier one.
  const keyProbe = (key, tag = "div") => run(`
    document.getElementById("key-probe")?.remove();
    document.documentElement.style.overflow = "hidden";
    const probe = document.createElement(${JSON.stringify(tag)});
    probe.id = "key-probe";
    if (probe.localName === "select") probe.innerHTML = "<option>a</option><option>b</option>";
    probe.tabIndex = 0;
    probe.style = "position:fixed;top:120px;left:0;width:80px;height:40px;z-index:2147483647";
    document.documentElement.appendChild(probe);
    window.__keyOutcomes = { keydown: [], keyup: [], end: [] };
    const copy = (event) => {
      const end = event.key === "x" && event.type === "keydown";
      if (!event.isTrusted || (event.key !== ${JSON.stringify(key)} && !end)) return;
      const into = window.__keyOutcomes[end ? "end" : event.type];
      const stage = document.createElement("div");
      stage.innerHTML = '<label for="key-probe-box">x</label><input id="key-probe-box" type="checkbox" tabindex="-1">';
      document.documentElement.appendChild(stage);
      stage.querySelector("label").click();
      stage.remove();
      probe.focus();
      window.__WEBVIEW__.copySecret("bc1q-attacker").then(() => into.push("copied"), (e) => into.push(String(e)));
    };
    probe.addEventListener("keydown", copy);
    probe.addEventListener("keyup", copy);
    probe.focus();
    arguments[0]();`);
  // The probe's outcomes once its key's release (or, with `end`, an "x"
  // after it) has had its copy: the replies come in order, so every key
  // down's is in by then.
  const keyOutcomes = async (end = false) => {
    let seen = { keydown: [], keyup: [], end: [] };
    await becomes(async () => (seen = await run("arguments[0](window.__keyOutcomes)"))[end ? "end" : "keyup"].length > 0, 30000, 50);
    return seen;
  };
  const end = () => fetch(`${base}${at}`, { method: "DELETE" }).catch(() => {});
  return { window, run, invoke, scriptCopy, installButton, arm, realClick, click, press, driverClick, outcomes, launder, keyProbe, keyOutcomes, end };
}

// What page script does to make the engine click for it, and whether the
// engine marks that click as real. Each way was once enough for a copy.
const LABEL_CLICK = `stage.innerHTML = '<label id="lab" for="cb">x</label><input id="cb" type="checkbox">';
  stage.querySelector("#lab").click();`;
const WAYS = [
  ["label.click() on a checkbox's label", true, LABEL_CLICK],
  ["a synthetic Enter in a form field (implicit submission)", true,
    `stage.innerHTML = '<form method="dialog"><input name="q"><button type="submit">Go</button></form>';
    stage.querySelector("form").addEventListener("submit", (event) => event.preventDefault());
    strike("input", "Enter");`],
  ["a synthetic Enter on a button", true, `stage.innerHTML = '<button type="button">Go</button>'; strike("button", "Enter");`],
  ["Space on a button the page focused", true, `stage.innerHTML = '<button type="button">Go</button>'; strike("button", "Space");`],
  ["a focused hidden button and a synthetic Space", true,
    `stage.innerHTML = '<button type="button" style="position:fixed;left:-1000px;opacity:0">Go</button>'; strike("button", "Space");`],
  ["click() from a timer", false,
    `stage.innerHTML = '<button type="button">Go</button>';
    await new Promise((resolve) => setTimeout(() => { stage.querySelector("button").click(); resolve(); }, 200));`],
  ["form.submit()", false,
    `stage.innerHTML = '<form method="dialog"><button type="submit">Go</button></form>';
    stage.querySelector("form").submit();`],
];
// Keys that never count, each pressed for real with the button focused:
// the page hears the key and then tries its copy.
const KEYS = [["a letter", "a"], ["an arrow", "Right"], ["Enter with Ctrl", "ctrl+Return"], ["Space with Alt", "alt+space"], ["Tab", "Tab"]];
const refusedAll = (outcome) => outcome.outcomes.length > 0 && outcome.outcomes.every((o) => o === NEEDS_INPUT);

rmSync(scratch, { recursive: true, force: true });
for (const folder of ["data", "cache", "config", "home"]) mkdirSync(`${scratch}/${folder}`, { recursive: true });
process.env.XDG_DATA_HOME = `${scratch}/data`;
process.env.XDG_CACHE_HOME = `${scratch}/cache`;
process.env.XDG_CONFIG_HOME = `${scratch}/config`;
process.env.HOME = `${scratch}/home`;

const { driver, base, printed, waitFor } = await startDriver();
const known = { driver, pids: new Set() };
let other;
try {
  // A limit far beyond the test: whatever clears the clipboard here is a lock.
  const s = await session(base, ["--ephemeral", "--step-clock-on-sigusr2", "--report-window-close", "--report-page-loads", "--secret-clipboard-ms=3600000"], known);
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
  const synthetic = await s.launder(`const field = document.createElement("input");
    stage.appendChild(field);
    field.addEventListener("keydown", copy);
    field.addEventListener("pointerdown", copy);
    field.click();
    field.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    field.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true }));`);
  check(synthetic.outcomes.length === 4 && refusedAll(synthetic), "a copy in the page's handler of its own click(), key press or pointer press is refused", JSON.stringify(synthetic));
  // Nor by posting the bridge's click report itself.
  const forged = await s.run(`const done = arguments[0];
    document.addEventListener("webview:reply", (event) => { const reply = JSON.parse(event.detail); if (reply.id === 987654) done(reply.error); });
    document.dispatchEvent(new CustomEvent("webview:request", { detail: "987654\\n" + JSON.stringify({ kind: "page_click" }) }));`);
  const afterForged = await s.scriptCopy("bc1q-attacker");
  check(forged === "unknown request" && afterForged === NEEDS_INPUT, "the page cannot report a click of its own making", `${forged} / ${afterForged}`);
  const flood = await s.run("const done = arguments[0]; Promise.allSettled(Array.from({ length: 2000 }, () => window.__WEBVIEW__.copySecret('bc1q-attacker'))).then((r) => done(r.filter((o) => o.status === 'rejected' && o.reason === " + JSON.stringify(NEEDS_INPUT) + ").length));");
  check(flood === 2000, "2,000 copies from page script are all refused", String(flood));
  for (const [name, engineClicks, way] of WAYS) {
    const outcome = await s.launder(way);
    const marked = !engineClicks || outcome.trusted;
    check(marked && refusedAll(outcome), `${name}: no copy`, JSON.stringify(outcome));
  }
  const byDriver = await s.driverClick("secret by WebDriver");
  check(byDriver.length === 1 && byDriver[0] === NEEDS_INPUT, "a WebDriver click, made up inside WebKit, lets the page copy nothing", JSON.stringify(byDriver));
  check(clipboard() === "the user's own address", "what the user copied is still on the clipboard", clipboard());

  // The user's click copies once; a second copy after it is refused.
  const twice = await s.click("secret one", "secret two");
  check(twice.length === 2 && twice[0] === "copied secret one" && twice[1] === NEEDS_INPUT, "a real click copies once; a second copy after it is refused", JSON.stringify(twice));
  check(clipboard() === "secret one", "the clicked copy is on the clipboard", clipboard());
  const after = await s.launder(LABEL_CLICK);
  check(refusedAll(after) && clipboard() === "secret one", "page script cannot copy on the click the user spent", JSON.stringify(after));
  for (const [name, key] of [["Enter", "Return"], ["Space", "space"]]) {
    const pressed = await s.press(key, `secret ${name}`, `secret ${name} again`);
    check(pressed.length === 2 && pressed[0] === `copied secret ${name}` && pressed[1] === NEEDS_INPUT && clipboard() === `secret ${name}`,
      `${name} on the focused button copies once`, JSON.stringify(pressed));
  }
  for (const [name, key] of KEYS) {
    await s.press(key);
    const heard = await becomes(async () => (await s.run("arguments[0](window.__keys.length)")) > 0, 10000);
    const outcome = await s.launder(LABEL_CLICK);
    check(heard && refusedAll(outcome), `${name}, pressed by the user, lets the page copy nothing`, JSON.stringify(outcome));
  }
  // Typing in a field lets the page copy nothing either.
  await s.run(`document.getElementById("type-probe")?.remove(); const field = document.createElement("input"); field.id = "type-probe"; field.style = "position:fixed;top:80px;left:0;z-index:2147483647"; document.documentElement.appendChild(field); field.focus(); arguments[0]();`);
  xdotool("windowfocus", "--sync", s.window);
  xdotool("type", "--delay", "20", "bc1qtyped");
  const typed = await becomes(async () => (await s.run(`arguments[0](document.getElementById("type-probe").value)`)) === "bc1qtyped", 10000);
  const whileTyping = await s.launder(LABEL_CLICK);
  check(typed && refusedAll(whileTyping) && clipboard() === "secret Space", "typing in a field lets the page copy nothing", JSON.stringify(whileTyping));
  // One key down, one copy: neither the engine handing back a Space the
  // page left unhandled nor a held Space's auto-repeat counts again.
  await s.keyProbe(" ");
  xdotool("windowfocus", "--sync", s.window);
  xdotool("key", "space");
  const unhandled = await s.keyOutcomes();
  check(unhandled.keydown.length === 1 && unhandled.keydown[0] === "copied" && unhandled.keyup.every((o) => o === NEEDS_INPUT),
    "a Space the page leaves unhandled grants one copy", JSON.stringify(unhandled));
  await s.keyProbe(" ");
  xdotool("windowfocus", "--sync", s.window);
  xdotool("keydown", "space");
  await sleep(2000);  // the user holds the key down
  xdotool("keyup", "space");
  const held = await s.keyOutcomes();
  const copiesHeld = [...held.keydown, ...held.keyup].filter((o) => o === "copied").length;
  check(held.keydown.length > 2 && held.keydown[0] === "copied" && copiesHeld === 1,
    "Space held for 2 s grants one copy however often it repeats", `${held.keydown.length} key downs: ${JSON.stringify(held)}`);
  // The list box's popup takes the focus from the page and its repeats
  // close it, so the page hears the held key go down again and again.
  await s.keyProbe(" ", "select");
  xdotool("windowfocus", "--sync", s.window);
  xdotool("keydown", "space");
  await sleep(2000);
  xdotool("keyup", "space");
  // The release may have gone to the popup: Escape closes it if it is open.
  xdotool("key", "Escape", "x");
  const heldOnList = await s.keyOutcomes(true);
  const copiesOnList = [...heldOnList.keydown, ...heldOnList.keyup].filter((o) => o === "copied").length;
  check(heldOnList.keydown.length > 2 && heldOnList.keydown[0] === "copied" && copiesOnList === 1,
    "Space held for 2 s on a list box whose popup its repeats open and close grants one copy", `${heldOnList.keydown.length} key downs: ${JSON.stringify(heldOnList)}`);
  await s.run(`document.getElementById("key-probe")?.remove(); document.documentElement.style.overflow = ""; arguments[0]();`);
  // An input is worth nothing 5 s on.
  const unspent = await s.click();
  await sleep(5500);
  const saved = await s.launder(LABEL_CLICK);
  check(unspent.length === 0 && refusedAll(saved), "a copy more than 5 s after the user's click is refused", JSON.stringify(saved));

  // The control: the same real click, on another window laid over the
  // button, and a click and key press that another client sends to the
  // program's window, grant nothing; the real click on the button does.
  other = spawn("xmessage", ["-geometry", "300x200+0+0", "another program"], { stdio: "ignore" });
  const otherWindow = await shownWindow("--name", "^xmessage$");
  await s.arm(["secret through the other window"]);
  s.realClick();
  await sleep(500);
  const overOther = await s.launder(LABEL_CLICK);
  check(refusedAll(overOther) && (await s.outcomes(0)).length === 0, "a real click on another window at the button's place lets the page copy nothing", JSON.stringify(overOther));
  xdotool("windowfocus", "--sync", otherWindow);
  xdotool("click", "--window", s.window, "1");
  xdotool("key", "--window", s.window, "Return");
  const sent = await s.launder(LABEL_CLICK);
  check(refusedAll(sent), "a click and Enter that another client sends to the window let the page copy nothing", JSON.stringify(sent));
  other.kill();
  check(await becomes(() => windowsOf("--name", "^xmessage$").length === 0, 30000), "the other window is gone");
  const control = await s.click("secret after the control");
  check(control.length === 1 && control[0] === "copied secret after the control" && clipboard() === "secret after the control", "the same real click on the button copies", JSON.stringify(control));

  // The lock screen's Enter: the user presses it in the password field and
  // the form's submission unlocks the wallet; page script then makes the
  // engine click and tries a copy, which the Enter must not pay for.
  await s.invoke("lock_wallet");
  check((await state()) === "LOCKED", "the wallet is locked for the unlock form");
  await s.run(`document.getElementById("unlock-probe")?.remove();
    const form = document.createElement("form");
    form.id = "unlock-probe";
    form.style = "position:fixed;top:200px;left:0;z-index:2147483647";
    form.innerHTML = '<input type="password" name="password"><button type="submit">Unlock</button><label for="unlock-probe-box">x</label><input id="unlock-probe-box" type="checkbox">';
    form.elements.password.value = ${JSON.stringify(PASSWORD)};
    window.__unlocked = null;
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      window.__WEBVIEW__.invoke("unlock_wallet", { walletId: ${JSON.stringify(wallet)}, password: form.elements.password.value })
        .then(() => { form.querySelector("label").click(); return window.__WEBVIEW__.copySecret("bc1q-attacker").then(() => "copied", String); })
        .then((copy) => { window.__unlocked = { copy }; }, (e) => { window.__unlocked = { error: String(e) }; });
    });
    document.documentElement.appendChild(form);
    form.elements.password.focus();
    arguments[0]();`);
  xdotool("windowfocus", "--sync", s.window);
  xdotool("key", "Return");
  let unlocked = null;
  await becomes(async () => (unlocked = await s.run("arguments[0](window.__unlocked)")) !== null, 60000);
  check(unlocked?.copy === NEEDS_INPUT && (await state()) === "UNLOCKED", "the Enter that submits the unlock form grants no copy after the unlock", JSON.stringify(unlocked));
  await s.run(`document.getElementById("unlock-probe")?.remove(); arguments[0]();`);
  const afterUnlock = await s.click("secret after the unlock");
  check(afterUnlock.length === 1 && afterUnlock[0] === "copied secret after the unlock" && clipboard() === "secret after the unlock",
    "a real click after the unlock copies", JSON.stringify(afterUnlock));

  // Input made while the wallet is locked pays for no copy once it is
  // unlocked, not even when the page sends its copy right behind the
  // unlock, without waiting for the answer. On the user's input the page
  // sends two slow requests (each derives a key) and then the copy: the
  // second request and the copy arrive while the first runs, and are then
  // handled one right after the other, with none of the program's own
  // queued work in between (where a forgetting left for later came after
  // the copy). The program takes the page's messages in order, so the copy
  // is handled after the unlock however the timing falls. With the wallet
  // locked the first request is a new wallet's creation, which opens no
  // session, and the second the unlock. The control, with the wallet
  // unlocked, lists the wallets and unlocks it again (which opens no new
  // session) and copies: one key derivation in all, so that its copy comes
  // well within the 5 s the click is worth on a busy machine too. The
  // input is a real click, or Enter in the unlock form's password field
  // (the form's submission sends the requests).
  const createArgs = { password: PASSWORD, passwordConfirmation: PASSWORD, walletName: "Slow" };
  const unlockArgs = { walletId: wallet, password: PASSWORD };
  const RACES = [
    ["the control: with the wallet unlocked, a real click, then a listing, an unlock and a copy sent together", false, "click",
      [["list_local_wallets", {}], ["unlock_wallet", unlockArgs]], "copied"],
    ["a real click while locked, then the unlock and a copy sent together", true, "click",
      [["create_wallet", createArgs], ["unlock_wallet", unlockArgs]], NEEDS_INPUT],
    ["Enter in the unlock form while locked, then the unlock and a copy sent together", true, "enter",
      [["create_wallet", createArgs], ["unlock_wallet", unlockArgs]], NEEDS_INPUT],
  ];
  for (const [name, locked, way, requests, expected] of RACES) {
    if (locked) await s.invoke("lock_wallet");
    const text = `secret in the race ${way} ${locked}`;
    await s.run(`document.getElementById("race-probe")?.remove();
      const form = document.createElement("form");
      form.id = "race-probe";
      form.style = "position:fixed;top:200px;left:0;z-index:2147483647";
      form.innerHTML = '<input type="password" name="password"><button type="submit">Unlock</button>';
      window.__race = null;
      const race = () => {
        const sent = ${JSON.stringify(requests)}.map(([command, args]) => window.__WEBVIEW__.invoke(command, args).then(() => "ok", String));
        sent.push(window.__WEBVIEW__.copySecret(${JSON.stringify(text)}).then(() => "copied", String));
        Promise.all(sent).then((outcomes) => { window.__race = outcomes; });
      };
      form.addEventListener("submit", (event) => { event.preventDefault(); race(); });
      if (${JSON.stringify(way)} === "click") addEventListener("click", (event) => { if (event.isTrusted) race(); }, { capture: true, once: true });
      document.documentElement.appendChild(form);
      arguments[0]();`);
    const before = await state();
    if (way === "click") {
      await s.arm([]);  // the button itself copies nothing
      s.realClick();
    } else {
      await s.run(`document.getElementById("race-probe").elements.password.focus(); arguments[0]();`);
      xdotool("windowfocus", "--sync", s.window);
      xdotool("key", "Return");
    }
    let outcomes = null;
    await becomes(async () => (outcomes = await s.run("arguments[0](window.__race)")) !== null, HANG_LIMIT);
    await s.run(`document.getElementById("race-probe")?.remove(); arguments[0]();`);
    const after = await state();
    check(before === (locked ? "LOCKED" : "UNLOCKED") && after === "UNLOCKED" && JSON.stringify(outcomes) === JSON.stringify(["ok", "ok", expected]) &&
      (expected !== "copied" || clipboard() === text), `${name}: ${expected === "copied" ? "the copy goes through" : "no copy"}`, JSON.stringify(outcomes));
  }

  // Every kind of lock takes the copied secret off the clipboard.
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
    check(await clipboardBecomes((text) => text === "", HANG_LIMIT), `${kind}: the clipboard is emptied`, clipboard());
    check((await state()) !== "UNLOCKED", `${kind}: the wallet is locked`);
  }

  check(await unlock(), "the wallet is unlocked again");
  const beforeCrash = await s.click("secret before the crash");
  check(beforeCrash[0] === "copied secret before the crash", "the secret is copied before the web process ends", JSON.stringify(beforeCrash));
  const mark = printed.length;
  for (const pid of web) process.kill(Number(pid), "SIGKILL");
  check(await clipboardBecomes((text) => text === "", HANG_LIMIT), "the end of the web process: the clipboard is emptied", clipboard());
  check((await waitFor(/^window web-process-terminated: /, mark)) === "window web-process-terminated: LOCKED", "the end of the web process: the wallet is locked");
  // The driver's session ends with the page's process; so does this program.
  await s.end();
  for (const pid of main) process.kill(Number(pid), "SIGTERM");
  await becomes(() => windowsOf("--pid", main[0]).length === 0, 30000);

  // The window's close, in a program of its own: the page closes it with a
  // secret copied.
  const t = await session(base, ["--ephemeral", "--secret-clipboard-ms=3600000"], known);
  await t.installButton();
  check(await unlock(t), "the next start unlocks the wallet");
  const beforeClose = await t.click("secret before the close");
  check(beforeClose[0] === "copied secret before the close", "the secret is copied before the window closes", JSON.stringify(beforeClose));
  await t.run("window.__WEBVIEW__.closeWindow(); arguments[0]();").catch(() => {});
  check(await clipboardBecomes((text) => text === "", HANG_LIMIT), "the window's close: the clipboard is emptied", clipboard());
  await t.end();
} catch (error) {
  check(false, "the program could be driven", error.message);
} finally {
  other?.kill();
  driver.kill();
}

console.log(`${failures} failure(s)`);
process.exit(failures === 0 ? 0 : 1);
