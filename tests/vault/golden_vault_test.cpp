// A vault file written once and committed (tests/data/vault/), opened with
// its known passwords, so that any change of the file format, the sealing or
// the key derivation shows here.
//
// The fixture holds, in this order:
//  1. kPhraseA, no passphrase, words confirmed, sealed with the Linux key-file
//     provider whose master key is tests/data/vault/protection-key-v1;
//     password "golden password one"; auto-lock "30m".
//  2. kPhraseB with the passphrase "TREZOR", words not confirmed, sealed with
//     the password alone; password "gölden pässwörd twö".
//  3. kPhraseC sealed without its passphrase "legacy-pass" (a wallet awaiting
//     migration), password alone; password "golden password three".
//  4. the signet address kSignetAddress, watch-only; auto-lock "1h".
// and the auto-lock "never" for kUnusedId, which is no stored wallet.
//
// It was made by the disabled test below, run once:
//   OMBREVALE_GOLDEN_OUT=tests/data/vault ./build/test_vault
//     --gtest_also_run_disabled_tests --gtest_filter=GoldenVaultWriter.DISABLED_Write
// (one command line), from a checkout without the two fixture files.
// Never regenerate it to make a failing test pass: a failure here means files
// written by earlier versions would no longer open.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ombrevale/test_paths.h"
#include "platform/linux_keyfile_provider.h"
#include "platform/random.h"
#include "support/fake_provider.h"
#include "support/temp_dir.h"
#include "vault/vault_store.h"
#include "vault/vault_test_support.h"

namespace ombrevale {
namespace {

using test::file_bytes;

constexpr std::string_view kPasswordOne = "golden password one";
constexpr std::string_view kPasswordTwo = "g\xc3\xb6lden p\xc3\xa4ssw\xc3\xb6rd tw\xc3\xb6";
constexpr std::string_view kPasswordThree = "golden password three";
constexpr std::string_view kUnusedId = "ffffffffffffffffffffffffffffffff";

// The identifiers as first written (they follow from the phrases and the
// address; pinned so that a change of derivation shows too).
constexpr std::string_view kIdOne = "e9e8f08f713e6be6a9aa942c19571c82";
constexpr std::string_view kIdTwo = "93ca34555f510b20642ecc96933ce312";
constexpr std::string_view kIdThree = "72d3fc4ffbaa9198a1bbd420a8925038";
constexpr std::string_view kIdWatched = "785f217910528a5baa1ebf80b2f3fd2d";

std::filesystem::path golden_dir() {
    return std::filesystem::path(OMBREVALE_TEST_DATA_DIR) / "vault";
}

std::shared_ptr<ProtectionProvider> password_only_provider() {
    test::FakeProvider::Options options;
    options.available = false;
    return std::make_shared<test::FakeProvider>(options);
}

TEST(GoldenVaultWriter, DISABLED_Write) {
    const char* out = std::getenv("OMBREVALE_GOLDEN_OUT");
    ASSERT_NE(out, nullptr) << "set OMBREVALE_GOLDEN_OUT to the output folder";
    const std::filesystem::path dir(out);
    const auto vault = dir / "ombrevale-vault.json";
    ASSERT_FALSE(std::filesystem::exists(vault)) << "refusing to overwrite " << vault;
    auto random = std::make_shared<OsRandom>();
    auto linux_provider = std::make_shared<LinuxUserKeyfileProvider>(
        vault, dir / std::string(kProtectionKeyFileName), *random);
    auto with_os_key = *VaultStore::create(vault, linux_provider, random);
    auto password_only = *VaultStore::create(vault, password_only_provider(), random);

    UnlockedWallet one = test::full_wallet(test::kPhraseA, "", true);
    UnlockedWallet two = test::full_wallet(test::kPhraseB, "TREZOR", false);
    UnlockedWallet three = test::full_wallet(test::kPhraseC, "legacy-pass", true);
    three.keys.set_passphrase_migration_required(true);
    ASSERT_TRUE(with_os_key.add_wallet(one, kPasswordOne));
    ASSERT_TRUE(password_only.add_wallet(two, kPasswordTwo));
    ASSERT_TRUE(password_only.add_wallet(three, kPasswordThree));
    const PublicWalletInfo watched = test::watch_only_info();
    ASSERT_TRUE(password_only.add_watch_only_wallet(watched));
    ASSERT_TRUE(password_only.set_auto_lock(one.info.wallet_id, AutoLockPolicy::Minutes30));
    ASSERT_TRUE(password_only.set_auto_lock(watched.wallet_id, AutoLockPolicy::Hour1));
    VaultFile file = *VaultStore::load(vault);
    file.security.auto_lock_by_wallet[std::string(kUnusedId)] = AutoLockPolicy::Never;
    ASSERT_TRUE(VaultStore::save(vault, file));
    std::printf("identifiers: %s %s %s %s\n", one.info.wallet_id.c_str(),
                two.info.wallet_id.c_str(), three.info.wallet_id.c_str(),
                watched.wallet_id.c_str());
}

class GoldenVault : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto name : {"ombrevale-vault.json", "protection-key-v1"}) {
            std::filesystem::copy_file(golden_dir() / name, dir_ / name);
        }
        // The provider trusts only a key file no one else may read.
        ASSERT_EQ(::chmod((dir_ / "protection-key-v1").c_str(), 0600), 0);
    }
    std::filesystem::path vault() const { return dir_ / "ombrevale-vault.json"; }
    VaultStore linux_store() {
        auto provider = std::make_shared<LinuxUserKeyfileProvider>(
            vault(), dir_ / "protection-key-v1", random_);
        return *VaultStore::create(vault(), provider);
    }
    VaultStore password_only_store() {
        return *VaultStore::create(vault(), password_only_provider());
    }

    test::TempDir dir_;
    OsRandom random_;
};

