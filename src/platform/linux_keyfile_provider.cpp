/*
 * Seals and opens small secrets with AES-256-GCM under a per-user master key kept in a private
 * file. protect gets the key through load_or_create_key, which creates the key file with
 * create_file when it is missing, so that processes racing to create it all end up with one key.
 * unprotect only loads the key and never creates it. Each sealed value is the magic prefix, a
 * fresh random nonce and the cipher output, and its associated data binds it to the caller's
 * entropy. The key file is read again on every call.
 */
#include "platform/linux_keyfile_provider.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/files.h"
#include "primitives/crypto/aes_gcm.h"
#include "primitives/encoding/hex.h"

namespace ombrevale {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'O', 'V', 'P', '1'};
constexpr std::string_view kAssociatedTag = "OMBREVALE-LINUX-USER-PROTECT-v1";
constexpr std::size_t kMasterKeySize = crypto::kAesKeySize;
// Magic plus nonce; the cipher output starts at this offset.
constexpr std::size_t kHeaderSize = kMagic.size() + crypto::kGcmNonceSize;
// The smallest input unprotect tries to open is a header and a tag with no ciphertext: 4 + 12 + 16
// = 32 bytes.
constexpr std::size_t kMinimumSize = kHeaderSize + crypto::kGcmTagSize;

constexpr ProtectionError unavailable() {
    return ProtectionError::Unavailable;
}
constexpr ProtectionError mismatch() {
    return ProtectionError::AccountMismatch;
}

// The fixed tag, a zero byte, then the entropy, so a value sealed with one entropy fails
// authentication under any other.
std::vector<std::uint8_t> associated_data(std::span<const std::uint8_t> entropy) {
    std::vector<std::uint8_t> aad(kAssociatedTag.begin(), kAssociatedTag.end());
    aad.push_back(0x00);
    aad.insert(aad.end(), entropy.begin(), entropy.end());
    return aad;
}

// The master key, or nullopt when the file does not exist; an error for a
// file that exists but must not be trusted or used.
ProtectionResult<std::optional<SecureBytes>> load_key(const std::filesystem::path& path) {
    auto opened = open_for_reading(path);
    // This includes a symbolic link in place of the key file, which is refused with ELOOP.
    if (!opened) return unexpected(unavailable());
    // A missing file is not an error here: load_or_create_key then creates one, and unprotect
    // answers Unavailable.
    if (!*opened) return std::optional<SecureBytes>();
    const int fd = (*opened)->get();
    struct stat st {};
    // Another user's file, or one others may read or replace, may hold a key
    // they know.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
        st.st_size != static_cast<off_t>(kMasterKeySize)) {
        return unexpected(unavailable());
    }
    // Asking for one byte more than the key size makes a file that grew after fstat show up as too
    // long instead of being cut to 32 bytes.
    auto key = read_all_secret(fd, kMasterKeySize + 1);
    if (!key || key->size() != kMasterKeySize) return unexpected(unavailable());
    return std::optional<SecureBytes>(std::move(*key));
}

}  // namespace

LinuxUserKeyfileProvider::LinuxUserKeyfileProvider(std::filesystem::path vault_path,
                                                   std::filesystem::path key_file,
                                                   RandomSource& random)
    : vault_path_(std::move(vault_path)), key_file_(std::move(key_file)), random_(random) {}

std::string_view LinuxUserKeyfileProvider::status_label() const {
    return "LINUX_USER_KEYFILE_IMPLEMENTED";
}

ProtectionResult<SecureBytes> LinuxUserKeyfileProvider::load_or_create_key() const {
    // OV_TRY returns any error at once, so an existing key file that is unusable is never replaced
    // by a new key.
    OV_TRY(auto existing, load_key(key_file_));
    if (existing) return std::move(*existing);

    // A bare file name has no parent folder, so there is nothing to create and no place for the
    // temporary file.
    if (!key_file_.has_parent_path() || !create_private_directories(key_file_.parent_path())) {
        return unexpected(unavailable());
    }
    SecureBytes key(kMasterKeySize);
    random_.fill(key);
    // A random temporary name, so that a file left by an interrupted creation
    // never blocks the next one.
    std::array<std::uint8_t, 8> suffix{};
    random_.fill(suffix);
    WriteOptions options;
    options.temp_name =
        std::string(kProtectionKeyFileName) + "." + encoding::hex_lower(suffix) + ".tmp";
    // Exclusive mode makes sure a temporary file with the same name is never truncated and reused.
    options.exclusive_temp = true;
    auto created = create_file(key_file_, key, options);
    // create_file only links a finished, flushed file, so other readers see the whole key or no
    // file.
    if (created) return key;
    // EEXIST here means the target already exists; any other failure leaves no key to use.
    if (created.error().os_code != EEXIST) return unexpected(unavailable());
    // Another process created the key first: everyone must use that one.
    OV_TRY(auto winner, load_key(key_file_));
    if (!winner) return unexpected(unavailable());
    return std::move(*winner);
}

ProtectionResult<SecureBytes> LinuxUserKeyfileProvider::protect(
    std::span<const std::uint8_t> data, std::span<const std::uint8_t> entropy) const {
    // Both inputs must be non-empty before any key file is created.
    if (data.empty() || entropy.empty()) return unexpected(unavailable());
    OV_TRY(const SecureBytes key, load_or_create_key());
    std::array<std::uint8_t, crypto::kGcmNonceSize> nonce{};
    random_.fill(nonce);
    const auto sealed = crypto::aes256_gcm_seal(key, nonce, data, associated_data(entropy));
    if (!sealed) return unexpected(unavailable());  // the system cannot protect
    SecureBytes out;
    out.reserve(kHeaderSize + sealed->size());
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    out.insert(out.end(), nonce.begin(), nonce.end());
    out.insert(out.end(), sealed->begin(), sealed->end());
    return out;
}

ProtectionResult<SecureBytes> LinuxUserKeyfileProvider::unprotect(
    std::span<const std::uint8_t> protected_data, std::span<const std::uint8_t> entropy) const {
    if (protected_data.empty() || entropy.empty()) return unexpected(unavailable());
    // A value that is too short or lacks the prefix is not this provider's output. It is answered
    // as a mismatch before the key file is touched.
    if (protected_data.size() < kMinimumSize ||
        !std::equal(kMagic.begin(), kMagic.end(), protected_data.begin())) {
        return unexpected(mismatch());
    }
    OV_TRY(auto key, load_key(key_file_));
    // A missing key is never created here, because a new random key could not open values sealed
    // under the old one.
    if (!key) return unexpected(unavailable());
    auto opened =
        crypto::aes256_gcm_open(*key, protected_data.subspan(kMagic.size(), crypto::kGcmNonceSize),
                                protected_data.subspan(kHeaderSize), associated_data(entropy));
    if (!opened) {
        // Only CipherFailure, where the cipher cannot be set up or run, is Unavailable. Every
        // other GcmError, such as failed authentication, is AccountMismatch.
        return unexpected(opened.error() == crypto::GcmError::CipherFailure ? unavailable()
                                                                            : mismatch());
    }
    // Every protected secret is kProtectedSecretSize bytes long, so authentic content of any other
    // length is still refused.
    if (opened->size() != kProtectedSecretSize) return unexpected(unavailable());
    return std::move(*opened);
}

}  // namespace ombrevale
