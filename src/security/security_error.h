// The security library's closed set of failures. Every operation returns its
// result or exactly one SecurityError; the display texts are matched by the
// web interface and must stay byte for byte as they are.
#pragma once

#include <cstdint>
#include <string>

#include "platform/io_error.h"
#include "primitives/json/json_error.h"
#include "primitives/result.h"

namespace ombrevale {

class SecurityError {
  public:
    enum class Kind : std::uint8_t {
        WalletLocked = 0,
        WalletAlreadyLocked = 1,
        WalletNotFound = 2,
        InvalidWalletId = 3,
        InvalidRecoveryPhrase = 4,
        PasswordTooShort = 5,
        VaultAuthenticationFailed = 6,
        UnsupportedVaultFormat = 7,
        InvalidVaultPath = 8,
        InvalidSigningRequest = 9,
        WatchOnlyNotAllowed = 10,
        InvalidWatchOnlyImport = 11,  // payload: text
        WalletAlreadyStored = 12,
        SecurityHoldActive = 13,
        NativeBoundaryUnavailable = 14,
        OsProtectionUnavailable = 15,
        DpapiAccountMismatch = 16,
        StorageError = 17,        // payload: IoError
        SerializationError = 18,  // payload: JsonError
        CryptoFailure = 19,
        InvalidBitcoinPsbt = 20,  // payload: text
        PassphraseMigrationRequired = 21,
    };

    // A variant without payload. Kinds with a payload must use the factories
    // below; passing one here aborts.
    SecurityError(Kind kind);  // NOLINT: implicit so `return SecurityError::Kind::X` reads well
    // Variant 17 and 18 conversions, used wherever such errors pass upward.
    SecurityError(IoError error);          // NOLINT
    SecurityError(json::JsonError error);  // NOLINT
    static SecurityError invalid_watch_only_import(std::string detail);
    static SecurityError invalid_bitcoin_psbt(std::string detail);

    // The detail text may quote a refused JSON value, which may be part of a
    // secret: it is wiped whenever the error lets go of it (destruction,
    // assignment), as JsonError does.
    SecurityError(const SecurityError&) = default;
    SecurityError(SecurityError&&) noexcept = default;
    SecurityError& operator=(SecurityError other) noexcept;
    ~SecurityError();

    Kind kind() const { return kind_; }
    // Position 0..21 in the closed set.
    std::uint8_t code() const { return static_cast<std::uint8_t>(kind_); }
    // Payload text of variants 11, 17, 18 and 20; empty for the others.
    const std::string& detail() const { return detail_; }
    // OS error code of variant 17 (0 otherwise).
    int os_code() const { return os_code_; }

    // Writes the display text into `sink`. Never fails, never changes *this.
    void fmt(std::string& sink) const;
    // The display text.
    std::string to_string() const;

    bool operator==(const SecurityError& other) const = default;

  private:
    SecurityError(Kind kind, std::string detail, int os_code);
    Kind kind_;
    std::string detail_;
    int os_code_ = 0;
};

template <class T>
using Result = Expected<T, SecurityError>;

using ErrorKind = SecurityError::Kind;

// InvalidSigningRequest (9): the answer to every refused request, statement
// or text.
[[nodiscard]] inline SecurityError invalid_signing_request() {
    return ErrorKind::InvalidSigningRequest;
}

}  // namespace ombrevale
