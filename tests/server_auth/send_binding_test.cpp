/*
 * Tests the JSON helpers used for send bindings, then validate_send_binding itself.
 * parse_binding_expiry, json_decimal_u64 and same_json_value are checked on tables of small JSON
 * texts. For the balance-route tests, payload and binding are ordered lists of raw JSON members.
 * Each case edits them, renders both to text and validates them with a fixed device key and a
 * FixedClock. The last tests show the customer policy hash is taken over the payload text exactly
 * as received, and that unreadable inputs are refused.
 */
#include "server_auth/send_binding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "primitives/crypto/hash.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/reader.h"

namespace ombrevale::server_auth {
namespace {

// Marks a parse failure as a test failure but still returns an empty json::Value, so the case runs
// on.
json::Value parse(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value ? std::move(*value) : json::Value();
}

// Integers are seconds, multiplied by 1000, up to 10000000000. Strings are read as RFC 3339 with
// fractions cut to milliseconds. Negatives, -0, doubles, numeric text, other types, a miscased key
// and non-objects are refused. Of repeated keys, the last counts.
TEST(BindingExpiry, ReadsSecondsOrDateTimes) {
    const struct {
        const char* binding;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {R"({"expiresAt":10000000000})", 10000000000000},
        {R"({"expiresAt":10000000001})", std::nullopt},
        {R"({"expiresAt":0})", 0},
        {R"({"expiresAt":1700000000})", 1700000000000},
        {R"({"expiresAt":"1970-01-01T00:00:01.9999Z"})", 1999},
        {R"({"expiresAt":"1970-01-01T00:00:01.9999+00:00"})", 1999},
        {R"({"expiresAt":"1700000000"})", std::nullopt},
        {R"({"expiresAt":1.5})", std::nullopt},
        {R"({"expiresAt":1700000000.0})", std::nullopt},
        {R"({"expiresAt":1e3})", std::nullopt},
        {R"({"expiresAt":-1})", std::nullopt},
        {R"({"expiresAt":-0})", std::nullopt},
        {R"({"expiresAt":18446744073709551616})", std::nullopt},
        {R"({"expiresAt":true})", std::nullopt},
        {R"({"expiresAt":null})", std::nullopt},
        {R"({"expiresAt":[1]})", std::nullopt},
        {R"({"expiresat":1})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([{"expiresAt":1}])", std::nullopt},
        {R"("expiresAt")", std::nullopt},
        {R"({"expiresAt":"x","expiresAt":2})", 2000},  // the last occurrence counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_binding_expiry(parse(c.binding)), c.ms) << c.binding;
    }
}

// Integers and strings both count. A string may carry one leading "+" and leading zeros, then only
// decimal digits. 18446744073709551615 is the largest value taken either way, and one more is
// refused. JSON -0 and doubles are refused.
TEST(JsonDecimalU64, ReadsIntegersAndDecimalTexts) {
    const struct {
        const char* value;
        std::optional<std::uint64_t> amount;
    } cases[] = {
        {"42", 42},
        {"\"42\"", 42},
        {"\"+42\"", 42},
        {"\"0042\"", 42},
        {"0", 0},
        {"\"0\"", 0},
        {"18446744073709551615", 18446744073709551615ULL},
        {"\"18446744073709551615\"", 18446744073709551615ULL},
        {"\"+00018446744073709551615\"", 18446744073709551615ULL},
        {"\"18446744073709551616\"", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"\"-1\"", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"\"+\"", std::nullopt},
        {"\"-\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"++42\"", std::nullopt},
        {"\" 42\"", std::nullopt},
        {"\"42 \"", std::nullopt},
        {"\"4_2\"", std::nullopt},
        {"\"0x2a\"", std::nullopt},
        {"42.0", std::nullopt},
        {"4.2e1", std::nullopt},
        {"\"42.0\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[42]", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string object = std::string(R"({"amountSats":)") + c.value + "}";
        EXPECT_EQ(json_decimal_u64(parse(object), "amountSats"), c.amount) << c.value;
    }
    // A missing key and a non-object give nothing; with a repeated key the last value is read.
    EXPECT_EQ(json_decimal_u64(parse(R"({"other":1})"), "amountSats"), std::nullopt);
    EXPECT_EQ(json_decimal_u64(parse(R"([1])"), "amountSats"), std::nullopt);
    EXPECT_EQ(json_decimal_u64(parse(R"({"a":"x","a":"7"})"), "a"), 7u);
}

// Numbers compare kind first, so integer 1 never equals 1.0, while doubles compare by value, so
// 0.0 equals -0.0. Strings compare after decoding escapes, and arrays by order and length. Objects
// compare member sets in any order, a repeated key keeping its last value.
TEST(SameJsonValue, ComparesKindAndContent) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"1", "1", true},
        {"1", "\"1\"", false},
        {"1", "1.0", false},  // an integer never equals a double
        {"1.0", "1e0", true},
        {"0.0", "-0.0", true},
        {"-5", "-5", true},
        {"\"a\"", "\"\\u0061\"", true},
        {"\"a\"", "\"A\"", false},
        {"null", "null", true},
        {"null", "false", false},
        {"[1,2]", "[1,2]", true},
        {"[1,2]", "[2,1]", false},
        {"[1]", "[1,1]", false},
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},
        {R"({"a":1,"a":2})", R"({"a":2})", true},
        {R"({"a":1})", R"({"a":1,"b":null})", false},
        {R"({"a":{"x":[true]}})", R"({"a":{"x":[false]}})", false},
    };
    // Each pair runs both ways, so the comparison must be symmetric.
    for (const auto& c : cases) {
        EXPECT_EQ(same_json_value(parse(c.a), parse(c.b)), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(same_json_value(parse(c.b), parse(c.a)), c.equal) << c.b << " vs " << c.a;
    }
}

