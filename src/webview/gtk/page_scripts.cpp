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
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const send = (kind, body) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent("webview:request", {
      detail: JSON.stringify(Object.assign({ id, kind }, body)),
    }));
  });
  document.addEventListener("webview:reply", (event) => {
    let message;
    try { message = JSON.parse(event.detail); } catch { return; }
    const waiter = pending.get(message.id);
    if (!waiter) return;
    pending.delete(message.id);
    if (message.ok) waiter.resolve(message.value);
    else waiter.reject(message.error);
  });
  document.addEventListener("webview:event", (event) => {
    let message;
    try { message = JSON.parse(event.detail); } catch { return; }
    const handlers = listeners.get(message.name);
    if (!handlers) return;
    for (const handler of Array.from(handlers)) {
      try { handler(message.payload); } catch (error) { setTimeout(() => { throw error; }); }
    }
  });
  const api = {
    invoke(command, args) {
      if (typeof command !== "string") return Promise.reject("command must be a string");
      // Raw bytes travel as an array of numbers, marked as such.
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        const view = args instanceof ArrayBuffer ? new Uint8Array(args)
          : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
        return send("invoke", { command, bytes: true, args: Array.from(view) });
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
  };
  Object.defineProperty(window, "__WEBVIEW__", {
    value: Object.freeze(api), writable: false, configurable: false, enumerable: false,
  });
})();
)JS";

constexpr std::string_view kBridgeHead = R"JS((() => {
  "use strict";
  const origin = )JS";

constexpr std::string_view kBridgeBody = R"JS(;
  if (window.top !== window) return;
  const handler = window.webkit.messageHandlers.bridge;
  const answer = (id, reply) => {
    document.dispatchEvent(new CustomEvent("webview:reply", {
      detail: JSON.stringify(Object.assign({ id }, reply)),
    }));
  };
  document.addEventListener("webview:request", async (event) => {
    let message;
    try { message = JSON.parse(event.detail); } catch { return; }
    if (typeof message !== "object" || message === null || typeof message.id !== "number") return;
    if (window.location.origin !== origin) {
      answer(message.id, { ok: false, error: "invoke refused: page is not on the application origin" });
      return;
    }
    try {
      const envelope = await handler.postMessage(message);
      answer(message.id, JSON.parse(envelope));
    } catch (error) {
      answer(message.id, { ok: false, error: String(error && error.message || error) });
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
