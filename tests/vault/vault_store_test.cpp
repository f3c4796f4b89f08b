// The store's operations on a vault sealed once per suite.
#include "vault/vault_store.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "primitives/crypto/aes_gcm.h"
#include "primitives/encoding/base64.h"
#include "support/fake_provider.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"
#include "vault/vault_key.h"
#include "vault/vault_test_support.h"

namespace ombrevale {
namespace {

using test::FakeProvider;
using test::file_bytes;
using test::TempDir;
using test::write_bytes;

// Every full wallet in the suite's vault is sealed with this password. At 28 characters it passes
// the length check that the 11-character "elevenchars" cases fail.
constexpr std::string_view kPassword = "correct horse battery staple";
// The legacy wallet is sealed without this passphrase. The migrate_passphrase cases show that only
// this exact value is accepted for it: an empty one or "other-pass" is refused.
constexpr std::string_view kLegacyPassphrase = "legacy-pass";
// A well-formed identifier that matches no fixture wallet, so lookups with it fail as
// WalletNotFound rather than InvalidWalletId.
constexpr std::string_view kUnknownId = "0123456789abcdef0123456789abcdef";

// With available false, new entries are sealed password-only (see
// PasswordOnlyEntriesFollowTheProvider). With available and password_only both true, the provider
// still opens such entries.
std::shared_ptr<FakeProvider> fake_provider(bool available = true, bool password_only = false) {
    FakeProvider::Options options;
    options.available = available;
    options.password_only = password_only;
    return std::make_shared<FakeProvider>(options);
}

// Real randomness, except that every 16-byte draw (the temporary file's
// name; the tests using it seal nothing) is 0xaa bytes.
class FixedTempNameRandom final : public RandomSource {
  public:
    // Only a draw of exactly 16 bytes is fixed. 0xaa in every byte gives a temporary name of 32
    // 'a' characters, the path built in TemporaryFileHasAFreshNameCreatedExclusively. Draws of any
    // other size still come from OsRandom, so salts and nonces stay random.
    void fill(std::span<std::uint8_t> out) override {
        if (out.size() == 16) {
            std::fill(out.begin(), out.end(), 0xaa);
        } else {
            os_.fill(out);
        }
    }

  private:
    OsRandom os_;
};

// Each char is cast to unsigned char before toupper, because a negative value other than EOF is
// undefined for it. The result is an identifier of the right shape that differs only in case.
std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The wallets of the suite's vault, and its bytes.
struct Fixture {
    // Fields are in the order SetUpTestSuite adds the wallets, so their entries sit at indexes 0
    // to 4 of the vault file. Tests reach entries by these indexes: 2 is the watch-only one, 3 is
    // legacy, 4 is plain_legacy.
    UnlockedWallet verified;      // full, recovery words confirmed
    UnlockedWallet unverified;    // full, words never confirmed
    PublicWalletInfo watched;     // watch-only
    UnlockedWallet legacy;        // sealed without its passphrase "legacy-pass"
    UnlockedWallet plain_legacy;  // sealed without passphrase, and it has none
    // The exact file bytes after setup. SetUp and the table-driven loops rewrite them before each
    // run.
    std::string vault_bytes;
};

class VaultStoreTest : public ::testing::Test {
  protected:
    // The vault is sealed once in a directory local to this function, and only its bytes are kept.
    // Each test then restores those bytes instead of sealing five wallets again.
    static void SetUpTestSuite() {
        // Aggregate initialisation follows the field order of Fixture. vault_bytes starts empty
        // and is filled after all additions succeed.
        fixture_ = new Fixture{
            test::full_wallet(test::kPhraseA, "", true),
            test::full_wallet(test::kPhraseB, "", false),
            test::watch_only_info(),
            test::full_wallet(test::kPhraseC, kLegacyPassphrase, true),
            test::full_wallet(test::kPhraseD, "", true),
            "",
        };
        // Both wallets are marked as needing passphrase migration before they are sealed.
        // WalletsStoredWithoutPassphraseAreFlaggedOnlyWhenKeysDiffer then shows that, on unlock,
        // only legacy keeps the mark.
        fixture_->legacy.keys.set_passphrase_migration_required(true);
        fixture_->plain_legacy.keys.set_passphrase_migration_required(true);
        TempDir dir;
        // A store on the real file name, so the bytes captured below are what a normal save
        // writes.
        auto store = VaultStore::create(dir / "ombrevale-vault.json", fake_provider());
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->add_wallet(fixture_->verified, kPassword));
        ASSERT_TRUE(store->add_wallet(fixture_->unverified, kPassword));
        ASSERT_TRUE(store->add_watch_only_wallet(fixture_->watched));
        ASSERT_TRUE(store->add_wallet(fixture_->legacy, kPassword));
        ASSERT_TRUE(store->add_wallet(fixture_->plain_legacy, kPassword));
        // Only the verified wallet gets an auto-lock entry here. RemovalPaths relies on this Hour1
        // value outliving the wallet's removal.
        ASSERT_TRUE(store->set_auto_lock(fixture_->verified.info.wallet_id, AutoLockPolicy::Hour1));
        fixture_->vault_bytes = *file_bytes(dir / "ombrevale-vault.json");
    }
    // Frees the fixture allocated in SetUpTestSuite.
    static void TearDownTestSuite() { delete fixture_; }

    // dir_ is a fresh TempDir for each test object. Writing the suite's bytes into it means
    // changes made by one test never reach another.
    void SetUp() override { write_bytes(path(), fixture_->vault_bytes); }

