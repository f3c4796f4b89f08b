// The screens the routes show. Screens that are not built yet show nothing.
import type { ComponentType } from "react";

import { SecurityScreen } from "../security/SecurityScreen";
import { SettingsScreen } from "../settings/SettingsScreen";
import { UpdatesScreen } from "../updates";
import type { ScreenName } from "./routes";
import { NotFound } from "./not-found";

export type ScreenSet = Readonly<Record<ScreenName, ComponentType>>;

function NotYetBuilt() {
  return null;
}

export const SCREENS: ScreenSet = {
  walletSetup: NotYetBuilt,
  overview: NotYetBuilt,
  send: NotYetBuilt,
  receive: NotYetBuilt,
  activityAnalytics: NotYetBuilt,
  activity: NotYetBuilt,
  security: SecurityScreen,
  settings: SettingsScreen,
  updates: UpdatesScreen,
  notFound: NotFound,
};
