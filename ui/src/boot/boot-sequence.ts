// The start of the interface, run once per page load: it shows the boot
// screen, loads the rest of the interface in parallel, wires the service
// client to the sign-in and renders the application. Everything it touches
// is passed in, so tests drive it with their own loaders and timers.
import type { ComponentType, ReactNode } from "react";
import type * as ReactModule from "react";
import type * as ReactDomClient from "react-dom/client";

import type { TimeoutTimers } from "../shared/timers";
import { showBootScreen } from "./boot-screen";
import { clearInterfaceZoom } from "../scale/interface-scaler";

export const BOOT_FAILURE_MS = 20_000;
export const ROOT_UNAVAILABLE = "Application root unavailable";
export const STARTUP_FAILURE_LOG = "Ombrevale startup failure";
export const RENDER_FAILURE_LOG = "Ombrevale render failure";

type Wrapper = ComponentType<{ readonly children?: ReactNode }>;

/** What the boot takes from each module it loads. */
export interface BootModules {
  readonly react: Pick<typeof ReactModule, "createElement" | "StrictMode">;
  readonly reactDom: Pick<typeof ReactDomClient, "createRoot">;
  readonly app: { readonly App: ComponentType };
  readonly errorBoundary: {
    readonly ErrorBoundary: Wrapper;
    readonly setRenderFailureReporter: (report: (error: Error) => void) => void;
  };
  readonly intro: { readonly StartupIntro: Wrapper };
  readonly client: {
    readonly setBaseUrl: (origin: string) => void;
    readonly setAuthTokenGetter: (
      getter: () => Promise<string>,
      options: { readonly required: boolean },
    ) => void;
  };
  readonly session: { readonly getDesktopSession: () => Promise<{ readonly accessToken: string }> };
  readonly runtime: { readonly getGeneratedApiOrigin: () => string };
}

export type BootLoaders = { readonly [K in keyof BootModules]: () => Promise<BootModules[K]> };

export interface BootDependencies {
  readonly document: Document;
  readonly loaders: BootLoaders;
  readonly timers: TimeoutTimers;
  /** Whether the page runs inside the desktop program. */
  readonly inDesktopShell: () => boolean;
  /** Zooms the window to the stored scale; not waited for. */
  readonly applyStoredScale: () => Promise<unknown>;
  readonly log: (message: string, error: unknown) => void;
  readonly reload: () => void;
}

export type BootOutcome = "rendered" | "timed-out" | "failed";

async function loadAll(loaders: BootLoaders): Promise<BootModules> {
  const [react, reactDom, app, errorBoundary, intro, client, session, runtime] = await Promise.all([
    loaders.react(),
    loaders.reactDom(),
    loaders.app(),
    loaders.errorBoundary(),
    loaders.intro(),
    loaders.client(),
    loaders.session(),
    loaders.runtime(),
  ]);
  return { react, reactDom, app, errorBoundary, intro, client, session, runtime };
}

function render(modules: BootModules, document: Document, log: BootDependencies["log"]): void {
  const { react, reactDom, app, errorBoundary, intro, client, session, runtime } = modules;
  client.setBaseUrl(runtime.getGeneratedApiOrigin());
  client.setAuthTokenGetter(async () => (await session.getDesktopSession()).accessToken, {
    required: true,
  });

  const element = document.getElementById("root");
  if (!element) {
    throw new Error(ROOT_UNAVAILABLE);
  }
  errorBoundary.setRenderFailureReporter((error) => log(RENDER_FAILURE_LOG, error));
  const root = reactDom.createRoot(element);
  const h = react.createElement;
  root.render(
    h(react.StrictMode, null, h(errorBoundary.ErrorBoundary, null, h(intro.StartupIntro, null, h(app.App)))),
  );
}

/** Runs the boot; settles once the interface is rendered or the failed screen shows. */
export async function runBoot(deps: BootDependencies): Promise<BootOutcome> {
  const { document, timers, log, reload } = deps;
  clearInterfaceZoom(document.documentElement);
  if (deps.inDesktopShell()) {
    // The zoom follows when the program answers; the boot does not wait.
    deps.applyStoredScale().catch(() => undefined);
  }

  const screenHost = () => document.getElementById("root") ?? document.body;
  const showFailed = () => showBootScreen(screenHost(), "failed", reload);
  showBootScreen(screenHost(), "loading", reload);

  let timedOut = false;
  const timer = timers.setTimeout(() => {
    timedOut = true;
    showFailed();
  }, BOOT_FAILURE_MS);

  try {
    const modules = await loadAll(deps.loaders);
    if (timedOut) {
      // Too late: the user was already told to restart.
      return "timed-out";
    }
    render(modules, document, log);
    return "rendered";
  } catch (error: unknown) {
    log(STARTUP_FAILURE_LOG, error);
    showFailed();
    return "failed";
  } finally {
    timers.clearTimeout(timer);
  }
}