    std::filesystem::path path() const { return dir_ / "ombrevale-vault.json"; }
    // Builds a store on this test's file with a fresh fake provider by default, and optional
    // WriteFaults to make a chosen write step fail. The result of create is dereferenced
    // unchecked, so path() must keep the accepted vault file name.
    VaultStore store(std::shared_ptr<ProtectionProvider> provider = fake_provider(),
                     WriteFaults* faults = nullptr) const {
        return *VaultStore::create(path(), std::move(provider), nullptr, faults);
    }
    static const Fixture& f() { return *fixture_; }
    static std::string id_of(const UnlockedWallet& w) { return w.info.wallet_id; }
    // These go through the static load and save rather than store operations. Tests use them to
    // read entries back or to plant edited vaults that the store's own operations would not write.
    VaultFile stored() const { return *VaultStore::load(path()); }
    void write_vault(const VaultFile& file) const { ASSERT_TRUE(VaultStore::save(path(), file)); }

    TempDir dir_;
    static Fixture* fixture_;
};

// The static pointer is defined out of class, null until SetUpTestSuite runs.
Fixture* VaultStoreTest::fixture_ = nullptr;

// Keeps only the identifiers, in list order, so order checks compare plain strings.
std::vector<std::string> ids(const std::vector<PublicWalletInfo>& infos) {
    std::vector<std::string> out;
    for (const auto& info : infos) out.push_back(info.wallet_id);
    return out;
}

// Every failed operation leaves the file's bytes exactly as they were.
TEST_F(VaultStoreTest, FailedOperationsLeaveTheFileUnchanged) {
    struct Case {
        std::string name;
        // Optional change to the stored vault before the operation.
        std::function<void(VaultFile&)> prepare;
        std::function<Result<void>(VaultStore&)> operation;
        ErrorKind error;
        // Compared only when non-empty; the other cases check just the error kind.
        std::string message = "";
    };
    const std::string verified = id_of(f().verified);
    const std::string unverified = id_of(f().unverified);
    const std::string legacy = id_of(f().legacy);
    const std::string watched = f().watched.wallet_id;
    // remove_wallet and migrate_passphrase return values, not void. drop keeps only their error,
    // so every operation fits the Result<void> type of the table.
    auto drop = [](auto result) -> Result<void> {
        if (!result) return unexpected(std::move(result).error());
        return {};
    };
    const std::vector<Case> cases = {
        {"set_auto_lock for an unknown wallet",
         {},
         [](VaultStore& s) { return s.set_auto_lock(kUnknownId, AutoLockPolicy::Minutes30); },
         ErrorKind::WalletNotFound},
        {"add_wallet of a stored wallet",
         {},
         [](VaultStore& s) { return s.add_wallet(f().verified, kPassword); },
         ErrorKind::WalletAlreadyStored,
         "portable backup already exists locally"},
        {"add_wallet with an 11-character password",
         [&](VaultFile& v) {
             // Removing the verified entry first stops add_wallet failing as WalletAlreadyStored,
             // so the password-length check is the one that answers.
             std::erase_if(v.wallets, [&](auto& e) { return e.wallet_id == verified; });
         },
         [](VaultStore& s) { return s.add_wallet(f().verified, "elevenchars"); },
         ErrorKind::PasswordTooShort},
        {"add_watch_only_wallet of a full description",
         {},
         [](VaultStore& s) { return s.add_watch_only_wallet(f().unverified.info); },
         ErrorKind::InvalidWatchOnlyImport,
         "watch-only import is invalid: not watch-only"},
        {"add_watch_only_wallet of a stored wallet",
         {},
         [](VaultStore& s) { return s.add_watch_only_wallet(f().watched); },
         ErrorKind::WalletAlreadyStored},
        {"update_public_info of an unknown wallet",
         {},
         [](VaultStore& s) {
             PublicWalletInfo info = f().verified.info;
             // Same description with a well-formed unknown identifier, so only the lookup fails.
             info.wallet_id = std::string(kUnknownId);
             return s.update_public_info(info);
         },
         ErrorKind::WalletNotFound},
        {"replace_wallet with an 11-character password",
         {},
         [](VaultStore& s) { return s.replace_wallet(f().verified, "elevenchars"); },
         ErrorKind::PasswordTooShort},
        {"remove_wallet with a wrong password",
         {},
         [&](VaultStore& s) {
             // A wrong password on a confirmed full wallet must fail authentication and write
             // nothing.
             return drop(s.remove_wallet(verified, "wrong horse battery staple"));
         },
         ErrorKind::VaultAuthenticationFailed},
        {"remove_wallet of an unconfirmed wallet",
         {},
         [&](VaultStore& s) { return drop(s.remove_wallet(unverified, kPassword)); },
         ErrorKind::InvalidSigningRequest},
        {"remove_wallet of an unknown wallet",
         {},
         [&](VaultStore& s) { return drop(s.remove_wallet(kUnknownId, kPassword)); },
         ErrorKind::WalletNotFound},
        {"remove_wallet with a malformed identifier",
         {},
         [&](VaultStore& s) {
             // 32 characters with a final 'g', which is not a hex digit: rejected as
             // InvalidWalletId, not WalletNotFound.
             return drop(s.remove_wallet("0123456789abcdef0123456789abcdeg", kPassword));
         },
         ErrorKind::InvalidWalletId},
        {"remove_wallet of a full wallet shadowing a watch-only entry",
         [&](VaultFile& v) {
             // Index 2 is the watch-only entry. Its copy, renamed to the verified identifier, goes
             // after the full entry, and an empty password must still fail authentication without
             // removing either entry.
             VaultEntry copy = v.wallets.at(2);  // the watch-only entry
             copy.wallet_id = verified;
             v.wallets.push_back(copy);
         },
         [&](VaultStore& s) { return drop(s.remove_wallet(verified, "")); },
         ErrorKind::VaultAuthenticationFailed},
        {"unlock_wallet of a watch-only wallet",
         {},
         [&](VaultStore& s) { return drop(s.unlock_wallet(watched, kPassword)); },
         ErrorKind::WatchOnlyNotAllowed},
        {"migrate_passphrase with an empty passphrase",
         {},
         [&](VaultStore& s) { return drop(s.migrate_passphrase(legacy, kPassword, "")); },
         ErrorKind::PassphraseMigrationRequired},
        {"migrate_passphrase of a wallet that needs none",
         {},
         [&](VaultStore& s) { return drop(s.migrate_passphrase(verified, kPassword, "x")); },
         ErrorKind::PassphraseMigrationRequired},
        {"migrate_passphrase with another passphrase",
         {},
         [&](VaultStore& s) { return drop(s.migrate_passphrase(legacy, kPassword, "other-pass")); },
         ErrorKind::VaultAuthenticationFailed},
        {"migrate_passphrase with a wrong password",
         {},
         [&](VaultStore& s) {
             // Right passphrase but wrong vault password: authentication fails before anything is
             // resealed.
             return drop(s.migrate_passphrase(legacy, "wrong horse battery staple", "legacy-pass"));
         },
         ErrorKind::VaultAuthenticationFailed},
        {"any change to a vault of another version", [](VaultFile& v) { v.version = 2; },
         [&](VaultStore& s) { return s.set_auto_lock(verified, AutoLockPolicy::Minutes30); },
         ErrorKind::UnsupportedVaultFormat},
    };
    // The loop shares one directory, so every case starts again from the suite's bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path(), f().vault_bytes);
        if (c.prepare) {
            // The edit is made through load and save, and before is read only afterwards. The
            // final comparison therefore covers the operation alone.
            VaultFile file = stored();
            c.prepare(file);
            write_vault(file);
        }
        const auto before = file_bytes(path());
        // A new store per case, so nothing held by an earlier store carries over.
        VaultStore s = store();
        auto result = c.operation(s);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), c.error) << result.error().to_string();
        if (!c.message.empty()) {
            EXPECT_EQ(result.error().to_string(), c.message);
        }
        // The file must be byte-for-byte unchanged, not just equal after parsing.
        EXPECT_EQ(file_bytes(path()), before);
    }
}

