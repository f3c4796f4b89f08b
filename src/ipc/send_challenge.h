// The test a one-use send capability must pass when a signing operation
// spends it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ipc/pending_flows.h"

namespace ombrevale {

// True when all of these hold: the challenge's nonce equals `capability`
// byte for byte (compared in constant time: it is a bearer secret); its
// binding hash equals `binding_hash`; an active wallet is set and its id is
// the challenge's wallet id; `now` is before the challenge's expiry.
[[nodiscard]] bool challenge_matches(const PendingSendChallenge& challenge,
                                     std::string_view capability, std::string_view binding_hash,
                                     const std::optional<std::string>& active_wallet_id,
                                     MonotonicInstant now);

}  // namespace ombrevale
