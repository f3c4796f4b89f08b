// The BIP143 "Native P2WPKH" example, read from the shared vectors folder.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ombrevale/test_paths.h"
#include "support/vectors.h"

namespace ombrevale::testing {

struct Bip143Example {
    std::vector<std::uint8_t> unsigned_tx;
    std::vector<std::uint8_t> signed_tx;
    std::vector<std::uint8_t> input1_script_pubkey;
    std::uint64_t input1_amount = 600000000;  // "value: 6" BTC, as the file's header says
    std::vector<std::uint8_t> input1_secret;
    std::vector<std::uint8_t> input1_public_key;
    std::vector<std::uint8_t> hash_prevouts;
    std::vector<std::uint8_t> hash_sequence;
    std::vector<std::uint8_t> hash_outputs;
    std::vector<std::uint8_t> preimage;
    std::vector<std::uint8_t> sighash;
    std::vector<std::uint8_t> signature;  // DER + sighash byte
};

namespace detail {

inline bool all_hex(const std::string& token) {
    return !token.empty() && token.size() % 2 == 0 &&
           token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The first whitespace-separated hex token (a trailing comma dropped) after
// occurrence `nth` of `label`.
inline std::vector<std::uint8_t> hex_after(const std::string& text, const std::string& label,
                                           int nth = 0) {
    std::size_t at = text.find(label);
    for (int i = 0; i < nth && at != std::string::npos; ++i) at = text.find(label, at + 1);
    if (at == std::string::npos) throw std::runtime_error("label not found: " + label);
    std::istringstream rest(text.substr(at + label.size()));
    std::string token;
    while (rest >> token) {
        if (!token.empty() && token.back() == ',') token.pop_back();
        if (all_hex(token)) return unhex(token);
    }
    throw std::runtime_error("no hex after: " + label);
}

}  // namespace detail

inline Bip143Example load_bip143_example() {
    std::ifstream file(std::string(OMBREVALE_VECTORS_DIR) + "/bip143-native-p2wpkh.txt");
    if (!file) throw std::runtime_error("cannot open bip143-native-p2wpkh.txt");
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    using detail::hex_after;
    Bip143Example e;
    e.unsigned_tx = hex_after(text, "unsigned transaction:");
    e.signed_tx = hex_after(text, "serialized signed transaction is:");
    e.input1_script_pubkey = hex_after(text, "scriptPubKey :", 1);
    e.input1_secret = hex_after(text, "private key  :", 1);
    e.input1_public_key = hex_after(text, "public key   :");
    e.hash_prevouts = hex_after(text, "hashPrevouts:");
    e.hash_sequence = hex_after(text, "hashSequence:");
    e.hash_outputs = hex_after(text, "hashOutputs:");
    e.preimage = hex_after(text, "hash preimage:");
    e.sighash = hex_after(text, "sigHash:");
    e.signature = hex_after(text, "signature:");
    return e;
}

}  // namespace ombrevale::testing
