/*
 * Decides which display names are acceptable, commits a name and salt to one digest, and checks
 * the service's signed grant of a name. Each character of a name goes through name_char_class, a
 * binary search of the allowed-character table, and name_commitment hashes only names and salts
 * that pass. A grant is checked in layers: size limits, Base64 decoding, the key and the strict
 * Ed25519 signature, then the JSON reader and the content rules. Its timing is a separate call
 * that the caller makes with its own clock.
 */
#include "server_auth/profile_name.h"

#include <algorithm>
#include <limits>

#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "primitives/encoding/utf8.h"
#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "server_auth/profile_name_table.h"

namespace ombrevale::server_auth {

std::optional<NameCharClass> name_char_class(char32_t code_point) {
    // partition_point requires kNameCharRanges sorted and non-overlapping, so that the predicate
    // is true for a prefix; it yields the first range whose last is at or above the code point.
    const auto it =
        std::partition_point(kNameCharRanges.begin(), kNameCharRanges.end(),
                             [&](const NameCharRange& range) { return range.last < code_point; });
    // The found range may still start above the code point, a gap between ranges. With ranges
    // {10..19} and {30..39}, 25 lands on {30..39} and is refused, while 35 gets that range's
    // class.
    if (it == kNameCharRanges.end() || it->first > code_point) return std::nullopt;
    return static_cast<NameCharClass>(it->char_class);
}

namespace {

constexpr char32_t kSpace = U' ';

bool is_name_salt(std::string_view salt) {
    return encoding::is_lower_hex(salt, 64);
}

}  // namespace

bool is_valid_display_name(std::string_view name) {
    // Checking bytes is enough here: a UTF-8 lead or continuation byte is never 0x20, so a space
    // byte at either end is always a space scalar.
    if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
    // The length cap runs before the loop, so a name over 40 scalars is refused without being
    // classified.
    const auto count = encoding::utf8_scalar_count(name);
    if (!count || *count > kMaxDisplayNameChars) return false;
    bool seen_letter_or_digit = false;
    // Only a letter sets this, a mark keeps it, and a digit or space clears it. So "e" plus two
    // combining marks passes, but a mark after a digit, after a space or at the start fails.
    bool mark_may_follow = false;
    for (std::string_view rest = name; !rest.empty();) {
        const auto decoded = encoding::utf8_decode_next(rest);
        if (!decoded) return false;
        rest.remove_prefix(decoded->length);
        const char32_t c = decoded->value;
        // Interior spaces, consecutive ones included, are accepted and only cut off a following
        // mark.
        if (c == kSpace) {
            mark_may_follow = false;
            continue;
        }
        const auto char_class = name_char_class(c);
        if (!char_class) return false;
        switch (*char_class) {
            case NameCharClass::Letter:
                seen_letter_or_digit = true;
                mark_may_follow = true;
                break;
            case NameCharClass::Digit:
                seen_letter_or_digit = true;
                mark_may_follow = false;
                break;
            case NameCharClass::Mark:
                if (!mark_may_follow) return false;
                break;
        }
    }
    return seen_letter_or_digit;
}

Result<std::string> name_commitment(std::string_view name, std::string_view salt) {
    if (!is_valid_display_name(name) || !is_name_salt(salt)) {
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    }
    crypto::Sha256Stream stream;
    // The salt is always 64 characters, so the split between salt and name in the hashed text is
    // unambiguous.
    stream.update(kNameCommitmentTag).update("\n").update(salt).update("\n").update(name);
    // 32 digest bytes give 64 lowercase hex digits, the same form grant_content_is_valid demands
    // of nameCommitment, so the two compare as plain strings.
    return encoding::hex_lower(stream.finish());
}

namespace {

// Every member required and given once; an unknown member is refused, so a
// grant cannot carry terms the reader would silently drop.
Expected<ProfileNameGrant, json::JsonError> read_profile_name_grant(
    std::span<const std::uint8_t> bytes) {
    OV_TRY(const json::Value value, json::parse(bytes));
    json::RecordPolicy policy = json::stored_record("ProfileNameGrant");
    policy.unknown = json::RecordPolicy::Unknown::Refuse;
    ProfileNameGrant grant;
    OV_TRY_VOID(json::read_record(
        value, policy,
        {
            {"domain", json::kRequired, json::into(grant.domain)},
            {"walletId", json::kRequired, json::into(grant.walletId)},
            {"devicePublicKey", json::kRequired, json::into(grant.devicePublicKey)},
            {"proofHash", json::kRequired, json::into(grant.proofHash)},
            {"nameCommitment", json::kRequired, json::into(grant.nameCommitment)},
            {"issuedAt", json::kRequired, json::into(grant.issuedAt)},
            {"expiresAt", json::kRequired, json::into(grant.expiresAt)},
            {"factor", json::kRequired, json::into(grant.factor)},
            {"mfaRequired", json::kRequired, json::into(grant.mfaRequired)},
        }));
    return grant;
}

// The content rules every grant must meet, whoever uses it.
bool grant_content_is_valid(const ProfileNameGrant& grant) {
    if (grant.domain != kProfileNameGrantDomain) return false;
    if (!encoding::is_lower_hex(grant.nameCommitment, 64)) return false;
    if (!encoding::is_lower_hex(grant.proofHash, 64)) return false;
    if (grant.issuedAt < 1) return false;
    std::int64_t lifetime = 0;
    // issuedAt is already at least 1, but expiresAt may be very negative: INT64_MIN minus 1 would
    // overflow, so it is refused here rather than computed.
    if (__builtin_sub_overflow(grant.expiresAt, grant.issuedAt, &lifetime)) return false;
    // For example, issuedAt 1000 requires expiresAt exactly 16000; any other lifetime is refused.
    if (lifetime != kProfileNameGrantLifetimeMs) return false;
    if (grant.mfaRequired) return grant.factor == "totp" || grant.factor == "backup";
    return grant.factor == "none";
}

}  // namespace

Result<ProfileNameGrant> verify_profile_name_grant(std::string_view payload,
                                                   std::string_view signature,
                                                   std::span<const std::uint8_t> server_key_a) {
    // The length limits are checked before decoding, so oversized text is never decoded.
    if (payload.size() > kMaxGrantPayloadChars || signature.size() > kMaxGrantSignatureChars) {
        return unexpected(invalid_signing_request());
    }
    const auto payload_bytes = encoding::base64_decode(payload);
    const auto signature_bytes = encoding::base64_decode(signature);
    if (!payload_bytes || !signature_bytes) return unexpected(invalid_signing_request());
    if (signature_bytes->size() != crypto::kEd25519SignatureSize ||
        server_key_a.size() != crypto::kEd25519PublicKeySize ||
        !crypto::ed25519_is_valid_point(server_key_a)) {
        return unexpected(invalid_signing_request());
    }
    // The signature is checked before any JSON is read, so the reader only ever sees bytes that
    // server key A signed.
    if (!crypto::ed25519_verify_strict(server_key_a, *payload_bytes, *signature_bytes)) {
        return unexpected(invalid_signing_request());
    }
    // The reader's message is dropped: every unreadable grant is the same refusal.
    auto grant = read_profile_name_grant(*payload_bytes);
    if (!grant || !grant_content_is_valid(*grant)) return unexpected(invalid_signing_request());
    return std::move(*grant);
}

bool profile_name_grant_in_time(const ProfileNameGrant& grant, std::int64_t now_unix_ms) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The sum saturates instead of overflowing. With now 1000, latest_issue is 3000: issuedAt 3000
    // passes and 3001 fails.
    const std::int64_t latest_issue =
        now_unix_ms > kMax - kMaxIssueClockSkewMs ? kMax : now_unix_ms + kMaxIssueClockSkewMs;
    // Expiry is strict: at now equal to expiresAt the grant is already out of time.
    return grant.issuedAt <= latest_issue && now_unix_ms < grant.expiresAt;
}

}  // namespace ombrevale::server_auth
