// The wallet service's side of a wallet restore, for tests: grant payloads
// written as the service writes them and signed with the development server
// key B.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "primitives/bytes.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "support/dev_keys.h"

namespace ombrevale::test {

inline const crypto::Ed25519KeyPair& dev_server_key_b() {
    static const crypto::Ed25519KeyPair key =
        crypto::Ed25519KeyPair::from_seed(*encoding::hex_decode(testing::kDevServerSeedBHex));
    return key;
}

// The terms of a grant; the defaults are a valid grant issued at `issued`.
struct GrantTerms {
    std::string purpose = "OMBREVALE-WALLET-RESTORE-GRANT-v1";
    std::string request_hash;
    std::int64_t issued = 0;
    std::int64_t expires = 0;
    bool mfa_required = true;
    std::string factor = "totp";
};

// The grant's JSON object, members in the service's order.
inline std::string restore_grant_json(const GrantTerms& terms) {
    return "{\"purpose\":\"" + terms.purpose + "\",\"requestHash\":\"" + terms.request_hash +
           "\",\"issuedAtUnixMs\":" + std::to_string(terms.issued) +
           ",\"expiresAtUnixMs\":" + std::to_string(terms.expires) +
           ",\"mfaRequired\":" + (terms.mfa_required ? "true" : "false") + ",\"factor\":\"" +
           terms.factor + "\"}";
}

// A payload and its signature as the service sends them (padded Base64).
struct SignedGrant {
    std::string payload_base64;
    std::string signature_base64;
};

inline SignedGrant sign_restore_grant(std::string_view payload_json,
                                      const crypto::Ed25519KeyPair& key = dev_server_key_b()) {
    return {encoding::base64_encode(bytes_of(payload_json)),
            encoding::base64_encode(key.sign(bytes_of(payload_json)))};
}

}  // namespace ombrevale::test