// ---- balance-route payload check -------------------------------------------

class FixedClock final : public Clock {
  public:
    // Wall time is pinned to the given Unix milliseconds.
    explicit FixedClock(std::int64_t unix_ms) : unix_ms_(unix_ms) {}
    std::chrono::system_clock::time_point wall_now() const override {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(unix_ms_));
    }
    // Returns a default time point; only wall time is set per test.
    std::chrono::steady_clock::time_point monotonic_now() const override { return {}; }

  private:
    std::int64_t unix_ms_;
};

// The fixed "now". Expiries in payloads are seconds, while FixedClock takes milliseconds.
constexpr std::int64_t kNowSeconds = 1700000000;
constexpr std::int64_t kNowMs = kNowSeconds * 1000;

// Members as raw JSON texts, written in this order; a member set to
// std::nullopt is left out.
using Members = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Replaces an existing member's value in place, keeping its position, or appends a new one. A
// std::nullopt value keeps the slot, and render skips it.
void set(Members& members, const std::string& name, std::optional<std::string> raw) {
    for (auto& [key, value] : members) {
        if (key == name) {
            value = std::move(raw);
            return;
        }
    }
    members.emplace_back(name, std::move(raw));
}

// Writes members in list order and skips empty ones. A comma goes in only once something follows
// the brace, so {"a","1"},{"b",nullopt} renders as {"a":1}.
std::string render(const Members& members) {
    std::string out = "{";
    for (const auto& [key, value] : members) {
        if (!value) continue;
        if (out.size() > 1) out += ",";
        out += "\"" + key + "\":" + *value;
    }
    return out + "}";
}

