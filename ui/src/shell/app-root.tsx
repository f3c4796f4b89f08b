// The application root: the providers, the places of the gates and guards,
// and the routes.
import type { QueryClient } from "@tanstack/react-query";
import { QueryClientProvider } from "@tanstack/react-query";
import * as Tooltip from "@radix-ui/react-tooltip";
import type { ReactNode } from "react";
import { useEffect, useState } from "react";
import { Router } from "wouter";

import { useGetWalletPreferences } from "../api/client/wallet-preferences";
import { createQueryClient } from "../api/query-client";
import { LocaleProvider } from "../i18n";
import { ThemeProvider } from "../preferences/theme-provider";
import type { DesktopSession } from "../session/service-session";
import { subscribeDesktopSession } from "../session/service-session";
import { useWalletSessionIdentity } from "../session/use-session-identity";
import { AppRoutes } from "./app-routes";
import {
  AccessGatePlace,
  IdleLockGuardPlace,
  TermsGatePlace,
  UpdateBannerPlace,
  UpdateProviderPlace,
  WalletGatePlace,
} from "./places";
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
    <LocaleProvider walletId={walletId} preferenceLanguage={language}>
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
}

export function App({ queryClient, subscribeSession = subscribeDesktopSession, screens }: AppProps) {
  const [client] = useState(() => queryClient ?? createQueryClient());
  const [toasts] = useState(() => new ToastStore());
  const [signIns, setSignIns] = useState(0);

  // No screen may show data of an earlier sign-in: every change empties the
  // whole cache and counts, which re-creates the Overview.
  useEffect(
    () =>
      subscribeSession(() => {
        client.clear();
        setSignIns((count) => count + 1);
      }),
    [client, subscribeSession],
  );

  useEffect(() => () => toasts.dispose(), [toasts]);

  return (
    <QueryClientProvider client={client}>
      <WalletLocaleProvider>
        <ThemeProvider>
          <Tooltip.Provider>
            <ToastStoreContext.Provider value={toasts}>
              <Router>
                <UpdateProviderPlace>
                  <UpdateBannerPlace />
                  <IdleLockGuardPlace>
                    <TermsGatePlace>
                      <AccessGatePlace>
                        <WalletGatePlace>
                          <SignInCounterContext.Provider value={signIns}>
                            <AppRoutes screens={screens} />
                          </SignInCounterContext.Provider>
                        </WalletGatePlace>
                      </AccessGatePlace>
                    </TermsGatePlace>
                  </IdleLockGuardPlace>
                </UpdateProviderPlace>
              </Router>
              <ToastArea />
            </ToastStoreContext.Provider>
          </Tooltip.Provider>
        </ThemeProvider>
      </WalletLocaleProvider>
    </QueryClientProvider>
  );
}
