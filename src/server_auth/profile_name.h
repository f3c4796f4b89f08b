// Display names granted by the wallet service: the rules a name must follow,
// the commitment that binds a name and a salt to one digest, and the check of
// the service's signed grant. Pure functions; the caller decodes server key A
// and reads the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "security/security_error.h"

namespace ombrevale::server_auth {

inline constexpr std::string_view kNameCommitmentTag = "OMBREVALE-PROFILE-NAME-v1";
inline constexpr std::string_view kProfileNameGrantDomain = "OMBREVALE-PROFILE-NAME-GRANT-v1";
inline constexpr std::size_t kMaxDisplayNameChars = 40;
inline constexpr std::size_t kMaxGrantPayloadChars = 4096;
inline constexpr std::size_t kMaxGrantSignatureChars = 128;
inline constexpr std::int64_t kProfileNameGrantLifetimeMs = 15000;
// How far ahead of the local clock the service's issue time may lie.
inline constexpr std::int64_t kMaxIssueClockSkewMs = 2000;

// True when `name` is a valid display name: valid UTF-8, not empty, no space
// (U+0020) as first or last byte, at most 40 scalar values, each a space or a
// letter, digit or mark of the allowed-character table, every mark directly
// after a letter or another mark, and at least one letter or digit.
[[nodiscard]] bool is_valid_display_name(std::string_view name);

// The commitment to `name` under `salt`: lowercase hex SHA-256 of
// "OMBREVALE-PROFILE-NAME-v1" LF salt LF name. Refuses, with error 9 (invalid
// signing request), a name that breaks the display name rules and a salt that
// is not exactly 64 lowercase hex digits.
Result<std::string> name_commitment(std::string_view name, std::string_view salt);

// The wallet service's signed grant of a display name. Members keep the names
// and order of its JSON form.
struct ProfileNameGrant {
    std::string domain;
    std::string walletId;
    std::string devicePublicKey;
    std::string proofHash;
    std::string nameCommitment;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
    std::string factor;
    bool mfaRequired = false;

    bool operator==(const ProfileNameGrant&) const = default;
};

// Checks a grant: `payload` (standard padded Base64 of the grant's JSON, at
// most 4096 characters) signed by `server_key_a` (32 bytes) with `signature`
// (standard padded Base64, at most 128 characters, of 64 bytes), verified by
// strict Ed25519 over the decoded payload bytes. The JSON is an object with
// exactly the nine members, each once and of its type, or an array of the nine
// values in member order. The content must hold the grant domain, lowercase
// 64-digit hex `proofHash` and `nameCommitment`, `issuedAt` >= 1, `expiresAt`
// exactly 15000 ms after `issuedAt`, and `factor` "none" without
// `mfaRequired`, "totp" or "backup" with it. `walletId` and
// `devicePublicKey` are left to the caller, and so is the time rule
// (profile_name_grant_in_time). Every failure is error 9.
Result<ProfileNameGrant> verify_profile_name_grant(std::string_view payload,
                                                   std::string_view signature,
                                                   std::span<const std::uint8_t> server_key_a);

// The time rule of a grant against the wall clock `now_unix_ms`: `issuedAt`
// at most 2000 ms ahead of now (the sum saturating at the signed 64-bit
// maximum) and now before `expiresAt`.
[[nodiscard]] bool profile_name_grant_in_time(const ProfileNameGrant& grant,
                                              std::int64_t now_unix_ms);

}  // namespace ombrevale::server_auth
