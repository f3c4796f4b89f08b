/*
 * Tests the send-authorization token: the nine-line text the server key signs, reading a token
 * from a JSON object or a nine-value array, the URL-safe base64 envelope, the time window and the
 * failure codes. It also tests the order of the checks in check_send_authorization. The clock is
 * passed in as a callable, so the tests can count its reads or make it fail.
 */
#include "server_auth/send_authorization.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <span>
#include <string>

#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "server_auth/send_binding.h"
#include "support/approved_send.h"
#include "support/send_token.h"

namespace ombrevale::server_auth {
namespace {

using testing::token_json;
using testing::token_text;

// Issue time in Unix milliseconds, shared by the token-making tests and the time-window table.
constexpr std::int64_t kIssued = 1767225600000;
// Largest int64, used to show the window arithmetic near the top of the range saturates instead of
// wrapping.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Sixty-four lowercase hex digits, used as a binding hash where no real binding is hashed.
constexpr std::string_view kHash =
    "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Passes the text to deserialize as a byte span and turns any failure into std::nullopt, so the
// tables can test has_value or compare with a token.
std::optional<SendAuthorizationToken> read(std::string_view json_text) {
    const auto token = SendAuthorizationToken::deserialize(
        std::span(reinterpret_cast<const std::uint8_t*>(json_text.data()), json_text.size()));
    if (!token) return std::nullopt;
    return *token;
}

// The expected text fixes the line order and shows that fields go in unchanged: the space in "dev
// 7" and the negative issue time included. The signature is left out of the signed text.
TEST(SendAuthorizationText, IsTheNineLinesServerKeyCSigns) {
    SendAuthorizationToken token;
    token.authorization_id = "auth-1";
    token.wallet_id = "0f3c9a2e-1111-2222-3333-444455556666";
    token.device_id = "dev 7";
    token.kind = "noncustodial";
    token.binding_hash = std::string(kHash);
    token.issued_at_unix_ms = -5;
    token.expires_at_unix_ms = 599995;
    token.requires_totp = false;
    token.signature = "ignored";
    EXPECT_EQ(send_authorization_signed_text(token),
              "OMBREVALE-BITCOIN-SEND-AUTH-v1\n"
              "authorization=auth-1\n"
              "wallet=0f3c9a2e-1111-2222-3333-444455556666\n"
              "device=dev 7\n"
              "kind=noncustodial\n"
              "binding=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n"
              "issuedAtUnixMs=-5\n"
              "expiresAtUnixMs=599995\n"
              "requires_totp=false");
    // Only the last line depends on requires_totp.
    token.requires_totp = true;
    EXPECT_TRUE(send_authorization_signed_text(token).ends_with("\nrequires_totp=true"));
}

// From the table: one top-level value with only whitespace around it, and unknown members are
// skipped, including "Kind", which differs only in case. A known member may not repeat. Arrays
// need exactly nine values. Times must be integers within int64, the flag a real boolean, strings
// real strings in valid UTF-8.
TEST(SendAuthorizationToken, ReadsObjectOrArrayOfNineStrictly) {
    const auto token = testing::make_token("w", "private", kHash, kIssued);
    const std::string object = token_json(token);
    // Drops the outer braces so cases can splice extra members before or after the token's own.
    const std::string body = object.substr(1, object.size() - 2);  // members without braces
    const struct {
        std::string json;
        bool reads;
    } cases[] = {
        {object, true},
        {testing::token_json_array(token), true},
        {" \n" + object + " \t\r\n", true},
        {"{\"extra\":[1,{}]," + body + "}", true},
        {"{" + body + ",\"Kind\":5}", true},
        // Members in another order.
        {"{\"signature\":\"" + token.signature + "\",\"requiresTotp\":true," +
             body.substr(0, body.find(",\"requiresTotp\"")) + "}",
         true},
        {object + "x", false},
        {object + object, false},
        {"{" + body + ",\"kind\":\"private\"}", false},                  // repeated member
        {"{" + body.substr(body.find(',') + 1) + "}", false},            // no authorizationId
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",1,600001,true]", false},  // eight values
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",1,600001,true,\"s\",null]", false},
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",1,600001,true,\"s\"]", true},
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",\"1\",600001,true,\"s\"]", false},
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",1.0,600001,true,\"s\"]", false},
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",1e3,600001,true,\"s\"]", false},
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",-9223372036854775808,600001,true,\"s\"]", true},
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",9223372036854775808,600001,true,\"s\"]", false},
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",1,600001,\"true\",\"s\"]", false},
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",1,600001,1,\"s\"]", false},
        {"[null,\"w\",\"d\",\"private\",\"h\",1,600001,true,\"s\"]", false},
        {"[\"a\",\"w\",\"d\",\"private\",\"h\",1,600001,true,5]", false},
        {"[\"\xff\",\"w\",\"d\",\"private\",\"h\",1,600001,true,\"s\"]", false},
        {"\"token\"", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.json).has_value(), c.reads) << c.json;
    }
    // Both accepted forms must give back the very token that was written.
    EXPECT_EQ(read(object), token);
    EXPECT_EQ(read(testing::token_json_array(token)), token);
}