// Quotes without escaping, so only text that needs no escapes may be passed.
std::string json_text(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Fixed device key whose bytes count up from 0xA0; the payload carries it as lowercase hex.
crypto::Ed25519PublicKey device_key() {
    crypto::Ed25519PublicKey key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
    return key;
}

// A JSON string of 64 copies of one character, the length of a hex SHA-256 digest.
std::string hash64(char c) {
    return json_text(std::string(64, c));
}

// A payload accepted at kNowSeconds. Amounts are decimal texts, the fee rate an integer, and
// expiry 600 s ahead.
Members valid_payload() {
    return {
        {"version", "1"},
        {"kind", json_text("customer")},
        {"operationId", json_text("op-1")},
        {"walletId", json_text("w-1")},
        {"recipient", json_text("bc1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5fcj4z3")},
        {"network", json_text("bitcoin")},
        {"amountSats", json_text("50000")},
        {"maxFeeSats", json_text("900")},
        {"maxFeeRateSatVb", "5"},
        {"expiresAt", std::to_string(kNowSeconds + 600)},
        {"psbtHash", hash64('a')},
        {"outputsPolicyHash", hash64('b')},
        {"changePolicyHash", hash64('0')},
        {"customerPublicKey", json_text(encoding::hex_lower(device_key()))},
    };
}

// The matching binding. It says "mainnet" where the payload says "bitcoin", and gives maxFeeSats
// as an integer where the payload has text.
Members valid_binding() {
    return {
        {"kind", json_text("balance_route")},
        {"network", json_text("mainnet")},
        {"routeDirection", json_text("MIXED_TO_MAINNET")},
        {"walletId", json_text("w-1")},
        {"recipient", json_text("bc1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5fcj4z3")},
        {"amountSats", json_text("50000")},
        {"maxFeeSats", "900"},
        {"operationId", json_text("op-1")},
    };
}

// One table row: edits over the valid payload and binding, and whether validation must pass.
struct PayloadCase {
    const char* name;
    Members payload_edits;
    Members binding_edits;
    bool accepted;
};

// From the table, expiry must fall after now and at most 900 s ahead. Binding "mainnet" pairs with
// payload "bitcoin", and signet and regtest pair with themselves. Hashes need 64 hex digits in
// either case, and version must be integer 1. Routes MIXED_TO_MAINNET and PRIVATE_TO_MAINNET pass.
// Wallets must be in both or neither. Amounts and fee caps must be positive and equal, fee rates 1
// to 20. Device keys must match ignoring case. Operation ids: the binding may omit one, but the
// payload needs a nonempty string.
TEST(ValidateSendBinding, ChecksEveryRule) {
    // Fifteen minutes, the last accepted expiry.
    const std::string window_end = std::to_string(kNowSeconds + 900);
    // Upper-cased device key hex, showing the key comparison ignores case.
    const std::string upper_key = [] {
        std::string hex = encoding::hex_lower(device_key());
        for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return json_text(hex);
    }();
    // In "expiry overflowing milliseconds", 18446744073709551 seconds times 1000 no longer fits a
    // signed 64-bit count.
    const PayloadCase cases[] = {
        {"valid", {}, {}, true},
        // The expiry window: after now, at most 15 minutes ahead.
        {"expiry at the window's end", {{"expiresAt", window_end}}, {}, true},
        {"expiry a second later", {{"expiresAt", std::to_string(kNowSeconds + 901)}}, {}, false},
        {"expiry now", {{"expiresAt", std::to_string(kNowSeconds)}}, {}, false},
        {"expiry a second after now", {{"expiresAt", std::to_string(kNowSeconds + 1)}}, {}, true},
        {"expiry as decimal text", {{"expiresAt", json_text("+" + window_end)}}, {}, true},
        {"expiry as a double", {{"expiresAt", window_end + ".0"}}, {}, false},
        {"expiry overflowing milliseconds", {{"expiresAt", "18446744073709551"}}, {}, false},
        {"expiry missing", {{"expiresAt", std::nullopt}}, {}, false},
        // Networks.
        {"mainnet binding, mainnet payload", {{"network", json_text("mainnet")}}, {}, false},
        {"signet", {{"network", json_text("signet")}}, {{"network", json_text("signet")}}, true},
        {"regtest", {{"network", json_text("regtest")}}, {{"network", json_text("regtest")}}, true},
        {"signet binding, bitcoin payload", {}, {{"network", json_text("signet")}}, false},
        {"binding network in capitals", {}, {{"network", json_text("Mainnet")}}, false},
        {"binding network missing", {}, {{"network", std::nullopt}}, false},
        {"payload network missing", {{"network", std::nullopt}}, {}, false},
        // Hashes of the payload.
        {"hashes in upper case", {{"psbtHash", hash64('F')}}, {}, true},
        {"hash of 63 digits", {{"psbtHash", json_text(std::string(63, 'a'))}}, {}, false},
        {"hash with a non-hex digit", {{"outputsPolicyHash", hash64('g')}}, {}, false},
        {"hash missing", {{"changePolicyHash", std::nullopt}}, {}, false},
        // Operation id.
        {"operation ids differ", {{"operationId", json_text("op-2")}}, {}, false},
        {"binding without operation id", {}, {{"operationId", std::nullopt}}, true},
        {"empty operation id",
         {{"operationId", json_text("")}},
         {{"operationId", std::nullopt}},
         false},
        {"numeric operation ids", {{"operationId", "7"}}, {{"operationId", "7"}}, false},
        {"payload without operation id",
         {{"operationId", std::nullopt}},
         {{"operationId", std::nullopt}},
         false},
        // Version, kind and route direction.
        {"version as text", {{"version", json_text("1")}}, {}, false},
        {"version as a double", {{"version", "1.0"}}, {}, false},
        {"version 2", {{"version", "2"}}, {}, false},
        {"kind in capitals", {{"kind", json_text("Customer")}}, {}, false},
        {"private route", {}, {{"routeDirection", json_text("PRIVATE_TO_MAINNET")}}, true},
        {"reverse route", {}, {{"routeDirection", json_text("MAINNET_TO_PRIVATE")}}, false},
        {"no route", {}, {{"routeDirection", std::nullopt}}, false},
        // Wallet and recipient: absent from both, or equal.
        {"wallet absent from both",
         {{"walletId", std::nullopt}},
         {{"walletId", std::nullopt}},
         true},
        {"wallet absent from the payload", {{"walletId", std::nullopt}}, {}, false},
        {"wallet absent from the binding", {}, {{"walletId", std::nullopt}}, false},
        {"wallets differ", {{"walletId", json_text("w-2")}}, {}, false},
        {"recipients differ", {}, {{"recipient", json_text("bc1q")}}, false},
        // Amounts.
        {"amount as integer on one side", {}, {{"amountSats", "50000"}}, true},
        {"amount with a sign", {}, {{"amountSats", json_text("+050000")}}, true},
        {"amounts differ", {}, {{"amountSats", json_text("50001")}}, false},
        {"zero amount", {{"amountSats", json_text("0")}}, {{"amountSats", json_text("0")}}, false},
        {"binding amount missing", {}, {{"amountSats", std::nullopt}}, false},
        {"zero fee cap", {{"maxFeeSats", "0"}}, {{"maxFeeSats", "0"}}, false},
        {"fee caps differ", {}, {{"maxFeeSats", "901"}}, false},
        {"fee rate 20", {{"maxFeeRateSatVb", "20"}}, {}, true},
        {"fee rate 1 as text", {{"maxFeeRateSatVb", json_text("1")}}, {}, true},
        {"fee rate 21", {{"maxFeeRateSatVb", "21"}}, {}, false},
        {"fee rate 0", {{"maxFeeRateSatVb", "0"}}, {}, false},
        // The device key.
        {"device key in upper case", {{"customerPublicKey", upper_key}}, {}, true},
        {"another device key", {{"customerPublicKey", hash64('0')}}, {}, false},
        {"device key missing", {{"customerPublicKey", std::nullopt}}, {}, false},
    };
    // One clock for every case, so the window edges above are exact to the second.
    const FixedClock clock(kNowMs);
    for (const auto& c : cases) {
        // Fresh copies each time, so one case's edits never reach the next.
        Members payload = valid_payload();
        for (const auto& [key, raw] : c.payload_edits) set(payload, key, raw);
        Members binding = valid_binding();
        for (const auto& [key, raw] : c.binding_edits) set(binding, key, raw);
        const auto result =
            validate_send_binding(render(payload), parse(render(binding)), device_key(), clock);
        EXPECT_EQ(result.has_value(), c.accepted) << c.name;
        if (!result) {
            // Every refusal carries the same error kind, so the table checks only acceptance, not
            // which rule fired.
            EXPECT_EQ(result.error().kind(), ErrorKind::InvalidSigningRequest) << c.name;
        }
    }
}

// When the binding has customerPolicySha256, it must equal the SHA-256 of the payload text as
// passed, in either hex case. A different digest or a non-string is refused.
TEST(ValidateSendBinding, MatchesThePolicyHashOfThePayloadAsReceived) {
    const std::string payload = render(valid_payload());
    const std::string spaced = payload + " ";
    const std::string hash = encoding::hex_lower(crypto::sha256(payload));
    std::string upper = hash;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const FixedClock clock(kNowMs);
    // Adds the policy member to the otherwise valid binding and reports whether validation passes.
    const auto check = [&](const std::string& text, const std::string& policy_raw) {
        Members binding = valid_binding();
        set(binding, "customerPolicySha256", policy_raw);
        return validate_send_binding(text, parse(render(binding)), device_key(), clock).has_value();
    };
    EXPECT_TRUE(check(payload, json_text(hash)));
    EXPECT_TRUE(check(payload, json_text(upper)));
    // Not re-canonicalised: one more space is another hash.
    EXPECT_FALSE(check(spaced, json_text(hash)));
    EXPECT_FALSE(check(payload, hash64('0')));
    EXPECT_FALSE(check(payload, "1"));
}

// An unparsable payload, a clock at -1 ms and a non-object binding are each refused.
TEST(ValidateSendBinding, RefusesAnUnreadablePayloadOrClock) {
    const json::Value binding = parse(render(valid_binding()));
    EXPECT_FALSE(validate_send_binding("{", binding, device_key(), FixedClock(kNowMs)).has_value());
    EXPECT_FALSE(
        validate_send_binding(render(valid_payload()), binding, device_key(), FixedClock(-1))
            .has_value());
    EXPECT_FALSE(validate_send_binding(render(valid_payload()), parse("[]"), device_key(),
                                       FixedClock(kNowMs))
                     .has_value());
}

}  // namespace
}  // namespace ombrevale::server_auth
