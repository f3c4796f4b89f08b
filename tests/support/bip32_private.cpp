/*
 * Writes the 78-byte BIP32 payload of a private extended key from its accessors, version first, so
 * derived keys can be compared with published extended private keys.
 */
#include "support/bip32_private.h"

namespace ombrevale::testing {

std::vector<std::uint8_t> private_key_payload(const btc::ExtendedPrivateKey& key,
                                              std::uint32_t version) {
    // The version and the child number are big-endian, unlike the little-endian fields of
    // transactions.
    std::vector<std::uint8_t> out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(version >> shift));
    out.push_back(key.depth());
    out.insert(out.end(), key.parent_fingerprint().begin(), key.parent_fingerprint().end());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(key.child_number() >> shift));
    out.insert(out.end(), key.chain_code().begin(), key.chain_code().end());
    // The 0x00 pads the 32-byte secret to the 33-byte key field that a public key would fill.
    out.push_back(0);
    out.insert(out.end(), key.secret_key().begin(), key.secret_key().end());
    return out;
}

}  // namespace ombrevale::testing
