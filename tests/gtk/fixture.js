// Drives the framework from the page side and reports every result to
// native through invoke("report"). Page errors are forwarded too: WebKit's
// console prints nothing here.
const api = window.__WEBVIEW__;
const report = (name, ok, detail) => api.invoke("report", { name, ok, detail: String(detail ?? "") });
window.addEventListener("error", (e) => report("page error", false, e.message));
window.addEventListener("unhandledrejection", (e) => report("unhandled rejection", false, e.reason));
const violations = [];
document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective + " " + e.blockedURI));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const settle = (p) => p.then((v) => ({ ok: true, v }), (e) => ({ ok: false, e }));

async function run() {
  const echo = await settle(api.invoke("echo", { a: 1, text: "é\u2028\"" }));
  await report("invoke resolves with the reply", echo.ok && echo.v.a === 1 && echo.v.text === "é\u2028\"" && Object.keys(echo.v).length === 2, JSON.stringify(echo));
  await report("the page world cannot post to native directly", !(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bridge), typeof window.webkit);
  const bytes = await settle(api.invoke("echo_bytes", new Uint8Array([1, 2, 255])));
  await report("raw bytes arrive marked as bytes", bytes.ok && JSON.stringify(bytes.v) === '{"bytes":true,"args":"AQL/"}', JSON.stringify(bytes));
  const later = await settle(api.invoke("echo_later", { n: 7 }));
  await report("a reply from another thread arrives", later.ok && later.v.n === 7, JSON.stringify(later));
  const failed = await settle(api.invoke("fail", {}));
  await report("a rejection is a plain string", !failed.ok && failed.e === "it failed", typeof failed.e + " " + failed.e);
  const dropped = await settle(api.invoke("drop", {}));
  await report("an unanswered reply rejects", !dropped.ok && dropped.e === "reply dropped", String(dropped.e));
  const droppedLater = await settle(api.invoke("drop_later", {}));
  await report("an unanswered reply released on another thread rejects", !droppedLater.ok && droppedLater.e === "reply dropped", String(droppedLater.e));
  const unknown = await settle(api.invoke("no_such_command", {}));
  await report("an unknown command is not found", !unknown.ok && unknown.e === "Command no_such_command not found", unknown.e);
  // Names are read with their length and matched byte for byte; one that
  // is not well-formed UTF-16 is unknown, shown with U+FFFD.
  for (const [name, shown] of [["echo\u0000tail", "echo\u0000tail"], ["echo\ud800", "echo\ufffd"], ["x\ud800y", "x\ufffdy"], ["Echo", "Echo"]]) {
    const named = await settle(api.invoke(name, { a: 1 }));
    await report(`the name ${JSON.stringify(name)} is not found and shown in full`, !named.ok && named.e === `Command ${shown} not found`, JSON.stringify(named));
  }

  // Bounded requests: over 16 MiB refused before native code; one that
  // cannot be serialised settles with an error.
  const TOO_LARGE = "invoke refused: the request is larger than 16 MiB";
  const huge = await settle(api.invoke("echo", new Uint8Array(100 * 1024 * 1024)));
  await report("100 MiB of bytes are refused in the page", !huge.ok && huge.e === TOO_LARGE, JSON.stringify(huge));
  const longText = await settle(api.invoke("echo", { text: "x".repeat(17 * 1024 * 1024) }));
  await report("a 17 MiB request is refused", !longText.ok && longText.e === TOO_LARGE, String(longText.e));
  const wideText = await settle(api.invoke("echo", { text: "\u00e9".repeat(9 * 1024 * 1024) }));
  await report("a request of 18 MiB in UTF-8 is refused by the bridge", !wideText.ok && wideText.e === TOO_LARGE, String(wideText.e));
  const someBytes = await settle(api.invoke("echo_bytes", new Uint8Array(3 * 1024 * 1024).fill(7)));
  await report("3 MiB of bytes arrive as Base64", someBytes.ok && someBytes.v.bytes === true && someBytes.v.args.length === 4 * 1024 * 1024 && someBytes.v.args.startsWith("BwcH"), someBytes.ok ? someBytes.v.args.length : String(someBytes.e));
  let deep = {};
  for (let i = 0; i < 30000; i++) deep = { d: deep };
  const deepCall = await settle(api.invoke("echo", deep));
  await report("a request nested 30,000 deep settles with an error", !deepCall.ok && typeof deepCall.e === "string", String(deepCall.e).slice(0, 120));
  const cyclic = {};
  cyclic.self = cyclic;
  const cyclicCall = await settle(api.invoke("echo", cyclic));
  await report("a cyclic request settles with an error", !cyclicCall.ok && String(cyclicCall.e).startsWith("invoke refused: the request cannot be serialised"), String(cyclicCall.e));
  const direct = new Promise((resolve) => {
    document.addEventListener("webview:reply", (e) => { const m = JSON.parse(e.detail); if (m.id === 999999) resolve(m); });
  });
  document.dispatchEvent(new CustomEvent("webview:request", { detail: "999999\n{\"kind\":" }));
  const directReply = await Promise.race([direct, sleep(3000).then(() => "no answer")]);
  await report("a malformed request is answered", directReply.ok === false && typeof directReply.error === "string", JSON.stringify(directReply));

  // The interface keeps data in the page's indexed database (the older
  // contact book it migrates), so the web view must offer one that works.
  const stored = await settle(new Promise((resolve, reject) => {
    if (typeof indexedDB === "undefined") { reject(new Error("no indexedDB")); return; }
    const open = indexedDB.open("fixture-db", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("s");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction("s", "readwrite");
      tx.objectStore("s").put({ n: 5 }, "k");
      tx.oncomplete = () => {
        const read = db.transaction("s").objectStore("s").get("k");
        read.onsuccess = () => { db.close(); indexedDB.deleteDatabase("fixture-db"); resolve(read.result); };
        read.onerror = () => reject(read.error);
      };
      tx.onabort = () => reject(tx.error);
    };
  }));
  await report("the page has a working indexed database", stored.ok && stored.v && stored.v.n === 5, stored.ok ? JSON.stringify(stored.v) : String(stored.e));

  const version = await settle(api.appVersion());
  await report("the app version", version.ok && version.v === "9.8.7", JSON.stringify(version));

  const received = [];
  const unlisten = await api.listen("native-security-change", (p) => received.push(p));
  await api.invoke("emit_from_thread", {});
  for (let i = 0; i < 50 && received.length === 0; i++) await sleep(20);
  await report("an emitted event reaches the page", received.length === 1 && received[0] === "IDLE_LOCKED", JSON.stringify(received));
  await unlisten();
  await api.invoke("emit_from_thread", {});
  await sleep(200);
  await report("unlisten stops delivery", received.length === 1, JSON.stringify(received));

  const inline = document.createElement("script");
  inline.textContent = "window.__inlineRan = true;";
  document.body.append(inline);
  await sleep(50);
  await report("an inline script is refused", window.__inlineRan === undefined, violations.join(", "));
  const style = document.createElement("div");
  style.setAttribute("style", "width: 37px");
  document.body.append(style);
  await report("inline styles are allowed", style.getBoundingClientRect().width === 37, style.getBoundingClientRect().width);
  const foreign = await settle(fetch("https://example.invalid/data"));
  await report("a fetch to a foreign origin fails", !foreign.ok, String(foreign.e));
  const robots = await fetch("/robots.txt");
  const robotsText = await robots.text();
  await report("robots.txt is served byte for byte", robotsText === "User-agent: *\nAllow: /\n" && robots.headers.get("content-type").startsWith("text/plain"), JSON.stringify(robotsText));
  const fallback = await (await fetch("/some/route")).text();
  await report("an unknown path serves the start page", fallback.includes("fixture.js"), fallback.slice(0, 60));
  const policy = robots.headers.get("content-security-policy");
  await report("the policy travels in a header", policy !== null && policy.startsWith("default-src 'self'"), policy);
  await report("the page is a secure context", window.isSecureContext && typeof crypto.randomUUID() === "string" && !!crypto.subtle, location.origin);

  const opened = window.open("https://example.com/", "_blank");
  await report("a new window is refused", opened === null, String(opened));

  const frameReport = new Promise((resolve) => {
    window.addEventListener("message", (e) => resolve(e.data), { once: true });
  });
  const frame = document.createElement("iframe");
  frame.setAttribute("sandbox", "allow-scripts");
  // A srcdoc document: no frame may load a page of the application's origin.
  frame.srcdoc = '<script src="app://localhost/frame.js"></script>';
  document.body.append(frame);
  const probe = await Promise.race([frameReport, sleep(5000).then(() => "no report from the frame")]);
  await report("a frame of another origin finds no way to invoke", typeof probe === "object" && probe.reached === false, JSON.stringify(probe));

  // Right-clicks, made natively: no menu on plain text, a link or an
  // image; the editing items in a text field (last, as its menu stays open).
  const para = document.createElement("p");
  para.textContent = "Plain text to right-click";
  const link = document.createElement("a");
  link.href = "https://127.0.0.1:9/file.bin";
  link.textContent = "a link to right-click";
  const image = document.createElement("img");
  image.src = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
  image.width = 40;
  image.height = 40;
  const field = document.createElement("input");
  field.value = "typed";
  const row = document.createElement("div");
  row.append(para, link, image, field);
  document.body.prepend(row);
  await sleep(100);
  const centre = (el) => { const r = el.getBoundingClientRect(); return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; };
  await api.invoke("context_menus", { points: [centre(para), centre(link), centre(image), centre(field)] });

  // Downloads: only a blob the page made is saved; a data: address and a
  // file of the application's origin are refused. A name too long for the
  // folder is shortened; a file that cannot be written (native made a
  // folder of its name) is reported to the page, and nothing else is.
  const failedSaves = [];
  await api.listen("download-failed", (name) => failedSaves.push(name));
  const save = (href, name) => {
    const a = document.createElement("a");
    a.href = href;
    a.download = name;
    document.body.append(a);
    a.click();
    a.remove();
  };
  save("data:text/plain,refused", "data.txt");
  save("/robots.txt", "robots.txt");
  const blob = () => URL.createObjectURL(new Blob(["backup \u2713 text"], { type: "application/json" }));
  // One at a time: a link's navigation cancels the one before it.
  for (const name of ["../.hidden\\wallet backup.json", "l".repeat(300) + ".json", "taken.json"]) {
    save(blob(), name);
    await sleep(700);
  }
  await sleep(1300);
  await report("only the save that failed is reported to the page", JSON.stringify(failedSaves) === '["taken.json"]', JSON.stringify(failedSaves));
  await api.invoke("downloads_done", {});

  // A click the user made while the window was busy opening a wallet
  // session, which the window sees only afterwards, pays for no copy; one
  // made after the opening copies. Native clicks through the display server
  // on a cover over the whole page.
  const NEEDS_INPUT = "copy refused: a secret is copied only right after the user's own click, or Enter or Space, in the window";
  const cover = document.createElement("div");
  cover.style = "position:fixed;inset:0;z-index:2147483647";
  document.documentElement.appendChild(cover);
  const copyOnClick = (command) => Promise.race([
    new Promise((resolve) => {
      cover.onclick = (event) => {
        if (!event.isTrusted) return;
        cover.onclick = null;
        api.copySecret("fixture secret").then(() => resolve("copied"), (e) => resolve(String(e)));
      };
      api.invoke(command, {}).catch((e) => resolve("failed: " + e));
    }),
    sleep(60000).then(() => "no click heard"),
  ]);
  const whileOpening = await copyOnClick("click_while_opening");
  await report("a click made while a session opened pays for no copy after it", whileOpening === NEEDS_INPUT, whileOpening);
  const afterOpening = await copyOnClick("click_after_opening");
  await report("a click made after a session opened copies", afterOpening === "copied", afterOpening);
  cover.remove();
  await api.invoke("zoom", {});
  await report("violations seen", true, violations.join(", "));
  // Native checks the window, then the page tries to leave; the window is
  // closed by native after the navigation was denied.
  await api.invoke("navigate_away_next", {});
  location.href = "https://example.com/";
}
run().catch((e) => report("fixture crashed", false, e && e.stack || e));
