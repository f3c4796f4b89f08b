// The start page's one module.
import "../index.css";

import { loggableError } from "../api/loggable-error";
import { isDesktopShell } from "../native/native-wallet";
import { pageTimers } from "../shared/timers";
import { runBoot } from "./boot-sequence";
// The scaler alone: the scale module's section would pull in the component
// library before the boot screen is drawn.
import { applyStoredInterfaceScale } from "../scale/interface-scaler";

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
  timers: pageTimers,
  inDesktopShell: isDesktopShell,
  applyStoredScale: () => applyStoredInterfaceScale(),
  // An allow-listed summary only: a failure may quote a reply.
  log: (message, error) => console.error(message, loggableError(error)),
  reload: () => window.location.reload(),
});