// The change is the unverified wallet's auto-lock. With a fault at any write step it must fail as
// StorageError, keep the old bytes, leave only the entries kVaultAndLock names in the folder, and
// still list all five wallets from disk.
TEST_F(VaultStoreTest, FailedSaveAtEachStepKeepsThePreviousVault) {
    const auto before = file_bytes(path());
    for (WriteStep step : test::kAllWriteSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        // FailAt makes the store's write fail at exactly this step.
        test::FailAt fault(step);
        VaultStore s = store(fake_provider(), &fault);
        auto result = s.set_auto_lock(id_of(f().unverified), AutoLockPolicy::Minutes30);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), ErrorKind::StorageError);
        EXPECT_EQ(file_bytes(path()), before);
        // No temporary file may remain after any failed step.
        EXPECT_EQ(test::folder_names(dir_.path()), test::kVaultAndLock);
        auto listed = s.list_wallets();
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->size(), 5u);
    }
}

// Every operation that changes the vault first takes the lock file beside
// it; while another holds it beyond the wait (here none), the operation is a
// storage error and the file keeps its bytes. (VaultStoreConcurrency shows
// the wait.)
TEST_F(VaultStoreTest, ChangesFailWhileAnotherHoldsTheLock) {
    // One case per changing operation. Each one would succeed on the fixture's vault if the lock
    // were free, as the final set_auto_lock confirms for one of them.
    const std::string verified = id_of(f().verified);
    const std::string legacy = id_of(f().legacy);
    const struct {
        std::string name;
        std::function<Result<void>(VaultStore&)> operation;
    } cases[] = {
        {"set_auto_lock",
         [&](VaultStore& s) { return s.set_auto_lock(verified, AutoLockPolicy::Never); }},
        {"add_wallet",
         [](VaultStore& s) {
             // A new wallet, built from kPhraseD with another passphrase, that the vault does not
             // hold yet.
             return s.add_wallet(test::full_wallet(test::kPhraseD, "other", true), kPassword);
         }},
        {"add_watch_only_wallet",
         [](VaultStore& s) {
             PublicWalletInfo info = f().watched;
             info.wallet_id = std::string(kUnknownId);
             return s.add_watch_only_wallet(std::move(info));
         }},
        {"update_public_info",
         [](VaultStore& s) { return s.update_public_info(f().unverified.info); }},
        {"replace_wallet", [](VaultStore& s) { return s.replace_wallet(f().verified, kPassword); }},
        {"remove_wallet",
         [&](VaultStore& s) -> Result<void> {
             auto removed = s.remove_wallet(verified, kPassword);
             if (!removed) return unexpected(std::move(removed).error());
             return {};
         }},
        {"migrate_passphrase",
         [&](VaultStore& s) -> Result<void> {
             auto migrated = s.migrate_passphrase(legacy, kPassword, kLegacyPassphrase);
             if (!migrated) return unexpected(std::move(migrated).error());
             return {};
         }},
    };
    const auto before = file_bytes(path());
    // A wait of zero makes a taken lock fail at once instead of blocking the test.
    VaultStore s = *VaultStore::create(path(), fake_provider(), nullptr, nullptr,
                                       std::chrono::milliseconds(0));
    {
        // An open-file-description lock: held against this process too.
        auto held = FileLock::try_acquire(dir_ / "ombrevale-vault.json.lock");
        // The lock is taken on the path the store uses: the vault's name plus ".lock".
        ASSERT_TRUE(held);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto result = c.operation(s);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind(), ErrorKind::StorageError) << result.error().to_string();
            EXPECT_EQ(file_bytes(path()), before);
        }
        // Reads need no lock.
        EXPECT_TRUE(s.list_wallets());
        // Listing and unlocking read the file without taking the lock, so they succeed while it is
        // held.
        EXPECT_TRUE(s.unlock_wallet(verified, kPassword));
    }
    // held is destroyed at the end of the block, so the same store can now take the lock and save.
    EXPECT_TRUE(s.set_auto_lock(verified, AutoLockPolicy::Never)) << "released with its holder";
}

