// The wallet service's side of the exchanges signed with server key A, for
// tests: the development key A signs proof texts and payloads, which the
// tests hand to the code under test with the matching public key pinned.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "security/server_keys.h"
#include "support/dev_keys.h"

namespace ombrevale::test {

inline std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline crypto::Ed25519KeyPair dev_key_pair(std::string_view seed_hex) {
    return crypto::Ed25519KeyPair::from_seed(*encoding::hex_decode(seed_hex));
}

// The pinned keys of a development build, from the seeds above, so tests do
// not depend on the keys a build was configured with.
inline ServerKeys dev_server_keys() {
    const auto public_hex = [](std::string_view seed_hex) {
        return encoding::hex_lower(dev_key_pair(seed_hex).public_key());
    };
    return ServerKeys{public_hex(testing::kDevServerSeedAHex),
                      public_hex(testing::kDevServerSeedBHex),
                      public_hex(testing::kDevServerSeedCHex)};
}

class DevServerA {
  public:
    DevServerA() : key_(dev_key_pair(testing::kDevServerSeedAHex)) {}

    const crypto::Ed25519PublicKey& public_key() const { return key_.public_key(); }
    std::string public_key_hex() const { return encoding::hex_lower(key_.public_key()); }

    // Padded standard Base64 of key A's signature over exactly `text`.
    std::string sign(std::string_view text) const {
        return encoding::base64_encode(key_.sign(text_bytes(text)));
    }
    // Padded standard Base64 of `text`, as a payload argument.
    static std::string payload(std::string_view text) {
        return encoding::base64_encode(text_bytes(text));
    }

  private:
    crypto::Ed25519KeyPair key_;
};

}  // namespace ombrevale::test
