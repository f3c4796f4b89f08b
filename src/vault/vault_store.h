// The security core's handle on the vault file: its path, the shared
// key-protection provider and the random source, and every operation that
// reads or changes the stored wallets.
//
// Every operation stands alone: it loads the whole file afresh, works on
// that copy and, when it changes anything, saves the whole file as its last
// step. Nothing is cached, and an operation that fails saves nothing, so the
// file keeps its bytes. Load and save errors (storage, serialization,
// "vault format is unsupported") pass unchanged from every operation.
//
// A second instance of the program may change the same file. Every operation
// that changes it therefore holds the exclusive lock file beside it (the
// vault's file name with ".lock" appended, "ombrevale-vault.json.lock"; never
// removed) from its first load to its save's rename, so that no change is
// lost. Reads take no lock: the rename replaces the file whole. A lock held
// elsewhere is waited for, up to the store's lock wait (kVaultLockWait
// unless a test sets another), then the operation fails with the
// StorageError (17) of the lock ("Resource temporarily unavailable") and
// changes nothing.
//
// Not thread-safe by itself: the security core calls it under its lock.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/protection_provider.h"
#include "primitives/random.h"
#include "security/auto_lock_policy.h"
#include "security/security_error.h"
#include "vault/vault_records.h"
#include "wallet/public_wallet_info.h"
#include "wallet/wallet_keys.h"

namespace ombrevale {

// How long a change of the vault waits for another process's lock. Vault
// operations hold it for at most a few password derivations, so this covers
// a second instance busy at the same moment without leaving a user waiting
// on one that hangs.
inline constexpr std::chrono::milliseconds kVaultLockWait{5000};

class VaultStore {
  public:
    // The store of the running platform: the path must end in the file name
    // "ombrevale-vault.json" exactly (else InvalidVaultPath, 8); the provider
    // is the current user's (on Linux a LinuxUserKeyfileProvider whose master
    // key lies in the per-user key-protection folder; OsProtectionUnavailable
    // (15) when that folder cannot be determined); randomness from the
    // operating system. Touches nothing on disk.
    static Result<VaultStore> create(std::filesystem::path vault_path);
    // The same with a given provider (never null) and random source (tests,
    // other platforms); `random` null means the operating system's. `faults`, for
    // tests only, makes steps of every save fail (see WriteFaults) and must
    // outlive the store. `lock_wait`, for tests only, replaces kVaultLockWait
    // (zero: one try).
    static Result<VaultStore> create(std::filesystem::path vault_path,
                                     std::shared_ptr<ProtectionProvider> provider,
                                     std::shared_ptr<RandomSource> random = nullptr,
                                     WriteFaults* faults = nullptr,
                                     std::chrono::milliseconds lock_wait = kVaultLockWait);

    const std::filesystem::path& vault_path() const { return vault_path_; }
    // The one shared provider (also for the contact-book and display-name
    // stores and the status label).
    const std::shared_ptr<ProtectionProvider>& provider() const { return provider_; }

    // Reads and checks the whole vault file. Only a file that does not exist
    // reads as VaultFile::empty() (nothing is created); any other failure to
    // reach or read it is a StorageError (17), never an empty vault, so that
    // the next save cannot replace wallets it failed to read; so is a file
    // over kMaxVaultFileBytes, refused before it is read. Not JSON, empty,
    // or a bad record: SerializationError (18). Version other than 1, suite
    // other than "OMBREVALE-NATIVE-VAULT-v1", or kdf other than kdf_metadata():
    // UnsupportedVaultFormat (7). Entries are not examined.
    static Result<VaultFile> load(const std::filesystem::path& vault_path);

    // Replaces the vault file whole, holding its lock file (waiting up to
    // kVaultLockWait): creates the folder (and those above, mode 0700) when
    // missing, writes the compact JSON to a temporary file of a fresh random
    // name beside it (the file name, "." 32 random hexadecimal digits and
    // ".tmp"), created exclusively (mode 0600, never through an existing file
    // or link), flushes it to stable storage, renames it over the vault file
    // and flushes the folder. A path without a file name is InvalidVaultPath
    // (8); a lock not obtained, folder creation, write, flush or rename
    // failures, and a text over kMaxVaultFileBytes, are StorageError (17) and
    // leave the previous file untouched and no temporary file behind. The
    // store's operations save the same way under the lock they already hold.
    static Result<void> save(const std::filesystem::path& vault_path, const VaultFile& file,
                             WriteFaults* faults = nullptr);

    // The stored descriptions in file order; empty without a file.
    Result<std::vector<PublicWalletInfo>> list_wallets() const;

    // The stored auto-lock choice for the identifier, "15m" when it has none
    // (the identifier need not be stored; "never" is returned as stored).
    Result<AutoLockPolicy> auto_lock_for(std::string_view wallet_id) const;

    // Stores the choice for a stored wallet (compared with the `wallet_id`
    // inside each description), replacing an earlier one; every policy is
    // stored, "never" included. WalletNotFound (2) when no such wallet.
    Result<void> set_auto_lock(std::string_view wallet_id, AutoLockPolicy policy);

    // Seals the wallet under the password and appends it. WalletAlreadyStored
    // (12) when an entry has its identifier; then the sealing errors
    // (PasswordTooShort 5, CryptoFailure 19, the provider's protect error).
    Result<void> add_wallet(const UnlockedWallet& wallet, std::string_view password);

    // Appends a watch-only wallet (empty sealed members, no protected key,
    // "password-only-test-v1"). Refuses a description whose kind is not
    // watch-only with "watch-only import is invalid: not watch-only" (11)
    // before reading the file; WalletAlreadyStored (12) for a stored
    // identifier.
    Result<void> add_watch_only_wallet(PublicWalletInfo info);

