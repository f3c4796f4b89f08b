// The screens the routes show.
import type { ComponentType } from "react";

import { ActivityScreen } from "../activity/ActivityScreen";
import { AnalyticsScreen } from "../activity/AnalyticsScreen";
import { OverviewScreen } from "../overview/OverviewScreen";
import { ReceiveScreen } from "../receive/ReceiveScreen";
import { SecurityScreen } from "../security/SecurityScreen";
import { SendScreen } from "../send/SendScreen";
import { SettingsScreen } from "../settings/SettingsScreen";
import { WalletSetupScreen } from "../setup/WalletSetupScreen";
import { UpdatesScreen } from "../updates";
import type { ScreenName } from "./routes";
import { NotFound } from "./not-found";

export type ScreenSet = Readonly<Record<ScreenName, ComponentType>>;

export const SCREENS: ScreenSet = {
  walletSetup: WalletSetupScreen,
  overview: OverviewScreen,
  send: SendScreen,
  receive: ReceiveScreen,
  activityAnalytics: AnalyticsScreen,
  activity: ActivityScreen,
  security: SecurityScreen,
  settings: SettingsScreen,
  updates: UpdatesScreen,
  notFound: NotFound,
};
