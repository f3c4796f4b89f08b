import { describe, expect, it } from "vitest";

import { isWidePath, screenForPath } from "./routes";

describe("screenForPath", () => {
  it.each([
    ["/", "overview"],
    ["/send", "send"],
    ["/SEND", "send"],
    ["/send/", "send"],
    ["/Receive/", "receive"],
    ["/activity", "activity"],
    ["/activity/analytics", "activityAnalytics"],
    ["/Activity/Analytics/", "activityAnalytics"],
    ["/security", "security"],
    ["/settings", "settings"],
    ["/updates", "updates"],
    // The set-up paths are compared exactly.
    ["/wallet-setup", "walletSetup"],
    ["/wallet-setup/authenticator", "walletSetup"],
    ["/wallet-setup/", "notFound"],
    ["/Wallet-Setup", "notFound"],
    ["/wallet-setup/Authenticator", "notFound"],
    // One trailing slash at most, and the whole path.
    ["/send//", "notFound"],
    ["/sendx", "notFound"],
    ["/send/more", "notFound"],
    ["/activity/analytics/x", "notFound"],
    ["/nowhere", "notFound"],
    ["", "notFound"],
  ])("%s shows %s", (path, screen) => {
    expect(screenForPath(path)).toBe(screen);
  });
});

describe("isWidePath", () => {
  it.each([
    ["/activity", true],
    ["/activity/", true],
    ["/Activity", false],
    ["/activity/analytics", false],
    ["/", false],
  ])("%s: %s", (path, wide) => {
    expect(isWidePath(path)).toBe(wide);
  });
});
