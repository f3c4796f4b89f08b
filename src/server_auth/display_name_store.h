// The local copy of a wallet's granted display name: one small encrypted file
// per wallet and device key, in the folder "display-names-v1" beside the vault
// file, holding the whole signed evidence (name, salt, the service's grant and
// its signature). Every read verifies that evidence again under server key A
// and the wallet's device key, so a file copied from another installation,
// edited, or written for another device is never shown.
//
// The label is sealed with AES-256-GCM under a random 32-byte file key, which
// is stored only in the provider's protected form, bound to the wallet and
// device by the label context as entropy. Writes take an exclusive,
// non-waiting lock file against other processes and replace the label file
// whole; reads take no lock and create nothing.
//
// The store keeps no state between calls and no lock of its own: the security
// core calls it under its lock. Every buffer that holds the file key or a
// decrypted label is wiped on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/protection_provider.h"
#include "primitives/random.h"
#include "security/security_error.h"
#include "vault/vault_store.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale::server_auth {

inline constexpr std::string_view kLabelContextTag = "OMBREVALE-LOCAL-PROFILE-NAME-v1";
inline constexpr std::string_view kDisplayNamesFolder = "display-names-v1";
inline constexpr std::uint8_t kDisplayNameEnvelopeVersion = 1;
inline constexpr std::size_t kMaxLabelFileBytes = 65536;
inline constexpr std::size_t kMaxWrappedFileKeyBytes = 16384;
inline constexpr std::size_t kMaxLabelCiphertextBytes = 8192;

// The context that names a wallet's label file, is the entropy of its
// protected file key and begins the associated data:
// "OMBREVALE-LOCAL-PROFILE-NAME-v1" LF wallet_id LF device_public_key.
// Refuses with InvalidSigningRequest (9) a `wallet_id` that is not exactly 32
// hexadecimal digits (either letter case) and an empty `device_public_key`
// (watch-only wallets have none, so they never have a stored name).
Result<std::string> label_context(const PublicWalletInfo& wallet);

// The associated data of a label's encryption: the context, LF, the provider id.
std::string label_aad(std::string_view context, std::string_view provider_id);

// Where a wallet's files lie.
struct DisplayNamePaths {
    std::filesystem::path folder;  // <vault folder>/display-names-v1
    std::filesystem::path label;   // <lowercase hex SHA-256 of the context>.json
    std::filesystem::path lock;    // the same digits, ".lock"
};

class DisplayNameStore {
  public:
    // A store beside the vault file `vault_path`, protecting file keys with
    // `provider` (the vault store's one shared provider; null reads as an
    // unavailable provider) and drawing file keys, nonces and temporary names
    // from `random` (the operating system's generator in production), which
    // must outlive the store. `faults`, for tests only, makes steps of the
    // label file's replacement fail.
    DisplayNameStore(std::filesystem::path vault_path, std::shared_ptr<ProtectionProvider> provider,
                     RandomSource& random, WriteFaults* faults = nullptr);
    // The same beside the vault store's file, with its shared provider (the
    // form the security core uses).
    DisplayNameStore(const VaultStore& vault, RandomSource& random, WriteFaults* faults = nullptr);

    // The paths for `context` beside `vault_path`. A vault path without a
    // file name or without a folder part (a bare file name) is
    // InvalidSigningRequest (9).
    static Result<DisplayNamePaths> path(const std::filesystem::path& vault_path,
                                         std::string_view context);

    // The stored, verified display name of `wallet`, or nullopt when it has
    // no label file (nothing is created, no lock is taken). `server_key_a` is
    // the decoded 32-byte pinned key. Errors, in the order they are checked:
    // - 9: the wallet has no label context (see label_context), or no vault
    //   folder;
    // - 17: the label file exists but cannot be opened or read;
    // - 9: it is larger than 65536 bytes;
    // - 18 (the reader's message): it is not JSON of the envelope: an object
    //   with exactly `version` (u8), `provider`, `wrapped`, `nonce` and
    //   `ciphertext` (strings), each once, or an array of those five in order;
    // - 9: the provider is unavailable, `version` is not 1, `provider` is not
    //   the provider's id, `wrapped` is not Base64 of 1 to 16384 bytes;
    // - the provider's unprotect error (a file of another user, or copied
    //   over the file of another wallet or device key);
    // - 9: the file key is not 32 bytes, `nonce` is not Base64 of 12 bytes,
    //   `ciphertext` is not Base64 of at most 8192 bytes, decryption fails;
    // - 18: the plaintext is not JSON of the label (`name`, `salt`,
    //   `payload`, `signature`, strings, as strictly as the envelope);
    // - 9: the label does not verify: the grant's signature under server key
    //   A or its content (verify_profile_name_grant), the grant's
    //   `devicePublicKey` against the wallet's `device_public_key`, or the
    //   name commitment of `name` and `salt` against the grant's. The grant's
    //   wallet id and times are not looked at: a stored name stays valid.
    Result<std::optional<std::string>> read(const PublicWalletInfo& wallet,
                                            std::span<const std::uint8_t> server_key_a) const;

    // Stores `name` with its `salt` and the service's grant (`payload` and
    // `signature`, exactly as sent) for `wallet`, replacing any earlier label.
    // The first write makes the wallet's file key; later writes keep it (and
    // the `wrapped` text) and take a fresh nonce. Errors, in the order they
    // are checked:
    // - 9: the provider is unavailable;
    // - 9: the label does not verify (as for read);
    // - 9: no label context or no vault folder;
    // - 17: the folder cannot be created, the lock file cannot be opened or
    //   created;
    // - 9: the lock file is locked elsewhere (another process, or another
    //   descriptor of this one), or the lock call fails; never waited for;
    // - the errors of read for an existing label file: a stored label that
    //   no longer opens blocks every write;
    // - the provider's protect error for a first write;
    // - 9: the new envelope does not open again to the same name;
    // - 17: the temporary file cannot be created (also when it exists),
    //   written, flushed or renamed over the label file; the temporary file
    //   is then removed and the stored label is untouched.
    // The lock file is created on the first write and never truncated or
    // removed; it is released before the call returns.
    Result<void> write(const PublicWalletInfo& wallet, std::span<const std::uint8_t> server_key_a,
                       std::string_view name, std::string_view salt, std::string_view payload,
                       std::string_view signature) const;

  private:
    std::filesystem::path vault_path_;
    std::shared_ptr<ProtectionProvider> provider_;
    RandomSource* random_;
    WriteFaults* faults_;
};

}  // namespace ombrevale::server_auth
