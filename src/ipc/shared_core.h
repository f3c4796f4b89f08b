// The one door to every wallet secret: the security core behind the
// program's one mutual-exclusion lock. Built once at set-up and kept for the
// life of the process; every command, both window hooks and the idle-lock
// watcher take the lock, call exactly one core operation and release it.
//
//   SharedCore shared(std::move(vault), CoreServices::system());
//   if (auto core = shared.lock()) {
//       auto info = unlock_wallet(**core, wallet_id, std::move(password));
//   } else {
//       // answer kCoreUnavailableText
//   }
//
// If an operation leaves by an exception while holding the lock, the core's
// state may break its invariants, so the lock is poisoned for good: every
// later lock() answers nullopt, and the command layer answers "security
// core unavailable" (the watcher skips its poll). Events are emitted after
// the guard is released.
#pragma once

#include <optional>
#include <string_view>

#include "ipc/core_state.h"
#include "ipc/poisoning_mutex.h"

namespace ombrevale {

// What a command answers once the lock is poisoned.
inline constexpr std::string_view kCoreUnavailableText = "security core unavailable";

class SharedCore {
  public:
    // Holding one is holding the lock; *lock is the core the operations take.
    using Lock = PoisoningMutex<SecurityCore>::Guard;

    // A core in its initial state (Locked, "15m", nothing pending) over the
    // vault store; nothing is read from disk.
    SharedCore(VaultStore vault, CoreServices services);
    SharedCore(const SharedCore&) = delete;
    SharedCore& operator=(const SharedCore&) = delete;

    // Waits for the lock. nullopt once a holder has failed while holding it.
    std::optional<Lock> lock() { return core_.lock(); }
    // Never waits: nullopt also when another holder has the lock now.
    std::optional<Lock> try_lock() { return core_.try_lock(); }
    bool is_poisoned() { return core_.is_poisoned(); }

  private:
    PoisoningMutex<SecurityCore> core_;
};

}  // namespace ombrevale