TEST_F(GoldenVault, ReadsAndWritesBackByteForByte) {
    auto file = VaultStore::load(vault());
    ASSERT_TRUE(file) << file.error().to_string();
    EXPECT_EQ(vault_file_json(*file), file_bytes(vault()));
    const auto& policies = file->security.auto_lock_by_wallet;
    EXPECT_EQ(policies.at(std::string(kIdOne)), AutoLockPolicy::Minutes30);
    EXPECT_EQ(policies.at(std::string(kIdWatched)), AutoLockPolicy::Hour1);
    EXPECT_EQ(policies.at(std::string(kUnusedId)), AutoLockPolicy::Never);
}

TEST_F(GoldenVault, ListsItsWallets) {
    auto listed = linux_store().list_wallets();
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 4u);
    EXPECT_EQ((*listed)[0].wallet_id, kIdOne);
    EXPECT_TRUE((*listed)[0].backup_verified);
    EXPECT_EQ((*listed)[1].wallet_id, kIdTwo);
    EXPECT_FALSE((*listed)[1].backup_verified);
    EXPECT_EQ((*listed)[2].wallet_id, kIdThree);
    EXPECT_EQ((*listed)[3].wallet_id, kIdWatched);
    EXPECT_EQ((*listed)[3].wallet_kind, WalletKind::WatchOnly);
    EXPECT_EQ((*listed)[3].watch_only_source, test::kSignetAddress);
}

TEST_F(GoldenVault, OpensWithItsPasswords) {
    OsRandom random;
    auto one = linux_store().unlock_wallet(kIdOne, kPasswordOne);
    ASSERT_TRUE(one) << one.error().to_string();
    EXPECT_EQ(one->keys.mnemonic(), test::kPhraseA);
    EXPECT_EQ(one->keys.bip39_passphrase(), "");
    EXPECT_FALSE(one->keys.passphrase_migration_required());
    // The same phrase derives the same identity and transaction keys.
    const auto derived = derive_wallet(test::kPhraseA, "", random);
    EXPECT_EQ(derived->info.wallet_identity_public_key, one->info.wallet_identity_public_key);
    EXPECT_EQ(derived->info.transaction_public_key, one->info.transaction_public_key);

    auto two = password_only_store().unlock_wallet(kIdTwo, kPasswordTwo);
    ASSERT_TRUE(two) << two.error().to_string();
    EXPECT_EQ(two->keys.mnemonic(), test::kPhraseB);
    EXPECT_EQ(two->keys.bip39_passphrase(), "TREZOR");

    auto three = password_only_store().unlock_wallet(kIdThree, kPasswordThree);
    ASSERT_TRUE(three) << three.error().to_string();
    EXPECT_EQ(three->keys.mnemonic(), test::kPhraseC);
    EXPECT_TRUE(three->keys.passphrase_migration_required());
}

TEST_F(GoldenVault, RefusesWrongPasswordsAndTheWrongProvider) {
    auto wrong = linux_store().unlock_wallet(kIdOne, kPasswordThree);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), ErrorKind::VaultAuthenticationFailed);
    // A key-file provider allows no entry sealed with the password alone.
    auto forbidden = linux_store().unlock_wallet(kIdTwo, kPasswordTwo);
    ASSERT_FALSE(forbidden);
    EXPECT_EQ(forbidden.error().kind(), ErrorKind::OsProtectionUnavailable);
}

}  // namespace
}  // namespace ombrevale
