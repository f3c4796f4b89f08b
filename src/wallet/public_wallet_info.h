// The public description of a wallet: stored in clear in the vault beside
// the sealed secrets and returned to the web interface. It holds no secret.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "primitives/json/json_error.h"
#include "primitives/json/value.h"
#include "primitives/json/writer.h"
#include "primitives/result.h"
#include "security/security_error.h"

namespace ombrevale {

// Whether the wallet has secrets in the vault ("full") or none
// ("watch_only").
enum class WalletKind : std::uint8_t { Full, WatchOnly };

// "full" or "watch_only".
std::string_view wallet_kind_text(WalletKind kind);

// What a wallet may do. A full wallet has all five, a watch-only wallet none.
struct WalletCapabilities {
    bool can_unlock = true;
    bool can_sign = true;
    bool can_authenticate = true;
    bool can_bind_server = true;
    bool can_withdraw = true;

    static WalletCapabilities all() { return {}; }
    static WalletCapabilities none() { return {false, false, false, false, false}; }
    bool operator==(const WalletCapabilities&) const = default;
};

// "Ombrevale Wallet": the name of every freshly derived wallet, and the name
// of a stored description that lacks one.
std::string default_wallet_name();

// Fifteen members, in their JSON order. Copies are deep (every text is its
// own std::string), so the ordinary copy is the copy the core hands out.
// A default-constructed description has the defaults a stored description
// takes for missing members.
struct PublicWalletInfo {
    std::string wallet_id;
    std::string wallet_name = default_wallet_name();
    std::string wallet_identity_public_key;  // empty for a watch-only wallet
    std::string transaction_public_key;      // empty for a watch-only wallet
    std::string device_public_key;           // empty for a watch-only wallet
    std::string ombrevale_address;           // empty for a watch-only wallet
    std::string bitcoin_test_account;
    std::uint8_t protocol_version = 1;
    std::string crypto_suite;
    bool backup_verified = false;
    WalletKind wallet_kind = WalletKind::Full;
    WalletCapabilities capabilities;
    // Present exactly for a watch-only wallet.
    std::optional<std::string> watch_only_source;
    std::optional<std::string> watch_only_format;
    std::optional<std::string> watch_only_network;

    // Renames the wallet to `requested` without the Unicode White_Space at
    // either end (white space inside stays). Refuses, with "invalid signing
    // request" and the name unchanged, a trimmed name that is empty, longer
    // than 64 Unicode scalar values, or not valid UTF-8.
    Result<void> set_wallet_name(std::string requested);

    bool operator==(const PublicWalletInfo&) const = default;
};

// Writes the description as one compact object with the fifteen members in
// order: protocol_version as a number, wallet_kind as its text, capabilities
// as a nested object of its five members in order, and each watch-only
// member as a string or, when absent, null.
void write_public_wallet_info(json::Writer& writer, const PublicWalletInfo& info);
std::string public_wallet_info_json(const PublicWalletInfo& info);

// Reads a description as stored in the vault file: an object (members in
// any order; unknown members skipped whatever their value; a repeated member
// "duplicate field") or an array of the members by position, which may end
// early only where every remaining member has a default. Missing
// wallet_name, backup_verified, wallet_kind, capabilities and the watch-only
// members take the defaults of the struct; any other missing member is
// "missing field". Members 1-7 and 9 must be strings, protocol_version an
// integer 0-255, backup_verified a boolean, the watch-only members a string
// or null (none). The texts are not checked beyond their JSON type.
// Expectation texts: "struct PublicWalletInfo" and "struct PublicWalletInfo
// with 15 elements".
Expected<PublicWalletInfo, json::JsonError> read_public_wallet_info(const json::Value& value);

// The string "full" or "watch_only", or an object with exactly one of those
// keys whose value is null. Otherwise the errors of json::read_unit_variant,
// e.g. "unknown variant `Full`, expected `full` or `watch_only`".
Expected<WalletKind, json::JsonError> read_wallet_kind(const json::Value& value);

// An object with all five members (others skipped, a repeat refused) or an
// array of exactly five booleans in member order. Expectation texts:
// "struct WalletCapabilities" and "struct WalletCapabilities with 5
// elements"; a sixth element is "trailing characters".
Expected<WalletCapabilities, json::JsonError> read_wallet_capabilities(const json::Value& value);

}  // namespace ombrevale