// The temporary file's name comes from the store's random source, and it is
// created exclusively: a file already at that name is neither written nor
// removed, and the save fails instead.
TEST_F(VaultStoreTest, TemporaryFileHasAFreshNameCreatedExclusively) {
    // Each 16-byte draw becomes 0xaa bytes, so the temporary name is known in advance.
    const auto random = std::make_shared<FixedTempNameRandom>();
    VaultStore s = *VaultStore::create(path(), fake_provider(), random);
    const auto temp = dir_ / ("ombrevale-vault.json." + std::string(32, 'a') + ".tmp");
    // This file already sits at the name the store will pick.
    write_bytes(temp, "someone else's");
    const auto before = file_bytes(path());
    auto refused = s.set_auto_lock(id_of(f().verified), AutoLockPolicy::Never);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::StorageError);
    // The existing file is neither overwritten nor deleted.
    EXPECT_EQ(file_bytes(temp), "someone else's");
    EXPECT_EQ(file_bytes(path()), before);

    // With the name free again, the same fixed name works and the save succeeds. The folder then
    // holds only the vault and its lock.
    std::filesystem::remove(temp);
    ASSERT_TRUE(s.set_auto_lock(id_of(f().verified), AutoLockPolicy::Never));
    EXPECT_EQ(test::folder_names(dir_.path()), test::kVaultAndLock);
}

TEST_F(VaultStoreTest, ASaveRemovesTemporaryFilesLeftByADeadWriter) {
    // This name has the store's temporary form: the vault name, 32 characters, then ".tmp". The
    // middle part of foreign does not have that form, so only leftover must be removed.
    const auto leftover = dir_ / ("ombrevale-vault.json." + std::string(32, 'b') + ".tmp");
    const auto foreign = dir_ / "ombrevale-vault.json.notes.tmp";
    write_bytes(leftover, "a whole vault copy");
    write_bytes(foreign, "not ours");
    ASSERT_TRUE(store().set_auto_lock(id_of(f().verified), AutoLockPolicy::Never));
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(file_bytes(foreign), "not ours");
}

// Refused are: another letter case, an extra suffix, a path ending in "..", an empty file name,
// and an empty path. Both the overload taking a provider and the platform overload must refuse
// each one.
TEST(VaultStoreCreate, AcceptsOnlyTheVaultFileName) {
    TempDir dir;
    const std::filesystem::path refused[] = {
        dir / "Ombrevale-Vault.json",
        dir / "ombrevale-vault.json.tmp",
        dir / "ombrevale-vault.json" / "..",
        dir / "",
        "",
    };
    for (const auto& p : refused) {
        auto store = VaultStore::create(p, fake_provider());
        ASSERT_FALSE(store) << p;
        EXPECT_EQ(store.error().kind(), ErrorKind::InvalidVaultPath);
        auto platform = VaultStore::create(p);
        ASSERT_FALSE(platform) << p;
        EXPECT_EQ(platform.error().kind(), ErrorKind::InvalidVaultPath);
    }
    auto platform = VaultStore::create(dir / "ombrevale-vault.json");
    ASSERT_TRUE(platform) << platform.error().to_string();
    // On Linux the platform overload picks the user keyfile provider for the given vault path.
    EXPECT_EQ(platform->provider()->provider_id(), "linux-user-keyfile-v1");
    EXPECT_EQ(platform->provider()->vault_path(), dir / "ombrevale-vault.json");
    // Creating a store writes nothing, neither the vault nor its lock.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// One process's part of the test below: adds `count` watch-only wallets of
// its own and answers how many additions failed.
int add_watch_only_wallets(const std::filesystem::path& path, int process, int count) {
    // The other process's saves can take seconds on a starved machine (a
    // sanitized build beside a full test run): waiting is what is tested here,
    // not how long the program waits.
    auto store =
        VaultStore::create(path, fake_provider(), nullptr, nullptr, std::chrono::minutes(1));
    // Exit code 255 marks a store that could not be created. 255 is also the cap that _exit
    // applies below.
    if (!store) return 255;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        PublicWalletInfo info;
        // 32 hex digits plus the terminating null.
        char id[33];
        // Two 16-digit hex fields: process 1, addition 5 gives fifteen zeros and 1, then fifteen
        // zeros and 5. Identifiers are thus unique across both processes.
        std::snprintf(id, sizeof id, "%016x%016x", process, i);
        info.wallet_id = id;
        info.wallet_kind = WalletKind::WatchOnly;
        if (!store->add_watch_only_wallet(std::move(info))) ++failed;
    }
    return failed;
}

// Two instances of the program changing the vault at the same moment: each
// change that finds the lock taken waits for it, so every change lands, none
// fails, and the file stays whole.
TEST(VaultStoreConcurrency, TwoProcessesAddingAtOnceKeepEveryWallet) {
    constexpr int kProcesses = 2;
    constexpr int kAddsEach = 30;
    TempDir dir;
    const auto path = dir / "ombrevale-vault.json";
    int start[2];
    // The pipe is a start gate. Each child's read returns only at end of file, which comes once
    // every write end is closed.
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        const pid_t pid = ::fork();
        // Each child closes its own write end. Otherwise its read would never see end of file.
        if (pid == 0) {
            ::close(start[1]);
            char go = 0;
            // Returns at end of file: when the parent has started every child.
            while (::read(start[0], &go, 1) < 0 && errno == EINTR) {
            }
            ::_exit(std::min(add_watch_only_wallets(path, process, kAddsEach), 255));
        }
        // A failed fork returns a negative pid. It is not kept, and the size check below then
        // fails.
        if (pid > 0) children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    ASSERT_EQ(children.size(), static_cast<std::size_t>(kProcesses));
    for (const pid_t pid : children) {
        int status = 0;
        // Every child is reaped. A child killed by a signal fails WIFEXITED.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "additions that failed in process " << pid;
    }
    auto listed = VaultStore::create(path, fake_provider())->list_wallets();
    ASSERT_TRUE(listed) << listed.error().to_string();
    // 2 processes times 30 additions gives 60 wallets. Any lost write would show as fewer.
    EXPECT_EQ(listed->size(), static_cast<std::size_t>(kProcesses * kAddsEach));
}

