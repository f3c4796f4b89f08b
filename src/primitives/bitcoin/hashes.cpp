/*
 * Builds Bitcoin's two composite hashes by feeding one crypto-layer digest straight into a second
 * hash.
 */
#include "primitives/bitcoin/hashes.h"

namespace ombrevale::btc {

crypto::Sha256Digest double_sha256(std::span<const std::uint8_t> data) {
    return crypto::sha256(crypto::sha256(data));
}

crypto::Ripemd160Digest hash160(std::span<const std::uint8_t> data) {
    return crypto::ripemd160(crypto::sha256(data));
}

}  // namespace ombrevale::btc
