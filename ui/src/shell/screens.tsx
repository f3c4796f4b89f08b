// The screens the routes show. Wallet set-up, where every start leads, and
// the not-found card come with the application module; every other screen
// is a module of its own, loaded when its path is first shown, so the start
// parses and holds none of them.
import type { ComponentType } from "react";
import { lazy } from "react";

import { WalletSetupScreen } from "../setup/WalletSetupScreen";
import type { ScreenName } from "./routes";
import { NotFound } from "./not-found";

export type ScreenSet = Readonly<Record<ScreenName, ComponentType>>;

const OverviewScreen = lazy(() => import("../overview/OverviewScreen").then((m) => ({ default: m.OverviewScreen })));
const SendScreen = lazy(() => import("../send/SendScreen").then((m) => ({ default: m.SendScreen })));
const ReceiveScreen = lazy(() => import("../receive/ReceiveScreen").then((m) => ({ default: m.ReceiveScreen })));
const AnalyticsScreen = lazy(() =>
  import("../activity/AnalyticsScreen").then((m) => ({ default: m.AnalyticsScreen })),
);
const ActivityScreen = lazy(() => import("../activity/ActivityScreen").then((m) => ({ default: m.ActivityScreen })));
const SecurityScreen = lazy(() => import("../security/SecurityScreen").then((m) => ({ default: m.SecurityScreen })));
const SettingsScreen = lazy(() => import("../settings/SettingsScreen").then((m) => ({ default: m.SettingsScreen })));
const UpdatesScreen = lazy(() => import("../updates/updates-screen").then((m) => ({ default: m.UpdatesScreen })));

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
