// The start page's one module.
import "../index.css";

import { isDesktopShell } from "../native/native-wallet";
import { runBoot } from "./boot-sequence";
import { applyStoredInterfaceScale } from "./interface-scale";

void runBoot({
  document,
  loaders: {
    react: () => import("react"),
    reactDom: () => import("react-dom/client"),
    app: () => import("../shell/app-root"),
    errorBoundary: () => import("../shell/error-boundary"),
    intro: () => import("../shell/startup-intro"),
    client: () => import("../api/custom-fetch"),
    session: () => import("../session/service-session"),
    runtime: () => import("../api/api-url"),
  },
  timers: {
    setTimeout: (callback, ms) => window.setTimeout(callback, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
  },
  inDesktopShell: isDesktopShell,
  applyStoredScale: applyStoredInterfaceScale,
  log: (message, error) => console.error(message, error),
  reload: () => window.location.reload(),
});