    // Replaces the description of the first entry with the record's
    // identifier, whole; the entry's own identifier and sealed members stay.
    // WalletNotFound (2) when none.
    Result<void> update_public_info(const PublicWalletInfo& info);

    // Seals the wallet under the password, removes every entry with its
    // identifier (none is no error) and appends the new one, which therefore
    // becomes the last. Sealing errors as for add_wallet.
    Result<void> replace_wallet(const UnlockedWallet& wallet, std::string_view password);

    // Removes a wallet. The first entry with the identifier decides: a
    // watch-only one is removed (with every watch-only entry of that
    // identifier) without looking at the password, and a full entry of the
    // same identifier behind it stays; otherwise the wallet is opened with the
    // password (unlock_wallet's errors, VaultAuthenticationFailed (6) for a
    // wrong one), must have its recovery words confirmed (`backup_verified`,
    // else InvalidSigningRequest, 9), and then every entry with the
    // identifier is removed (WalletNotFound (2) if none is left to remove).
    // Its auto-lock choice stays. Answers the removed full wallet's stored
    // description, so that what it left beside the vault can go too; none
    // when watch-only entries were removed.
    Result<std::optional<PublicWalletInfo>> remove_wallet(std::string_view wallet_id,
                                                          std::string_view password);

    // Opens the first entry with the identifier, checking in this order:
    // identifier exactly 32 ASCII hexadecimal digits (InvalidWalletId, 3;
    // upper-case digits pass but find nothing), the file loads, an entry has
    // it (WalletNotFound, 2), the entry is not watch-only (WatchOnlyNotAllowed,
    // 10), then open_entry_secret's checks (see entry_cipher.h). The payload
    // must be a PrivatePayload with three strict-Base64 32-byte seeds, the
    // public keys of those seeds must equal the stored identity, transaction
    // and device keys, the identifier (of the entry and of its description)
    // must be the first 16 bytes of SHA-256 of the identity key in lowercase
    // hex, and `ombrevale_address` the identity key's private address; any of
    // these failing is VaultAuthenticationFailed (6), so an edited file cannot
    // pair sealed keys with another public half. Then the phrase is derived
    // again with the sealed passphrase, the empty one for a payload without
    // `bip39_passphrase` (derivation errors end the call). For such a payload
    // passphrase_migration_required is set when the derived identity or
    // transaction key differs from the stored one. Unless the flag is set,
    // the derived `bitcoin_test_account` must equal the stored one (else
    // VaultAuthenticationFailed). Never writes the file.
    Result<UnlockedWallet> unlock_wallet(std::string_view wallet_id,
                                         std::string_view password) const;

    // Stores the BIP39 passphrase of a wallet sealed without it: opens the
    // wallet (unlock_wallet's errors); an empty passphrase or a wallet that
    // does not need migrating is PassphraseMigrationRequired (21); derives the
    // wallet from its phrase and `bip39_passphrase` (derivation errors); the
    // identity and transaction keys, identifier and Bitcoin test account must
    // all equal the opened wallet's (else VaultAuthenticationFailed, 6); then
    // replaces the entry (replace_wallet) with the derived keys, the opened
    // device key and description, and returns that wallet with the flag clear.
    Result<UnlockedWallet> migrate_passphrase(std::string_view wallet_id, std::string_view password,
                                              std::string_view bip39_passphrase);

    // A portable backup of a full wallet whose recovery words are confirmed
    // (else InvalidSigningRequest, 9, before anything else): the compact JSON
    // record {version 1, crypto_suite "OMBREVALE-PORTABLE-BACKUP-v1", kdf,
    // salt, nonce, ciphertext} whose ciphertext is AES-256-GCM under
    // derive_vault_key(password, salt), associated data
    // "OMBREVALE-PORTABLE-BACKUP-v1", of {"public":...,"private":payload}.
    // PasswordTooShort (5), CryptoFailure (19). Neither reads nor writes the
    // vault file, and needs no key protection.
    Result<std::string> export_portable_backup(const UnlockedWallet& wallet,
                                               std::string_view password) const;

  private:
    VaultStore(std::filesystem::path vault_path, std::shared_ptr<ProtectionProvider> provider,
               std::shared_ptr<RandomSource> random, WriteFaults* faults,
               std::chrono::milliseconds lock_wait);

    // Creates the vault's folder when missing and takes its lock file,
    // retrying while another holds it, for up to `wait`. InvalidVaultPath (8)
    // for a path without a file name; StorageError (17) otherwise.
    static Result<FileLock> lock(const std::filesystem::path& vault_path,
                                 std::chrono::milliseconds wait);
    // The write of save(), by a caller that holds `held`, the vault's lock;
    // the temporary file's name is drawn from `random`.
    static Result<void> write(const FileLock& held, const std::filesystem::path& vault_path,
                              const VaultFile& file, RandomSource& random, WriteFaults* faults);

    Result<FileLock> lock() const { return lock(vault_path_, lock_wait_); }
    Result<VaultFile> load() const { return load(vault_path_); }
    Result<void> save(const FileLock& held, const VaultFile& file) const {
        return write(held, vault_path_, file, *random_, faults_);
    }
    Result<void> replace_wallet(const FileLock& held, const UnlockedWallet& wallet,
                                std::string_view password);
    Result<UnlockedWallet> open_entry(const VaultEntry& entry, std::string_view password) const;

    std::filesystem::path vault_path_;
    std::shared_ptr<ProtectionProvider> provider_;
    std::shared_ptr<RandomSource> random_;
    WriteFaults* faults_ = nullptr;
    std::chrono::milliseconds lock_wait_ = kVaultLockWait;
};

}  // namespace ombrevale
