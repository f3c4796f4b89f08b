// The shell's word on the page copying a secret (a recovery key, an
// authenticator's setup key) to the clipboard. The framework lets a copy
// through only right after the user's own click, or Enter or Space, in the
// window (webview/secret_copy_gate.h), and then asks here; the shell allows
// it only while a wallet is unlocked, so a locked program puts nothing on
// the clipboard, whatever the page asks. Taking the secret off again when
// the session ends is core_hold.h's.
#pragma once

#include <string>
#include <string_view>

#include "primitives/result.h"
#include "webview/app_handle.h"

namespace ombrevale::shell {

// The refusal the page is answered with.
inline constexpr std::string_view kCopyNeedsUnlockedWallet = "copy refused: no wallet is unlocked";

// The secret-copy hook: allowed while the core is Unlocked, holds the active
// wallet and its idle limit has not been reached (nothing is changed here:
// the watcher's next tick locks an expired wallet). Refused with
// kCopyNeedsUnlockedWallet otherwise, also when no core is registered or
// its lock is poisoned. Waits for the core's lock like a command: whatever
// opened the session found has had the user's input forgotten, or owed,
// before letting go of it (core_hold.h).
[[nodiscard]] Expected<void, std::string> allow_secret_copy(const webview::AppHandle& app);

}  // namespace ombrevale::shell
