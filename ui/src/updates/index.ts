// The update feature's public face, for the application shell.
export { UpdateBanner, updateBannerAllowed } from "./update-banner";
export type { UpdatePhase, UpdateState } from "./update-checker";
export { createUpdateChecker, UpdateChecker } from "./update-checker";
export type { UpdateContextValue } from "./update-context";
export { updatesTitle, useUpdateAvailable, useUpdates } from "./update-context";
export { UpdateProvider } from "./update-provider";
export { UpdatesScreen } from "./updates-screen";