// Only the URL-safe alphabet is accepted, with no "=" padding and no surrounding whitespace.
// Bodies with zero, one and two trailing spaces make the encoding end on each of the three byte
// remainders.
TEST(SendAuthorizationToken, TextIsUrlSafeBase64WithoutPadding) {
    const auto token = testing::make_token("w", "private", kHash, kIssued);
    // "?" and ">" at every position of a 3-byte group put "_" and "-" into
    // the URL-safe text, where the standard alphabet has "/" and "+".
    const std::string json = "{\"pad\":\"?\?\?>>>\"," + token_json(token).substr(1);
    for (const std::string& body : {json, json + " ", json + "  "}) {
        const std::string text = token_text(body);
        ASSERT_NE(text.find('_'), std::string::npos);
        ASSERT_NE(text.find('-'), std::string::npos);
        EXPECT_EQ(decode_send_authorization(text), token);
        std::string standard = text;
        // The same bytes in the standard alphabet must be refused.
        for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;
        EXPECT_FALSE(decode_send_authorization(standard));
        EXPECT_FALSE(decode_send_authorization(text + "="));
        EXPECT_FALSE(decode_send_authorization(" " + text));
        EXPECT_FALSE(decode_send_authorization(text + "\n"));
    }
    EXPECT_FALSE(decode_send_authorization(""));
    EXPECT_FALSE(decode_send_authorization(token_text("[1,2]")));
}