// With no file, reads answer an empty vault: an empty list, the Minutes15 default, and
// WalletNotFound. None of them creates a file or a lock.
TEST(VaultStoreEmpty, WithoutAFileNothingIsListedAndNothingWritten) {
    TempDir dir;
    auto store = VaultStore::create(dir / "ombrevale-vault.json", fake_provider());
    ASSERT_TRUE(store);
    auto listed = store->list_wallets();
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->empty());
    auto policy = store->auto_lock_for(kUnknownId);
    ASSERT_TRUE(policy);
    EXPECT_EQ(*policy, AutoLockPolicy::Minutes15);
    auto unlocked = store->unlock_wallet(kUnknownId, kPassword);
    ASSERT_FALSE(unlocked);
    EXPECT_EQ(unlocked.error().kind(), ErrorKind::WalletNotFound);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(VaultStoreTest, ListsDescriptionsInFileOrder) {
    auto listed = store().list_wallets();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 5u);
    // Entry 0 is a full wallet and entry 2 is watch-only; both must come back equal to what was
    // added.
    EXPECT_EQ((*listed)[0], f().verified.info);
    EXPECT_EQ((*listed)[2], f().watched);
    EXPECT_EQ(ids(*listed), (std::vector<std::string>{id_of(f().verified), id_of(f().unverified),
                                                      f().watched.wallet_id, id_of(f().legacy),
                                                      id_of(f().plain_legacy)}));
}

// The secret seeds are compared with ct_equal; the phrase and passphrase with plain equality.
TEST_F(VaultStoreTest, UnlockGivesBackTheSealedSecrets) {
    auto opened = store().unlock_wallet(id_of(f().verified), kPassword);
    ASSERT_TRUE(opened) << opened.error().to_string();
    const auto& want = f().verified.keys;
    EXPECT_EQ(opened->info, f().verified.info);
    EXPECT_EQ(opened->keys.mnemonic(), want.mnemonic());
    EXPECT_EQ(opened->keys.bip39_passphrase(), want.bip39_passphrase());
    EXPECT_TRUE(ct_equal(opened->keys.identity_seed(), want.identity_seed()));
    EXPECT_TRUE(ct_equal(opened->keys.transaction_seed(), want.transaction_seed()));
    EXPECT_TRUE(ct_equal(opened->keys.device_seed(), want.device_seed()));
    // The verified wallet was sealed without the migration mark, and none appears on unlock.
    EXPECT_FALSE(opened->keys.passphrase_migration_required());
}

TEST_F(VaultStoreTest, UnlockRefusesBeforeDerivingAKey) {
    struct Case {
        std::string id;
        ErrorKind error;
    };
    // In order: an uppercase identifier (the right shape, but lookup is case-sensitive), 31
    // characters, 32 with a non-hex 'g', and 33 characters. Last comes a watch-only wallet, which
    // has nothing to unlock.
    const Case cases[] = {
        {upper(id_of(f().verified)), ErrorKind::WalletNotFound},
        {id_of(f().verified).substr(1), ErrorKind::InvalidWalletId},
        {id_of(f().verified).substr(1) + "g", ErrorKind::InvalidWalletId},
        {id_of(f().verified) + "0", ErrorKind::InvalidWalletId},
        {f().watched.wallet_id, ErrorKind::WatchOnlyNotAllowed},
    };
    for (const Case& c : cases) {
        auto opened = store().unlock_wallet(c.id, kPassword);
        ASSERT_FALSE(opened) << c.id;
        EXPECT_EQ(opened.error().kind(), c.error) << c.id;
    }
}

TEST_F(VaultStoreTest, WalletsStoredWithoutPassphraseAreFlaggedOnlyWhenKeysDiffer) {
    // Both legacy wallets were sealed with the mark set. On unlock the mark stays on legacy, whose
    // passphrase is not empty, and is dropped from plain_legacy, whose passphrase is empty.
    auto legacy = store().unlock_wallet(id_of(f().legacy), kPassword);
    ASSERT_TRUE(legacy) << legacy.error().to_string();
    EXPECT_TRUE(legacy->keys.passphrase_migration_required());
    // The passphrase is not stored until migration, so it comes back empty.
    EXPECT_EQ(legacy->keys.bip39_passphrase(), "");

    auto plain = store().unlock_wallet(id_of(f().plain_legacy), kPassword);
    ASSERT_TRUE(plain) << plain.error().to_string();
    EXPECT_FALSE(plain->keys.passphrase_migration_required());

    // A reseal keeps a flagged wallet flagged.
    VaultStore s = store();
    // Resealing the unlocked, still-marked wallet must keep the mark.
    ASSERT_TRUE(s.replace_wallet(*legacy, kPassword));
    auto again = s.unlock_wallet(id_of(f().legacy), kPassword);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->keys.passphrase_migration_required());
}

