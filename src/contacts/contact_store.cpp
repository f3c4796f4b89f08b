/*
 * Keeps one encrypted contact book per scope as a file in a private folder beside the vault, named
 * by the SHA-256 of the scope, with a lock file and per-owner mark files next to it. Reading and
 * writing both take the book's lock, mark the owner, and read and decrypt whatever is stored. A
 * write then checks the caller's expected revision, seals the new list under a fresh random
 * revision, replaces the file through an exclusively created temporary file, and reads it back to
 * compare. Removing a wallet walks the folder for its mark files and deletes each marked book
 * under that book's lock. The overloads taking a VaultStore only build the borrowed views and
 * delegate.
 */
#include "contacts/contact_store.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "primitives/bytes.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"

namespace ombrevale::contacts {
namespace {

namespace fs = std::filesystem;

// A revision is 32 random bytes written as 64 lowercase hex digits; a file stem is the 64-digit
// hex of a SHA-256.
constexpr std::size_t kRevisionBytes = 32;
constexpr std::size_t kRevisionHexDigits = 2 * kRevisionBytes;
constexpr std::size_t kTempNameRandomBytes = 16;
constexpr std::size_t kStemHexDigits = 64;
constexpr std::size_t kDevicePublicKeySize = 32;
// Beside <stem>.json and <stem>.lock lie mark files <stem>.<owner>.owner and temporary files
// <stem>.<32 hex digits>.tmp.
constexpr std::string_view kOwnerMarkExtension = ".owner";
constexpr std::string_view kTempExtension = ".tmp";

Unexpected<ContactError> unavailable() {
    return unexpected(ContactError::Unavailable);
}

// Held for the whole operation, read-back included; released by closing.
// A lock that cannot be taken (another process or another open in this one
// holds it, or the locking call itself fails) is Conflict at once; a lock
// file that cannot be opened at all is Unavailable.
Expected<FileLock, ContactError> lock_book(const fs::path& lock_path) {
    auto lock = FileLock::try_acquire(lock_path);
    if (!lock) {
        return unexpected(lock.error().opened ? ContactError::Conflict : ContactError::Unavailable);
    }
    // The caller keeps the lock in a const local until it returns, so everything after this call
    // runs under it.
    return std::move(*lock);
}

// Marks the scope's files as the wallet's, under the book's lock, so that
// the wallet's removal finds them.
Expected<void, ContactError> mark_owner(const ContactBookPaths& paths,
                                        const ContactWallet& wallet) {
    // The owner comes from the wallet id and device key only, not the server wallet id, so every
    // scope of one wallet on this device gets a mark with the same owner part.
    const fs::path mark =
        contact_owner_mark(paths, contact_owner(wallet.wallet_id, wallet.device_public_key));
    // A failure to mark stops the operation as Unavailable before the book is read.
    if (!ensure_file(mark)) return unavailable();
    return {};
}

// A name of the form <stem>.<32 hex digits>.tmp: a temporary file of the
// book `stem`.
bool is_temporary_of(std::string_view stem, std::string_view name) {
    const std::size_t digits = 2 * kTempNameRandomBytes;
    // Example: a 64-digit stem needs 64 + 1 + 32 + 4 = 101 bytes; checking the length first keeps
    // the index and substr below in bounds.
    if (name.size() != stem.size() + 1 + digits + kTempExtension.size()) return false;
    return name.starts_with(stem) && name[stem.size()] == '.' &&
           encoding::is_hex(name.substr(stem.size() + 1, digits), digits) &&
           name.ends_with(kTempExtension);
}

// Removes one marked book, under its lock: the book and its temporary files
// first, so that a failure leaves the mark to name what stays; the lock file
// last, while it is still held.
Expected<void, IoError> remove_marked_book(const fs::path& folder, const std::string& stem,
                                           const std::string& mark,
                                           const std::vector<std::string>& names) {
    const fs::path lock_path = folder / (stem + ".lock");
    auto lock = FileLock::try_acquire(lock_path);
    // Unlike lock_book, a held lock is reported as its IoError, and the whole book, mark included,
    // stays in place.
    if (!lock) return unexpected(std::move(lock).error().io);
    OV_TRY_VOID(remove_file(folder / (stem + ".json")));
    for (const std::string& name : names) {
        // Only this stem's temporary names are removed, taken from the listing made before the
        // loop in remove_contact_books, so a temporary file created after it is not seen.
        if (is_temporary_of(stem, name)) OV_TRY_VOID(remove_file(folder / name));
    }
    OV_TRY_VOID(remove_file(folder / mark));
    OV_TRY_VOID(remove_file(lock_path));
    return {};
}

// Lowercase hex of `size` random bytes, so twice `size` digits; the raw bytes live in SecureBytes.
std::string random_hex(RandomSource& random, std::size_t size) {
    SecureBytes bytes(size);
    random.fill(bytes);
    return encoding::hex_lower(bytes);
}

// The stored book of a scope and the envelope it came from; both none when
// no book has been written yet.
struct StoredBook {
    std::optional<Envelope> envelope;
    std::optional<Book> book;
};

Expected<StoredBook, ContactError> read_stored_book(const ContactVault& vault,
                                                    const ContactWallet& wallet,
                                                    std::string_view scope,
                                                    const fs::path& book_path) {
    StoredBook stored;
    // A missing file gives an empty StoredBook, but a file that does not read or decrypt is
    // Unavailable, never treated as empty, so a damaged book stops a write rather than being
    // replaced.
    OV_TRY(stored.envelope, read_contact_envelope(book_path));
    if (stored.envelope) {
        OV_TRY(stored.book, decrypt_contact_book(vault.provider, wallet, scope, *stored.envelope));
    }
    return stored;
}

// Proceeds only when the caller expects exactly what is stored: no book and
// no expected revision, or the same revision byte for byte.
bool revision_matches(std::optional<std::string_view> expected,
                      const std::optional<Book>& current) {
    // Example: no expected revision and no book proceeds; an expected revision with no book, or
    // none while a book exists, is a mismatch.
    if (!expected || !current) return !expected && !current;
    // Byte for byte, so an expected revision in upper case never matches the lowercase one
    // random_hex stored.
    return current->revision && current->revision->view() == *expected;
}

}  // namespace

Expected<ContactBookPaths, ContactError> contact_book_paths(const ContactVault& vault,
                                                            std::string_view scope) {
    // The provider's availability is checked before any folder is created.
    if (!vault.provider.is_available()) return unavailable();
    const fs::path parent = vault.vault_path.parent_path();
    // A vault path with no parent leaves no place for the folder.
    if (parent.empty()) return unavailable();
    const fs::path folder = parent / kContactsFolderName;
    if (!create_private_directories(folder)) return unavailable();
    // The stem is the hash of the whole scope, so scopes differing only in letter case get
    // separate files and the scope text never appears in a file name.
    const std::string stem = encoding::hex_lower(crypto::sha256(scope));
    return ContactBookPaths{folder / (stem + ".json"), folder / (stem + ".lock")};
}

std::string contact_owner(std::string_view wallet_id,
                          std::span<const std::uint8_t> device_public_key) {
    std::string text;
    text.append(kContactOwnerTag);
    text.push_back('\n');
    text.append(wallet_id);
    text.push_back('\n');
    text.append(encoding::hex_lower(device_public_key));
    // Hashed so the owner part of a mark is 64 hex digits, the exact length remove_contact_books
    // matches; the key here is raw bytes, not the Base64 kept in PublicWalletInfo.
    return encoding::hex_lower(crypto::sha256(text));
}

fs::path contact_owner_mark(const ContactBookPaths& paths, std::string_view owner) {
    fs::path mark = paths.book;
    // Example: <folder>/<stem>.json becomes <folder>/<stem>.<owner>.owner in the same folder.
    mark.replace_filename(paths.book.stem().string() + "." + std::string(owner) +
                          std::string(kOwnerMarkExtension));
    return mark;
}

Expected<std::optional<Envelope>, ContactError> read_contact_envelope(const fs::path& book_path) {
    // Asking for one byte beyond the limit is what lets the size test below see an oversized file.
    auto read = read_file(book_path, kMaxEnvelopeFileBytes + 1);
    if (!read) return unavailable();
    // An empty optional from read_file is answered as no stored envelope, not as an error.
    if (!*read) return std::optional<Envelope>();
    if ((*read)->size() > kMaxEnvelopeFileBytes) return unavailable();
    auto envelope = read_envelope_json(**read);
    if (!envelope) return unavailable();
    return std::optional<Envelope>(std::move(*envelope));
}

Expected<void, ContactError> write_contact_envelope(const fs::path& book_path,
                                                    const Envelope& envelope, RandomSource& random,
                                                    WriteFaults* faults) {
    const std::string text = write_envelope_json(envelope);
    // The same limit applies when reading, so a written envelope fits read_contact_envelope's
    // bound.
    if (text.size() > kMaxEnvelopeFileBytes) return unavailable();
    WriteOptions options;
    // A fresh name each time, created exclusively: a left-over or foreign
    // temporary file is never written through.
    options.temp_name =
        book_path.stem().string() + "." + random_hex(random, kTempNameRandomBytes) + ".tmp";
    options.exclusive_temp = true;
    options.faults = faults;
    // Any failure of the replacement is Unavailable.
    if (!replace_file(book_path, bytes_of(text), options)) return unavailable();
    return {};
}

Expected<SecureString, ContactError> read_contact_book(const ContactVault& vault,
                                                       const ContactWallet& wallet,
                                                       std::string_view server_wallet_id) {
    OV_TRY(const std::string scope, contact_scope(wallet, server_wallet_id));
    OV_TRY(const ContactBookPaths paths, contact_book_paths(vault, scope));
    // The lock lives in this local until return, so marking, reading and decrypting all happen
    // under it.
    OV_TRY(const FileLock lock, lock_book(paths.lock));
    OV_TRY_VOID(mark_owner(paths, wallet));
    OV_TRY(const StoredBook stored, read_stored_book(vault, wallet, scope, paths.book));
    // A scope with no stored book answers the JSON of an empty Book whose revision is null.
    if (!stored.book) return write_book_json(Book{});
    return write_book_json(*stored.book);
}

Expected<SecureString, ContactError> write_contact_book(const ContactVault& vault,
                                                        const ContactWallet& wallet,
                                                        std::string_view server_wallet_id,
                                                        std::optional<std::string_view> expected,
                                                        SecureString contacts, RandomSource& random,
                                                        WriteFaults* faults) {
    const auto invalid = unexpected(ContactError::Invalid);
    // All input checks run before the lock or any file is touched, so an Invalid answer creates
    // nothing, not even the contacts folder.
    if (contacts.size() > kMaxContactsTextBytes) return invalid;
    // Either letter case of 64 hex digits passes here; revision_matches then compares it byte for
    // byte.
    if (expected && !encoding::is_hex(*expected, kRevisionHexDigits)) return invalid;
    auto list = read_contact_list_json(contacts);
    if (!list || !validate_contacts(*list)) return invalid;

    OV_TRY(const std::string scope, contact_scope(wallet, server_wallet_id));
    OV_TRY(const ContactBookPaths paths, contact_book_paths(vault, scope));
    OV_TRY(const FileLock lock, lock_book(paths.lock));
    OV_TRY_VOID(mark_owner(paths, wallet));
    OV_TRY(const StoredBook stored, read_stored_book(vault, wallet, scope, paths.book));
    // Checked under the lock, after the stored book was decrypted, so of two writers expecting the
    // same revision the second finds the first's new revision and gets Conflict.
    if (!revision_matches(expected, stored.book)) return unexpected(ContactError::Conflict);

    Book book;
    book.contacts = std::move(*list);
    // Each write draws a new random revision rather than deriving one from the old; it goes into
    // both the sealed JSON and the envelope.
    book.revision = SecureString(random_hex(random, kRevisionBytes));
    OV_TRY(const Envelope envelope,
           encrypt_contact_book(vault.provider, wallet, scope, book,
                                stored.envelope ? &*stored.envelope : nullptr, random));
    OV_TRY_VOID(write_contact_envelope(paths.book, envelope, random, faults));

    // Prove that what is on disk opens to what was meant.
    OV_TRY(const StoredBook written, read_stored_book(vault, wallet, scope, paths.book));
    if (!written.book) return unavailable();
    SecureString answer = write_book_json(*written.book);
    // The whole JSON is compared, revision included; a mismatch is Unavailable even though the
    // file has already been replaced.
    if (answer.view() != write_book_json(book).view()) return unavailable();
    return answer;
}

Expected<SecureString, ContactError> read_contact_book(const VaultStore& store,
                                                       const UnlockedWallet& wallet,
                                                       std::string_view server_wallet_id) {
    // The borrowed views live only for this call, as ContactWallet requires.
    return read_contact_book(ContactVault{store.vault_path(), *store.provider()},
                             contact_wallet(wallet), server_wallet_id);
}

Expected<SecureString, ContactError> write_contact_book(
    const VaultStore& store, const UnlockedWallet& wallet, std::string_view server_wallet_id,
    std::optional<std::string_view> expected, SecureString contacts, RandomSource& random) {
    return write_contact_book(ContactVault{store.vault_path(), *store.provider()},
                              contact_wallet(wallet), server_wallet_id, expected,
                              std::move(contacts), random);
}

Expected<void, IoError> remove_contact_books(const fs::path& vault_path, std::string_view owner) {
    const fs::path parent = vault_path.parent_path();
    if (parent.empty()) return {};  // no book can have been stored there
    const fs::path folder = parent / kContactsFolderName;
    OV_TRY(const auto names, list_folder(folder));
    // No listing means there is nothing to remove, and that is not a failure.
    if (!names) return {};
    const std::string suffix = "." + std::string(owner) + std::string(kOwnerMarkExtension);
    std::optional<IoError> first_failure;
    for (const std::string& name : *names) {
        // Example: with a 64-digit owner the suffix is 71 bytes, so only names of 135 bytes ending
        // in it are this owner's marks.
        if (name.size() != kStemHexDigits + suffix.size() || !name.ends_with(suffix)) continue;
        const std::string stem = name.substr(0, kStemHexDigits);
        // Only lowercase stems, as contact_book_paths writes them, are taken.
        if (!encoding::is_lower_hex(stem, kStemHexDigits)) continue;
        auto removed = remove_marked_book(folder, stem, name, *names);
        // A failure on one book does not stop the others; the first error is kept and returned
        // after all have been tried.
        if (!removed && !first_failure) first_failure = std::move(removed).error();
    }
    // The folder is flushed once after all removals, whether or not any of them failed.
    flush_folder(folder);
    if (first_failure) return unexpected(std::move(*first_failure));
    return {};
}

Expected<void, IoError> remove_contact_books(const VaultStore& store,
                                             const PublicWalletInfo& removed) {
    const auto device_public_key = encoding::base64_decode(removed.device_public_key);
    // A device key that does not decode to 32 bytes matches no mark, since contact_scope only lets
    // 32-byte keys through to marking, so success is returned with nothing removed.
    if (!device_public_key || device_public_key->size() != kDevicePublicKeySize) return {};
    return remove_contact_books(store.vault_path(),
                                contact_owner(removed.wallet_id, *device_public_key));
}

}  // namespace ombrevale::contacts
