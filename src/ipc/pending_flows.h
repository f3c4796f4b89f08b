// The one-use flows the security core holds between two commands. Each is
// consumed by its completing operation, cancelled, replaced by a new start,
// dropped by a lock or hold, or expired at its monotonic deadline. Every
// secret a record holds (wallet keys, phrase, password, capability) lives in
// wiping storage, so dropping the record wipes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "primitives/secure_memory.h"
#include "security/activity_state.h"
#include "wallet/wallet_keys.h"

namespace ombrevale {

// How long a created wallet waits for its recovery words to be confirmed.
inline constexpr std::chrono::seconds kPendingCreationLifetime{900};
// How long a prepared restore waits for the wallet service's grant (also
// the wall-clock lifetime of the restore request, in milliseconds).
inline constexpr std::chrono::seconds kPendingRestoreLifetime{300};
inline constexpr std::int64_t kRestoreRequestLifetimeMs = 300000;
// How long a send capability stays usable.
inline constexpr std::chrono::seconds kSendChallengeLifetime{120};

// A generated wallet waiting for three of its recovery words.
struct PendingCreation {
    // Named as requested, backup_verified false.
    UnlockedWallet wallet;
    // The vault password to seal it with once the words are confirmed.
    SecureString password;
    // Three distinct 1-based word positions (1 to 24), ascending.
    std::array<std::uint64_t, 3> verification_indices;
    // Creation time + 900 seconds.
    MonotonicInstant expires_at;
};

// A wallet derived from a recovery phrase, waiting for the wallet service's
// restore grant.
struct PendingRestore {
    // 64 lowercase hexadecimal digits (32 random bytes).
    std::string attempt_id;
    // 64 lowercase hexadecimal digits: SHA-256 of the restore request text.
    std::string request_hash;
    // Named as requested, backup_verified true.
    UnlockedWallet wallet;
    // The vault password to seal it with once the grant holds.
    SecureString password;
    // Preparation time + 300 seconds.
    MonotonicInstant expires_at;
    // The request's expiry in wall-clock Unix milliseconds (preparation
    // time + 300000).
    std::int64_t expires_at_unix_ms = 0;
};

// The one-use capability handed out after the user re-entered the password
// for a send.
struct PendingSendChallenge {
    // Standard padded Base64 of 32 random bytes (44 characters); a bearer
    // capability, hence wiping storage and constant-time comparison.
    SecureString nonce;
    // The send binding's hash, 64 lowercase hexadecimal digits.
    std::string binding_hash;
    // The active local wallet at the time of issue.
    std::string wallet_id;
    // Issue time + 120 seconds.
    MonotonicInstant expires_at;
};

// A proven profile-name request waiting for the wallet service's grant.
struct PendingProfileName {
    // 64 lowercase hexadecimal digits: SHA-256 of the text the device key
    // signed (proof text, line feed, native nonce).
    std::string proof_hash;
    // 64 lowercase hexadecimal digits: the commitment of the name and salt.
    std::string name_commitment;
    // The proof's expiry, measured on the monotonic clock.
    MonotonicInstant expires_at;
};

}  // namespace ombrevale
