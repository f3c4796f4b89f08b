/*
 * Turns a wallet's public description to and from JSON and checks its renaming. The writer emits
 * the fifteen members in one fixed order, and the reader's field list names them in that same
 * order, so a description stored as an array reads back by position; the two lists must change
 * together. Wallet kinds map to their text through one table whose positions equal the enum's
 * values. The same table serves to write a kind and to turn the index found by the variant reader
 * back into a WalletKind. Capabilities travel as a nested object, written and read by their own
 * helpers.
 */
#include "wallet/public_wallet_info.h"

#include "primitives/encoding/utf8.h"
#include "primitives/json/record.h"

namespace ombrevale {
namespace {

// Index 0 is WalletKind::Full and 1 is WatchOnly, matching the enum's values; both
// wallet_kind_text and read_wallet_kind rely on that order, so a new kind needs its text appended
// here at the matching position.
constexpr std::string_view kKindTexts[] = {"full", "watch_only"};
// Counted in Unicode scalar values after trimming, not bytes: a name of 64 three-byte characters
// (192 bytes) passes, while one of 65 single-byte characters does not.
constexpr std::size_t kMaxWalletNameScalars = 64;

// An absent watch-only member is written as JSON null, which the reader's defaulted optional
// members read back as absent.
void write_optional_text(json::Writer& writer, const std::optional<std::string>& text) {
    if (text) {
        writer.string(*text);
    } else {
        writer.null();
    }
}

void write_capabilities(json::Writer& writer, const WalletCapabilities& capabilities) {
    writer.begin_object();
    writer.key("can_unlock").boolean(capabilities.can_unlock);
    writer.key("can_sign").boolean(capabilities.can_sign);
    writer.key("can_authenticate").boolean(capabilities.can_authenticate);
    writer.key("can_bind_server").boolean(capabilities.can_bind_server);
    writer.key("can_withdraw").boolean(capabilities.can_withdraw);
    writer.end_object();
}

}  // namespace

std::string_view wallet_kind_text(WalletKind kind) {
    return kKindTexts[static_cast<std::size_t>(kind)];
}

std::string default_wallet_name() {
    return "Ombrevale Wallet";
}

Result<void> PublicWalletInfo::set_wallet_name(std::string requested) {
    const std::string_view trimmed = encoding::utf8_trim(requested);
    const auto scalars = encoding::utf8_scalar_count(trimmed);
    // utf8_scalar_count gives no value for invalid UTF-8. That case, an empty trim result (e.g. "
    // ") and a count over 64 are all refused before wallet_name is touched, so a refusal leaves
    // the old name in place.
    if (!scalars || *scalars == 0 || *scalars > kMaxWalletNameScalars) {
        return unexpected(SecurityError(SecurityError::Kind::InvalidSigningRequest));
    }
    wallet_name = std::string(trimmed);
    return {};
}

void write_public_wallet_info(json::Writer& writer, const PublicWalletInfo& info) {
    writer.begin_object();
    writer.key("wallet_id").string(info.wallet_id);
    writer.key("wallet_name").string(info.wallet_name);
    writer.key("wallet_identity_public_key").string(info.wallet_identity_public_key);
    writer.key("transaction_public_key").string(info.transaction_public_key);
    writer.key("device_public_key").string(info.device_public_key);
    writer.key("ombrevale_address").string(info.ombrevale_address);
    writer.key("bitcoin_test_account").string(info.bitcoin_test_account);
    writer.key("protocol_version").integer(info.protocol_version);
    writer.key("crypto_suite").string(info.crypto_suite);
    writer.key("backup_verified").boolean(info.backup_verified);
    writer.key("wallet_kind").string(wallet_kind_text(info.wallet_kind));
    writer.key("capabilities");
    write_capabilities(writer, info.capabilities);
    writer.key("watch_only_source");
    write_optional_text(writer, info.watch_only_source);
    writer.key("watch_only_format");
    write_optional_text(writer, info.watch_only_format);
    writer.key("watch_only_network");
    write_optional_text(writer, info.watch_only_network);
    writer.end_object();
}

std::string public_wallet_info_json(const PublicWalletInfo& info) {
    std::string out;
    json::Writer writer(out);
    write_public_wallet_info(writer, info);
    return out;
}

Expected<PublicWalletInfo, json::JsonError> read_public_wallet_info(const json::Value& value) {
    using json::into;
    using json::kDefaulted;
    using json::kRequired;
    PublicWalletInfo info;  // holds the defaults of the members that may be missing
    // Each entry's position in this list is its array index. kDefaulted members left missing keep
    // the value from the default-constructed info, e.g. wallet_name stays "Ombrevale Wallet" and
    // wallet_kind stays Full.
    OV_TRY_VOID(json::read_record(
        value, json::stored_record("PublicWalletInfo"),
        {
            {"wallet_id", kRequired, into(info.wallet_id)},
            {"wallet_name", kDefaulted, into(info.wallet_name)},
            {"wallet_identity_public_key", kRequired, into(info.wallet_identity_public_key)},
            {"transaction_public_key", kRequired, into(info.transaction_public_key)},
            {"device_public_key", kRequired, into(info.device_public_key)},
            {"ombrevale_address", kRequired, into(info.ombrevale_address)},
            {"bitcoin_test_account", kRequired, into(info.bitcoin_test_account)},
            {"protocol_version", kRequired, into(info.protocol_version)},
            {"crypto_suite", kRequired, into(info.crypto_suite)},
            {"backup_verified", kDefaulted, into(info.backup_verified)},
            {"wallet_kind", kDefaulted, into(info.wallet_kind, read_wallet_kind)},
            {"capabilities", kDefaulted, into(info.capabilities, read_wallet_capabilities)},
            {"watch_only_source", kDefaulted, into(info.watch_only_source)},
            {"watch_only_format", kDefaulted, into(info.watch_only_format)},
            {"watch_only_network", kDefaulted, into(info.watch_only_network)},
        }));
    return info;
}

Expected<WalletKind, json::JsonError> read_wallet_kind(const json::Value& value) {
    // read_unit_variant answers the position of the matched text in kKindTexts, so "watch_only"
    // gives 1, which the cast turns into WalletKind::WatchOnly.
    OV_TRY(const std::size_t index, json::read_unit_variant(value, kKindTexts));
    return static_cast<WalletKind>(index);
}

Expected<WalletCapabilities, json::JsonError> read_wallet_capabilities(const json::Value& value) {
    using json::into;
    using json::kRequired;
    // Its defaults are all true, but every member is required, so on success each value comes from
    // the input.
    WalletCapabilities capabilities;
    OV_TRY_VOID(
        json::read_record(value, json::stored_record("WalletCapabilities"),
                          {
                              {"can_unlock", kRequired, into(capabilities.can_unlock)},
                              {"can_sign", kRequired, into(capabilities.can_sign)},
                              {"can_authenticate", kRequired, into(capabilities.can_authenticate)},
                              {"can_bind_server", kRequired, into(capabilities.can_bind_server)},
                              {"can_withdraw", kRequired, into(capabilities.can_withdraw)},
                          }));
    return capabilities;
}

}  // namespace ombrevale
