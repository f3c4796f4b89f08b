// The screens the routes show. Screens that are not built yet show nothing.
import type { ComponentType } from "react";

import { WalletSetupScreen } from "../setup/WalletSetupScreen";
import { UpdatesScreen } from "../updates";
import type { ScreenName } from "./routes";
import { NotFound } from "./not-found";

export type ScreenSet = Readonly<Record<ScreenName, ComponentType>>;

function NotYetBuilt() {
  return null;
}

export const SCREENS: ScreenSet = {
  walletSetup: WalletSetupScreen,
  overview: NotYetBuilt,
  send: NotYetBuilt,
  receive: NotYetBuilt,
  activityAnalytics: NotYetBuilt,
  activity: NotYetBuilt,
  security: NotYetBuilt,
  settings: NotYetBuilt,
  updates: UpdatesScreen,
  notFound: NotFound,
};
