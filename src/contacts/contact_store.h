// The contact book's files: one encrypted book per wallet scope in the folder
// "contacts-v2" beside the vault file, replaced whole under an optimistic
// revision check, with a lock file per book that keeps other processes away
// while one operation runs. The security core calls read_contact_book and
// write_contact_book under its own lock; nothing survives between calls.
//
// Files of a scope, named by the lowercase hex SHA-256 of its scope text:
//   <stem>.json             the Envelope, compact JSON, replaced by each write
//   <stem>.lock             empty, only ever locked; never written, removed
//                           only with the book
//   <stem>.<owner>.owner    empty; names the wallet and device key the scope
//                           belongs to (contact_owner)
//   <stem>.<32 hex>.tmp     the next envelope while it is written
// A book opens only with the device key of the wallet that wrote it, and a
// wallet restored from its recovery phrase gets a new one: once a wallet has
// left the vault its books can never be read again. Its removal therefore
// removes them (remove_contact_books), found through their owner marks,
// since it does not know the server wallet ids in their scope texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "contacts/contact_book.h"
#include "contacts/contact_envelope.h"
#include "platform/files.h"
#include "platform/protection_provider.h"
#include "primitives/random.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"
#include "vault/vault_store.h"
#include "wallet/wallet_keys.h"

namespace ombrevale::contacts {

inline constexpr std::string_view kContactsFolderName = "contacts-v2";
// A stored envelope text longer than this is neither read nor written.
inline constexpr std::size_t kMaxEnvelopeFileBytes = 2097152;

// What the contact book reads of the vault store, borrowed for one call: the
// vault file's path (its folder receives "contacts-v2") and the shared
// key-protection provider.
struct ContactVault {
    const std::filesystem::path& vault_path;
    const ProtectionProvider& provider;
};

struct ContactBookPaths {
    std::filesystem::path book;  // <folder>/<stem>.json
    std::filesystem::path lock;  // <folder>/<stem>.lock
};

// First line of the text whose digest names a book's owner.
inline constexpr std::string_view kContactOwnerTag = "OMBREVALE-LOCAL-CONTACTS-OWNER-v1";

// The owner of a wallet's books on this device: the lowercase hex SHA-256 of
// the tag, the wallet id as stored and the lowercase hex of the device public
// key, joined by line feeds (none at the end). These are the scope text's
// lines under another tag, without the server wallet id.
std::string contact_owner(std::string_view wallet_id,
                          std::span<const std::uint8_t> device_public_key);

// The owner mark beside a scope's book: "<stem>.<owner>.owner".
std::filesystem::path contact_owner_mark(const ContactBookPaths& paths, std::string_view owner);

// The scope's book and lock paths. Creates the folder "contacts-v2" (and any
// missing folder above it) beside the vault file when missing. Unavailable
// when the provider is not available, the vault path has no parent folder or
// the folder cannot be created.
Expected<ContactBookPaths, ContactError> contact_book_paths(const ContactVault& vault,
                                                            std::string_view scope);

// The stored envelope, or nullopt when the book file does not exist.
// Unavailable when it cannot be opened or read, holds more than 2097152
// bytes, or does not read as an Envelope.
Expected<std::optional<Envelope>, ContactError> read_contact_envelope(
    const std::filesystem::path& book_path);

// Replaces the book file whole with the envelope's JSON: an exclusively
// created temporary file named with 16 fresh random bytes, written, flushed
// and renamed over the book. Unavailable, with the book file as it was and no
// temporary file of ours left, when the text is longer than 2097152 bytes (no
// file is created) or any step fails; a temporary file that already exists is
// never touched. `faults` lets tests fail a step of the file layer.
Expected<void, ContactError> write_contact_envelope(const std::filesystem::path& book_path,
                                                    const Envelope& envelope, RandomSource& random,
                                                    WriteFaults* faults = nullptr);

// The scope's book as compact JSON text: the stored one, decrypted and
// checked, or the empty book {"contacts":[],"revision":null} when none has
// been written. Creates the folder, the lock file and, under the lock, the
// owner mark if missing; never changes the book. Conflict when another open
// of the lock file (any process) holds its lock; Unavailable for every other
// failure (bad scope, provider unavailable, folder, lock file or mark
// errors, a book that cannot be read, opened or validated).
Expected<SecureString, ContactError> read_contact_book(const ContactVault& vault,
                                                       const ContactWallet& wallet,
                                                       std::string_view server_wallet_id);

// Replaces the scope's book with `contacts` (a JSON array of Contact records,
// taken over and wiped) under a new random revision, and answers the book as
// read back from its file. Checks in this order:
//   Invalid: `contacts` longer than 1048576 bytes; `expected` present but not
//     64 hex digits of either case; `contacts` not an array of Contacts; a
//     broken rule of validate_contacts. These touch no file or folder.
//   Unavailable / Conflict: scope, folder, lock and owner mark as for
//     read_contact_book, so no book is ever stored without its mark.
//   Unavailable: the stored book cannot be read or opened.
//   Conflict: `expected` present but no book stored, absent but a book
//     stored, or different byte for byte from the stored revision (so an
//     upper-case `expected` never matches).
//   Unavailable: sealing or writing fails (the stored book stays as it
//     was), or the book read back from the file is missing, does not open or
//     differs from what was meant to be stored (the new file stays).
// `random` supplies the revision, the book key of a first write, the nonce
// and the temporary name; `faults` as for write_contact_envelope.
Expected<SecureString, ContactError> write_contact_book(const ContactVault& vault,
                                                        const ContactWallet& wallet,
                                                        std::string_view server_wallet_id,
                                                        std::optional<std::string_view> expected,
                                                        SecureString contacts, RandomSource& random,
                                                        WriteFaults* faults = nullptr);

// The same two operations as the security core calls them: on the vault
// store's path and shared provider and the session's unlocked wallet (its
// `wallet_id`, device public key and device seed, read in place). The
// server wallet id must already be checked equal to the bound one.
Expected<SecureString, ContactError> read_contact_book(const VaultStore& store,
                                                       const UnlockedWallet& wallet,
                                                       std::string_view server_wallet_id);
Expected<SecureString, ContactError> write_contact_book(
    const VaultStore& store, const UnlockedWallet& wallet, std::string_view server_wallet_id,
    std::optional<std::string_view> expected, SecureString contacts, RandomSource& random);

// Removes every book of `owner` (contact_owner) from the folder
// "contacts-v2" beside the vault file: for each owner mark of `owner` found
// there, under that book's lock, the book, its temporary files, the mark and
// the lock file, in that order. Only files named after a marked stem are
// touched, so the books of other wallets and device keys stay. Nothing to do
// when the folder does not exist. A book that cannot be removed (its lock
// held elsewhere: EWOULDBLOCK; any other failure: the system's error) keeps
// what is left of it, mark included; the others are still removed, and the
// first failure is the answer.
Expected<void, IoError> remove_contact_books(const std::filesystem::path& vault_path,
                                             std::string_view owner);

// The same for a full wallet that has left the vault, from its public
// description as it was stored (its `wallet_id` and `device_public_key`). A
// description whose device key is not 32 bytes of Base64 owns no book.
Expected<void, IoError> remove_contact_books(const VaultStore& store,
                                             const PublicWalletInfo& removed);

}  // namespace ombrevale::contacts