TEST_F(VaultStoreTest, MigrationStoresThePassphraseAndKeepsTheDeviceKey) {
    VaultStore s = store();
    const std::string id = id_of(f().legacy);
    // Migration takes the vault password and the original passphrase. It answers the wallet
    // resealed with that passphrase.
    auto migrated = s.migrate_passphrase(id, kPassword, kLegacyPassphrase);
    ASSERT_TRUE(migrated) << migrated.error().to_string();
    EXPECT_FALSE(migrated->keys.passphrase_migration_required());
    EXPECT_EQ(migrated->keys.bip39_passphrase(), kLegacyPassphrase);
    EXPECT_EQ(migrated->info, f().legacy.info);

    auto reopened = s.unlock_wallet(id, kPassword);
    ASSERT_TRUE(reopened) << reopened.error().to_string();
    EXPECT_FALSE(reopened->keys.passphrase_migration_required());
    EXPECT_EQ(reopened->keys.bip39_passphrase(), kLegacyPassphrase);
    // Migration changes the stored passphrase but not the device or identity seeds.
    EXPECT_TRUE(ct_equal(reopened->keys.device_seed(), f().legacy.keys.device_seed()));
    EXPECT_TRUE(ct_equal(reopened->keys.identity_seed(), f().legacy.keys.identity_seed()));
    // Like replace_wallet, migration moves the entry to the end of the list.
    EXPECT_EQ(ids(*s.list_wallets()).back(), id);
}

TEST_F(VaultStoreTest, RemovalPaths) {
    VaultStore s = store();
    // A watch-only wallet goes whatever the password, even an empty one; it
    // is no full wallet, so none is answered.
    const auto watched = s.remove_wallet(f().watched.wallet_id, "");
    ASSERT_TRUE(watched);
    // The watch-only entry is gone and the answer holds no description.
    EXPECT_FALSE(*watched);
    // A full, confirmed wallet goes with its password and answers its stored
    // description; its auto-lock stays.
    const auto full = s.remove_wallet(id_of(f().verified), kPassword);
    ASSERT_TRUE(full);
    ASSERT_TRUE(*full);
    EXPECT_EQ(**full, f().verified.info);
    EXPECT_EQ(ids(*s.list_wallets()),
              (std::vector<std::string>{id_of(f().unverified), id_of(f().legacy),
                                        id_of(f().plain_legacy)}));
    // The auto-lock map still holds the Hour1 entry, while changing it now fails because the
    // wallet is gone.
    EXPECT_EQ(*s.auto_lock_for(id_of(f().verified)), AutoLockPolicy::Hour1);
    auto gone = s.set_auto_lock(id_of(f().verified), AutoLockPolicy::Minutes30);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind(), ErrorKind::WalletNotFound);
}

TEST_F(VaultStoreTest, RemovalTakesEveryEntryOfTheIdentifier) {
    VaultFile file = stored();
    // Six entries, two of them sharing the watch-only identifier.
    file.wallets.push_back(file.wallets.at(2));  // the watch-only entry twice
    write_vault(file);
    VaultStore s = store();
    ASSERT_TRUE(s.remove_wallet(f().watched.wallet_id, "anything"));
    // Both copies go with one call, leaving the other four.
    EXPECT_EQ(s.list_wallets()->size(), 4u);
}

// A watch-only entry in front of a full one with the same identifier goes
// without a password; the full wallet must not go with it.
TEST_F(VaultStoreTest, RemovingAWatchOnlyEntryKeepsAFullOneBehindIt) {
    const std::string id = id_of(f().verified);
    VaultFile file = stored();
    VaultEntry shadow = file.wallets.at(2);  // the watch-only entry
    shadow.wallet_id = id;
    // The copy sits in front of the full entry with the same identifier.
    file.wallets.insert(file.wallets.begin(), shadow);
    write_vault(file);
    VaultStore s = store();
    const auto removed = s.remove_wallet(id, "");
    ASSERT_TRUE(removed);
    // Only the front watch-only copy went; the full entry behind it stays and still opens with the
    // password.
    EXPECT_FALSE(*removed) << "no full wallet went";
    EXPECT_EQ(ids(*s.list_wallets()),
              (std::vector<std::string>{id, id_of(f().unverified), f().watched.wallet_id,
                                        id_of(f().legacy), id_of(f().plain_legacy)}));
    EXPECT_TRUE(s.unlock_wallet(id, kPassword));
}

TEST_F(VaultStoreTest, ReplacedWalletMovesToTheEnd) {
    VaultStore s = store();
    // Replacing removes the old entry and appends the new one, so the verified wallet moves from
    // first to last.
    ASSERT_TRUE(s.replace_wallet(f().verified, kPassword));
    EXPECT_EQ(
        ids(*s.list_wallets()),
        (std::vector<std::string>{id_of(f().unverified), f().watched.wallet_id, id_of(f().legacy),
                                  id_of(f().plain_legacy), id_of(f().verified)}));
    EXPECT_TRUE(s.unlock_wallet(id_of(f().verified), kPassword));
}

TEST_F(VaultStoreTest, AutoLockIsStoredPerWalletInKeyOrder) {
    VaultStore s = store();
    const std::string later = id_of(f().unverified);
    // The second wallet's policy is set first, so that file order cannot simply follow call order.
    ASSERT_TRUE(s.set_auto_lock(later, AutoLockPolicy::Never));
    ASSERT_TRUE(s.set_auto_lock(id_of(f().verified), AutoLockPolicy::Minutes30));
    EXPECT_EQ(*s.auto_lock_for(later), AutoLockPolicy::Never);
    EXPECT_EQ(*s.auto_lock_for(id_of(f().verified)), AutoLockPolicy::Minutes30);
    EXPECT_EQ(*s.auto_lock_for(kUnknownId), AutoLockPolicy::Minutes15);
    const auto& map = stored().security.auto_lock_by_wallet;
    ASSERT_EQ(map.size(), 2u);
    const std::string text = *file_bytes(path());
    // The policies are serialised as "30m" and "never" under quoted identifiers.
    const auto a = text.find("\"" + id_of(f().verified) + "\":\"30m\"");
    const auto b = text.find("\"" + later + "\":\"never\"");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    // The two keys appear in the file in string order of the identifiers, whichever order they
    // were set in.
    EXPECT_EQ(a < b, id_of(f().verified) < later);
}

