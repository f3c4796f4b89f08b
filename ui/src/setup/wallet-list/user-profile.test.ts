import { describe, expect, it } from "vitest";

import { setupText } from "../texts/setup-texts";
import { userProfileKey } from "./user-profile";

describe("the user profile the removal confirmation names", () => {
  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15", "userProfileLinux"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Edg/120.0", "userProfileWindows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15", "userProfileMac"],
    ["", "userProfileOther"],
  ] as const)("%s", (agent, key) => {
    expect(userProfileKey(agent)).toBe(key);
  });

  it("fills the confirmation with the platform's own words, never Windows on Linux", () => {
    const profile = setupText("en-US", "userProfileLinux");
    expect(setupText("en-US", "removeWalletConfirmation", { name: "Daily", profile })).toBe(
      "Remove “Daily” from this Linux user account? Its contacts saved on this computer are deleted with it and do not come back with a restore. Server history remains. Continue only after verifying the recovery backup.",
    );
    expect(setupText("de", "removeWalletConfirmation", { name: "Daily", profile: setupText("de", "userProfileLinux") })).toContain(
      "aus diesem Linux-Benutzerkonto entfernen",
    );
  });
});
