// The application root: the providers, the guard, the gates and the routes.
import type { QueryClient } from "@tanstack/react-query";
import { QueryClientProvider } from "@tanstack/react-query";
import * as Tooltip from "@radix-ui/react-tooltip";
import type { ComponentType, ReactNode } from "react";
import { useEffect, useState } from "react";
import { Router } from "wouter";

import { useGetWalletPreferences } from "../api/client/wallet-preferences";
import { createQueryClient } from "../api/query-client";
import { LocaleProvider } from "../i18n";
import { readLastAppearance } from "../preferences/last-appearance";
import { ThemeProvider } from "../preferences/theme-provider";
import { pageStorage } from "../storage/page-storage";
import type { DesktopSession } from "../session/service-session";
import { isSessionRenewal, subscribeDesktopSession } from "../session/service-session";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import { WalletSetupScreen } from "../setup/WalletSetupScreen";
import { AppRoutes } from "./app-routes";
import { AccessGate, TermsGate, WalletGate } from "../gates";
import { IdleLockGuard } from "../idle";
import { UpdateBanner, UpdateProvider } from "../updates";
import { FloatingStack } from "./floating-stack";
import type { ScreenSet } from "./screens";
import { SignInCounterContext } from "./sign-in-counter";
import { ToastArea } from "./toast-area";
import { ToastStoreContext } from "./toast-context";
import { ToastStore } from "./toast-store";

/** The locale provider, told the signed-in wallet and its preferred language. */
function WalletLocaleProvider({ children }: { readonly children?: ReactNode }) {
  const walletId = useWalletSessionIdentity();
  const preferences = useGetWalletPreferences(walletId);
  const language = (preferences.data as { readonly language?: unknown } | undefined)?.language;
  return (
    <LocaleProvider walletId={walletId} preferenceLanguage={language} lastUsedLocale={readLastAppearance(pageStorage()).locale}>
      {children}
    </LocaleProvider>
  );
}

export interface AppProps {
  /** The query cache; one for the whole interface by default. */
  readonly queryClient?: QueryClient;
  /** The sign-in change signal; the service session's by default. */
  readonly subscribeSession?: (listener: (session: DesktopSession | null) => void) => () => void;
  /** The screens; the interface's own by default. */
  readonly screens?: ScreenSet;
  /** The terms, access and wallet gates around the routes; the interface's own by default. */
  readonly gates?: ComponentType<{ readonly children?: ReactNode }>;
}

/** The three gates, outermost first. */
export function AppGates({ children }: { readonly children?: ReactNode }) {
  return (
    <TermsGate>
      <AccessGate
        renderExistingWalletsPanel={({ onEnterExistingWallet, existingLoginBusy }) => (
          <WalletSetupScreen existingOnly onEnterExistingWallet={onEnterExistingWallet} existingLoginBusy={existingLoginBusy} />
        )}
      >
        <WalletGate>{children}</WalletGate>
      </AccessGate>
    </TermsGate>
  );
}

export function App({
  queryClient,
  subscribeSession = subscribeDesktopSession,
  screens,
  gates: Gates = AppGates,
}: AppProps) {
  const [client] = useState(() => queryClient ?? createQueryClient());
  const [toasts] = useState(() => new ToastStore());
  const [signIns, setSignIns] = useState(0);

  // No screen may show data of an earlier sign-in: every change empties the
  // whole cache and counts, which re-creates the Overview. A renewal of the
  // same sign-in is no such change: its data is the same wallet's, and the
  // screen the user is working in stays as it is.
  useEffect(() => {
    let previous: DesktopSession | null = null;
    return subscribeSession((next) => {
      const renewal = isSessionRenewal(previous, next);
      previous = next;
      if (!renewal) {
        client.clear();
        setSignIns((count) => count + 1);
      }
    });
  }, [client, subscribeSession]);

  useEffect(() => () => toasts.dispose(), [toasts]);

  return (
    <QueryClientProvider client={client}>
      <WalletLocaleProvider>
        <ThemeProvider>
          <Tooltip.Provider>
            <FloatingStack>
              <ToastStoreContext.Provider value={toasts}>
                <Router>
                  <UpdateProvider>
                    <UpdateBanner />
                    <IdleLockGuard>
                      <Gates>
                        <SignInCounterContext.Provider value={signIns}>
                          <AppRoutes screens={screens} />
                        </SignInCounterContext.Provider>
                      </Gates>
                    </IdleLockGuard>
                  </UpdateProvider>
                </Router>
                <ToastArea />
              </ToastStoreContext.Provider>
            </FloatingStack>
          </Tooltip.Provider>
        </ThemeProvider>
      </WalletLocaleProvider>
    </QueryClientProvider>
  );
}
