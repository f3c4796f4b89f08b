// VaultStore::load and VaultStore::save: the two file operations every vault
// operation rests on.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/random.h"
#include "primitives/bytes.h"
#include "primitives/encoding/hex.h"
#include "vault/entry_cipher.h"
#include "vault/vault_store.h"

namespace ombrevale {
namespace {

constexpr std::string_view kLockSuffix = ".lock";
constexpr std::chrono::milliseconds kLockRetryPause{10};
constexpr std::size_t kTempNameRandomBytes = 16;

bool supported(const VaultFile& file) {
    return file.version == kVaultVersion && file.crypto_suite == kVaultCryptoSuite &&
           file.kdf == kdf_metadata();
}

std::string temp_name_prefix(const std::filesystem::path& vault_path) {
    return vault_path.filename().string() + ".";
}

// "<vault file name>.<32 lowercase hex digits>.tmp", the names write() uses.
bool is_temp_name(std::string_view name, std::string_view prefix) {
    constexpr std::string_view kTempSuffix = ".tmp";
    constexpr std::size_t kDigits = 2 * kTempNameRandomBytes;
    return name.size() == prefix.size() + kDigits + kTempSuffix.size() &&
           name.starts_with(prefix) && name.ends_with(kTempSuffix) &&
           encoding::is_lower_hex(name.substr(prefix.size(), kDigits), kDigits);
}

// Only a lock holder creates temporary files and it renames or removes its
// own before it lets go, so one found under the lock was left by a writer
// that died: a whole copy of the vault that nothing else would ever remove.
// Best effort: a leftover that cannot be removed harms no save.
void remove_leftover_temp_files(const std::filesystem::path& vault_path) {
    const std::string prefix = temp_name_prefix(vault_path);
    const std::filesystem::path folder =
        vault_path.has_parent_path() ? vault_path.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::vector<std::filesystem::path> leftovers;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (is_temp_name(it->path().filename().string(), prefix)) leftovers.push_back(it->path());
    }
    for (const auto& leftover : leftovers) std::filesystem::remove(leftover, ec);
}

SecurityError too_large() {
    return SecurityError(IoError::from_errno(EFBIG));
}

// The file's bytes, nullopt when it does not exist. A file over the cap is
// refused by its size before anything is read, and the read stops one byte
// past the cap in case the file grew after that check.
Result<std::optional<std::vector<std::uint8_t>>> read_vault_bytes(
    const std::filesystem::path& vault_path) {
    OV_TRY(auto fd, open_for_reading(vault_path));
    if (!fd) return std::optional<std::vector<std::uint8_t>>();
    struct stat st {};
    if (::fstat(fd->get(), &st) != 0) return unexpected(SecurityError(IoError::from_errno(errno)));
    if (static_cast<std::uint64_t>(st.st_size) > kMaxVaultFileBytes) {
        return unexpected(too_large());
    }
    OV_TRY(auto bytes, read_all(fd->get(), kMaxVaultFileBytes + 1));
    if (bytes.size() > kMaxVaultFileBytes) return unexpected(too_large());
    return std::optional<std::vector<std::uint8_t>>(std::move(bytes));
}

}  // namespace

Result<VaultFile> VaultStore::load(const std::filesystem::path& vault_path) {
    // Only "does not exist" means an empty vault: reading an unreadable file
    // as empty would let the next save drop every stored wallet.
    OV_TRY(auto bytes, read_vault_bytes(vault_path));
    if (!bytes) return VaultFile::empty();
    OV_TRY(VaultFile file, parse_vault_file(*bytes));
    if (!supported(file)) return unexpected(SecurityError(ErrorKind::UnsupportedVaultFormat));
    return file;
}

Result<FileLock> VaultStore::lock(const std::filesystem::path& vault_path,
                                  std::chrono::milliseconds wait) {
    if (!vault_path.has_filename()) {
        return unexpected(SecurityError(ErrorKind::InvalidVaultPath));
    }
    // A bare file name lives in the current folder, which exists.
    const std::filesystem::path folder = vault_path.parent_path();
    if (!folder.empty()) OV_TRY_VOID(create_private_directories(folder));
    std::filesystem::path lock_path = vault_path;
    lock_path += kLockSuffix;
    // The file layer's lock never waits; another instance holds it for a
    // moment only, so a few seconds of polling let both changes land.
    for (std::chrono::milliseconds waited{0};; waited += kLockRetryPause) {
        auto held = FileLock::try_acquire(lock_path);
        if (held) return std::move(*held);
        if (!held.error().held_elsewhere || waited >= wait) {
            return unexpected(SecurityError(std::move(held).error().io));
        }
        std::this_thread::sleep_for(kLockRetryPause);
    }
}

Result<void> VaultStore::write(const FileLock& /*held*/, const std::filesystem::path& vault_path,
                               const VaultFile& file, RandomSource& random, WriteFaults* faults) {
    const std::string text = vault_file_json(file);
    // A file load would refuse must not replace one it accepts.
    if (text.size() > kMaxVaultFileBytes) return unexpected(too_large());
    std::array<std::uint8_t, kTempNameRandomBytes> suffix{};
    random.fill(suffix);
    WriteOptions options;
    // A fresh name, created exclusively: a file or link left or planted at
    // any name is never written through.
    options.temp_name = temp_name_prefix(vault_path) + encoding::hex_lower(suffix) + ".tmp";
    options.exclusive_temp = true;
    options.faults = faults;
    // The file layer flushes the temporary file before the rename and the
    // folder after it, so a crash leaves the old vault or the new one whole.
    OV_TRY_VOID(replace_file(vault_path, bytes_of(text), options));
    remove_leftover_temp_files(vault_path);
    return {};
}

Result<void> VaultStore::save(const std::filesystem::path& vault_path, const VaultFile& file,
                              WriteFaults* faults) {
    OV_TRY(const FileLock held, lock(vault_path, kVaultLockWait));
    OsRandom random;
    return write(held, vault_path, file, random, faults);
}

}  // namespace ombrevale
