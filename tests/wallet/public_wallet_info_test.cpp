/*
 * Checks how PublicWalletInfo is written to and read from JSON, and how it is renamed. The
 * writer's exact text is compared for a full and a watch-only wallet, then read back for equality.
 * The reader is fed descriptions built from the eight required members, with one member varied at
 * a time, and each result is reduced to an error message where an empty string means the text was
 * accepted. Expected errors carry exact columns, so they depend on the exact text the helpers
 * produce. Further tests cover the positional array form and set_wallet_name's trimming and length
 * rules.
 */
#include "wallet/public_wallet_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "primitives/json/reader.h"

namespace ombrevale {
namespace {

// Sets only key and address fields, so wallet_name, backup_verified, kind, capabilities and the
// watch-only fields keep their defaults; kFullJson shows those defaults as "Ombrevale Wallet",
// false, "full", all-true capabilities and nulls.
PublicWalletInfo full_wallet() {
    PublicWalletInfo info;
    info.wallet_id = "00112233445566778899aabbccddeeff";
    info.wallet_identity_public_key = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    info.transaction_public_key = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBA=";
    info.device_public_key = "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCA=";
    info.ombrevale_address = "umbra1qqqq";
    info.bitcoin_test_account = "tpubDC";
    info.crypto_suite = "OMBREVALE-CLASSICAL-v1";
    return info;
}

// The quotes in the name check that the writer escapes strings; the key and address fields stay
// empty and are written as "".
PublicWalletInfo watch_only_wallet() {
    PublicWalletInfo info;
    info.wallet_id = "ffeeddccbbaa99887766554433221100";
    info.wallet_name = "Cold \"storage\"";
    info.bitcoin_test_account = "tb1qexample";
    info.crypto_suite = "OMBREVALE-WATCH-ONLY-v1";
    info.backup_verified = true;
    info.wallet_kind = WalletKind::WatchOnly;
    info.capabilities = WalletCapabilities::none();
    info.watch_only_source = "tb1qexample";
    info.watch_only_format = "address";
    info.watch_only_network = "signet";
    return info;
}

// Expected text for full_wallet(): members in a fixed order, with unset watch-only fields written
// as null rather than left out.
constexpr std::string_view kFullJson =
    R"({"wallet_id":"00112233445566778899aabbccddeeff","wallet_name":"Ombrevale Wallet",)"
    R"("wallet_identity_public_key":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=",)"
    R"("transaction_public_key":"BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBA=",)"
    R"("device_public_key":"CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCA=",)"
    R"("ombrevale_address":"umbra1qqqq","bitcoin_test_account":"tpubDC","protocol_version":1,)"
    R"("crypto_suite":"OMBREVALE-CLASSICAL-v1","backup_verified":false,"wallet_kind":"full",)"
    R"("capabilities":{"can_unlock":true,"can_sign":true,"can_authenticate":true,)"
    R"("can_bind_server":true,"can_withdraw":true},"watch_only_source":null,)"
    R"("watch_only_format":null,"watch_only_network":null})";

// The eight members without a default, as (name, JSON value).
using Members = std::vector<std::pair<std::string, std::string>>;
// object_of on this list is 198 characters, and it is the smallest description the reader accepts;
// the expected columns below are computed from these exact values and this order.
const Members kRequiredMembers = {
    {"wallet_id", R"("id")"},
    {"wallet_identity_public_key", R"("k1")"},
    {"transaction_public_key", R"("k2")"},
    {"device_public_key", R"("k3")"},
    {"ombrevale_address", R"("a")"},
    {"bitcoin_test_account", R"("t")"},
    {"protocol_version", "1"},
    {"crypto_suite", R"("s")"},
};

// Values are pasted in raw, so each must already be JSON text; names are not escaped. A comma goes
// before every member but the first, which is detected by the text being longer than "{". Example:
// {{"a","1"},{"b","2"}} gives {"a":1,"b":2}.
std::string object_of(const Members& members) {
    std::string text = "{";
    for (const auto& [name, json] : members) {
        if (text.size() > 1) text += ",";
        text += "\"" + name + "\":" + json;
    }
    return text + "}";
}

// The required members with `name` set to `json`: replaced when it is one of
// them, removed when `json` is empty, appended otherwise.
std::string required_with(const std::string& name, const std::string& json) {
    // Works on a copy so every case starts from the same eight members.
    Members members = kRequiredMembers;
    const auto it = std::find_if(members.begin(), members.end(),
                                 [&](const auto& member) { return member.first == name; });
    if (it == members.end()) {
        members.emplace_back(name, json);
    } else if (json.empty()) {
        members.erase(it);
    } else {
        it->second = json;
    }
    return object_of(members);
}

// Parse errors and conversion errors come back through the same Expected, so callers see one kind
// of error either way.
Expected<PublicWalletInfo, json::JsonError> read(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return unexpected(parsed.error());
    return read_public_wallet_info(*parsed);
}

// An empty result means the text was accepted, which is why cases use "" for inputs that read.
std::string error_of(std::string_view text) {
    auto info = read(text);
    return info ? std::string() : info.error().message;
}

TEST(PublicWalletInfo, WritesAFullWalletWithTheFifteenMembersInOrder) {
    EXPECT_EQ(public_wallet_info_json(full_wallet()), kFullJson);
}

TEST(PublicWalletInfo, WritesAWatchOnlyWallet) {
    EXPECT_EQ(
        public_wallet_info_json(watch_only_wallet()),
        R"({"wallet_id":"ffeeddccbbaa99887766554433221100","wallet_name":"Cold \"storage\"",)"
        R"("wallet_identity_public_key":"","transaction_public_key":"","device_public_key":"",)"
        R"("ombrevale_address":"","bitcoin_test_account":"tb1qexample","protocol_version":1,)"
        R"("crypto_suite":"OMBREVALE-WATCH-ONLY-v1","backup_verified":true,)"
        R"("wallet_kind":"watch_only","capabilities":{"can_unlock":false,"can_sign":false,)"
        R"("can_authenticate":false,"can_bind_server":false,"can_withdraw":false},)"
        R"("watch_only_source":"tb1qexample","watch_only_format":"address",)"
        R"("watch_only_network":"signet"})");
}

