// The security core's report of its lock state and auto-lock choice, as the
// status command returns it to the web interface.
#pragma once

#include <cstdint>
#include <string>

#include "primitives/json/writer.h"
#include "security/activity_state.h"
#include "security/auto_lock_policy.h"

namespace ombrevale {

// The text of vault_protection: how vault entries are sealed.
inline constexpr std::string_view kVaultProtectionText = "Argon2id + AES-256-GCM";

// Members in their JSON order.
struct SecurityStatus {
    // Taken after the status operation's own checks.
    LockState state = LockState::Locked;
    // Always true: the secrets live behind the native boundary.
    bool native_boundary = true;
    std::string vault_protection{kVaultProtectionText};
    // The key-protection provider's status label.
    std::string os_secure_storage;
    // 0, 900, 1800 or 3600: the idle limit of the policy in force.
    std::uint64_t auto_lock_seconds = 900;
    // The policy in force.
    AutoLockPolicy auto_lock_policy = kDefaultAutoLockPolicy;

    // The status of `state` with `policy` in force and the provider's label.
    static SecurityStatus of(LockState state, AutoLockPolicy policy, std::string_view label);

    bool operator==(const SecurityStatus&) const = default;
};

// Writes the compact object {"state","native_boundary","vault_protection",
// "os_secure_storage","auto_lock_seconds","auto_lock_policy"} in that order:
// the state and the policy as their texts ("LOCKED", "15m", ...).
void write_security_status(json::Writer& writer, const SecurityStatus& status);
std::string security_status_json(const SecurityStatus& status);

}  // namespace ombrevale
