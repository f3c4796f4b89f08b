/*
 * Tests verify_approval_envelope against one good approved send built by the test support code.
 * Call holds every argument with a default; good_call fills it from the send, each table case
 * mutates one part, and run signs the payload text with the development key, unless the case
 * supplies its own envelope, then verifies. Undecodable envelopes must fail with the bare
 * InvalidSigningRequest error; every other failed check must fail with its own "invalid bitcoin
 * PSBT:" detail, and cases with two faults pin which check runs first.
 */
#include "bitcoin/approval_verify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "support/approved_send.h"
#include "support/dev_keys.h"

namespace ombrevale::bitcoin {
namespace {

using testing::Bytes;

std::array<std::uint8_t, 32> dev_key() {
    // Copies the decoded development key text into the fixed 32-byte array the verifier takes.
    const auto bytes = encoding::hex_decode(testing::dev_approval_key_hex());
    std::array<std::uint8_t, 32> key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

// One verification: the payload text is signed unless a case replaces the
// envelope; everything else starts from a good send.
struct Call {
    ApprovalPayload payload;
    std::optional<std::string> payload_text;   // replaces payload_json(payload)
    std::optional<ApprovalEnvelope> envelope;  // replaces the signed one
    std::string psbt_base64;
    // Defaults are the wallet id, clock and key the good send was made for, so a case changes only
    // what it names.
    std::string bound = std::string(testing::kBoundWalletId);
    std::uint64_t now = testing::kSendNowSeconds;
    std::array<std::uint8_t, 32> key = dev_key();

    std::string text() const {
        return payload_text ? *payload_text : testing::payload_json(payload);
    }
    Result<ApprovalPayload> run() const {
        const ApprovalEnvelope signed_envelope =
            envelope ? *envelope : testing::sign_payload(text());
        return verify_approval_envelope(signed_envelope, psbt_base64, bound, now, key);
    }
};

Call good_call() {
    const testing::ApprovedSend send = testing::make_approved_send();
    // Only payload and psbt_base64 come from the send; bound, now and key keep their defaults.
    return Call{send.final_approval(), std::nullopt, std::nullopt, send.psbt_base64()};
}

// A signed payload whose Base64 text satisfies `wanted`, found by varying
// the nonce: its length moves the padding, and "~" (0x7e) gives "+" or "/"
// where ASCII text alone rarely does.
Call call_whose_base64(const std::function<bool(const std::string&)>& wanted) {
    Call call = good_call();
    // After 200 nonces without a match a test failure is recorded, but the last call is still
    // returned so the case goes on.
    for (int n = 0; n < 200; ++n) {
        call.payload.nonce = "~~~" + std::to_string(n);
        if (wanted(testing::sign_payload(call.text()).payload_base64)) return call;
    }
    ADD_FAILURE() << "no nonce gives the wanted Base64";
    return call;
}

std::string upper(std::string text) {
    // Passing unsigned char keeps toupper defined for bytes above 0x7f.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Built from the kind alone; decoding failures must equal it exactly.
const SecurityError kInvalidRequest(ErrorKind::InvalidSigningRequest);

TEST(ApprovalEnvelopeVerification, YieldsThePayloadOfAGoodApproval) {
    const Call call = good_call();
    const auto payload = call.run();
    ASSERT_TRUE(payload) << payload.error().to_string();
    EXPECT_EQ(*payload, call.payload);
}

TEST(ApprovalEnvelopeVerification, RefusesUndecodableEnvelopesAsInvalidRequests) {
    struct Case {
        const char* name;
        std::function<void(Call&)> mutate;
    };
    const Case cases[] = {
        {"payload without padding",
         [](Call& c) {
             // Removing '=' only changes the text when the Base64 ends in padding, hence the
             // search for such a nonce.
             c = call_whose_base64([](const std::string& b) { return b.back() == '='; });
             auto env = testing::sign_payload(c.text());
             env.payload_base64.erase(env.payload_base64.find('='));
             c.envelope = env;
         }},
        {"payload in the URL-safe alphabet",
         [](Call& c) {
             // The search guarantees at least one '+' or '/', so the swap really yields URL-safe
             // characters.
             c = call_whose_base64(
                 [](const std::string& b) { return b.find_first_of("+/") != std::string::npos; });
             auto env = testing::sign_payload(c.text());
             std::replace(env.payload_base64.begin(), env.payload_base64.end(), '+', '-');
             std::replace(env.payload_base64.begin(), env.payload_base64.end(), '/', '_');
             c.envelope = env;
         }},
        {"payload with a line break",
         [](Call& c) {
             auto env = testing::sign_payload(c.text());
             // A line break inside the Base64 must not be skipped by the decoder.
             env.payload_base64.insert(8, "\n");
             c.envelope = env;
         }},
        {"empty signature",
         [](Call& c) {
             auto env = testing::sign_payload(c.text());
             env.signature_base64.clear();
             c.envelope = env;
         }},
        {"signature not Base64",
         [](Call& c) {
             auto env = testing::sign_payload(c.text());
             env.signature_base64[3] = '*';
             c.envelope = env;
         }},
        {"signature of 63 bytes",
         [](Call& c) {
             auto env = testing::sign_payload(c.text());
             // Moving the decoded length one byte either side of 64 gives an invalid request, not
             // an invalid signature.
             auto sig = *encoding::base64_decode(env.signature_base64);
             sig.pop_back();
             env.signature_base64 = encoding::base64_encode(sig);
             c.envelope = env;
         }},
        {"signature of 65 bytes",
         [](Call& c) {
             auto env = testing::sign_payload(c.text());
             auto sig = *encoding::base64_decode(env.signature_base64);
             sig.push_back(0);
             env.signature_base64 = encoding::base64_encode(sig);
             c.envelope = env;
         }},
        {"approval key not a curve point",
         [](Call& c) {
             // Counts up the first byte, all others zero, until the point check fails, giving a
             // key of the right length that is not on the curve.
             for (std::uint8_t first = 2;; ++first) {
                 c.key.fill(0);
                 c.key[0] = first;
                 if (!crypto::ed25519_is_valid_point(c.key)) break;
             }
         }},
    };
    for (const Case& c : cases) {
        Call call = good_call();
        c.mutate(call);
        const auto result = call.run();
        ASSERT_FALSE(result) << c.name;
        // Equality with the bare kind means no detail is attached.
        EXPECT_EQ(result.error(), kInvalidRequest) << c.name << ": " << result.error().to_string();
    }
}

TEST(ApprovalEnvelopeVerification, RefusesEachFailedCheckWithItsDetail) {
    struct Case {
        const char* name;
        std::function<void(Call&)> mutate;
        const char* detail;  // nullptr: verifies
    };
    const Case cases[] = {
        // The signature covers the exact bytes, and is checked before parsing.
        {"payload re-serialised with a space",
         [](Call& c) {
             auto env = testing::sign_payload(c.text());
             std::string spaced = c.text();
             // The signature stays over the original text while the envelope carries the spaced
             // copy.
             spaced.insert(1, " ");
             env.payload_base64 =
                 encoding::base64_encode(testing::Bytes(spaced.begin(), spaced.end()));
             c.envelope = env;
         },
         "approval signature is invalid"},
        {"signed by another key",
         [](Call& c) {
             auto env = testing::sign_payload(c.text());
             // Signs the same text with a server seed from the dev keys instead of the approval
             // key.
             const auto seed = encoding::hex_decode(testing::kDevServerSeedAHex);
             const auto text = c.text();
             const auto sig = crypto::Ed25519KeyPair::from_seed(*seed).sign(
                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
             env.signature_base64 = encoding::base64_encode(sig);
             c.envelope = env;
         },
         "approval signature is invalid"},
        {"signature scalar not reduced",
         [](Call& c) {
             // S + L verifies under a check that skips the range test of S.
             static constexpr std::uint8_t kOrder[32] = {
                 0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                 0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
             auto env = testing::sign_payload(c.text());
             auto sig = *encoding::base64_decode(env.signature_base64);
             unsigned carry = 0;
             // Adds the table to the signature's second 32 bytes as little-endian numbers with
             // carry; any carry out of the last byte is dropped.
             for (int i = 0; i < 32; ++i) {
                 const unsigned sum = sig[32 + i] + kOrder[i] + carry;
                 sig[32 + i] = static_cast<std::uint8_t>(sum);
                 carry = sum >> 8;
             }
             env.signature_base64 = encoding::base64_encode(sig);
             c.envelope = env;
         },
         "approval signature is invalid"},
        {"unsigned garbage is refused before it is parsed",
         [](Call& c) {
             auto env = testing::sign_payload(c.text());
             // Two braces cannot parse, so a payload error here would mean parsing ran first.
             env.payload_base64 = encoding::base64_encode(testing::Bytes{'{', '{'});
             c.envelope = env;
         },
         "approval signature is invalid"},
        // Payload content.
        {"signed text that is not JSON", [](Call& c) { c.payload_text = "approve everything"; },
         "approval payload is invalid"},
        {"signed payload without nonce",
         [](Call& c) {
             std::string text = c.text();
             const auto at = text.find(",\"nonce\"");
             // Keeps the text before the nonce member and closes the brace; run signs this text,
             // so only the missing field can fail it.
             c.payload_text = text.substr(0, at) + "}";
         },
         "approval payload is invalid"},
        {"version 2, also expired",
         [](Call& c) {
             c.payload.approval_version = 2;
             // An expired version 2 payload fails on the version, so the version is checked before
             // expiry.
             c.now = c.payload.expires_at + 10;
         },
         "approval version is invalid"},
        {"version 0", [](Call& c) { c.payload.approval_version = 0; },
         "approval version is invalid"},
        {"expiring now", [](Call& c) { c.now = c.payload.expires_at; }, "approval is expired"},
        {"expiring one second after now", [](Call& c) { c.now = c.payload.expires_at - 1; },
         nullptr},
        {"wallet id in another case",
         [](Call& c) { c.payload.wallet_id = upper(c.payload.wallet_id); },
         "approval wallet does not match"},
        {"another wallet with a bad network too",
         [](Call& c) {
             // The wallet error wins over the network error, so the wallet is compared first.
             c.payload.wallet_id = "srv-wallet-other";
             c.payload.network = "testnet";
         },
         "approval wallet does not match"},
        {"empty bound wallet id", [](Call& c) { c.bound = ""; }, "approval wallet does not match"},
        {"network testnet", [](Call& c) { c.payload.network = "testnet"; },
         "approval network is invalid"},
        {"network Mainnet", [](Call& c) { c.payload.network = "Mainnet"; },
         "approval network is invalid"},
        {"network bitcoin", [](Call& c) { c.payload.network = "bitcoin"; },
         "approval network is invalid"},
        {"network regtest", [](Call& c) { c.payload.network = "regtest"; }, nullptr},
        {"network mainnet", [](Call& c) { c.payload.network = "mainnet"; }, nullptr},
        // The PSBT digest.
        {"PSBT text not Base64", [](Call& c) { c.psbt_base64 += "="; }, "PSBT is not base64"},
        {"digest in upper case",
         [](Call& c) { c.payload.psbt_sha256 = upper(c.payload.psbt_sha256); }, nullptr},
        {"digest with 0x", [](Call& c) { c.payload.psbt_sha256 = "0x" + c.payload.psbt_sha256; },
         "approval PSBT hash does not match"},
        {"digest with a space", [](Call& c) { c.payload.psbt_sha256 += " "; },
         "approval PSBT hash does not match"},
        {"digest of 63 digits", [](Call& c) { c.payload.psbt_sha256.pop_back(); },
         "approval PSBT hash does not match"},
        {"digest of other bytes",
         [](Call& c) { c.psbt_base64 = encoding::base64_encode(testing::Bytes{1}); },
         "approval PSBT hash does not match"},
        {"bytes that are no PSBT but match the digest",
         [](Call& c) {
             const testing::Bytes bytes = {'n', 'o', 't'};
             c.psbt_base64 = encoding::base64_encode(bytes);
             // Only the SHA-256 of the decoded bytes is compared, so three bytes with no PSBT
             // structure pass; upper-case hex passes, while "0x", a space or 63 digits fail.
             c.payload.psbt_sha256 = encoding::hex_lower(crypto::sha256(bytes));
         },
         nullptr},
    };
    for (const Case& c : cases) {
        Call call = good_call();
        c.mutate(call);
        const auto result = call.run();
        // A null detail means the mutated call must still verify.
        if (c.detail == nullptr) {
            EXPECT_TRUE(result) << c.name << ": " << result.error().to_string();
        } else {
            ASSERT_FALSE(result) << c.name;
            // The full text is compared, so each detail must match exactly, not as a fragment.
            EXPECT_EQ(result.error().to_string(), std::string("invalid bitcoin PSBT: ") + c.detail)
                << c.name;
        }
    }
}

}  // namespace
}  // namespace ombrevale::bitcoin
