/*
 * Checks a watch-only import and turns it into a public wallet description.
 * build_watch_only_wallet checks the network, trims and size-limits the source and refuses
 * anything that looks private. It then dispatches on the format to check_extended_key,
 * check_descriptor or check_address, each returning an empty Check or a refusal carrying one of
 * the detail texts below. Only after every check passes is the description filled in, with an
 * identifier hashed from the network label and the trimmed source.
 */
#include "wallet/watch_only.h"

#include <optional>
#include <utility>

#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/bip32.h"
#include "primitives/bitcoin/secp256k1_context.h"
#include "primitives/encoding/ascii.h"
#include "primitives/encoding/utf8.h"
#include "wallet/wallet_identifier.h"

namespace ombrevale {
namespace {

// The details of refused imports, shown to the user after the error's prefix.
constexpr std::string_view kBadNetwork = "network must be regtest or signet";
constexpr std::string_view kBadSourceSize = "empty or oversized source";
constexpr std::string_view kPrivateMaterial =
    "private keys and private descriptors are not accepted";
constexpr std::string_view kBadExtendedKey = "invalid extended public key";
constexpr std::string_view kMainnetKey = "mainnet xpub is not accepted";
constexpr std::string_view kBadAddrDescriptor = "invalid addr descriptor";
constexpr std::string_view kAddrDescriptorNetwork = "descriptor belongs to another network";
constexpr std::string_view kBadWpkhDescriptor =
    "only wpkh(test xpub/0/*) descriptors are supported";
constexpr std::string_view kBadAddress = "invalid bitcoin address";
constexpr std::string_view kAddressNetwork = "address belongs to another network";
constexpr std::string_view kBadFormat =
    "format does not match a supported address, test xpub, addr descriptor, or wpkh descriptor";

constexpr std::string_view kPrivateMarkers[] = {"xprv", "tprv", "prv(", "priv"};
constexpr std::string_view kAddrPrefix = "addr(";
constexpr std::string_view kWpkhPrefix = "wpkh(";
constexpr std::string_view kWpkhSuffix = "/0/*)";
constexpr std::size_t kMinDescriptorSize = 5;
constexpr std::size_t kMinWpkhDescriptorSize = 10;

using Check = Expected<void, SecurityError>;

// Wraps the detail in InvalidWatchOnlyImport, so each refusal in a Check function is a single
// return.
Unexpected<SecurityError> refuse(std::string_view detail) {
    return unexpected(SecurityError::invalid_watch_only_import(std::string(detail)));
}

// Matches on a lowered copy, so mixed-case markers such as "XPRV" or "TPrv" are caught; a marker
// anywhere in the source counts, not only at its start.
bool has_private_marker(std::string_view source) {
    std::string lowered(source);
    for (char& c : lowered) c = encoding::ascii_lower(c);
    for (const auto marker : kPrivateMarkers)
        if (lowered.find(marker) != std::string::npos) return true;
    return false;
}

// The extended public key of text, of either network; nullopt for anything
// else.
std::optional<btc::ExtendedPublicKey> parse_extended_key(std::string_view text,
                                                         RandomSource& random) {
    const btc::Secp256k1Context ctx(random);
    auto key = btc::parse_extended_public_key(ctx, text);
    if (!key) return std::nullopt;
    return *key;
}

Check check_extended_key(std::string_view source, RandomSource& random) {
    const auto key = parse_extended_key(source, random);
    if (!key) return refuse(kBadExtendedKey);
    // No network is consulted here, so any test-network key is accepted for signet and regtest
    // alike.
    if (key->kind == btc::KeyKind::Main) return refuse(kMainnetKey);
    return {};
}

// Serves both bare addresses and the inside of addr(...); the caller picks the two detail texts so
// each form reports its own messages, with a parse failure reported before network membership.
Check check_address(std::string_view text, btc::Network network, std::string_view invalid_detail,
                    std::string_view network_detail) {
    const auto address = btc::parse_address(text);
    if (!address) return refuse(invalid_detail);
    if (!btc::address_belongs_to(*address, network)) return refuse(network_detail);
    return {};
}

bool is_function_form(std::string_view source, std::string_view prefix) {
    return source.starts_with(prefix) && source.ends_with(')');
}

// "wpkh(" KEY ... "/0/*)": only the key before the first "/" and the fixed
// ending are examined.
Check check_wpkh_descriptor(std::string_view source, RandomSource& random) {
    const auto inner = source.substr(kWpkhPrefix.size(), source.size() - kWpkhPrefix.size() - 1);
    const auto key_text = inner.substr(0, inner.find('/'));
    const auto key = parse_extended_key(key_text, random);
    if (!key) return refuse(kBadWpkhDescriptor);
    if (source.size() < kMinWpkhDescriptorSize || !source.ends_with(kWpkhSuffix))
        return refuse(kBadWpkhDescriptor);
    // Reached only once the key parses and the ending is right, so a main-network key with a wrong
    // ending gets the wpkh message instead.
    if (key->kind == btc::KeyKind::Main) return refuse(kMainnetKey);
    return {};
}

Check check_descriptor(std::string_view source, btc::Network network, RandomSource& random) {
    // At five bytes or more, a source that passes is_function_form has the five-byte prefix plus a
    // separate ')', so it is at least six bytes and the substring lengths below cannot wrap;
    // "addr()" yields an empty address and the addr refusal.
    if (source.size() < kMinDescriptorSize) return refuse(kBadFormat);
    if (is_function_form(source, kAddrPrefix)) {
        const auto inner =
            source.substr(kAddrPrefix.size(), source.size() - kAddrPrefix.size() - 1);
        return check_address(inner, network, kBadAddrDescriptor, kAddrDescriptorNetwork);
    }
    if (is_function_form(source, kWpkhPrefix)) return check_wpkh_descriptor(source, random);
    return refuse(kBadFormat);
}

Check check_source(std::string_view source, std::string_view format, btc::Network network,
                   RandomSource& random) {
    // Formats are compared byte for byte, so "XPUB" or "Address" gets the format refusal.
    if (format == "xpub") return check_extended_key(source, random);
    if (format == "descriptor") return check_descriptor(source, network, random);
    if (format == "address") return check_address(source, network, kBadAddress, kAddressNetwork);
    return refuse(kBadFormat);
}

// Hashes "<label>:<source>" with watch_only_source_digest, then hands that digest to
// sha256_hex_of_32_bytes for the text form.
std::string watch_only_wallet_id(std::string_view network_name, std::string_view source) {
    std::string text;
    text.reserve(network_name.size() + 1 + source.size());
    text += network_name;
    text += ':';
    text += source;
    return sha256_hex_of_32_bytes(watch_only_source_digest(text));
}

}  // namespace

crypto::Sha256Digest watch_only_source_digest(std::string_view text) {
    return crypto::sha256(text);
}

Result<PublicWalletInfo> build_watch_only_wallet(std::string_view source,
                                                 std::string_view source_format,
                                                 std::string_view network, std::string wallet_name,
                                                 RandomSource& random) {
    if (network != "signet" && network != "regtest") return refuse(kBadNetwork);
    const bool signet = network == "signet";
    // Every later check, stored field and the identifier use the trimmed text, so one source with
    // different surrounding white space yields the same wallet_id.
    const auto trimmed = encoding::utf8_trim(source);
    if (trimmed.empty() || trimmed.size() > kMaxWatchOnlySourceSize) return refuse(kBadSourceSize);
    // Runs before the format checks, so a private key offered under any format gets the
    // private-material message rather than a parse error.
    if (has_private_marker(trimmed)) return refuse(kPrivateMaterial);
    OV_TRY_VOID(check_source(trimmed, source_format,
                             signet ? btc::Network::Signet : btc::Network::Regtest, random));

    PublicWalletInfo info;
    info.wallet_id = watch_only_wallet_id(signet ? "Signet" : "Regtest", trimmed);
    info.wallet_name = wallet_name;
    info.bitcoin_test_account = std::string(trimmed);
    info.protocol_version = 1;
    info.crypto_suite = std::string(kWatchOnlySuite);
    info.backup_verified = true;
    info.wallet_kind = WalletKind::WatchOnly;
    info.capabilities = WalletCapabilities::none();
    info.watch_only_source = std::string(trimmed);
    info.watch_only_format = std::string(source_format);
    info.watch_only_network = std::string(network);
    // The name is checked last, so a bad name is reported only for an otherwise acceptable import.
    OV_TRY_VOID(info.set_wallet_name(std::move(wallet_name)));
    return info;
}

}  // namespace ombrevale
