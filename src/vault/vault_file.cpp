// VaultStore::load and VaultStore::save: the two file operations every vault
// operation rests on.
#include <cerrno>

#include "platform/files.h"
#include "vault/entry_cipher.h"
#include "vault/vault_store.h"

namespace ombrevale {
namespace {

bool supported(const VaultFile& file) {
    return file.version == kVaultVersion && file.crypto_suite == kVaultCryptoSuite &&
           file.kdf == kdf_metadata();
}

}  // namespace

Result<VaultFile> VaultStore::load(const std::filesystem::path& vault_path) {
    // Only "does not exist" means an empty vault: reading an unreadable file
    // as empty would let the next save drop every stored wallet.
    OV_TRY(auto bytes, read_file(vault_path));
    if (!bytes) return VaultFile::empty();
    OV_TRY(VaultFile file, parse_vault_file(*bytes));
    if (!supported(file)) return unexpected(SecurityError(ErrorKind::UnsupportedVaultFormat));
    return file;
}

Result<void> VaultStore::save(const std::filesystem::path& vault_path, const VaultFile& file,
                              WriteFaults* faults) {
    if (!vault_path.has_filename()) {
        return unexpected(SecurityError(ErrorKind::InvalidVaultPath));
    }
    // A bare file name lives in the current folder, which exists.
    const std::filesystem::path folder = vault_path.parent_path();
    if (!folder.empty()) OV_TRY_VOID(create_private_directories(folder));

    const std::string text = vault_file_json(file);
    WriteOptions options;
    options.temp_name = vault_path.filename().string() + ".tmp";
    options.faults = faults;
    // The file layer flushes the temporary file before the rename and the
    // folder after it, so a crash leaves the old vault or the new one whole.
    OV_TRY_VOID(replace_file(vault_path,
                             std::span<const std::uint8_t>(
                                 reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                             options));
    return {};
}

}  // namespace ombrevale
