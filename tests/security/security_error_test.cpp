/*
 * Pins the display text, numeric code and appending formatter of SecurityError, and how OV_TRY
 * propagates errors through Result. A bare Kind converts to an error directly. Factories, IoError
 * and json::JsonError carry a detail that follows a fixed prefix and colon. Codes follow the
 * declaration order of the kinds, and a storage error also keeps the OS errno it came from.
 */
#include "security/security_error.h"

#include <gtest/gtest.h>

namespace ombrevale {
namespace {

using K = SecurityError::Kind;

TEST(SecurityError, DisplayTextsAreExact) {
    // Each entry is built implicitly from a Kind, a factory, an IoError or a JsonError. An empty
    // detail still keeps the prefix and the trailing colon and space.
    const std::pair<SecurityError, const char*> cases[] = {
        {K::WalletLocked, "wallet is locked"},
        {K::WalletAlreadyLocked, "wallet is already locked"},
        {K::WalletNotFound, "wallet not found"},
        {K::InvalidWalletId, "invalid wallet identifier"},
        {K::InvalidRecoveryPhrase, "invalid recovery phrase"},
        {K::PasswordTooShort, "password must contain at least 12 characters"},
        {K::VaultAuthenticationFailed, "vault authentication failed"},
        {K::UnsupportedVaultFormat, "vault format is unsupported"},
        {K::InvalidVaultPath, "vault path is invalid"},
        {K::InvalidSigningRequest, "invalid signing request"},
        {K::WatchOnlyNotAllowed, "watch-only wallets cannot perform this operation"},
        {SecurityError::invalid_watch_only_import("bad network"),
         "watch-only import is invalid: bad network"},
        {SecurityError::invalid_watch_only_import(""), "watch-only import is invalid: "},
        {K::WalletAlreadyStored, "portable backup already exists locally"},
        {K::SecurityHoldActive, "security hold is active"},
        {K::NativeBoundaryUnavailable, "native desktop boundary is unavailable"},
        {K::OsProtectionUnavailable, "local operating-system protection is unavailable"},
        {K::DpapiAccountMismatch,
         "Windows Current User DPAPI could not decrypt this vault for the active account"},
        {IoError::from_errno(2), "storage error: No such file or directory (os error 2)"},
        {json::JsonError{"EOF while parsing a value at line 1 column 0"},
         "serialization error: EOF while parsing a value at line 1 column 0"},
        {K::CryptoFailure, "cryptographic operation failed"},
        {SecurityError::invalid_bitcoin_psbt(""), "invalid bitcoin PSBT: "},
        {SecurityError::invalid_bitcoin_psbt("malformed PSBT"),
         "invalid bitcoin PSBT: malformed PSBT"},
        {K::PassphraseMigrationRequired,
         "this legacy wallet needs its BIP39 passphrase migrated before Bitcoin operations"},
    };
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.to_string(), text);
        EXPECT_EQ(error.to_string(), text) << "display must not change the error";
    }
}

TEST(SecurityError, CodesFollowTheClosedOrder) {
    // WalletLocked is 0, InvalidSigningRequest 9, a storage error 17 and
    // PassphraseMigrationRequired 21.
    EXPECT_EQ(SecurityError(K::WalletLocked).code(), 0);
    EXPECT_EQ(SecurityError(K::InvalidSigningRequest).code(), 9);
    EXPECT_EQ(SecurityError(IoError::from_errno(13)).code(), 17);
    // os_code returns the errno the IoError was made from, 13 here, while code() gives the kind's
    // position.
    EXPECT_EQ(SecurityError(IoError::from_errno(13)).os_code(), 13);
    EXPECT_EQ(SecurityError(K::PassphraseMigrationRequired).code(), 21);
}

TEST(SecurityError, FmtAppendsToTheSink) {
    std::string sink = "error: ";
    // fmt appends after whatever the sink already holds instead of replacing it.
    SecurityError(K::WalletNotFound).fmt(sink);
    EXPECT_EQ(sink, "error: wallet not found");
}

// Fails on odd input, giving a two-step chain whose second step can fail after the first
// succeeded.
Result<int> half(int x) {
    if (x % 2 != 0) return unexpected(SecurityError(K::InvalidSigningRequest));
    return x / 2;
}

Result<int> quarter(int x) {
    // On success OV_TRY binds the value; on failure it returns the error from quarter. For 6, half
    // gives 3, which is odd, so the second step fails.
    OV_TRY(const int h, half(x));
    OV_TRY(const int q, half(h));
    return q;
}

TEST(Result, PropagatesTheFirstError) {
    EXPECT_EQ(*quarter(8), 2);
    ASSERT_FALSE(quarter(6).has_value());
    EXPECT_EQ(quarter(6).error().kind(), K::InvalidSigningRequest);
    const Expected<int, json::JsonError> json_failure = unexpected(json::JsonError{"x"});
    const Result<int> converted = [&]() -> Result<int> {
        // OV_TRY also takes an Expected holding a JsonError and converts that error into a
        // serialization SecurityError on return.
        OV_TRY(int v, json_failure);
        return v;
    }();
    EXPECT_EQ(converted.error().to_string(), "serialization error: x");
}

}  // namespace
}  // namespace ombrevale
