/*
 * Tests the contact store, which keeps one contact book per scope in a "contacts-v2" folder beside
 * the vault file, with a lock file and an owner mark next to each book. The fixture derives the
 * scope from the sample wallet and a fixed server wallet id, and routes every read and write
 * through the same vault, provider and random source. answer_text flattens success and failure
 * into one string, so each check compares either the book's JSON or an error name ("conflict",
 * "invalid", "unavailable"). The tests cover revision checks, refusals made before any file is
 * touched, faults injected at each write step, collisions on the temporary file name, removal of a
 * book by its owner, and a lock held by another process.
 */
#include "contacts/contact_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contacts/contact_samples.h"
#include "platform/random.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/writer.h"
#include "support/fake_provider.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

namespace ombrevale::contacts {
namespace {

namespace fs = std::filesystem;
using ombrevale::test::FailAt;
using ombrevale::test::FakeProvider;
using ombrevale::test::kAllWriteSteps;
using ombrevale::test::TempDir;
using test::kServerWalletId;
using test::sample_contact;
using test::SampleWallet;

// The `contacts` argument for contacts 1..count.
SecureString contacts_text(unsigned count, unsigned first = 1) {
    // Serialises sample contacts first through first + count - 1 as a JSON array. Each has a
    // distinct id and the name "Person n". For example, contacts_text(2) holds contacts 1 and 2,
    // and contacts_text(0) gives "[]", which is used to empty a book.
    SecureString out;
    json::Writer writer(out);
    writer.begin_array();
    for (unsigned i = first; i < first + count; ++i) write_contact(writer, sample_contact(i));
    writer.end_array();
    return out;
}

// On success this is the book's JSON text; on failure it is the error's name. One EXPECT_EQ can
// then check either outcome, and a failed ASSERT can print the reason.
std::string answer_text(const Expected<SecureString, ContactError>& answer) {
    return answer ? std::string(answer->view()) : std::string(contact_error_text(answer.error()));
}

// The revision member of a book's JSON text.
std::string revision_of(const Expected<SecureString, ContactError>& answer) {
    // Expects a successful answer. It yields "" when the book's revision is null, as in the empty
    // book answered before any write.
    const auto book = read_book_json(answer.value().bytes());
    return book && book->revision ? std::string(book->revision->view()) : "";
}

std::string file_text(const fs::path& path) {
    // Binary mode keeps the bytes unchanged, so a stored envelope can be compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator's order is unspecified, so the names are sorted before lists are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

// Real randomness, except that every 16-byte draw (the temporary file's
// name) is 0xab bytes, so a test can place a file under that name first.
class FixedTempNameRandom final : public RandomSource {
  public:
    void fill(std::span<std::uint8_t> out) override {
        // Only 16-byte draws are fixed, so key and nonce draws of other sizes stay random while
        // the temporary name becomes predictable.
        if (out.size() == 16) {
            std::fill(out.begin(), out.end(), 0xab);
        } else {
            os_.fill(out);
        }
    }

  private:
    OsRandom os_;
};

class ContactStore : public ::testing::Test {
  protected:
    // The initializers use dir_ and wallet_, which are declared before vault_path_ and scope_.
    // Reordering those members would read them before they exist. Building the path creates no
    // folder. scope_ is dereferenced, so the sample wallet and server id must form a valid scope.
    ContactStore()
        : vault_path_(dir_ / "profile" / "ombrevale-vault.json"),
          scope_(*contact_scope(wallet_.view(), kServerWalletId)) {}

    // Each call builds a fresh vault value over the same path and provider_, so provider failures
    // queued on provider_ reach the next operation.
    ContactVault vault() const { return ContactVault{vault_path_, provider_}; }

    Expected<SecureString, ContactError> read() {
        return read_contact_book(vault(), wallet_.view(), kServerWalletId);
    }

    Expected<SecureString, ContactError> write(std::optional<std::string_view> expected,
                                               SecureString contacts,
                                               WriteFaults* faults = nullptr) {
        return write_contact_book(vault(), wallet_.view(), kServerWalletId, expected,
                                  std::move(contacts), random_, faults);
    }

    fs::path folder() const { return dir_ / "profile" / "contacts-v2"; }
    // Dereferenced, so it may only be used where the vault path has a parent folder.
    ContactBookPaths paths() { return *contact_book_paths(vault(), scope_); }
    fs::path owner_mark() {
        return contact_owner_mark(paths(), contact_owner(wallet_.wallet_id, wallet_.public_key));
    }

    TempDir dir_;
    fs::path vault_path_;
    SampleWallet wallet_;
    std::string scope_;
    FakeProvider provider_;
    OsRandom random_;
};

TEST_F(ContactStore, FirstReadCreatesFolderLockAndOwnerMarkAndAnswersTheEmptyBook) {
    EXPECT_EQ(answer_text(read()), R"({"contacts":[],"revision":null})");
    // A book's files are named by the lowercase hex SHA-256 of its scope, so the scope text itself
    // never appears in a file name.
    const std::string stem = encoding::hex_lower(crypto::sha256(scope_));
    EXPECT_EQ(paths().book, folder() / (stem + ".json"));
    EXPECT_EQ(paths().lock, folder() / (stem + ".lock"));
    // The owner: the scope's wallet and device key under their own tag.
    const std::string owner = encoding::hex_lower(
        crypto::sha256("OMBREVALE-LOCAL-CONTACTS-OWNER-v1\n" + wallet_.wallet_id + "\n" +
                       encoding::hex_lower(wallet_.public_key)));
    EXPECT_EQ(contact_owner(wallet_.wallet_id, wallet_.public_key), owner);
    EXPECT_EQ(contact_owner_mark(paths(), owner), folder() / (stem + "." + owner + ".owner"));
    // Only the owner mark and the lock exist. A read of a scope with no book creates no .json
    // file.
    EXPECT_EQ(folder_names(folder()),
              (std::vector<std::string>{stem + "." + owner + ".owner", stem + ".lock"}));
    EXPECT_EQ(file_text(paths().lock), "");
    EXPECT_EQ(file_text(owner_mark()), "");
}

// A book stored before it had a mark is marked by its next read or write;
// a mark that cannot be made fails both, as any other file of the book does.
TEST_F(ContactStore, EveryAccessMarksTheOwner) {
    const auto first = write(std::nullopt, contacts_text(1));
    ASSERT_TRUE(first);
    fs::remove(owner_mark());
    ASSERT_TRUE(read());
    EXPECT_TRUE(fs::is_regular_file(owner_mark())) << "marked by a read";
    fs::remove(owner_mark());
    const auto second = write(revision_of(first), contacts_text(2));
    ASSERT_TRUE(second);
    EXPECT_TRUE(fs::is_regular_file(owner_mark())) << "marked by a write";

    fs::remove(owner_mark());
    // A folder in the mark's place makes the mark impossible to create, so both operations fail
    // before touching the book.
    fs::create_directory(owner_mark());
    EXPECT_EQ(answer_text(read()), "unavailable");
    EXPECT_EQ(answer_text(write(revision_of(second), contacts_text(3))), "unavailable");
    fs::remove(owner_mark());
    // The refused write left the second book in place, so the read answers exactly what the second
    // write answered.
    EXPECT_EQ(answer_text(read()), answer_text(second));
}

TEST_F(ContactStore, WriteStoresTheBookAndReadAnswersTheSameText) {
    const auto written = write(std::nullopt, contacts_text(2));
    ASSERT_TRUE(written) << answer_text(written);
    const std::string revision = revision_of(written);
    // A revision is 64 lowercase hex digits.
    EXPECT_TRUE(encoding::is_lower_hex(revision, 64));
    EXPECT_EQ(read_book_json(written->bytes())->contacts.size(), 2u);
    EXPECT_EQ(answer_text(read()), answer_text(written));

    // The file holds the compact envelope, no line feed.
    const auto envelope = read_contact_envelope(paths().book);
    ASSERT_TRUE(envelope && *envelope);
    // The file equals the compact serialisation of the parsed envelope, so nothing (not even a
    // trailing line feed) follows the JSON. The stored revision is the one answered to the caller.
    EXPECT_EQ(file_text(paths().book), write_envelope_json(**envelope));
    EXPECT_EQ((*envelope)->revision, revision);
}

TEST_F(ContactStore, RevisionRules) {
    // An expected revision with no stored book is a conflict, not a first write.
    EXPECT_EQ(answer_text(write(std::string(64, 'a'), contacts_text(1))), "conflict");
    const auto first = write(std::nullopt, contacts_text(1));
    ASSERT_TRUE(first);
    // A null expected revision while a book exists is also a conflict, so a first write cannot
    // replace an existing book.
    EXPECT_EQ(answer_text(write(std::nullopt, contacts_text(1))), "conflict");

    const std::string current = revision_of(first);
    std::string upper = current;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Revisions are compared exactly, so the upper-case spelling of the current revision is
    // refused.
    if (upper != current) {  // a revision of digits only has no upper case
        EXPECT_EQ(answer_text(write(upper, contacts_text(1))), "conflict");
    }

    // Two editors presenting the same revision: the second must read again.
    const auto second = write(current, contacts_text(2));
    ASSERT_TRUE(second);
    EXPECT_NE(revision_of(second), current);
    // The revision presented before the second write is now stale. The third write is refused and
    // the second book stays.
    EXPECT_EQ(answer_text(write(current, contacts_text(3))), "conflict");
    EXPECT_EQ(answer_text(read()), answer_text(second));

    // An empty list is a valid book. It still gets a new revision.
    const auto emptied = write(revision_of(second), contacts_text(0));
    ASSERT_TRUE(emptied);
    EXPECT_EQ(read_book_json(emptied->bytes())->contacts.size(), 0u);
}

TEST_F(ContactStore, RefusalsBeforeTheLockTouchNoFile) {
    // Each of these writes fails validation. Even a contacts text one byte over
    // kMaxContactsTextBytes is refused as "invalid", and only as that.
    SecureString oversized(std::string(kMaxContactsTextBytes + 1, ' '));
    EXPECT_EQ(answer_text(write("not hex", std::move(oversized))), "invalid");
    EXPECT_EQ(answer_text(write(std::string(63, 'a'), contacts_text(1))), "invalid");
    EXPECT_EQ(answer_text(write(std::string(65, 'a'), contacts_text(1))), "invalid");
    // The list must hold contact records. A number or an object in place of the array is refused.
    EXPECT_EQ(answer_text(write(std::nullopt, SecureString("[1]"))), "invalid");
    EXPECT_EQ(answer_text(write(std::nullopt, SecureString("{}"))), "invalid");
    SecureString repeated_name;
    {
        json::Writer writer(repeated_name);
        writer.begin_array();
        Contact twin = sample_contact(2);
        twin.name = sample_contact(1).name;
        write_contact(writer, sample_contact(1));
        write_contact(writer, twin);
        writer.end_array();
    }
    EXPECT_EQ(answer_text(write(std::nullopt, std::move(repeated_name))), "invalid");
    // None of the refusals created even the profile folder, so validation runs before any file or
    // lock is touched.
    EXPECT_FALSE(fs::exists(dir_ / "profile"));
    // Exactly the limit is read (and here refused only as JSON).
    EXPECT_EQ(
        answer_text(write(std::nullopt, SecureString(std::string(kMaxContactsTextBytes, ' ')))),
        "invalid");
}

TEST_F(ContactStore, ExpectedRevisionInUpperCaseIsWellFormed) {
    // Well formed, so the answer comes from the revision check.
    EXPECT_EQ(answer_text(write(std::string(64, 'A'), contacts_text(1))), "conflict");
}

TEST_F(ContactStore, UnusableSetupsAreUnavailable) {
    FakeProvider::Options off;
    off.available = false;
    FakeProvider unavailable(off);
    const fs::path no_parent = "ombrevale-vault.json";
    struct Case {
        const char* label;
        ContactVault vault;
        std::string_view server_wallet_id;
    };
    // Each setup is unusable for a different reason, yet each is reported as "unavailable" rather
    // than "invalid", for both operations.
    const Case cases[] = {
        {"provider unavailable", ContactVault{vault_path_, unavailable}, kServerWalletId},
        {"vault path without folder", ContactVault{no_parent, provider_}, kServerWalletId},
        {"server wallet id malformed", ContactVault{vault_path_, provider_}, "not-a-uuid"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answer_text(read_contact_book(c.vault, wallet_.view(), c.server_wallet_id)),
                  "unavailable")
            << c.label;
        EXPECT_EQ(answer_text(write_contact_book(c.vault, wallet_.view(), c.server_wallet_id,
                                                 std::nullopt, contacts_text(1), random_)),
                  "unavailable")
            << c.label;
    }
    // No case created the contacts folder.
    EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(ContactStore, FolderThatCannotBeMadeIsUnavailable) {
    fs::create_directories(dir_ / "profile");
    // A regular file named like the folder blocks its creation.
    std::ofstream(folder()) << "a file where the folder belongs";
    EXPECT_EQ(answer_text(read()), "unavailable");
    EXPECT_EQ(answer_text(write(std::nullopt, contacts_text(1))), "unavailable");
}

TEST_F(ContactStore, ScopesAreSeparateBooks) {
    ASSERT_TRUE(write(std::nullopt, contacts_text(1)));
    // The server wallet id is not case-normalised. Its upper-case spelling is a different scope
    // with an empty book, and so is a changed device public key.
    std::string upper(kServerWalletId);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_EQ(answer_text(read_contact_book(vault(), wallet_.view(), upper)),
              R"({"contacts":[],"revision":null})");
    SampleWallet other_device = wallet_;
    other_device.public_key[0] ^= 1;
    EXPECT_EQ(answer_text(read_contact_book(vault(), other_device.view(), kServerWalletId)),
              R"({"contacts":[],"revision":null})");
}

TEST_F(ContactStore, UnreadableStoredBookBlocksReadAndWrite) {
    ASSERT_TRUE(write(std::nullopt, contacts_text(1)));
    const std::string good = file_text(paths().book);
    struct Case {
        const char* label;
        std::string content;
    };
    const Case cases[] = {
        {"not JSON", "{"},
        {"one byte over the limit", std::string(kMaxEnvelopeFileBytes + 1, ' ')},
        {"revision changed",
         [&] {
             std::string text = good;
             // 12 is the length of "revision":" including both quotes, so at indexes the first
             // revision digit. Flipping it between 'a' and 'b' keeps the file valid JSON while its
             // revision no longer matches.
             const auto at = text.find("\"revision\":\"") + 12;
             text[at] = text[at] == 'a' ? 'b' : 'a';
             return text;
         }()},
    };
    for (const Case& c : cases) {
        std::ofstream(paths().book, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(answer_text(read()), "unavailable") << c.label;
        EXPECT_EQ(answer_text(write(std::nullopt, contacts_text(1))), "unavailable") << c.label;
        // A refused book is left exactly as it was found. A write does not replace an unreadable
        // book.
        EXPECT_EQ(file_text(paths().book), c.content) << c.label;
    }
    // Another Windows account's or device's book is left alone the same way.
    std::ofstream(paths().book, std::ios::binary | std::ios::trunc) << good;
    SampleWallet other_seed = wallet_;
    // A different device seed cannot open the stored book. The answer is "unavailable", not an
    // empty book.
    other_seed.seed[0] ^= 1;
    EXPECT_EQ(answer_text(read_contact_book(vault(), other_seed.view(), kServerWalletId)),
              "unavailable");
}

TEST_F(ContactStore, SecondWriteKeepsTheBookKey) {
    ASSERT_TRUE(write(std::nullopt, contacts_text(1)));
    const Envelope first = **read_contact_envelope(paths().book);
    // Same contacts and a correct revision. The wrapped key is reused, while nonce, ciphertext and
    // revision all change, so even an unchanged list gets a new revision.
    ASSERT_TRUE(write(first.revision, contacts_text(1)));
    const Envelope second = **read_contact_envelope(paths().book);
    EXPECT_EQ(second.wrapped, first.wrapped);
    EXPECT_NE(second.nonce, first.nonce);
    EXPECT_NE(second.ciphertext, first.ciphertext);
    EXPECT_NE(second.revision, first.revision);
}

TEST_F(ContactStore, FailureAtEachWriteStepKeepsTheStoredBook) {
    const auto stored = write(std::nullopt, contacts_text(1));
    ASSERT_TRUE(stored);
    const std::vector<std::string> files_before = folder_names(folder());
    // One write is failed at each step in turn. Each failed write answers "unavailable", keeps the
    // stored book readable and leaves the same file names, so no temporary file survives.
    for (const WriteStep step : kAllWriteSteps) {
        FailAt fault(step);
        EXPECT_EQ(answer_text(write(revision_of(stored), contacts_text(2), &fault)), "unavailable")
            << static_cast<int>(step);
        EXPECT_EQ(answer_text(read()), answer_text(stored)) << static_cast<int>(step);
        EXPECT_EQ(folder_names(folder()), files_before) << static_cast<int>(step);
    }
}

TEST_F(ContactStore, FailureOfTheFirstWriteLeavesNoBook) {
    FailAt fault(WriteStep::Place);
    EXPECT_EQ(answer_text(write(std::nullopt, contacts_text(1), &fault)), "unavailable");
    // A first write that fails when placing its file leaves no book, so the read still answers the
    // empty book.
    EXPECT_EQ(answer_text(read()), R"({"contacts":[],"revision":null})");
    // A key-protection failure on a first write also leaves no book file behind.
    provider_.fail_next_protect(ProtectionError::Unavailable);
    EXPECT_EQ(answer_text(write(std::nullopt, contacts_text(1))), "unavailable");
    EXPECT_FALSE(fs::exists(paths().book));
}

TEST_F(ContactStore, FailedReadBackIsUnavailableButTheNewBookStays) {
    // The first write unprotects only when it reads its own file back.
    provider_.fail_next_unprotect(ProtectionError::Unavailable);
    // The new file is already in place when reading it back fails, so the write answers
    // "unavailable" yet a later read returns the two contacts.
    EXPECT_EQ(answer_text(write(std::nullopt, contacts_text(2))), "unavailable");
    const auto now = read();
    ASSERT_TRUE(now);
    EXPECT_EQ(read_book_json(now->bytes())->contacts.size(), 2u);
}

TEST_F(ContactStore, ExistingTemporaryNameIsNeverOverwritten) {
    const auto stored = write(std::nullopt, contacts_text(1));
    ASSERT_TRUE(stored);
    const std::string stem = paths().book.stem().string();
    std::string ab_digits;
    // 16 "ab" pairs are the hex of the 16 fixed 0xab bytes, giving the exact temporary name that
    // write will draw.
    for (int i = 0; i < 16; ++i) ab_digits += "ab";
    const fs::path temp = folder() / (stem + "." + ab_digits + ".tmp");
    std::ofstream(temp) << "someone else's";
    FixedTempNameRandom fixed;
    // The write refuses instead of overwriting or reusing the file already there, and it leaves
    // the stored book as it was.
    const auto refused = write_contact_book(vault(), wallet_.view(), kServerWalletId,
                                            revision_of(stored), contacts_text(2), fixed);
    EXPECT_EQ(answer_text(refused), "unavailable");
    EXPECT_EQ(file_text(temp), "someone else's");
    EXPECT_EQ(answer_text(read()), answer_text(stored));
}

TEST_F(ContactStore, OversizedEnvelopeIsNeverWritten) {
    Envelope huge;
    // The ciphertext alone fills kMaxEnvelopeFileBytes, so the serialised envelope is over the
    // limit.
    huge.ciphertext = std::string(kMaxEnvelopeFileBytes, 'c');
    fs::create_directories(folder());
    EXPECT_FALSE(write_contact_envelope(folder() / "x.json", huge, random_));
    // The write is refused before any file, even a temporary one, is created.
    EXPECT_TRUE(folder_names(folder()).empty());
}

TEST_F(ContactStore, ServesTheCoresVaultStoreAndUnlockedWallet) {
    auto provider = std::make_shared<FakeProvider>();
    auto store = VaultStore::create(vault_path_, provider);
    ASSERT_TRUE(store);
    auto unlocked = generate_wallet(random_);
    ASSERT_TRUE(unlocked);
    // contact_wallet copies the wallet id and the device key pair from the unlocked wallet.
    const ContactWallet view = contact_wallet(*unlocked);
    EXPECT_EQ(view.wallet_id, unlocked->info.wallet_id);
    EXPECT_TRUE(std::ranges::equal(view.device_public_key, unlocked->keys.device_public_key()));
    EXPECT_TRUE(std::ranges::equal(view.device_seed, unlocked->keys.device_seed()));

    const auto written = write_contact_book(*store, *unlocked, kServerWalletId, std::nullopt,
                                            contacts_text(1), random_);
    ASSERT_TRUE(written);
    EXPECT_EQ(answer_text(read_contact_book(*store, *unlocked, kServerWalletId)),
              answer_text(written));
    // The store's own provider wrapped the key.
    EXPECT_EQ(provider->protect_calls(), 1);
    EXPECT_EQ(provider_.protect_calls(), 0);
}

TEST_F(ContactStore, RemovalWithoutAFolderOrAVaultFolderDoesNothing) {
    const std::string owner = contact_owner(wallet_.wallet_id, wallet_.public_key);
    // With no contacts folder, removal succeeds and creates nothing, and a vault path with no
    // parent folder also succeeds.
    EXPECT_TRUE(remove_contact_books(vault_path_, owner));
    EXPECT_FALSE(fs::exists(dir_ / "profile"));
    EXPECT_TRUE(remove_contact_books("ombrevale-vault.json", owner));
}

// The owner's books in every scope go with their temporary files, marks and
// lock files; the books of the same wallet on another device key (as after a
// restore from the recovery phrase), of another wallet, and files the store
// did not name stay as they were.
TEST_F(ContactStore, RemovalTakesEveryBookOfItsOwnerAndNothingElse) {
    const std::string owner = contact_owner(wallet_.wallet_id, wallet_.public_key);
    SampleWallet restored = wallet_;
    // restored keeps the wallet id but has another device key and seed. other has another wallet
    // id. Neither is the owner whose books are removed.
    restored.public_key[0] ^= 1;
    restored.seed[0] ^= 1;
    SampleWallet other = wallet_;
    other.wallet_id = "fedcba98765432100123456789abcdef";
    std::vector<std::string> kept_answers;
    for (const SampleWallet* w : {&restored, &other}) {
        const auto stored = write_contact_book(vault(), w->view(), kServerWalletId, std::nullopt,
                                               contacts_text(1), random_);
        ASSERT_TRUE(stored);
        kept_answers.push_back(answer_text(stored));
    }
    std::ofstream(folder() / "notes.txt") << "not the store's";
    // The name ends in the owner's hash, but its stem is not one the store named, so removal must
    // keep it.
    std::ofstream(folder() / ("not-a-stem." + owner + ".owner")) << "";
    const std::vector<std::string> kept = folder_names(folder());

    // Three scopes of the owner: two books, one only read; a writer that
    // stopped left a temporary file beside the first.
    const std::string second_server = "6f0c8a2e-1b3d-4c5e-8f90-a1b2c3d4e5f6";
    const std::string read_only_server = "7f0c8a2e-1b3d-4c5e-8f90-a1b2c3d4e5f6";
    ASSERT_TRUE(write(std::nullopt, contacts_text(1)));
    ASSERT_TRUE(write_contact_book(vault(), wallet_.view(), second_server, std::nullopt,
                                   contacts_text(2), random_));
    ASSERT_TRUE(read_contact_book(vault(), wallet_.view(), read_only_server));
    std::ofstream(folder() / (paths().book.stem().string() + "." + std::string(32, 'c') + ".tmp"))
        << "left over";
    // The scope with a book has .json, .lock and .owner (3 files); the second server scope also
    // has 3. The read-only scope has .lock and .owner (2), and the left-over .tmp adds 1.
    ASSERT_EQ(folder_names(folder()).size(), kept.size() + 3 + 3 + 2 + 1);

    ASSERT_TRUE(remove_contact_books(vault_path_, owner));
    EXPECT_EQ(folder_names(folder()), kept);
    EXPECT_EQ(answer_text(read_contact_book(vault(), restored.view(), kServerWalletId)),
              kept_answers[0]);
    EXPECT_EQ(answer_text(read_contact_book(vault(), other.view(), kServerWalletId)),
              kept_answers[1]);
    // The owner's book is gone, so a read answers the empty book again.
    EXPECT_EQ(answer_text(read()), R"({"contacts":[],"revision":null})");
}

// A book that cannot be removed is reported and keeps its mark; the owner's
// other books still go, and a later removal finishes the work.
TEST_F(ContactStore, RemovalReportsABookItCannotRemoveAndRemovesTheRest) {
    const std::string owner = contact_owner(wallet_.wallet_id, wallet_.public_key);
    const std::string other_server = "6f0c8a2e-1b3d-4c5e-8f90-a1b2c3d4e5f6";
    struct Case {
        const char* label;
        int code;
        // Blocks the removal of the book at `p`; answers what unblocks it.
        std::function<std::function<void()>(const ContactBookPaths& p)> block;
    };
    // Each case blocks removal of the first scope's book in a different way, and each is reported
    // through its own OS error code.
    const Case cases[] = {
        {"its lock held elsewhere", EWOULDBLOCK,
         [](const ContactBookPaths& p) -> std::function<void()> {
             // The lock sits behind a shared_ptr so the returned lambda can be copied into a
             // std::function and still release the one lock with reset.
             auto held = std::make_shared<std::optional<FileLock>>(*FileLock::try_acquire(p.lock));
             return [held] { held->reset(); };
         }},
        {"a folder where the book belongs", EISDIR,
         [](const ContactBookPaths& p) -> std::function<void()> {
             fs::remove(p.book);
             fs::create_directory(p.book);
             return [p] { fs::remove(p.book); };
         }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(write(std::nullopt, contacts_text(1))) << c.label;
        ASSERT_TRUE(write_contact_book(vault(), wallet_.view(), other_server, std::nullopt,
                                       contacts_text(1), random_))
            << c.label;
        // paths() is the first scope, so only that book is blocked. The other_server book can
        // still be removed.
        const auto unblock = c.block(paths());

        const auto removed = remove_contact_books(vault_path_, owner);
        ASSERT_FALSE(removed) << c.label;
        EXPECT_EQ(removed.error().os_code, c.code) << c.label;
        const std::string stem = paths().book.stem().string();
        // After the failed removal, the blocked book keeps its mark, book and lock, and the other
        // scope's three files are gone.
        EXPECT_EQ(folder_names(folder()),
                  (std::vector<std::string>{stem + "." + owner + ".owner", stem + ".json",
                                            stem + ".lock"}))
            << c.label;

        unblock();
        // Once unblocked, a second removal finishes, and the folder ends empty for the next case.
        EXPECT_TRUE(remove_contact_books(vault_path_, owner)) << c.label;
        EXPECT_TRUE(folder_names(folder()).empty()) << c.label;
    }
}

// A second process holding the book's lock makes both operations answer
// "conflict" at once.
TEST_F(ContactStore, LockHeldByAnotherProcessIsAConflict) {
    ASSERT_TRUE(write(std::nullopt, contacts_text(1)));
    const fs::path lock_path = paths().lock;
    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    // The child takes the lock and reports 'L' or 'F' through the locked pipe. It then holds the
    // lock until the parent writes to the release pipe.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves with _exit, so GoogleTest's teardown and the fixture's destructors run only
    // in the parent.
    if (child == 0) {
        auto lock = FileLock::try_acquire(lock_path);
        const char status = lock ? 'L' : 'F';
        if (::write(locked[1], &status, 1) != 1) ::_exit(2);
        char ignored;
        (void)!::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    char status = 0;
    ASSERT_EQ(::read(locked[0], &status, 1), 1);
    ASSERT_EQ(status, 'L');

    // The read answers "conflict" at once instead of waiting for the lock.
    EXPECT_EQ(answer_text(read()), "conflict");
    // The envelope file is read directly, without the lock, to get the current revision for the
    // refused write.
    const auto stored = **read_contact_envelope(paths().book);
    EXPECT_EQ(answer_text(write(stored.revision, contacts_text(2))), "conflict");

    ASSERT_EQ(::write(release[1], "x", 1), 1);
    int child_status = 0;
    // Once the child has exited, its lock is gone.
    ASSERT_EQ(::waitpid(child, &child_status, 0), child);
    EXPECT_TRUE(WIFEXITED(child_status) && WEXITSTATUS(child_status) == 0);
    for (int fd : {locked[0], locked[1], release[0], release[1]}) ::close(fd);

    // The same write, refused while the lock was held, now succeeds.
    EXPECT_TRUE(write(stored.revision, contacts_text(2)));
}

}  // namespace
}  // namespace ombrevale::contacts
