#include "webview/gtk/page_scripts.h"

#include "primitives/json/writer.h"

namespace ombrevale::webview::gtk_detail {

namespace {

std::string quoted(std::string_view text) {
    std::string out;
    json::Writer(out).string(text);
    return out;
}

constexpr std::string_view kPageApi = R"JS((() => {
  "use strict";
  if (window.top !== window || window.__WEBVIEW__) return;
  const MAX_BYTES = 16 * 1024 * 1024;
  const TOO_LARGE = "invoke refused: the request is larger than 16 MiB";
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toBase64 = window.btoa.bind(window);
  const fromCharCode = String.fromCharCode;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  // Base64 of the bytes, a slice at a time (no argument list too long).
  const base64 = (view) => {
    let binary = "";
    for (let at = 0; at < view.length; at += 0x8000)
      binary += fromCharCode.apply(null, view.subarray(at, at + 0x8000));
    return toBase64(binary);
  };
  // Every request settles: one that cannot be serialised (a cycle, nesting
  // deeper than JSON.stringify goes) or is too large is rejected here.
  const send = (kind, body) => new Promise((resolve, reject) => {
    let text;
    try {
      text = stringify(Object.assign({ kind }, body));
    } catch (error) {
      reject("invoke refused: the request cannot be serialised: " + String(error && error.message || error));
      return;
    }
    if (typeof text !== "string") { reject("invoke refused: the request cannot be serialised"); return; }
    if (text.length > MAX_BYTES) { reject(TOO_LARGE); return; }
    const id = nextId++;
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent("webview:request", { detail: id + "\n" + text }));
  });
  document.addEventListener("webview:reply", (event) => {
    let message;
    try { message = parse(event.detail); } catch { return; }
    const waiter = pending.get(message.id);
    if (!waiter) return;
    pending.delete(message.id);
    if (message.ok) waiter.resolve(message.value);
    else waiter.reject(message.error);
  });
  document.addEventListener("webview:event", (event) => {
    let message;
    try { message = parse(event.detail); } catch { return; }
    const handlers = listeners.get(message.name);
    if (!handlers) return;
    for (const handler of Array.from(handlers)) {
      try { handler(message.payload); } catch (error) { setTimeout(() => { throw error; }); }
    }
  });
  const api = {
    invoke(command, args) {
      if (typeof command !== "string") return Promise.reject("command must be a string");
      // Raw bytes travel as one Base64 string, marked as such.
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        const view = args instanceof ArrayBuffer ? new Uint8Array(args)
          : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
        if (view.length > MAX_BYTES / 4 * 3) return Promise.reject(TOO_LARGE);
        return send("invoke", { command, bytes: true, args: base64(view) });
      }
      return send("invoke", { command, args: args === undefined ? {} : args });
    },
    listen(name, handler) {
      if (typeof name !== "string" || typeof handler !== "function")
        return Promise.reject("listen takes an event name and a function");
      let handlers = listeners.get(name);
      if (!handlers) { handlers = new Set(); listeners.set(name, handlers); }
      const entry = (payload) => handler(payload);
      handlers.add(entry);
      return Promise.resolve(async () => { handlers.delete(entry); });
    },
    appVersion() { return send("app_version", {}); },
    closeWindow() { return send("close_window", {}); },
    copySecret(text) { return send("copy_secret", { text: String(text) }); },
  };
  Object.defineProperty(window, "__WEBVIEW__", {
    value: Object.freeze(api), writable: false, configurable: false, enumerable: false,
  });
})();
)JS";

constexpr std::string_view kBridgeHead = R"JS((() => {
  "use strict";
  const origin = )JS";

