// Which user profile the wallets on this computer belong to, as the removal
// confirmation names it: the platform's own word ("this Windows profile" on
// Windows, a user account elsewhere), read from the web view's description
// of the platform.
import type { SetupKey } from "../texts/en-US";

export type UserProfileKey = Extract<SetupKey, "userProfileWindows" | "userProfileLinux" | "userProfileMac" | "userProfileOther">;

/** The text key of the profile, given the user agent (or platform) text. */
export function userProfileKey(platform: string): UserProfileKey {
  if (/windows|win32|win64/i.test(platform)) {
    return "userProfileWindows";
  }
  if (/mac ?os|macintosh|darwin/i.test(platform)) {
    return "userProfileMac";
  }
  if (/linux|x11/i.test(platform)) {
    return "userProfileLinux";
  }
  return "userProfileOther";
}

/** The key for the platform this page runs on. */
export function currentUserProfileKey(): UserProfileKey {
  return userProfileKey(typeof navigator === "undefined" ? "" : navigator.userAgent);
}