// From the table, a token is valid only when expires minus issued is exactly 600000, now is below
// expires, and now is at most 2000 ms before issued. Issued 1 with now 0 passes, yet issued 0 with
// now 0 fails.
TEST(SendAuthorizationTime, HoldsExactlyAtTheEdges) {
    const std::int64_t expires = kIssued + 600000;
    const struct {
        std::int64_t issued, expires, now;
        bool valid;
    } cases[] = {
        {kIssued, expires, kIssued, true},
        {kIssued, expires, expires - 1, true},
        {kIssued, expires, expires, false},
        {kIssued, kIssued + 599999, kIssued, false},
        {kIssued, kIssued + 600001, kIssued, false},
        {kIssued, expires, kIssued - 2000, true},  // issued 2000 ms ahead of the clock
        {kIssued, expires, kIssued - 2001, false},
        {1, 600001, 0, true},
        {0, 600000, 0, false},
        {-600000, 0, -700000, false},
        {kMax - 600000, kMax, kMax - 1, true},  // now + 2000 saturates
        {kMax - 600000, kMax, kMax, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(send_authorization_time_valid(c.issued, c.expires, c.now), c.valid)
            << c.issued << " " << c.expires << " " << c.now;
    }
}

// Stages 0 to 12 follow the order of codes. None and the out-of-range 13 both map to the
// local-signing code.
TEST(SendFailureCode, NamesEveryStage) {
    const char* const codes[] = {
        "SEND_AUTH_TOKEN_PARSE_FAILED",
        "SEND_AUTH_PINNED_KEY_MISSING",
        "SEND_AUTH_SIGNATURE_INVALID",
        "SEND_AUTH_BINDING_HASH_MISMATCH",
        "SEND_AUTH_WALLET_MISMATCH",
        "SEND_AUTH_KIND_MISMATCH",
        "SEND_AUTH_EXPIRED",
        "SEND_AUTH_CAPABILITY_INVALID",
        "SEND_APPROVAL_MISMATCH",
        "SEND_PSBT_VALIDATION_FAILED",
        "SEND_LOCAL_SIGNING_FAILED",
        "SEND_WALLET_LOCKED",
        "SEND_WATCH_ONLY",
    };
    // Building each stage straight from its number also pins the numeric value of every stage.
    for (std::uint8_t stage = 0; stage < 13; ++stage) {
        EXPECT_EQ(send_failure_code(SendFailureStage{stage}), codes[stage]) << int(stage);
    }
    EXPECT_EQ(send_failure_code(SendFailureStage::None), "SEND_LOCAL_SIGNING_FAILED");
    EXPECT_EQ(send_failure_code(SendFailureStage{13}), "SEND_LOCAL_SIGNING_FAILED");
}

// The token's binding hash is computed from binding itself, so only the kind and the clock decide.
// clock counts its calls and always fails.
TEST(CheckSendAuthorization, ReadsTheClockOnlyAfterEveryEarlierCheck) {
    const std::string binding = R"({"kind":"private","expiresAt":1767226200})";
    const auto token = testing::make_token("", "private", binding_hash(binding).value(), kIssued);
    const std::string text = token_text(token);
    const std::string key = testing::dev_approval_key_hex();
    int reads = 0;
    const auto clock = [&reads]() -> Result<std::int64_t> {
        ++reads;
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    };
    // Wrong kind: refused before the clock is read.
    SendAuthorizationRequest request{binding, text, "pooled", std::nullopt, key};
    auto result = check_send_authorization(request, clock);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().stage, SendFailureStage::KindMismatch);
    EXPECT_EQ(reads, 0);
    // Right kind: the unreadable clock is stage 6 with its own error.
    request.expected_kind = "private";
    result = check_send_authorization(request, clock);
    ASSERT_FALSE(result);
    // A clock failure is reported at the Expired stage but keeps the clock's own error.
    EXPECT_EQ(result.error().stage, SendFailureStage::Expired);
    EXPECT_EQ(result.error().error.to_string(), "invalid signing request");
    EXPECT_EQ(reads, 1);
    // A readable clock inside the token's life: the binding hash comes back.
    result = check_send_authorization(request, [] { return Result<std::int64_t>(kIssued); });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, token.binding_hash);
}

// A pinned server key of the wrong length, with a non-hex digit or off the curve is reported as
// SignatureInvalid.
TEST(CheckSendAuthorization, AnUnusableServerKeyIsASignatureFailure) {
    const std::string binding = R"({"kind":"private","expiresAt":1767226200})";
    const std::string text =
        token_text(testing::make_token("", "private", binding_hash(binding).value(), kIssued));
    // 32 bytes that decode to no point of the curve.
    std::string off_curve;
    // Tries first bytes from 2 upward, the rest zero, until ed25519_is_valid_point refuses one;
    // the loop ends only when such a byte is found.
    for (std::uint8_t first = 2;; ++first) {
        std::array<std::uint8_t, 32> bytes{};
        bytes[0] = first;
        if (!crypto::ed25519_is_valid_point(bytes)) {
            off_curve = encoding::hex_lower(bytes);
            break;
        }
    }
    const std::string key = testing::dev_approval_key_hex();
    const struct {
        std::string key;
        std::string authorization;
        SendFailureStage stage;
    } cases[] = {
        {key, text, SendFailureStage::None},
        {key.substr(2), text, SendFailureStage::SignatureInvalid},
        {key + "00", text, SendFailureStage::SignatureInvalid},
        {"x" + key.substr(1), text, SendFailureStage::SignatureInvalid},
        {off_curve, text, SendFailureStage::SignatureInvalid},
        // The key is decoded before the token: an unreadable token still says 2.
        {key.substr(2), "not-a-token", SendFailureStage::SignatureInvalid},
        {key, "not-a-token", SendFailureStage::TokenUnusable},
    };
    for (const auto& c : cases) {
        const SendAuthorizationRequest request{binding, c.authorization, "private", std::nullopt,
                                               c.key};
        const auto result =
            check_send_authorization(request, [] { return Result<std::int64_t>(kIssued); });
        // Success maps to None, so accepting and refusing cases share one comparison.
        EXPECT_EQ(result ? SendFailureStage::None : result.error().stage, c.stage) << c.key;
    }
}

}  // namespace
}  // namespace ombrevale::server_auth
