// Runs in a sandboxed frame (an opaque origin): tries every road to native.
let reached = false;
const found = [];
if (window.__WEBVIEW__) { found.push("page api"); window.__WEBVIEW__.invoke("frame_probe", {}).then(() => {}, () => {}); }
if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.bridge) {
  found.push("message handler");
  try { window.webkit.messageHandlers.bridge.postMessage({ id: 1, kind: "invoke", command: "frame_probe", args: {} }); } catch (e) {}
}
try {
  parent.document.dispatchEvent(new CustomEvent("webview:request", { detail: JSON.stringify({ id: 99, kind: "invoke", command: "frame_probe", args: {} }) }));
  found.push("parent document");
} catch (e) {}
if (found.length > 0) reached = true;
parent.postMessage({ reached, found }, "*");
