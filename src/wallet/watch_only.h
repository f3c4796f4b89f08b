// Watch-only wallets: an address, a test-network extended public key or a
// simple descriptor followed on signet or regtest, with no secret at all.
#pragma once

#include <string>
#include <string_view>

#include "primitives/crypto/hash.h"
#include "primitives/random.h"
#include "security/security_error.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale {

inline constexpr std::string_view kWatchOnlySuite = "OMBREVALE-WATCH-ONLY-v1";
// Longest source accepted, in bytes after trimming.
inline constexpr std::size_t kMaxWatchOnlySourceSize = 4096;

// Checks an import request and builds the wallet's description. The checks
// run in this order and the first refusal ends the call; each refusal of
// network, source or format is InvalidWatchOnlyImport (11) with the detail:
//  1. network not exactly "signet" or "regtest":
//     "network must be regtest or signet"
//  2. source, trimmed of Unicode white space at both ends, empty or over 4096
//     bytes: "empty or oversized source"
//  3. the trimmed source, ASCII letters lowered, contains "xprv", "tprv",
//     "prv(" or "priv": "private keys and private descriptors are not accepted"
//  4. by format (compared exactly):
//     "xpub": not an extended public key: "invalid extended public key"; a
//       main-network one: "mainnet xpub is not accepted"
//     "descriptor": "addr(" ADDRESS ")": not an address: "invalid addr
//       descriptor"; another network's: "descriptor belongs to another
//       network". "wpkh(" KEY ["/" ...] ")": no extended public key before
//       the first "/", or the source not ending in "/0/*)" (or shorter than
//       10 bytes): "only wpkh(test xpub/0/*) descriptors are supported"; a
//       main-network key: "mainnet xpub is not accepted". Anything else
//       (shorter than 5 bytes, a checksum, other functions, capitals): the
//       format message below.
//     "address": not an address: "invalid bitcoin address"; another
//       network's: "address belongs to another network"
//     any other format: "format does not match a supported address, test
//       xpub, addr descriptor, or wpkh descriptor"
// An address belongs to signet with the segwit part "tb" and to regtest with
// "bcrt"; a base58 address with a test-network version serves both.
// Then the name: trimmed, 1 to 64 characters, else InvalidSigningRequest (9)
// without the prefix.
// The identifier is the first 16 bytes of SHA-256(SHA-256("Signet:" or
// "Regtest:" + trimmed source)) in lowercase hex. `random` seeds the
// libsecp256k1 context that checks key points.
Result<PublicWalletInfo> build_watch_only_wallet(std::string_view source,
                                                 std::string_view source_format,
                                                 std::string_view network, std::string wallet_name,
                                                 RandomSource& random);

// SHA-256 of the UTF-8 bytes of text.
crypto::Sha256Digest watch_only_source_digest(std::string_view text);

}  // namespace ombrevale
