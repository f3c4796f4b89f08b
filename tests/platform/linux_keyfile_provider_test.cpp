/*
 * Exercises LinuxUserKeyfileProvider inside a temporary folder, using a counting random source so
 * every key and nonce byte is predictable. The fixture's provider touches no file when it is
 * built. The first successful protect creates the key folder and a 32-byte key file, and later
 * calls reuse that file. The tests check the sealed layout, that both the entropy and the key bind
 * the value, and which inputs and key-file states give Unavailable rather than AccountMismatch.
 * They also check that a refused key file is never replaced.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/linux_keyfile_provider.h"
#include "support/temp_dir.h"
#include "support/vectors.h"

namespace ombrevale {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using testing::byte_vector;
// Short aliases for the two errors the tables expect. Unavailable covers empty input, a missing or
// unusable key, and a plaintext of the wrong length. AccountMismatch covers a value that fails to
// open under the present key and entropy.
constexpr auto k15 = ProtectionError::Unavailable;
constexpr auto k16 = ProtectionError::AccountMismatch;

// Produces the bytes first, first+1, and so on, wrapping past 0xff through the cast; pattern(32,
// 0x40) gives 0x40 through 0x5f.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t first) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// Counts up from a seed, so tests can tell which bytes went where.
class CountingRandom final : public RandomSource {
  public:
    explicit CountingRandom(std::uint8_t seed) : next_(seed) {}
    // Each fill continues where the last one stopped: with seed 0x80 the first 32 bytes are 0x80
    // to 0x9f and the next call starts at 0xa0. The uint8_t counter wraps from 0xff to 0x00.
    void fill(std::span<std::uint8_t> out) override {
        for (auto& b : out) b = next_++;
    }

  private:
    std::uint8_t next_;
};

// These 32 bytes are a plaintext length that unprotect accepts back; the 31- and 33-byte cases
// below are refused.
const std::vector<std::uint8_t> kSecret = pattern(32, 0x40);
const std::vector<std::uint8_t> kEntropy = byte_vector("0123456789abcdef0123456789abcdef");
// Same length as kEntropy but different bytes, so a mismatch comes from content alone, not size.
const std::vector<std::uint8_t> kOtherEntropy = byte_vector("fedcba9876543210fedcba9876543210");

// Collapses a result to nullopt on success, so EXPECT_EQ against an error also fails when the call
// unexpectedly succeeds.
std::optional<ProtectionError> error_of(const ProtectionResult<SecureBytes>& result) {
    if (result) return std::nullopt;
    return result.error();
}

class KeyfileProviderTest : public ::testing::Test {
  protected:
    // Both key paths sit under dir_/config, which tests remove to reset the key or probe to check
    // that nothing was created.
    fs::path key_folder() const { return dir_ / "config" / "systems.fennmoor.ombrevale"; }
    fs::path key_file() const { return key_folder() / "protection-key-v1"; }
    // A fresh provider over the same vault and key paths, used to stand for another process of the
    // same user.
    LinuxUserKeyfileProvider provider(RandomSource& random) const {
        return LinuxUserKeyfileProvider(dir_ / "data" / "ombrevale-vault.json", key_file(), random);
    }
    // Records a failed protect as a test failure but still returns an empty value, so the caller's
    // later checks still run.
    SecureBytes protect_secret() {
        auto sealed = provider_.protect(kSecret, kEntropy);
        EXPECT_TRUE(sealed);
        return sealed ? *sealed : SecureBytes();
    }
    // Plants a key file of any size filled 0x11, 0x12 and so on. fs::permissions then sets the
    // exact mode whatever the umask is.
    void write_key_file(std::size_t size, fs::perms mode) {
        fs::create_directories(key_folder());
        const auto key = pattern(size, 0x11);
        std::ofstream(key_file(), std::ios::binary)
            .write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(size));
        fs::permissions(key_file(), mode);
    }

    // Declared before random_ and provider_ because members initialize in declaration order, and
    // provider_'s initializer reads both dir_ and random_.
    TempDir dir_;
    CountingRandom random_{0x80};
    LinuxUserKeyfileProvider provider_ = provider(random_);
};

TEST_F(KeyfileProviderTest, FixedValues) {
    EXPECT_EQ(provider_.status_label(), "LINUX_USER_KEYFILE_IMPLEMENTED");
    EXPECT_EQ(provider_.provider_id(), "linux-user-keyfile-v1");
    EXPECT_NE(provider_.provider_id(), kWindowsDpapiProviderId);
    EXPECT_NE(provider_.provider_id(), kPasswordOnlyProviderId);
    EXPECT_TRUE(provider_.is_available());
    EXPECT_FALSE(provider_.allows_password_only());
    EXPECT_EQ(provider_.vault_path(), dir_ / "data" / "ombrevale-vault.json");
    EXPECT_FALSE(fs::exists(dir_ / "config")) << "construction touches no file";
}

TEST_F(KeyfileProviderTest, FirstProtectCreatesThePrivateKeyFile) {
    // With umask 0 nothing is masked off, so the 0600 and 0700 checked below are exactly the modes
    // the provider asked for; the old umask is restored right after.
    const mode_t old_umask = ::umask(0);
    const SecureBytes sealed = protect_secret();
    ::umask(old_umask);
    struct stat st {};
    ASSERT_EQ(::stat(key_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(key_folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The key is the first 32 bytes drawn from the injected source.
    auto key = read_secret_file(key_file());
    ASSERT_TRUE(key && *key);
    EXPECT_EQ(**key, secure_bytes(pattern(32, 0x80)));
    // "OVP1", the nonce drawn after the key (and the 8-byte temporary name),
    // the sealed 32 bytes and the tag.
    ASSERT_EQ(sealed.size(), 4u + 12u + 32u + 16u);
    EXPECT_EQ(std::string(sealed.begin(), sealed.begin() + 4), "OVP1");
    // Bytes 4 to 15 hold the nonce. After the 32 key bytes (0x80 to 0x9f) and the 8 temporary-name
    // bytes (0xa0 to 0xa7), the nonce draw starts at 0xa8.
    EXPECT_EQ(SecureBytes(sealed.begin() + 4, sealed.begin() + 16),
              secure_bytes(pattern(12, 0xa8)));
    EXPECT_EQ(fs::directory_iterator(key_folder())->path(), key_file()) << "no temporary file left";

    // Later protects keep the key.
    ASSERT_TRUE(provider_.protect(kSecret, kOtherEntropy));
    // The file is read again after a protect with other entropy, which proves the existing key was
    // reused rather than regenerated.
    auto same_key = read_secret_file(key_file());
    ASSERT_TRUE(same_key && *same_key);
    EXPECT_EQ(**same_key, **key);
}

// The same provider opens its own value. A second protect of identical input differs because its
// nonce comes from later counter values.
TEST_F(KeyfileProviderTest, RoundTripAndBindings) {
    const SecureBytes sealed = protect_secret();
    auto opened = provider_.unprotect(sealed, kEntropy);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, secure_bytes(kSecret));
    auto again = provider_.protect(kSecret, kEntropy);
    ASSERT_TRUE(again);
    EXPECT_NE(*again, sealed) << "every protect draws a fresh nonce";

    // Another provider object on the same key file (another process of the
    // same user) opens it too.
    CountingRandom other_random(0x01);
    // This provider has a different random source and still opens the value, because both
    // providers read the same key file.
    auto same_user = provider(other_random).unprotect(sealed, kEntropy);
    ASSERT_TRUE(same_user);
    EXPECT_EQ(*same_user, secure_bytes(kSecret));
}

// Each case gives unprotect one altered value or entropy. Damage that fails authentication gives
// AccountMismatch, while empty inputs and values sealed from a plaintext other than 32 bytes give
// Unavailable.
TEST_F(KeyfileProviderTest, UnprotectRefusals) {
    const SecureBytes sealed = protect_secret();
    // Copies the sealed value and flips the lowest bit at one offset. Offsets 0, 4 and 20 and the
    // last byte fall in the magic, the nonce, the ciphertext (bytes 16 to 47) and the tag.
    auto flip = [&](std::size_t at) {
        SecureBytes damaged = sealed;
        damaged[at] ^= 0x01;
        return damaged;
    };
    // Seals a plaintext of another length under the same key and entropy. protect accepts it, so
    // only unprotect's length rule can refuse it.
    auto other_length = [&](std::size_t size) {
        auto result = provider_.protect(pattern(size, 1), kEntropy);
        EXPECT_TRUE(result);
        return result ? *result : SecureBytes();
    };
    const std::vector<std::uint8_t> empty;
    struct Case {
        const char* what;
        SecureBytes value;
        std::vector<std::uint8_t> entropy;
        ProtectionError error;
    } cases[] = {
        {"other entropy", sealed, kOtherEntropy, k16},
        {"entropy with one more byte", sealed, byte_vector("0123456789abcdef0123456789abcdef0"),
         k16},
        {"damaged magic", flip(0), kEntropy, k16},
        {"damaged nonce", flip(4), kEntropy, k16},
        {"damaged ciphertext", flip(20), kEntropy, k16},
        {"damaged tag", flip(sealed.size() - 1), kEntropy, k16},
        {"truncated to 31 bytes", SecureBytes(sealed.begin(), sealed.begin() + 31), kEntropy, k16},
        {"magic alone", SecureBytes(sealed.begin(), sealed.begin() + 4), kEntropy, k16},
        {"empty value", SecureBytes(), kEntropy, k15},
        {"empty entropy", sealed, empty, k15},
        {"protected from 31 bytes", other_length(31), kEntropy, k15},
        {"protected from 33 bytes", other_length(33), kEntropy, k15},
    };
    // Every case uses the one fixture key that protect_secret created, so no case fails for a
    // missing key.
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(provider_.unprotect(c.value, c.entropy)), c.error) << c.what;
    }
}

// other_home holds a different key, drawn from its own counting source. The fixture's value
// therefore fails authentication there and reports AccountMismatch, not Unavailable.
TEST_F(KeyfileProviderTest, AnotherUsersKeyCannotOpenIt) {
    const SecureBytes sealed = protect_secret();
    TempDir other_home;
    CountingRandom other_random(0x01);
    LinuxUserKeyfileProvider other(other_home / "vault.json", other_home / "protection-key-v1",
                                   other_random);
    ASSERT_TRUE(other.protect(kSecret, kEntropy));  // makes its own key
    EXPECT_EQ(error_of(other.unprotect(sealed, kEntropy)), k16);
}

// An empty secret or empty entropy is refused before the key is needed, so no key file appears.
TEST_F(KeyfileProviderTest, ProtectRefusesEmptyInputWithoutCreatingTheKey) {
    const std::vector<std::uint8_t> empty;
    EXPECT_EQ(error_of(provider_.protect(empty, kEntropy)), k15);
    EXPECT_EQ(error_of(provider_.protect(kSecret, empty)), k15);
    EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(KeyfileProviderTest, UnprotectNeverCreatesTheKey) {
    // A well-formed value from another installation: only the key is missing.
    TempDir elsewhere;
    CountingRandom other_random(0x01);
    LinuxUserKeyfileProvider other(elsewhere / "vault.json", elsewhere / "protection-key-v1",
                                   other_random);
    // This value is sealed under a key in elsewhere. The fixture's provider has no key file, so
    // unprotect must report Unavailable without creating the folder or the file.
    auto sealed = other.protect(kSecret, kEntropy);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(error_of(provider_.unprotect(*sealed, kEntropy)), k15);
    EXPECT_FALSE(fs::exists(key_file()));
    EXPECT_FALSE(fs::exists(key_folder()));
}

// Each case resets config, seals a value under a freshly made good key, then swaps in one bad form
// of the key. Both protect and unprotect must refuse it with Unavailable and leave the bad entry
// as it was.
TEST_F(KeyfileProviderTest, UnusableKeyFilesAreRefusedAndKept) {
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"readable by the group", [&] { write_key_file(32, fs::perms(0640)); }},
        {"writable by others", [&] { write_key_file(32, fs::perms(0602)); }},
        {"31 bytes", [&] { write_key_file(31, fs::perms(0600)); }},
        {"33 bytes", [&] { write_key_file(33, fs::perms(0600)); }},
        {"empty", [&] { write_key_file(0, fs::perms(0600)); }},
        {"a symbolic link",
         [&] {
             // The link's target is a valid 32-byte key with mode 0600, so only the link itself
             // makes this case unusable.
             write_key_file(32, fs::perms(0600));
             fs::rename(key_file(), key_folder() / "real-key");
             fs::create_symlink(key_folder() / "real-key", key_file());
         }},
        {"a folder", [&] { fs::create_directories(key_file()); }},
    };
    for (const auto& c : cases) {
        // A value sealed under a good key first, so unprotect reaches the key.
        fs::remove_all(dir_ / "config");
        const SecureBytes sealed = protect_secret();
        fs::remove_all(dir_ / "config");
        c.make();
        // symlink_status does not follow links. The symlink case therefore checks the link itself,
        // and the folder case checks for the directory type.
        const auto before = fs::symlink_status(key_file()).type();
        EXPECT_EQ(error_of(provider_.protect(kSecret, kEntropy)), k15) << c.what;
        EXPECT_EQ(error_of(provider_.unprotect(sealed, kEntropy)), k15) << c.what;
        EXPECT_EQ(fs::symlink_status(key_file()).type(), before) << c.what << ": never replaced";
    }
}

TEST_F(KeyfileProviderTest, KeyFileOfAnotherOwnerIsRefused) {
    // Runs only as root, since chown to another owner otherwise fails.
    if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    const SecureBytes sealed = protect_secret();
    // After chown the file's owner no longer matches the effective uid 0, and both directions must
    // refuse it.
    ASSERT_EQ(::chown(key_file().c_str(), 12345, 12345), 0);
    EXPECT_EQ(error_of(provider_.unprotect(sealed, kEntropy)), k15);
    EXPECT_EQ(error_of(provider_.protect(kSecret, kEntropy)), k15);
}

TEST_F(KeyfileProviderTest, KeyFolderThatCannotBeCreated) {
    // A regular file sits where the key folder belongs, so creating the folder fails and protect
    // reports Unavailable.
    fs::create_directories(dir_ / "config");
    std::ofstream(key_folder()) << "a file where the folder belongs";
    EXPECT_EQ(error_of(provider_.protect(kSecret, kEntropy)), k15);
}

}  // namespace
}  // namespace ombrevale
