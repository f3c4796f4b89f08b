/*
 * Builds, parses, formats and scripts Bitcoin addresses. Every entry point checks the rules of the
 * type (program size, witness version, base58 version byte) before calling AddressFactory, the one
 * friend that fills an Address. parse_address tries the bech32 forms first and falls back to
 * base58check. address_text and address_script read back only the type, prefix, witness version
 * and program.
 */
#include "primitives/bitcoin/address.h"

#include <algorithm>
#include <cstdlib>

#include "primitives/bitcoin/base58.h"
#include "primitives/bitcoin/bech32.h"

namespace ombrevale::btc {
namespace {

constexpr std::uint8_t kMainP2pkh = 0x00;
constexpr std::uint8_t kMainP2sh = 0x05;
constexpr std::uint8_t kTestP2pkh = 0x6f;
constexpr std::uint8_t kTestP2sh = 0xc4;

constexpr std::uint8_t kOpDup = 0x76;
constexpr std::uint8_t kOpHash160 = 0xa9;
constexpr std::uint8_t kOpEqual = 0x87;
constexpr std::uint8_t kOpEqualVerify = 0x88;
constexpr std::uint8_t kOpCheckSig = 0xac;
constexpr std::uint8_t kOp1 = 0x51;

// Testnet and signet share the "tb" prefix, so their segwit addresses are interchangeable. The
// abort is reached only for a value outside the enumerators.
AddressPrefix segwit_prefix(Network network) {
    switch (network) {
        case Network::Mainnet:
            return AddressPrefix::Main;
        case Network::Testnet:
        case Network::Signet:
            return AddressPrefix::Test;
        case Network::Regtest:
            return AddressPrefix::Regtest;
    }
    std::abort();
}

std::string_view prefix_hrp(AddressPrefix prefix) {
    switch (prefix) {
        case AddressPrefix::Main:
            return "bc";
        case AddressPrefix::Test:
            return "tb";
        case AddressPrefix::Regtest:
            return "bcrt";
    }
    std::abort();
}

// Exact comparison works for upper-case text too, because bech32_decode returns the hrp in lower
// case.
std::optional<AddressPrefix> hrp_prefix(std::string_view hrp) {
    for (auto prefix : {AddressPrefix::Main, AddressPrefix::Test, AddressPrefix::Regtest})
        if (hrp == prefix_hrp(prefix)) return prefix;
    return std::nullopt;
}

// Version 0 takes only 20 or 32 bytes; versions 1 to 16 take 2 to 40 bytes, so version 1 with 32
// bytes passes and version 0 with 25 bytes fails.
bool valid_program_size(std::uint8_t version, std::size_t size) {
    if (version > 16) return false;
    if (version == 0) return size == 20 || size == 32;
    return size >= 2 && size <= 40;
}

// Anything other than Main, Regtest included, gets the Test version bytes, e.g. Regtest P2SH gets
// 0xc4.
std::uint8_t base58_version(AddressPrefix prefix, AddressType type) {
    const bool main = prefix == AddressPrefix::Main;
    if (type == AddressType::P2pkh) return main ? kMainP2pkh : kTestP2pkh;
    return main ? kMainP2sh : kTestP2sh;
}

Bech32Encoding segwit_encoding(std::uint8_t version) {
    return version == 0 ? Bech32Encoding::Bech32 : Bech32Encoding::Bech32m;
}

}  // namespace

// Copies the program into the fixed 40-byte array and keeps its length in one byte, so callers
// must have limited the program to 40 bytes.
class AddressFactory {
  public:
    // Callers have checked the rules of the type.
    static Address make(AddressType type, AddressPrefix prefix, std::uint8_t version,
                        std::span<const std::uint8_t> program) {
        Address a;
        a.type_ = type;
        a.prefix_ = prefix;
        a.version_ = version;
        a.size_ = static_cast<std::uint8_t>(program.size());
        std::copy(program.begin(), program.end(), a.program_.begin());
        return a;
    }
};

namespace {

// Example: a version 0 address with a 20-byte program decodes to 33 five-bit values, the version
// and then 32 values of exactly 160 bits, which regroup to 20 bytes with no padding left over.
std::optional<Address> parse_segwit(std::string_view text) {
    const auto decoded = bech32_decode(text, kBech32MaxLength);
    if (!decoded || decoded->values.empty()) return std::nullopt;
    const auto prefix = hrp_prefix(decoded->hrp);
    const std::uint8_t version = decoded->values[0];
    // The checksum must suit the version: a version 0 program with a bech32m checksum, or a
    // version 1 program with a bech32 one, is refused.
    if (!prefix || version > 16 || decoded->encoding != segwit_encoding(version))
        return std::nullopt;
    // Without padding, leftover bits must number fewer than 5 and all be zero. A 32-byte program
    // comes as 52 values (260 bits), leaving 4 zero bits.
    const auto program = convert_bits(std::span(decoded->values).subspan(1), 5, 8, /*pad=*/false);
    if (!program || !valid_program_size(version, program->size())) return std::nullopt;
    return AddressFactory::make(AddressType::Segwit, *prefix, version, *program);
}

std::optional<Address> parse_base58(std::string_view text) {
    // A payload shorter than 21 bytes can still decode, hence the exact size check after it.
    const auto payload = base58check_decode(text, 21);
    if (!payload || payload->size() != 21) return std::nullopt;
    const auto hash = std::span(*payload).subspan(1);
    switch ((*payload)[0]) {
        case kMainP2pkh:
            return AddressFactory::make(AddressType::P2pkh, AddressPrefix::Main, 0, hash);
        case kMainP2sh:
            return AddressFactory::make(AddressType::P2sh, AddressPrefix::Main, 0, hash);
        case kTestP2pkh:
            return AddressFactory::make(AddressType::P2pkh, AddressPrefix::Test, 0, hash);
        case kTestP2sh:
            return AddressFactory::make(AddressType::P2sh, AddressPrefix::Test, 0, hash);
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<Address> segwit_address(Network network, std::uint8_t version,
                                      std::span<const std::uint8_t> program) {
    if (!valid_program_size(version, program.size())) return std::nullopt;
    return AddressFactory::make(AddressType::Segwit, segwit_prefix(network), version, program);
}

Address base58_address(Network network, AddressType type, const KeyHash& hash) {
    // Aborts on Segwit, since only the two base58 types have a version byte.
    if (type == AddressType::Segwit) std::abort();
    // Testnet, signet and regtest all map to the Test versions.
    const auto prefix = network == Network::Mainnet ? AddressPrefix::Main : AddressPrefix::Test;
    return AddressFactory::make(type, prefix, 0, hash);
}

std::optional<Address> parse_address(std::string_view text) {
    // Text that fails as segwit, for any reason, is tried as base58check.
    if (auto segwit = parse_segwit(text)) return segwit;
    return parse_base58(text);
}

bool address_belongs_to(const Address& address, Network network) {
    // Segwit compares prefixes, so a "tb" address belongs to both testnet and signet. Base58 needs
    // only Main on mainnet and non-Main elsewhere.
    if (address.type() == AddressType::Segwit) return address.prefix() == segwit_prefix(network);
    return (address.prefix() == AddressPrefix::Main) == (network == Network::Mainnet);
}

std::optional<Address> parse_address(std::string_view text, Network network) {
    auto address = parse_address(text);
    if (!address || !address_belongs_to(*address, network)) return std::nullopt;
    return address;
}

std::string address_text(const Address& address) {
    const auto program = address.program();
    if (address.type() != AddressType::Segwit) {
        // Version byte followed by the 20-byte hash; base58 addresses always have a 20-byte
        // program.
        std::array<std::uint8_t, 21> payload{};
        payload[0] = base58_version(address.prefix(), address.type());
        std::copy(program.begin(), program.end(), payload.begin() + 1);
        return base58check_encode(payload);
    }
    const std::uint8_t version = address.witness_version();
    // Always yields a value here, because both widths are in range and every byte fits in 8 bits.
    auto values = *convert_bits(program, 8, 5, /*pad=*/true);
    // The witness version goes in front as its own 5-bit value and is not regrouped.
    values.insert(values.begin(), version);
    // A valid address always fits the encoder's limits.
    auto text = bech32_encode(segwit_encoding(version), prefix_hrp(address.prefix()), values);
    if (!text) std::abort();
    return std::move(*text);
}

std::vector<std::uint8_t> address_script(const Address& address) {
    const auto program = address.program();
    const auto size = static_cast<std::uint8_t>(program.size());
    std::vector<std::uint8_t> script;
    // Five extra bytes cover the longest script, P2PKH: 2 opcodes, the push length, 20 bytes, 2
    // opcodes, 25 bytes in all.
    script.reserve(program.size() + 5);
    switch (address.type()) {
        case AddressType::P2pkh:
            script.push_back(kOpDup);
            script.push_back(kOpHash160);
            // A length below 76 is its own push opcode, e.g. 20 for a 20-byte hash.
            script.push_back(size);
            script.insert(script.end(), program.begin(), program.end());
            script.push_back(kOpEqualVerify);
            script.push_back(kOpCheckSig);
            break;
        case AddressType::P2sh:
            script.push_back(kOpHash160);
            script.push_back(size);
            script.insert(script.end(), program.begin(), program.end());
            script.push_back(kOpEqual);
            break;
        case AddressType::Segwit: {
            const std::uint8_t version = address.witness_version();
            // Version 0 is OP_0 (0x00); versions 1 to 16 are OP_1 to OP_16 starting at 0x51, so
            // version 1 gives 0x51 and version 16 gives 0x60.
            script.push_back(version == 0 ? 0 : static_cast<std::uint8_t>(kOp1 + version - 1));
            script.push_back(size);
            script.insert(script.end(), program.begin(), program.end());
            break;
        }
    }
    return script;
}

Address p2wpkh_address(Network network, const KeyHash& key_hash) {
    // Version 0 with a 20-byte hash always passes the size rule, so the optional always holds a
    // value.
    return *segwit_address(network, 0, key_hash);
}

std::vector<std::uint8_t> p2wpkh_script(const KeyHash& key_hash) {
    // The network only picks the prefix, which address_script ignores, so mainnet gives the same
    // script as any other network.
    return address_script(p2wpkh_address(Network::Mainnet, key_hash));
}

}  // namespace ombrevale::btc
