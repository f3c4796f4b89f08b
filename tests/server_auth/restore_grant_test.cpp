/*
 * Tests the wallet-restore grant. restore_request_text builds the tagged request text whose digest
 * restore_request_hash gives. open_restore_grant decodes a Base64 payload and signature, verifies
 * them under key B and reads the grant. check_restore_grant then holds the grant against the
 * expected request hash, the request's expiry and the current time. read_restore_grant, also
 * called directly here, takes payload bytes as either a six-member object or a six-element array.
 * The refusals checked here report InvalidSigningRequest.
 */
#include "server_auth/restore_grant.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/json/json.h"
#include "support/restore_grants.h"

namespace ombrevale::server_auth {
namespace {

using test::GrantTerms;
using test::restore_grant_json;
using test::sign_restore_grant;

// Now in milliseconds. The request expires 300000 ms later, well after any grant built from
// valid_terms.
constexpr std::int64_t kNow = 1767225600000;
constexpr std::int64_t kRequestExpiry = kNow + 300000;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const std::string kHash(64, 'a');

// Grants here are signed with key B; sign_restore_grant without a key argument signs with it, as
// the opening signature test shows.
std::span<const std::uint8_t, 32> key_b() {
    return test::dev_server_key_b().public_key();
}

// Issued 1000 ms before now and expiring 59000 ms after, a lifetime of exactly 60000 ms, the most
// accepted. The other fields keep GrantTerms defaults, which the cases show to be factor totp with
// MFA required.
GrantTerms valid_terms() {
    GrantTerms terms;
    terms.request_hash = kHash;
    terms.issued = kNow - 1000;
    terms.expires = kNow + 59000;
    return terms;
}

// ----- The request text ------------------------------------------------------

TEST(RestoreRequestText, HasTheTagLineAndACompactArrayWithoutFinalLineFeed) {
    const RestoreRequest request{"a1", "id+/=", "tx", "dev", "umbra1p", 1767225900000};
    // The array holds the six request values in order, the last one as a bare integer.
    const std::string text = restore_request_text(request);
    EXPECT_EQ(text,
              "OMBREVALE-WALLET-RESTORE-REQUEST-v1\n"
              "[\"a1\",\"id+/=\",\"tx\",\"dev\",\"umbra1p\",1767225900000]");
    // SHA-256 of the whole text, tag line included (computed with sha256sum).
    EXPECT_EQ(restore_request_hash(text),
              "c2fb2ac9d8db1e9be5f73cd7c0eb5502989c959713437897daa233d955639b95");
}

TEST(RestoreRequestText, EscapesStringsAsJson) {
    const RestoreRequest request{"q\"b\\", "\n", "\x01", "é", "/", -5};
    EXPECT_EQ(restore_request_text(request),
              "OMBREVALE-WALLET-RESTORE-REQUEST-v1\n"
              "[\"q\\\"b\\\\\",\"\\n\",\"\\u0001\",\"é\",\"/\",-5]");
}

// ----- Reading the payload ---------------------------------------------------

Expected<RestoreGrant, json::JsonError> read(std::string_view json) {
    // Reads JSON text as raw bytes into a grant, or into a JSON error carrying a message.
    return read_restore_grant(bytes_of(json));
}

TEST(RestoreGrantReader, ReadsTheObjectInAnyOrderAndTheArrayForm) {
    // Fields in order: purpose, requestHash, issuedAtUnixMs, expiresAtUnixMs, mfaRequired, factor.
    // The array form uses the same order, and whitespace around the value is allowed.
    const RestoreGrant expected{"P", "H", 5, 6, true, "totp"};
    const auto object = read(
        " {\"factor\":\"totp\",\"mfaRequired\":true,\"expiresAtUnixMs\":6,"
        "\"issuedAtUnixMs\":5,\"requestHash\":\"H\",\"purpose\":\"P\"}\n");
    ASSERT_TRUE(object) << object.error().message;
    EXPECT_EQ(*object, expected);
    const auto array = read("[\"P\",\"H\",5,6,true,\"totp\"]");
    ASSERT_TRUE(array) << array.error().message;
    EXPECT_EQ(*array, expected);
    // Both times accept the full signed 64-bit range, its minimum included.
    const auto extremes =
        read("[\"P\",\"H\",-9223372036854775808,9223372036854775807,false,\"none\"]");
    ASSERT_TRUE(extremes);
    EXPECT_EQ(extremes->issuedAtUnixMs, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(extremes->expiresAtUnixMs, kMax);
}

TEST(RestoreGrantReader, RefusesEveryOtherShape) {
    const std::string six =
        "\"purpose\":\"P\",\"requestHash\":\"H\",\"issuedAtUnixMs\":5,"
        "\"expiresAtUnixMs\":6,\"mfaRequired\":true,\"factor\":\"totp\"";
    // Objects need each of the six members exactly once, and arrays exactly six elements. Times
    // must be integers within signed 64 bits, mfaRequired a boolean and purpose a string, and
    // nothing may follow the value.
    const std::vector<std::string> refused = {
        "{" + six + ",\"note\":1}",           // a seventh member
        "{" + six + ",\"factor\":\"totp\"}",  // a repeated member
        "{\"purpose\":\"P\",\"requestHash\":\"H\",\"issuedAtUnixMs\":5,"
        "\"expiresAtUnixMs\":6,\"mfaRequired\":true}",        // a missing member
        "[\"P\",\"H\",5,6,true]",                             // five elements
        "[\"P\",\"H\",5,6,true,\"totp\",null]",               // seven elements
        "[\"P\",\"H\",5.0,6,true,\"totp\"]",                  // fraction
        "[\"P\",\"H\",5e3,6,true,\"totp\"]",                  // exponent
        "[\"P\",\"H\",5,9223372036854775808,true,\"totp\"]",  // beyond 64 bits signed
        "[\"P\",\"H\",5,6,1,\"totp\"]",                       // a number for a boolean
        "[\"P\",\"H\",5,6,null,\"totp\"]",                    // null
        "[null,\"H\",5,6,true,\"totp\"]",
        "[\"P\",\"H\",5,6,true,\"totp\"] []",  // two values
        "",
        "\"P\"",
    };
    for (const std::string& json : refused) EXPECT_FALSE(read(json)) << json;
}

TEST(RestoreGrantReader, NamesTheSixMembersForAnUnknownOne) {
    const auto grant = read("{\"extra\":1}");
    ASSERT_FALSE(grant);
    // The message lists the six accepted members in field order.
    EXPECT_NE(grant.error().message.find(
                  "unknown field `extra`, expected one of `purpose`, `requestHash`, "
                  "`issuedAtUnixMs`, `expiresAtUnixMs`, `mfaRequired`, `factor`"),
              std::string::npos)
        << grant.error().message;
}

// ----- Signature and size ----------------------------------------------------

TEST(RestoreGrantSignature, OpensAGrantSignedWithKeyB) {
    const std::string json = restore_grant_json(valid_terms());
    const auto signed_grant = sign_restore_grant(json);
    const auto grant =
        open_restore_grant(signed_grant.payload_base64, signed_grant.signature_base64, key_b());
    ASSERT_TRUE(grant);
    EXPECT_EQ(grant->requestHash, kHash);
    EXPECT_EQ(grant->factor, "totp");
}

TEST(RestoreGrantSignature, RefusesForeignAlteredAndMalformedSignatures) {
    const std::string json = restore_grant_json(valid_terms());
    const auto good = sign_restore_grant(json);
    const auto key_a =
        crypto::Ed25519KeyPair::from_seed(*encoding::hex_decode(testing::kDevServerSeedAHex));
    const auto foreign = sign_restore_grant(json, key_a);
    // Replaces the closing brace with a space and a brace. The result is still a valid grant, but
    // its bytes differ from what was signed.
    const auto altered_payload =
        encoding::base64_encode(bytes_of(json.substr(0, json.size() - 1) + " }"));

    auto signature = *encoding::base64_decode(good.signature_base64);
    // Drops the last byte of the decoded 64-byte signature.
    const std::string short_signature = encoding::base64_encode(std::span(signature).first(63));
    // S + L, the same signature with S not reduced below the group order.
    static constexpr std::array<std::uint8_t, 32> kOrder = {
        0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
        0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    // Adds the table byte by byte to S, which occupies bytes 32 to 63 little-endian, carrying each
    // byte's overflow into the next.
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum = signature[32 + i] + kOrder[i] + carry;
        signature[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    const std::string unreduced = encoding::base64_encode(signature);

    struct Case {
        const char* what;
        std::string payload;
        std::string signature;
    };
    // The unpadded case drops the final two characters, the == that ends a 64-byte signature in
    // Base64. The long case is 88 + 44 = 132 characters. A leading space in the payload is refused
    // rather than skipped.
    const std::vector<Case> cases = {
        {"signed by key A", good.payload_base64, foreign.signature_base64},
        {"payload altered", altered_payload, good.signature_base64},
        {"63-byte signature", good.payload_base64, short_signature},
        {"S not reduced", good.payload_base64, unreduced},
        {"signature without padding", good.payload_base64,
         good.signature_base64.substr(0, good.signature_base64.size() - 2)},
        {"payload with whitespace", " " + good.payload_base64, good.signature_base64},
        {"empty signature", good.payload_base64, ""},
        {"signature over 128 characters", good.payload_base64,
         good.signature_base64 + std::string(44, 'A')},
    };
    for (const Case& c : cases) {
        const auto grant = open_restore_grant(c.payload, c.signature, key_b());
        ASSERT_FALSE(grant) << c.what;
        EXPECT_EQ(grant.error().kind(), ErrorKind::InvalidSigningRequest) << c.what;
    }
}

TEST(RestoreGrantSignature, RefusesTheSmallOrderKeyThatThePlainFormAccepts) {
    // Public key and R the identity point, S zero: a "signature" that holds
    // for every message under the plain cofactorless equation.
    std::array<std::uint8_t, 32> small_order_key{};
    small_order_key[0] = 0x01;
    std::array<std::uint8_t, 64> signature{};
    signature[0] = 0x01;
    const std::string json = restore_grant_json(valid_terms());
    // Plain verification accepts this pair, so the refusal below comes from a stricter check in
    // open_restore_grant, not from bad encoding.
    ASSERT_TRUE(crypto::ed25519_verify_plain(small_order_key, bytes_of(json), signature));

    const auto grant = open_restore_grant(encoding::base64_encode(bytes_of(json)),
                                          encoding::base64_encode(signature), small_order_key);
    ASSERT_FALSE(grant);
    EXPECT_EQ(grant.error().kind(), ErrorKind::InvalidSigningRequest);
}

TEST(RestoreGrantSignature, TakesPayloadsUpTo4096Base64Characters) {
    // JSON padded with blanks to 3072 bytes is exactly 4096 Base64 characters;
    // three bytes more give 4100 characters, well-formed but over the limit.
    const std::string json = restore_grant_json(valid_terms());
    const std::string at_limit = json + std::string(3072 - json.size(), ' ');
    const std::string over_limit = at_limit + "   ";
    const auto accepted = sign_restore_grant(at_limit);
    ASSERT_EQ(accepted.payload_base64.size(), 4096u);
    EXPECT_TRUE(open_restore_grant(accepted.payload_base64, accepted.signature_base64, key_b()));
    // This payload is signed correctly, so only its Base64 length refuses it.
    const auto refused = sign_restore_grant(over_limit);
    ASSERT_EQ(refused.payload_base64.size(), 4100u);
    EXPECT_FALSE(open_restore_grant(refused.payload_base64, refused.signature_base64, key_b()));
}

TEST(RestoreGrantSignature, RefusesASignedPayloadThatIsNoGrant) {
    // Signature and encoding are valid, so the refusal comes from reading: purpose is null and
    // five members are missing.
    const auto signed_grant = sign_restore_grant("{\"purpose\":null}");
    EXPECT_FALSE(
        open_restore_grant(signed_grant.payload_base64, signed_grant.signature_base64, key_b()));
}

// ----- Terms -----------------------------------------------------------------

TEST(RestoreGrantTerms, AppliesTheFactorTimeAndLifetimeRules) {
    // Each case edits a fresh copy of valid_terms. request_expiry keeps kRequestExpiry unless a
    // case gives a fourth value.
    struct Case {
        const char* what;
        void (*edit)(GrantTerms&);
        bool accepted;
        std::int64_t request_expiry = kRequestExpiry;
    };
    // Factors totp and backup need mfaRequired true, none needs it false, and factor names are
    // case-sensitive. Lifetime, expires minus issued, must be 1 to 60000 ms, and issued may be at
    // most 2000 ms ahead of now. Expiry must be after now and no later than the request's expiry.
    const std::vector<Case> cases = {
        {"valid", [](GrantTerms&) {}, true},
        {"backup with mfa", [](GrantTerms& t) { t.factor = "backup"; }, true},
        {"none without mfa",
         [](GrantTerms& t) {
             t.factor = "none";
             t.mfa_required = false;
         },
         true},
        {"totp without mfa", [](GrantTerms& t) { t.mfa_required = false; }, false},
        {"none with mfa", [](GrantTerms& t) { t.factor = "none"; }, false},
        {"factor in capitals", [](GrantTerms& t) { t.factor = "TOTP"; }, false},
        {"unknown factor", [](GrantTerms& t) { t.factor = "sms"; }, false},
        {"other purpose", [](GrantTerms& t) { t.purpose = "OMBREVALE-WALLET-RESTORE-GRANT-v2"; },
         false},
        {"other hash", [](GrantTerms& t) { t.request_hash = std::string(64, 'b'); }, false},
        {"hash in capitals", [](GrantTerms& t) { t.request_hash = std::string(64, 'A'); }, false},
        {"lifetime 60000",
         [](GrantTerms& t) {
             t.issued = kNow - 1;
             t.expires = kNow + 59999;
         },
         true},
        {"lifetime 60001",
         [](GrantTerms& t) {
             t.issued = kNow - 1;
             t.expires = kNow + 60000;
         },
         false},
        {"lifetime 1",
         [](GrantTerms& t) {
             t.issued = kNow;
             t.expires = kNow + 1;
         },
         true},
        {"lifetime 0",
         [](GrantTerms& t) {
             t.issued = kNow + 1;
             t.expires = kNow + 1;
         },
         false},
        {"issued 2000 ms ahead",
         [](GrantTerms& t) {
             t.issued = kNow + 2000;
             t.expires = kNow + 3000;
         },
         true},
        {"issued 2001 ms ahead",
         [](GrantTerms& t) {
             t.issued = kNow + 2001;
             t.expires = kNow + 3000;
         },
         false},
        {"issued at 0",
         [](GrantTerms& t) {
             // Expiry 1 is long before now, so this case fails the expiry rule whatever the issue
             // time.
             t.issued = 0;
             t.expires = 1;
         },
         false},
        {"expired now", [](GrantTerms& t) { t.expires = kNow; }, false},
        {"expires with the request", [](GrantTerms& t) { t.expires = kNow + 30000; }, true,
         kNow + 30000},
        {"outlives the request", [](GrantTerms& t) { t.expires = kNow + 30001; }, false,
         kNow + 30000},
    };
    for (const Case& c : cases) {
        GrantTerms terms = valid_terms();
        c.edit(terms);
        // The grant goes through serialising and reading without any signature, so
        // check_restore_grant alone decides.
        const auto grant = read(restore_grant_json(terms));
        ASSERT_TRUE(grant) << c.what;
        // Arguments are the grant, the expected request hash, the request expiry and now.
        const auto checked = check_restore_grant(*grant, kHash, c.request_expiry, kNow);
        EXPECT_EQ(checked.has_value(), c.accepted) << c.what;
        if (!checked) {
            EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidSigningRequest);
        }
    }
}

TEST(RestoreGrantTerms, SaturatesTheIssueBoundAndRefusesAVeryLongLifetime) {
    // now + 2000 would pass the signed 64-bit maximum; the bound saturates.
    const RestoreGrant near_end{
        std::string(kRestoreGrantPurpose), kHash, kMax - 500, kMax, true, "backup"};
    // Issued kMax - 500 is 500 ms ahead of now = kMax - 1000, and now + 2000 would overflow. With
    // the bound clamped at kMax, the grant, with a lifetime of 500, passes.
    EXPECT_TRUE(check_restore_grant(near_end, kHash, kMax, kMax - 1000));
    const RestoreGrant huge{std::string(kRestoreGrantPurpose), kHash, 1, kMax, true, "totp"};
    // A lifetime of kMax - 1 is far above 60000, and expires - issued here stays within range.
    EXPECT_FALSE(check_restore_grant(huge, kHash, kMax, 2));
}

}  // namespace
}  // namespace ombrevale::server_auth
