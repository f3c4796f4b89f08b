// The routes: wallet set-up on its own, every other path inside the main
// layout with a page-level error boundary that a change of path clears. A
// screen still loading its module leaves the page area empty for that moment
// (the modules come from the program itself); one that cannot load falls to
// the page's boundary.
import { Suspense } from "react";
import { useLocation } from "wouter";

import { ErrorBoundary } from "./error-boundary";
import { MainLayout } from "./main-layout";
import { screenForPath } from "./routes";
import type { ScreenSet } from "./screens";
import { SCREENS } from "./screens";
import { useSignInCounter } from "./sign-in-counter";

export function AppRoutes({ screens = SCREENS }: { readonly screens?: ScreenSet }) {
  const [path] = useLocation();
  const signIns = useSignInCounter();
  const name = screenForPath(path);
  const Screen = screens[name];
  if (name === "walletSetup") {
    return <Screen />;
  }
  // The Overview starts afresh on every sign-in change.
  const key = name === "overview" ? `overview:${String(signIns)}` : name;
  return (
    <MainLayout>
      <ErrorBoundary resetKey={path}>
        <Suspense fallback={null}>
          <Screen key={key} />
        </Suspense>
      </ErrorBoundary>
    </MainLayout>
  );
}
