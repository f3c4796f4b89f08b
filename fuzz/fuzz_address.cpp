// Parses arbitrary text as an address (any network and each network), as
// bech32 under two length limits, as base58check and as an extended public
// key; whatever is accepted must come back unchanged through its canonical
// text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/random.h"
#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/base58.h"
#include "primitives/bitcoin/bech32.h"
#include "primitives/bitcoin/bip32.h"

namespace {

using namespace ombrevale::btc;

// Aborting makes the fuzzer record any broken property as a crash.
void check(bool ok) {
    if (!ok) std::abort();
}

// Lowercases ASCII A to Z only; every other byte, including non-ASCII ones, stays as it is.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void fuzz_addresses(std::string_view text) {
    const auto address = parse_address(text);
    for (Network network :
         {Network::Mainnet, Network::Testnet, Network::Signet, Network::Regtest}) {
        const auto on_network = parse_address(text, network);
        // A network-specific parse must accept exactly when the any-network parse accepts and the
        // address belongs to that network.
        check(on_network.has_value() == (address && address_belongs_to(*address, network)));
    }
    if (!address) return;
    const std::string canonical = address_text(*address);
    const auto again = parse_address(canonical);
    // The canonical text must parse to an equal address and print back identically.
    check(again && *again == *address && address_text(*again) == canonical);
    check(!address_script(*address).empty());
    // For segwit, the canonical text must equal the input lowercased, so case is the only way an
    // accepted input may differ from it.
    if (address->type() == AddressType::Segwit) check(canonical == lower(text));
}

void fuzz_bech32(std::string_view text, std::size_t max_length) {
    const auto decoded = bech32_decode(text, max_length);
    if (!decoded) return;
    const auto encoded =
        bech32_encode(decoded->encoding, decoded->hrp, decoded->values, max_length);
    // Re-encoding must give the lowercased input, and decoding that must give the same decoded
    // result again.
    check(encoded && *encoded == lower(text));
    check(bech32_decode(*encoded, max_length) == decoded);
}

void fuzz_base58(std::string_view text) {
    // Base58check has no case folding, so re-encoding must reproduce the input byte for byte; 128
    // is the payload limit given to the decoder.
    const auto payload = base58check_decode(text, 128);
    if (payload) check(base58check_encode(*payload) == text);
}

void fuzz_extended_key(std::string_view text) {
    // Built once per process and reused for every input.
    static ombrevale::OsRandom random;
    static const Secp256k1Context ctx(random);
    const auto key = parse_extended_public_key(ctx, text);
    if (!key) return;
    check(encode_extended_public_key(*key) == text);
    // Derivation of child 0 may fail; when it succeeds, value() throws if the child's text does
    // not parse, which ends the run.
    if (const auto child = derive_public_child(ctx, *key, 0)) {
        check(parse_extended_public_key(ctx, encode_extended_public_key(*child)).value() == *child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz_addresses(text);
    fuzz_bech32(text, kBech32MaxLength);
    // The same text is checked under the library's length limit and under 160.
    fuzz_bech32(text, 160);
    fuzz_base58(text);
    fuzz_extended_key(text);
    return 0;
}