TEST_F(VaultStoreTest, WatchOnlyEntriesCarryNoSecrets) {
    const VaultFile file = stored();
    const VaultEntry& entry = file.wallets.at(2);
    EXPECT_EQ(entry.wallet_id, f().watched.wallet_id);
    EXPECT_EQ(entry.public_info, f().watched);
    // A watch-only entry has an empty salt, nonce and ciphertext. Its provider field carries the
    // fake's password-only identifier.
    EXPECT_EQ(entry.salt, "");
    EXPECT_EQ(entry.nonce, "");
    EXPECT_EQ(entry.ciphertext, "");
    EXPECT_FALSE(entry.os_protected_key);
    EXPECT_EQ(entry.protection_provider, "password-only-test-v1");
    // Full entries sealed with the provider carry its identifier.
    EXPECT_EQ(file.wallets.at(0).protection_provider, "fake-protection-v1");
    // Entries sealed with the available fake name it and set os_protected_key.
    EXPECT_TRUE(file.wallets.at(0).os_protected_key);
}

TEST_F(VaultStoreTest, UpdatePublicInfoReplacesOnlyTheDescription) {
    VaultStore s = store();
    PublicWalletInfo info = f().unverified.info;
    info.backup_verified = true;
    info.wallet_name = "Renamed";
    // Index 1 is the unverified wallet.
    const VaultEntry before = stored().wallets.at(1);
    ASSERT_TRUE(s.update_public_info(info));
    const VaultEntry after = stored().wallets.at(1);
    EXPECT_EQ(after.public_info, info);
    // The renamed, confirmed description replaces only public_info. The sealed fields and the
    // protection flag keep their values.
    EXPECT_EQ(after.salt, before.salt);
    EXPECT_EQ(after.ciphertext, before.ciphertext);
    EXPECT_EQ(after.os_protected_key, before.os_protected_key);
}