// The page world's requests are read here and written again as one JSON
// text of this world's making, which is what native code receives: a
// string, never an object graph of the page's. Every request that carries
// an id is answered; a kind the page has no business sending is refused
// here, so that "page_click" reaches native code only from this world's own
// listener. That listener hears every click with the engine's mark of a real
// one (isTrusted): the user's, with the mouse or by a key on a focused
// control, but also the engine's activation clicks that page script sets
// off (a label's click(), a form's implicit submission), so native code
// takes it only as a further condition beside the user's input that the
// window itself saw (user_input.h). It is the window's first capturing
// listener, added before any page script runs, so it reports the click
// before the page's own handlers see it. Typing in a field reports nothing.
constexpr std::string_view kBridgeBody = R"JS(;
  if (window.top !== window) return;
  const MAX_BYTES = 16 * 1024 * 1024;
  const TOO_LARGE = "invoke refused: the request is larger than 16 MiB";
  const handler = window.webkit.messageHandlers.bridge;
  const answer = (id, reply) => {
    document.dispatchEvent(new CustomEvent("webview:reply", {
      detail: JSON.stringify(Object.assign({ id }, reply)),
    }));
  };
  // Bytes of the text in UTF-8, counted only when it could matter.
  const tooLarge = (text) => {
    if (text.length > MAX_BYTES) return true;
    if (text.length * 3 <= MAX_BYTES) return false;
    let bytes = 0;
    for (let i = 0; i < text.length; i++) {
      const unit = text.charCodeAt(i);
      bytes += unit < 0x80 ? 1 : unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF) ? 2 : 3;
    }
    return bytes > MAX_BYTES;
  };
  window.addEventListener("click", (event) => {
    if (!event.isTrusted) return;
    handler.postMessage(JSON.stringify({ kind: "page_click" })).catch(() => {});
  }, true);
  const PAGE_KINDS = ["app_version", "close_window"];
  const message = (request) => {
    if (request.kind === "copy_secret") return JSON.stringify({ kind: "copy_secret", text: String(request.text) });
    if (PAGE_KINDS.includes(request.kind)) return JSON.stringify({ kind: request.kind });
    if (request.kind !== "invoke") return undefined;
    if (typeof request.command !== "string") throw new Error("command must be a string");
    // The name first: native code reads it even where the rest is refused.
    return request.bytes === true
      ? JSON.stringify({ command: request.command, kind: "invoke", bytes: true, args: String(request.args) })
      : JSON.stringify({ command: request.command, kind: "invoke", args: request.args === undefined ? {} : request.args });
  };
  document.addEventListener("webview:request", async (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const cut = detail.indexOf("\n");
    const id = Number(detail.slice(0, cut));
    if (cut < 1 || cut > 16 || !Number.isSafeInteger(id)) return;
    const fail = (error) => answer(id, { ok: false, error });
    if (window.location.origin !== origin) {
      fail("invoke refused: page is not on the application origin");
      return;
    }
    let text;
    try {
      const body = detail.slice(cut + 1);
      if (tooLarge(body)) { fail(TOO_LARGE); return; }
      const request = JSON.parse(body);
      if (typeof request !== "object" || request === null) throw new Error("not a request");
      text = message(request);
      if (text === undefined) { fail("unknown request"); return; }
    } catch (error) {
      fail("invoke refused: the request cannot be serialised: " + String(error && error.message || error));
      return;
    }
    if (tooLarge(text)) { fail(TOO_LARGE); return; }
    try {
      const envelope = await handler.postMessage(text);
      answer(id, JSON.parse(envelope));
    } catch (error) {
      fail(String(error && error.message || error));
    }
  });
  window.__webviewBridgeEmit = (name, payload) => {
    document.dispatchEvent(new CustomEvent("webview:event", {
      detail: JSON.stringify({ name, payload: JSON.parse(payload) }),
    }));
  };
})();
)JS";

}  // namespace

std::string_view page_api_script() {
    return kPageApi;
}

std::string bridge_script(std::string_view origin) {
    std::string script(kBridgeHead);
    script += quoted(origin);
    script += kBridgeBody;
    return script;
}

std::string emit_script(std::string_view name, std::string_view payload_json) {
    return "window.__webviewBridgeEmit(" + quoted(name) + ", " + quoted(payload_json) + ");";
}

}  // namespace ombrevale::webview::gtk_detail
