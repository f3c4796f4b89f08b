// The wallet service's three pinned Ed25519 public keys as 64 lowercase hex
// digits each, decoded at each use. Injected into every verifier so tests can
// pin their own; production code passes ServerKeys::built_in().
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrevale {

struct ServerKeys {
    std::string key_a_hex;  // profile-name proofs and grants, display names, auto-lock policies
    std::string key_b_hex;  // wallet-restore grants
    std::string key_c_hex;  // send-authorisation tokens and Bitcoin approvals

    // The set chosen when the program was configured.
    static ServerKeys built_in();
};

// The 32 bytes of a pinned key given as hexadecimal digits, decoded at its
// use. nullopt when the text is not hexadecimal or not exactly 32 bytes'
// worth; each caller answers that with its own refusal.
std::optional<std::array<std::uint8_t, 32>> decode_server_key(std::string_view hex);

}  // namespace ombrevale
