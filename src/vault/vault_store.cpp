/*
 * Keeps the wallets of one vault file. Each method loads the file into a VaultFile, works on it in
 * memory and, if it changes anything, writes it back through save. Mutating methods take the file
 * lock first and hold it across load and save; the read-only ones call load without taking the
 * lock themselves. Full wallets go in through seal_wallet_entry and come out through open_entry,
 * which decrypts with the protection provider and then checks the secrets against the public half
 * stored beside them. The provider and random source are shared pointers fixed when the store is
 * created.
 */
#include "vault/vault_store.h"

#include <algorithm>
#include <cstdlib>

#ifdef _WIN32
#include "platform/windows_dpapi_provider.h"
#else
#include "platform/linux_keyfile_provider.h"
#include "platform/user_folders.h"
#endif
#include "platform/random.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "vault/entry_cipher.h"
#include "vault/vault_sealing.h"
#include "wallet/wallet_identifier.h"

namespace ombrevale {
namespace {

SecurityError error(ErrorKind kind) {
    return SecurityError(kind);
}

// Only the last path component is checked, so any directory is accepted. A path ending in a
// separator has no filename and is refused.
bool is_vault_file_name(const std::filesystem::path& path) {
    return path.has_filename() && path.filename().native() == kVaultFileName;
}

// Identifiers must be hex of kWalletIdLength characters before any file is read.
bool is_wallet_id_shape(std::string_view id) {
    return encoding::is_hex(id, kWalletIdLength);
}

// Lookups take the first entry with the identifier, byte for byte.
const VaultEntry* first_entry(const VaultFile& file, std::string_view wallet_id) {
    for (const VaultEntry& entry : file.wallets) {
        // The comparison is exact, so identifiers differing only in hex letter case are distinct.
        if (entry.wallet_id == wallet_id) return &entry;
    }
    return nullptr;
}

// Removals remove every entry with the identifier; returns how many.
std::size_t remove_entries(VaultFile& file, std::string_view wallet_id) {
    // std::erase_if keeps the remaining entries in their order and returns the count removed,
    // which is 0 when none matched.
    return std::erase_if(file.wallets,
                         [wallet_id](const VaultEntry& e) { return e.wallet_id == wallet_id; });
}

#ifdef _WIN32
// Windows data protection for the current user; it draws no randomness.
Result<std::shared_ptr<ProtectionProvider>> platform_provider(
    const std::filesystem::path& vault_path, std::shared_ptr<RandomSource> /*random*/) {
    return std::shared_ptr<ProtectionProvider>(std::make_shared<WindowsDpapiProvider>(vault_path));
}
#else
// The provider of this platform, holding the random source it draws from so
// that the provider may outlive the store that made it.
Result<std::shared_ptr<ProtectionProvider>> platform_provider(
    const std::filesystem::path& vault_path, std::shared_ptr<RandomSource> random) {
    // Without a user folder for the key file, the provider cannot be built, so creation fails with
    // OsProtectionUnavailable.
    const auto folder = key_protection_folder(current_user_folder_environment());
    if (!folder) return unexpected(error(ErrorKind::OsProtectionUnavailable));
    // Holder keeps the random source alive beside the provider built with a reference to it.
    // `random` is declared first, so it is initialized before `provider` dereferences it.
    struct Holder {
        Holder(const std::filesystem::path& vault_path, std::filesystem::path key_file,
               std::shared_ptr<RandomSource> random_source)
            : random(std::move(random_source)),
              provider(vault_path, std::move(key_file), *random) {}
        std::shared_ptr<RandomSource> random;
        LinuxUserKeyfileProvider provider;
    };
    auto holder =
        std::make_shared<Holder>(vault_path, *folder / kProtectionKeyFileName, std::move(random));
    // Aliasing constructor: the result points at the provider but shares ownership of the whole
    // Holder, so the random source lives as long as any copy of the pointer.
    return std::shared_ptr<ProtectionProvider>(holder, &holder->provider);
}
#endif

// The public keys of the opened seeds and the identifier and address they
// define must be the ones stored in clear beside them: the associated data
// covers only the identifier, so an edited file could otherwise pair these
// secrets with another wallet's public half.
Result<bool> public_half_matches(const VaultEntry& entry, const WalletKeys& keys) {
    const PublicWalletInfo& info = entry.public_info;
    const auto& identity = keys.identity_key().public_key();
    // The identifier is recomputed from the identity public key and must equal both the entry's
    // copy and the public info's copy.
    const std::string wallet_id = sha256_hex_of_32_bytes(identity);
    // Failing to encode the address is returned as an error, not reported as a mismatch.
    OV_TRY(const std::string address, encode_private_address(identity));
    return encoding::base64_encode(identity) == info.wallet_identity_public_key &&
           encoding::base64_encode(keys.transaction_key().public_key()) ==
               info.transaction_public_key &&
           encoding::base64_encode(keys.device_key().public_key()) == info.device_public_key &&
           entry.wallet_id == wallet_id && info.wallet_id == wallet_id &&
           address == info.ombrevale_address;
}

}  // namespace

VaultStore::VaultStore(std::filesystem::path vault_path,
                       std::shared_ptr<ProtectionProvider> provider,
                       std::shared_ptr<RandomSource> random, WriteFaults* faults,
                       std::chrono::milliseconds lock_wait)
    : vault_path_(std::move(vault_path)),
      provider_(std::move(provider)),
      random_(std::move(random)),
      faults_(faults),
      lock_wait_(lock_wait) {}

// The default path: an OsRandom source, the platform provider, no write faults and kVaultLockWait.
Result<VaultStore> VaultStore::create(std::filesystem::path vault_path) {
    if (!is_vault_file_name(vault_path)) return unexpected(error(ErrorKind::InvalidVaultPath));
    auto random = std::make_shared<OsRandom>();
    OV_TRY(auto provider, platform_provider(vault_path, random));
    return VaultStore(std::move(vault_path), std::move(provider), std::move(random), nullptr,
                      kVaultLockWait);
}

Result<VaultStore> VaultStore::create(std::filesystem::path vault_path,
                                      std::shared_ptr<ProtectionProvider> provider,
                                      std::shared_ptr<RandomSource> random, WriteFaults* faults,
                                      std::chrono::milliseconds lock_wait) {
    if (!provider) std::abort();  // a caller bug, not a condition to report
    if (!is_vault_file_name(vault_path)) return unexpected(error(ErrorKind::InvalidVaultPath));
    // A null random source falls back to the operating system's source, whereas a null provider
    // aborts.
    if (!random) random = std::make_shared<OsRandom>();
    return VaultStore(std::move(vault_path), std::move(provider), std::move(random), faults,
                      lock_wait);
}

// Moves each public half out of the local copy, keeping file order and any repeated identifiers.
Result<std::vector<PublicWalletInfo>> VaultStore::list_wallets() const {
    OV_TRY(VaultFile file, load());
    std::vector<PublicWalletInfo> infos;
    infos.reserve(file.wallets.size());
    for (VaultEntry& entry : file.wallets) infos.push_back(std::move(entry.public_info));
    return infos;
}

// Any identifier without a stored policy gets kDefaultAutoLockPolicy, including one that names no
// stored wallet.
Result<AutoLockPolicy> VaultStore::auto_lock_for(std::string_view wallet_id) const {
    OV_TRY(const VaultFile file, load());
    const auto& policies = file.security.auto_lock_by_wallet;
    const auto found = policies.find(std::string(wallet_id));
    return found == policies.end() ? kDefaultAutoLockPolicy : found->second;
}

Result<void> VaultStore::set_auto_lock(std::string_view wallet_id, AutoLockPolicy policy) {
    OV_TRY(const FileLock held, lock());
    OV_TRY(VaultFile file, load());
    const bool stored = std::any_of(
        file.wallets.begin(), file.wallets.end(),
        [wallet_id](const VaultEntry& entry) { return entry.public_info.wallet_id == wallet_id; });
    // A policy is only set for an identifier that some entry holds.
    if (!stored) return unexpected(error(ErrorKind::WalletNotFound));
    file.security.auto_lock_by_wallet[std::string(wallet_id)] = policy;
    return save(held, file);
}

// The lock is held from load to save, so the duplicate check still holds when the file is written.
Result<void> VaultStore::add_wallet(const UnlockedWallet& wallet, std::string_view password) {
    OV_TRY(const FileLock held, lock());
    OV_TRY(VaultFile file, load());
    if (first_entry(file, wallet.info.wallet_id) != nullptr) {
        return unexpected(error(ErrorKind::WalletAlreadyStored));
    }
    // Sealing comes after the duplicate check. A password or crypto error here returns before
    // save, leaving the file unchanged.
    OV_TRY(VaultEntry entry, seal_wallet_entry(wallet, password, *provider_, *random_));
    file.wallets.push_back(std::move(entry));
    return save(held, file);
}

Result<void> VaultStore::add_watch_only_wallet(PublicWalletInfo info) {
    if (info.wallet_kind != WalletKind::WatchOnly) {
        return unexpected(SecurityError::invalid_watch_only_import("not watch-only"));
    }
    OV_TRY(const FileLock held, lock());
    OV_TRY(VaultFile file, load());
    if (first_entry(file, info.wallet_id) != nullptr) {
        return unexpected(error(ErrorKind::WalletAlreadyStored));
    }
    // A watch-only entry keeps salt, nonce and ciphertext empty and has no protected key, matching
    // the defaults the reader gives missing members.
    VaultEntry entry;
    entry.wallet_id = info.wallet_id;
    entry.public_info = std::move(info);
    entry.os_protected_key.reset();
    entry.protection_provider = std::string(kPasswordOnlyProviderId);
    file.wallets.push_back(std::move(entry));
    return save(held, file);
}

Result<void> VaultStore::update_public_info(const PublicWalletInfo& info) {
    OV_TRY(const FileLock held, lock());
    OV_TRY(VaultFile file, load());
    auto found =
        std::find_if(file.wallets.begin(), file.wallets.end(),
                     [&info](const VaultEntry& e) { return e.wallet_id == info.wallet_id; });
    // Only the first entry with the identifier gets the new public half.
    if (found == file.wallets.end()) return unexpected(error(ErrorKind::WalletNotFound));
    found->public_info = info;
    return save(held, file);
}

Result<void> VaultStore::replace_wallet(const UnlockedWallet& wallet, std::string_view password) {
    OV_TRY(const FileLock held, lock());
    // Takes the lock, then defers to the overload that expects it to be held already.
    return replace_wallet(held, wallet, password);
}

// The caller must pass the lock it holds. migrate_passphrase uses this overload to keep one lock
// from opening to replacement.
Result<void> VaultStore::replace_wallet(const FileLock& held, const UnlockedWallet& wallet,
                                        std::string_view password) {
    OV_TRY(VaultFile file, load());
    // Sealing happens before removal, so a sealing failure returns with every old entry still in
    // the unsaved file.
    OV_TRY(VaultEntry entry, seal_wallet_entry(wallet, password, *provider_, *random_));
    // Every entry with the identifier goes, including duplicates and a watch-only one. The new
    // entry is appended at the end, not put back in the old position.
    remove_entries(file, wallet.info.wallet_id);
    file.wallets.push_back(std::move(entry));
    return save(held, file);
}

Result<std::optional<PublicWalletInfo>> VaultStore::remove_wallet(std::string_view wallet_id,
                                                                  std::string_view password) {
    OV_TRY(const FileLock held, lock());
    OV_TRY(VaultFile file, load());
    // The first entry decides, as for every other lookup: a watch-only entry
    // behind a full one must not let a full wallet go without its password.
    const VaultEntry* first = first_entry(file, wallet_id);
    if (first != nullptr && first->public_info.wallet_kind == WalletKind::WatchOnly) {
        // Only watch-only entries go without a password; a full entry behind
        // them stays until it is removed with its own.
        std::erase_if(file.wallets, [wallet_id](const VaultEntry& e) {
            return e.wallet_id == wallet_id && e.public_info.wallet_kind == WalletKind::WatchOnly;
        });
        OV_TRY_VOID(save(held, file));
        // An empty optional tells the caller that only watch-only entries were removed.
        return std::optional<PublicWalletInfo>();
    }
    std::optional<PublicWalletInfo> removed;
    {
        // unlock_wallet loads the file again and opens the first entry. That entry is a full
        // wallet here, because the watch-only case has already returned.
        OV_TRY(const UnlockedWallet opened, unlock_wallet(wallet_id, password));
        // A full wallet whose backup is not verified is not removed, even with the right password.
        if (!opened.info.backup_verified) {
            return unexpected(error(ErrorKind::InvalidSigningRequest));
        }
        removed = opened.public_info();
    }
    // Reloaded after opening, under the same lock. The removal then drops every entry with the
    // identifier, full and watch-only alike.
    OV_TRY(file, load());
    if (remove_entries(file, wallet_id) == 0) return unexpected(error(ErrorKind::WalletNotFound));
    OV_TRY_VOID(save(held, file));
    return removed;
}

Result<UnlockedWallet> VaultStore::unlock_wallet(std::string_view wallet_id,
                                                 std::string_view password) const {
    // The shape is checked before loading, so a malformed identifier is refused as InvalidWalletId
    // even if some entry stores it.
    if (!is_wallet_id_shape(wallet_id)) return unexpected(error(ErrorKind::InvalidWalletId));
    OV_TRY(const VaultFile file, load());
    const VaultEntry* entry = first_entry(file, wallet_id);
    if (entry == nullptr) return unexpected(error(ErrorKind::WalletNotFound));
    if (entry->public_info.wallet_kind == WalletKind::WatchOnly) {
        return unexpected(error(ErrorKind::WatchOnlyNotAllowed));
    }
    return open_entry(*entry, password);
}

Result<UnlockedWallet> VaultStore::open_entry(const VaultEntry& entry,
                                              std::string_view password) const {
    // The view refers to the entry's strings, so the entry must outlive the opening call. The
    // protected key is added only when present.
    SealedSecretView sealed{entry.wallet_id,  entry.salt,   entry.nonce,
                            entry.ciphertext, std::nullopt, entry.protection_provider};
    if (entry.os_protected_key) sealed.os_protected_key = *entry.os_protected_key;
    OV_TRY(const SecureBytes plaintext, open_entry_secret(sealed, password, *provider_));

    auto parsed = parse_private_payload(plaintext);
    // A payload that decrypts but does not read as a PrivatePayload is reported as an
    // authentication failure, not as a JSON error.
    if (!parsed) return unexpected(error(ErrorKind::VaultAuthenticationFailed));
    PrivatePayload payload = std::move(*parsed);
    OV_TRY(const SecureBytes identity_seed, decode_key_base64(payload.wallet_identity_private_key));
    OV_TRY(const SecureBytes transaction_seed, decode_key_base64(payload.transaction_private_key));
    OV_TRY(const SecureBytes device_seed, decode_key_base64(payload.device_private_key));

    // Whether the member was present decides below whether the wallet may need migration.
    const bool passphrase_stored = payload.bip39_passphrase.has_value();
    SecureString passphrase =
        passphrase_stored ? std::move(*payload.bip39_passphrase) : SecureString();
    UnlockedWallet wallet{entry.public_info,
                          WalletKeys::from_seeds(std::move(payload.mnemonic), std::move(passphrase),
                                                 identity_seed, transaction_seed, device_seed)};
    OV_TRY(const bool matches, public_half_matches(entry, wallet.keys));
    if (!matches) return unexpected(error(ErrorKind::VaultAuthenticationFailed));

    // The phrase with the sealed passphrase (the empty one when none was
    // sealed) gives the Bitcoin account to compare with the stored one.
    OV_TRY(const UnlockedWallet derived,
           derive_wallet(wallet.keys.mnemonic(), wallet.keys.bip39_passphrase(), *random_));
    // Example: for an entry sealed without the member whose wallet had no passphrase, the empty
    // passphrase reproduces the stored identity and transaction keys, so the flag stays clear. If
    // the wallet had a passphrase, the keys differ and the wallet is flagged.
    if (!passphrase_stored) {
        // Wallets stored before the passphrase was sealed: their keys tell
        // whether they had one.
        const bool same_keys =
            derived.info.wallet_identity_public_key ==
                entry.public_info.wallet_identity_public_key &&
            derived.info.transaction_public_key == entry.public_info.transaction_public_key;
        wallet.keys.set_passphrase_migration_required(!same_keys);
    }
    // A wallet awaiting migration had another passphrase, so its account is
    // unknown until migrate_passphrase compares it.
    if (!wallet.keys.passphrase_migration_required() &&
        derived.info.bitcoin_test_account != entry.public_info.bitcoin_test_account) {
        // The Bitcoin account is compared only when the passphrase used for the derivation is
        // known to be the right one.
        return unexpected(error(ErrorKind::VaultAuthenticationFailed));
    }
    return wallet;
}

// Supplies the passphrase a flagged wallet lacked. The phrase with it must reproduce the stored
// identity and transaction keys, identifier and Bitcoin account; the wallet is then resealed with
// it under the same password.
Result<UnlockedWallet> VaultStore::migrate_passphrase(std::string_view wallet_id,
                                                      std::string_view password,
                                                      std::string_view bip39_passphrase) {
    // Held from the opening to the replacement, so that the entry replaced
    // is the one opened.
    OV_TRY(const FileLock held, lock());
    OV_TRY(const UnlockedWallet opened, unlock_wallet(wallet_id, password));
    // An empty passphrase, or a wallet that is not flagged, is refused with
    // PassphraseMigrationRequired.
    if (bip39_passphrase.empty() || !opened.keys.passphrase_migration_required()) {
        return unexpected(error(ErrorKind::PassphraseMigrationRequired));
    }
    OV_TRY(const UnlockedWallet derived,
           derive_wallet(opened.keys.mnemonic(), bip39_passphrase, *random_));
    const PublicWalletInfo& want = opened.info;
    const PublicWalletInfo& got = derived.info;
    if (got.wallet_identity_public_key != want.wallet_identity_public_key ||
        got.transaction_public_key != want.transaction_public_key ||
        got.wallet_id != want.wallet_id || got.bitcoin_test_account != want.bitcoin_test_account) {
        return unexpected(error(ErrorKind::VaultAuthenticationFailed));
    }
    // The identity and transaction seeds come from the derivation, while the device seed and the
    // public half are kept from the opened wallet.
    UnlockedWallet migrated{
        opened.info,
        WalletKeys::from_seeds(SecureString(derived.keys.mnemonic()),
                               SecureString(bip39_passphrase), derived.keys.identity_seed(),
                               derived.keys.transaction_seed(), opened.keys.device_seed())};
    // Reuses the held lock and reseals with the password just checked. The payload now carries the
    // passphrase, so the next opening leaves the flag clear.
    OV_TRY_VOID(replace_wallet(held, migrated, password));
    return migrated;
}

}  // namespace ombrevale
