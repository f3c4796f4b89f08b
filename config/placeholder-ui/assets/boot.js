// Sends the first command, as the interface's boot does with its scale, so
// the program's start-up can be timed before the interface is built in.
window.__WEBVIEW__?.invoke("set_interface_scale", { percent: 100 }).catch(() => {});
