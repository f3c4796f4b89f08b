/*
 * Builds the security library's errors and their display texts. Each text is a fixed phrase chosen
 * by the error's kind, followed by the detail text. The kind-only constructor aborts on the four
 * kinds that carry a payload. Those kinds are reached through the private three-argument
 * constructor, which the IoError and JsonError conversions and the two named factories call.
 * Assignment swaps state, so the replaced detail leaves with the temporary and is wiped by its
 * destructor, like the detail of every error that ends.
 */
#include "security/security_error.h"

#include <cstdlib>
#include <utility>

#include "primitives/secure_memory.h"

namespace ombrevale {
namespace {

// The phrases of the four payload kinds end in ": " so that fmt can append the detail directly.
// For example, InvalidBitcoinPsbt with detail "bad input" displays as "invalid bitcoin PSBT: bad
// input". The other phrases are complete sentences, and their detail stays empty.
const char* fixed_text(SecurityError::Kind kind) {
    using K = SecurityError::Kind;
    switch (kind) {
        case K::WalletLocked:
            return "wallet is locked";
        case K::WalletAlreadyLocked:
            return "wallet is already locked";
        case K::WalletNotFound:
            return "wallet not found";
        case K::InvalidWalletId:
            return "invalid wallet identifier";
        case K::InvalidRecoveryPhrase:
            return "invalid recovery phrase";
        case K::PasswordTooShort:
            return "password must contain at least 12 characters";
        case K::VaultAuthenticationFailed:
            return "vault authentication failed";
        case K::UnsupportedVaultFormat:
            return "vault format is unsupported";
        case K::InvalidVaultPath:
            return "vault path is invalid";
        case K::InvalidSigningRequest:
            return "invalid signing request";
        case K::WatchOnlyNotAllowed:
            return "watch-only wallets cannot perform this operation";
        case K::InvalidWatchOnlyImport:
            return "watch-only import is invalid: ";
        case K::WalletAlreadyStored:
            return "portable backup already exists locally";
        case K::SecurityHoldActive:
            return "security hold is active";
        case K::NativeBoundaryUnavailable:
            return "native desktop boundary is unavailable";
        case K::OsProtectionUnavailable:
            return "local operating-system protection is unavailable";
        case K::DpapiAccountMismatch:
            return "Windows Current User DPAPI could not decrypt this vault for the active account";
        case K::StorageError:
            return "storage error: ";
        case K::SerializationError:
            return "serialization error: ";
        case K::CryptoFailure:
            return "cryptographic operation failed";
        case K::InvalidBitcoinPsbt:
            return "invalid bitcoin PSBT: ";
        case K::PassphraseMigrationRequired:
            return "this legacy wallet needs its BIP39 passphrase migrated before Bitcoin "
                   "operations";
    }
    // Reached only for a value outside the enumerators, such as one cast from a raw byte; fmt then
    // writes the detail alone.
    return "";
}

// Must name exactly the kinds whose phrase in fixed_text ends in a separator; the kind-only
// constructor relies on it to refuse them.
bool has_payload(SecurityError::Kind kind) {
    using K = SecurityError::Kind;
    return kind == K::InvalidWatchOnlyImport || kind == K::StorageError ||
           kind == K::SerializationError || kind == K::InvalidBitcoinPsbt;
}

}  // namespace

SecurityError::SecurityError(Kind kind) : kind_(kind) {
    // Aborting here means an error of a payload kind never exists without going through a
    // constructor that stores its detail.
    if (has_payload(kind)) std::abort();
}

SecurityError::SecurityError(Kind kind, std::string detail, int os_code)
    : kind_(kind), detail_(std::move(detail)), os_code_(os_code) {}

// Storage failures keep both the message, as detail, and the operating system's code.
SecurityError::SecurityError(IoError error)
    : SecurityError(Kind::StorageError, std::move(error.message), error.os_code) {}

// JSON errors carry no OS code, so 0 is stored, as for every other kind.
SecurityError::SecurityError(json::JsonError error)
    : SecurityError(Kind::SerializationError, std::move(error.message), 0) {}

// Taking `other` by value lets this one operator serve both copy and move assignment.
SecurityError& SecurityError::operator=(SecurityError other) noexcept {
    // The old detail leaves with `other`, whose destructor wipes it.
    std::swap(kind_, other.kind_);
    detail_.swap(other.detail_);
    std::swap(os_code_, other.os_code_);
    return *this;
}

SecurityError::~SecurityError() {
    // The wipe runs for every error, including those whose detail is empty.
    secure_wipe(detail_);
}

SecurityError SecurityError::invalid_watch_only_import(std::string detail) {
    return SecurityError(Kind::InvalidWatchOnlyImport, std::move(detail), 0);
}

SecurityError SecurityError::invalid_bitcoin_psbt(std::string detail) {
    return SecurityError(Kind::InvalidBitcoinPsbt, std::move(detail), 0);
}

// Appends rather than replaces, so a caller can add the text to a longer message already in
// `sink`.
void SecurityError::fmt(std::string& sink) const {
    sink += fixed_text(kind_);
    sink += detail_;
}

// For example, WalletLocked gives "wallet is locked", and StorageError with message "disk full"
// gives "storage error: disk full".
std::string SecurityError::to_string() const {
    std::string text;
    fmt(text);
    return text;
}

}  // namespace ombrevale