// The sealed keys must belong to the public half stored beside them: the
// associated data covers only the identifier. The address follows from the
// identity key; the Bitcoin account from the phrase and passphrase, known
// only for a wallet that awaits no passphrase migration.
TEST_F(VaultStoreTest, EditedPublicHalfIsRefused) {
    struct Case {
        std::string name;
        std::size_t entry;  // index in the fixture's vault
        std::function<void(VaultEntry&)> edit;
        // True only for an edit that must still unlock because it cannot be checked yet.
        bool opens = false;
    };
    // The public half of another real wallet, so every edited field holds a valid value that
    // belongs to other keys.
    const PublicWalletInfo& other = f().unverified.info;
    const std::vector<Case> cases = {
        {"another wallet's description", 0,
         [](VaultEntry& e) {
             const std::string id = e.wallet_id;
             e.public_info = f().unverified.info;
             // The entry's own identifier is restored, so only the rest of the description is
             // foreign.
             e.public_info.wallet_id = id;
         }},
        {"another device key", 0,
         [&](VaultEntry& e) { e.public_info.device_public_key = other.device_public_key; }},
        {"another transaction key", 0,
         [&](VaultEntry& e) {
             e.public_info.transaction_public_key = other.transaction_public_key;
         }},
        {"another identifier in the description", 0,
         [](VaultEntry& e) { e.public_info.wallet_id = std::string(kUnknownId); }},
        {"another address", 0,
         [&](VaultEntry& e) { e.public_info.ombrevale_address = other.ombrevale_address; }},
        {"another Bitcoin account", 0,
         [&](VaultEntry& e) { e.public_info.bitcoin_test_account = other.bitcoin_test_account; }},
        {"another Bitcoin account, stored without passphrase and needing none", 4,
         [&](VaultEntry& e) { e.public_info.bitcoin_test_account = other.bitcoin_test_account; }},
        {"another address of a wallet awaiting migration", 3,
         [&](VaultEntry& e) { e.public_info.ombrevale_address = other.ombrevale_address; }},
        // Its account comes from the passphrase not yet stored, so it cannot
        // be checked; migration compares it once the passphrase is given.
        {"any Bitcoin account of a wallet awaiting migration", 3,
         [&](VaultEntry& e) { e.public_info.bitcoin_test_account = other.bitcoin_test_account; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits a fresh copy of the suite's vault.
        write_bytes(path(), f().vault_bytes);
        VaultFile file = stored();
        VaultEntry& entry = file.wallets.at(c.entry);
        // The identifier is kept before the edit, because one case changes the identifier inside
        // the description.
        const std::string id = entry.wallet_id;
        c.edit(entry);
        write_vault(file);
        auto opened = store().unlock_wallet(id, kPassword);
        if (c.opens) {
            ASSERT_TRUE(opened) << opened.error().to_string();
            // The edited account is accepted, and the wallet still awaits migration.
            EXPECT_TRUE(opened->keys.passphrase_migration_required());
            continue;
        }
        EXPECT_FALSE(opened);
        if (!opened) {
            // Every refused edit fails as VaultAuthenticationFailed.
            EXPECT_EQ(opened.error().kind(), ErrorKind::VaultAuthenticationFailed);
        }
    }
}

TEST_F(VaultStoreTest, PasswordOnlyEntriesFollowTheProvider) {
    // Starts from an empty vault, so the verified wallet can be added again.
    write_vault(VaultFile::empty());
    // With the provider unavailable, the entry is sealed password-only.
    ASSERT_TRUE(store(fake_provider(false)).add_wallet(f().verified, kPassword));
    EXPECT_EQ(stored().wallets.at(0).protection_provider, "password-only-test-v1");
    EXPECT_TRUE(store(fake_provider(false)).unlock_wallet(id_of(f().verified), kPassword));
    // An available provider also opens a password-only entry when its own options allow
    // password-only.
    EXPECT_TRUE(store(fake_provider(true, true)).unlock_wallet(id_of(f().verified), kPassword));
    auto forbidden =
        store(fake_provider(true, false)).unlock_wallet(id_of(f().verified), kPassword);
    ASSERT_FALSE(forbidden);
    // An available provider without password_only refuses to open a password-only entry.
    EXPECT_EQ(forbidden.error().kind(), ErrorKind::OsProtectionUnavailable);
}

// Backups: decrypted with the password alone they give back the wallet.
TEST_F(VaultStoreTest, PortableBackupOpensWithThePasswordAlone) {
    // Exporting must not touch the vault file.
    const auto before = file_bytes(path());
    const VaultStore s = store(fake_provider(false));
    auto first = s.export_portable_backup(f().verified, "backup password 1");
    auto second = s.export_portable_backup(f().verified, "backup password 1");
    ASSERT_TRUE(first) << first.error().to_string();
    ASSERT_TRUE(second);
    EXPECT_EQ(file_bytes(path()), before);

    auto record = json::parse(*first);
    ASSERT_TRUE(record);
    const auto text_of = [&](std::string_view key) {
        return std::string(record->find(key)->as_string());
    };
    // rfind with position 0 matches only at the start: the record must begin with this exact
    // header.
    EXPECT_EQ(first->rfind(R"({"version":1,"crypto_suite":"OMBREVALE-PORTABLE-BACKUP-v1",)"
                           R"("kdf":{"name":"Argon2id","memory_kib":65536,"iterations":3,)"
                           R"("parallelism":1},"salt":")",
                           0),
              0u);
    auto again = json::parse(*second);
    // Each export draws a fresh salt and nonce, so two backups of the same wallet under the same
    // password differ in every sealed field.
    EXPECT_NE(text_of("salt"), again->find("salt")->as_string());
    EXPECT_NE(text_of("nonce"), again->find("nonce")->as_string());
    EXPECT_NE(text_of("ciphertext"), again->find("ciphertext")->as_string());

    const auto salt = encoding::base64_decode(text_of("salt"));
    const auto nonce = encoding::base64_decode(text_of("nonce"));
    const auto ciphertext = encoding::base64_decode(text_of("ciphertext"));
    // The salt is 16 bytes and the nonce 12.
    ASSERT_EQ(salt->size(), 16u);
    ASSERT_EQ(nonce->size(), 12u);
    // Decryption needs only the password: the same Argon2id derivation as the vault, then
    // AES-256-GCM with the suite name as associated data.
    auto key = derive_vault_key("backup password 1", *salt);
    auto plaintext = crypto::aes256_gcm_open(*key, *nonce, *ciphertext,
                                             bytes_of("OMBREVALE-PORTABLE-BACKUP-v1"));
    ASSERT_TRUE(plaintext);
    auto inner = json::parse(*plaintext);
    ASSERT_TRUE(inner);
    // The inner JSON holds exactly two members, "public" first and then "private".
    ASSERT_EQ(inner->members().size(), 2u);
    EXPECT_EQ(inner->members()[0].key.view(), "public");
    EXPECT_EQ(*read_public_wallet_info(*inner->find("public")), f().verified.info);
    auto payload = read_private_payload(*inner->find("private"));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->mnemonic.view(), f().verified.keys.mnemonic());
    ASSERT_TRUE(payload->bip39_passphrase);
    // The passphrase field is present even though it is empty.
    EXPECT_EQ(payload->bip39_passphrase->view(), "");
    EXPECT_TRUE(
        ct_equal(*decode_key_base64(payload->device_private_key), f().verified.keys.device_seed()));
}

TEST_F(VaultStoreTest, PortableBackupRefusals) {
    const VaultStore s = store();
    // A watch-only description paired with real keys.
    UnlockedWallet watched{f().watched, f().verified.keys.clone()};
    const struct {
        const UnlockedWallet* wallet;
        std::string password;
        ErrorKind error;
    } cases[] = {
        {&f().unverified, "backup password 1", ErrorKind::InvalidSigningRequest},
        {&watched, "backup password 1", ErrorKind::InvalidSigningRequest},
        {&f().unverified, "short", ErrorKind::InvalidSigningRequest},
        {&f().verified, "elevenchars", ErrorKind::PasswordTooShort},
    };
    for (const auto& c : cases) {
        auto backup = s.export_portable_backup(*c.wallet, c.password);
        ASSERT_FALSE(backup);
        EXPECT_EQ(backup.error().kind(), c.error);
    }
}

TEST_F(VaultStoreTest, PortableBackupOfAFlaggedWalletLeavesOutThePassphrase) {
    const VaultStore s = store();
    auto backup = s.export_portable_backup(f().legacy, "backup password 1");
    ASSERT_TRUE(backup);
    auto record = json::parse(*backup);
    auto key = derive_vault_key("backup password 1",
                                *encoding::base64_decode(record->find("salt")->as_string()));
    auto plaintext =
        crypto::aes256_gcm_open(*key, *encoding::base64_decode(record->find("nonce")->as_string()),
                                *encoding::base64_decode(record->find("ciphertext")->as_string()),
                                bytes_of("OMBREVALE-PORTABLE-BACKUP-v1"));
    ASSERT_TRUE(plaintext);
    auto inner = json::parse(*plaintext);
    // For a marked wallet the bip39_passphrase key is left out entirely, unlike the empty string
    // present for the verified wallet.
    EXPECT_EQ(inner->find("private")->find("bip39_passphrase"), nullptr);
}

}  // namespace
}  // namespace ombrevale
