// The public side of the wallet's BIP84 account on one network, which the
// wallet service registers: the account's extended public key, its receive
// and change descriptors with key origin, and the first address of each.
#pragma once

#include <string>
#include <string_view>

#include "primitives/random.h"
#include "security/security_error.h"

namespace ombrevale::bitcoin {

struct PublicBitcoinAccount {
    std::string network;                // the request's word, as received
    std::string account_xpub;           // m/84'/c'/0' as xpub (mainnet) or tpub text
    std::string receive_descriptor;     // "wpkh([fp/84'/c'/0']xpub/0/*)", no checksum
    std::string change_descriptor;      // "wpkh([fp/84'/c'/0']xpub/1/*)", no checksum
    std::string first_receive_address;  // P2WPKH of m/84'/c'/0'/0/0
    std::string first_change_address;   // P2WPKH of m/84'/c'/0'/1/0

    // The six members, in this order, as one compact JSON object.
    std::string serialize() const;

    bool operator==(const PublicBitcoinAccount&) const = default;
};

// Derives the account of the recovery phrase and BIP39 passphrase (empty for
// none) for the network word, with a secp256k1 context randomised from
// `random`. Errors: a word other than "mainnet", "signet", "regtest",
// SecurityError 20 "unknown bitcoin network"; a phrase that does not parse,
// SecurityError 20 "invalid recovery phrase"; a master, account or address
// key that cannot be derived, SecurityError 19. Nothing is cached; the seed
// and every private key are wiped on every path.
Result<PublicBitcoinAccount> export_public_bitcoin_account(std::string_view recovery_phrase,
                                                           std::string_view passphrase,
                                                           std::string_view network_word,
                                                           RandomSource& random);

}  // namespace ombrevale::bitcoin