// Equality covers every member, including the optional watch-only fields, so null and set values
// both have to survive the round trip.
TEST(PublicWalletInfo, ReadsBackWhatItWrites) {
    for (const PublicWalletInfo& info : {full_wallet(), watch_only_wallet()}) {
        auto back = read(public_wallet_info_json(info));
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, info);
    }
}

// Only the eight required members are present; everything else must take a default.
TEST(PublicWalletInfo, OlderDescriptionsReadAsFullUnconfirmedWallets) {
    auto info = read(object_of(kRequiredMembers));
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->wallet_name, "Ombrevale Wallet");
    EXPECT_FALSE(info->backup_verified);
    EXPECT_EQ(info->wallet_kind, WalletKind::Full);
    EXPECT_EQ(info->capabilities, WalletCapabilities::all());
    EXPECT_FALSE(info->watch_only_source);
    EXPECT_FALSE(info->watch_only_format);
    EXPECT_FALSE(info->watch_only_network);
    EXPECT_EQ(info->protocol_version, 1);
}

// A missing member is reported at the closing brace: dropping crypto_suite and its comma leaves
// 179 characters, so the column is 179. A bad value is reported at its last character: "256" ends
// at column 180. protocol_version accepts 0 to 255 and rejects fractions such as 1.0. wallet_kind
// also accepts the map form with a null value, unknown members are skipped whatever they hold, and
// a duplicate is caught even with an unknown member between the two.
TEST(PublicWalletInfo, ReadingRefusesWhatTheVaultCannotHold) {
    struct Case {
        std::string text;
        std::string_view error;  // empty: reads
    };
    // Changing kRequiredMembers shifts every expected column here.
    const Case cases[] = {
        {required_with("crypto_suite", ""), "missing field `crypto_suite` at line 1 column 179"},
        {required_with("wallet_id", ""), "missing field `wallet_id` at line 1 column 181"},
        {required_with("protocol_version", "256"),
         "invalid value: integer `256`, expected u8 at line 1 column 180"},
        {required_with("protocol_version", "-1"),
         "invalid value: integer `-1`, expected u8 at line 1 column 179"},
        {required_with("protocol_version", "1.0"),
         "invalid type: floating point `1.0`, expected u8 at line 1 column 180"},
        {required_with("protocol_version", "255"), ""},
        {required_with("wallet_kind", R"({"full":null})"), ""},
        {required_with("wallet_kind", R"({"watch_only":null})"), ""},
        {required_with("wallet_kind", R"("Full")"),
         "unknown variant `Full`, expected `full` or `watch_only` at line 1 column 218"},
        {required_with("wallet_kind", "null"),
         "invalid type: null, expected string or map at line 1 column 216"},
        {required_with("extra", R"([1,[2.5,{"a":[3,{}]}],{"b":null}])"), ""},
        {required_with("wallet_id", "null"),
         "invalid type: null, expected a string at line 1 column 17"},
        {required_with("backup_verified", R"("true")"),
         "invalid type: string \"true\", expected a boolean at line 1 column 222"},
        {required_with("watch_only_source", "5"),
         "invalid type: integer `5`, expected a string at line 1 column 219"},
        {required_with("watch_only_source", "null"), ""},
        {required_with("capabilities", "[true,true,true,true,true]"), ""},
        {required_with("capabilities", "[true,true,true,true]"),
         "invalid length 4, expected struct WalletCapabilities with 5 elements at line 1 column "
         "234"},
        {required_with("capabilities", "[true,true,true,true,true,true]"),
         "trailing characters at line 1 column 240"},
        {required_with("capabilities", R"({"can_unlock":true,"x":[],"can_unlock":false})"),
         "duplicate field `can_unlock` at line 1 column 251"},
        {required_with("capabilities", R"({"can_unlock":true})"),
         "missing field `can_sign` at line 1 column 232"},
        {object_of(kRequiredMembers).insert(1, R"("wallet_id":"x",)"),
         "duplicate field `wallet_id` at line 1 column 28"},
        {"\"text\"",
         "invalid type: string \"text\", expected struct PublicWalletInfo at line 1 column 6"},
        {"null", "invalid type: null, expected struct PublicWalletInfo at line 1 column 4"},
    };
    // Streaming the input text with each failure shows which case broke.
    for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;
}

// Elements are read in the written member order, with wallet_name second. The nine elements up to
// crypto_suite are enough, and the rest take defaults. All fifteen read, and a sixteenth is
// reported as trailing characters.
TEST(PublicWalletInfo, ArrayFormReadsByPosition) {
    const std::string eight = R"(["id","Name","k1","k2","k3","a","t",1,"s")";
    struct Case {
        std::string text;
        std::string_view error;
    };
    const Case cases[] = {
        {eight + "]", ""},
        {eight + R"(,true,"watch_only",[false,false,false,false,false],"src","xpub","regtest"])",
         ""},
        {eight + R"(,true,"watch_only",[false,false,false,false,false],"src","xpub","regtest",1])",
         "trailing characters at line 1 column 116"},
        {R"(["id","Name","k1","k2","k3","a","t",1])",
         "invalid length 8, expected struct PublicWalletInfo with 15 elements at line 1 column 38"},
        {R"(["id"])",
         "invalid length 2, expected struct PublicWalletInfo with 15 elements at line 1 column 6"},
        {"[]",
         "invalid length 0, expected struct PublicWalletInfo with 15 elements at line 1 column 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of(c.text), c.error) << c.text;

    auto watch_only = read(
        eight + R"(,true,"watch_only",[false,false,false,false,false],"src","xpub","regtest"])");
    // The same text accepted in the table above must also give the watch-only values by position.
    ASSERT_TRUE(watch_only);
    EXPECT_EQ(watch_only->wallet_kind, WalletKind::WatchOnly);
    EXPECT_EQ(watch_only->capabilities, WalletCapabilities::none());
    EXPECT_EQ(watch_only->watch_only_network, "regtest");
    // The short form leaves capabilities at their default, all allowed, even though wallet_name
    // was given.
    auto short_form = read(eight + "]");
    ASSERT_TRUE(short_form);
    EXPECT_EQ(short_form->wallet_name, "Name");
    EXPECT_EQ(short_form->capabilities, WalletCapabilities::all());
}

// Names are trimmed of white space at both ends, Unicode white space included, while inner spaces
// are kept. The limit is 64 characters, not bytes: 64 two-byte characters (128 bytes) pass, and a
// 65th fails. A name left empty after trimming, or one that is not valid UTF-8, is refused.
TEST(PublicWalletInfo, RenamingTrimsWhiteSpaceAndCountsCharacters) {
    std::string e_acute_64;
    for (int i = 0; i < 64; ++i) e_acute_64 += "\xc3\xa9";
    struct Case {
        std::string requested;
        bool accepted;
        std::string stored;
    };
    const Case cases[] = {
        {"  Savings  ", true, "Savings"},
        {"\t\n\v\f\r Two  words \xc2\x85\xc2\xa0\xe2\x80\xa8\xe3\x80\x80", true, "Two  words"},
        {e_acute_64, true, e_acute_64},  // 64 characters, 128 bytes
        {e_acute_64 + "\xc3\xa9", false, ""},
        {std::string(64, 'x'), true, std::string(64, 'x')},
        {std::string(65, 'x'), false, ""},
        {"\xe3\x80\x80\xe3\x80\x80", false, ""},  // ideographic spaces only
        {"", false, ""},
        {"   ", false, ""},
        {"bad \xff", false, ""},
    };
    for (const Case& c : cases) {
        // A fresh wallet named "Before" for each case lets a refused rename be checked as leaving
        // the old name in place.
        PublicWalletInfo info = full_wallet();
        info.wallet_name = "Before";
        auto renamed = info.set_wallet_name(c.requested);
        EXPECT_EQ(renamed.has_value(), c.accepted) << c.requested;
        if (c.accepted) {
            EXPECT_EQ(info.wallet_name, c.stored);
        } else {
            // Every refusal gives this same error text, whatever the reason.
            EXPECT_EQ(renamed.error().to_string(), "invalid signing request");
            EXPECT_EQ(info.wallet_name, "Before");
        }
    }
}

// "Ombrevale Wallet" is also the name the reader fills in when a description has none.
TEST(PublicWalletInfo, DefaultNameAndKindTexts) {
    EXPECT_EQ(default_wallet_name(), "Ombrevale Wallet");
    EXPECT_EQ(wallet_kind_text(WalletKind::Full), "full");
    EXPECT_EQ(wallet_kind_text(WalletKind::WatchOnly), "watch_only");
}

}  // namespace
}  // namespace ombrevale
