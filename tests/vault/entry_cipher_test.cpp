/*
 * Tests the sealing and opening of one wallet entry secret. seal_entry_secret encrypts a plaintext
 * under a password and a wallet id, and can also wrap a key with an operating-system protection
 * provider; open_entry_secret reverses this from a SealedSecretView. The fixture seals two entries
 * once per suite, one with a provider-protected key and one with the password alone. The tests
 * copy, damage and reopen these entries against differently configured FakeProviders to pin which
 * ErrorKind each failure reports. A death test repeats a seal and an open in a fresh process while
 * OpenSSL allocations fail, and a last test pins the associated-data string.
 */
#include "vault/entry_cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/random.h"
#include "primitives/bytes.h"
#include "primitives/encoding/base64.h"
#include "support/fake_provider.h"
#include "support/openssl_faults.h"

namespace ombrevale {
namespace {

using test::FakeProvider;

constexpr std::string_view kWalletId = "00112233445566778899aabbccddeeff";
// Differs from kWalletId so that an entry can be opened under an id it was not sealed with.
constexpr std::string_view kOtherWalletId = "ffeeddccbbaa99887766554433221100";
// At 21 characters this is long enough to seal, while the 11-character "elevenchars" used below is
// refused.
constexpr std::string_view kPassword = "correct horse battery";
constexpr std::string_view kPlaintext = R"({"mnemonic":"abandon ...","device":"x"})";
// The id the fake provider reports; an entry sealed through it carries this as its
// protection_provider mark.
constexpr std::string_view kFakeId = "fake-protection-v1";

// Here available decides whether the provider can protect a key at all, and password_only decides
// whether it accepts entries sealed without one; the opening table relies on both.
FakeProvider::Options provider_options(bool available, bool password_only = false,
                                       std::string id = std::string(kFakeId)) {
    FakeProvider::Options options;
    options.id = std::move(id);
    options.available = available;
    options.password_only = password_only;
    return options;
}

// The wallet id is chosen separately from the sealed members, so an entry can be opened as though
// it had moved to another id; the protected key is set only when the entry has one, otherwise the
// view keeps std::nullopt.
SealedSecretView view_of(const SealedSecret& sealed, std::string_view wallet_id = kWalletId) {
    SealedSecretView view{wallet_id,         sealed.salt,  sealed.nonce,
                          sealed.ciphertext, std::nullopt, sealed.protection_provider};
    if (sealed.os_protected_key) view.os_protected_key = *sealed.os_protected_key;
    return view;
}

// One entry sealed with an operating-system key and one sealed with the
// password alone, made once: every seal and open costs an Argon2id run.
class EntryCipher : public ::testing::Test {
  protected:
    // Sealing through an available provider yields the protected entry, and sealing through an
    // unavailable one yields the password-only entry; both copies live on the heap until
    // TearDownTestSuite.
    static void SetUpTestSuite() {
        OsRandom random;
        FakeProvider available(provider_options(true));
        FakeProvider unavailable(provider_options(false));
        protected_entry_ = new SealedSecret(
            *seal_entry_secret(bytes_of(kPlaintext), kPassword, kWalletId, available, random));
        password_only_entry_ = new SealedSecret(
            *seal_entry_secret(bytes_of(kPlaintext), kPassword, kWalletId, unavailable, random));
    }
    static void TearDownTestSuite() {
        delete protected_entry_;
        delete password_only_entry_;
    }

    static SealedSecret* protected_entry_;
    static SealedSecret* password_only_entry_;
};

SealedSecret* EntryCipher::protected_entry_ = nullptr;
SealedSecret* EntryCipher::password_only_entry_ = nullptr;

TEST_F(EntryCipher, SealedMembersHaveTheirSizesAndMarks) {
    for (const SealedSecret* sealed : {protected_entry_, password_only_entry_}) {
        // Salt 16 bytes and nonce 12 bytes; the ciphertext is the plaintext plus a 16-byte tag, so
        // the 39-byte kPlaintext gives 55 bytes.
        EXPECT_EQ(encoding::base64_decode(sealed->salt)->size(), 16u);
        EXPECT_EQ(encoding::base64_decode(sealed->nonce)->size(), 12u);
        EXPECT_EQ(encoding::base64_decode(sealed->ciphertext)->size(), kPlaintext.size() + 16);
    }
    EXPECT_EQ(protected_entry_->protection_provider, kFakeId);
    ASSERT_TRUE(protected_entry_->os_protected_key);
    EXPECT_TRUE(encoding::base64_decode(*protected_entry_->os_protected_key));
    // Without an operating-system key the entry must carry the one mark
    // under which it can be opened again.
    EXPECT_EQ(password_only_entry_->protection_provider, "password-only-test-v1");
    EXPECT_FALSE(password_only_entry_->os_protected_key);
}

// The protected key is bound to the wallet id: unprotecting it under the other id fails with
// AccountMismatch rather than yielding a key.
TEST_F(EntryCipher, ProtectsTheMaskedKeyBoundToTheWalletId) {
    FakeProvider provider(provider_options(true));
    const auto protected_key = encoding::base64_decode(*protected_entry_->os_protected_key);
    EXPECT_TRUE(provider.unprotect(*protected_key, bytes_of(kWalletId)));
    auto other = provider.unprotect(*protected_key, bytes_of(kOtherWalletId));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), ProtectionError::AccountMismatch);
}

// Each seal draws a fresh salt, nonce and key, so even the same plaintext, password and id give
// entirely different members.
TEST_F(EntryCipher, TwoSealsOfTheSameSecretShareNothing) {
    OsRandom random;
    FakeProvider provider(provider_options(true));
    auto again = seal_entry_secret(bytes_of(kPlaintext), kPassword, kWalletId, provider, random);
    ASSERT_TRUE(again);
    EXPECT_NE(again->salt, protected_entry_->salt);
    EXPECT_NE(again->nonce, protected_entry_->nonce);
    EXPECT_NE(again->ciphertext, protected_entry_->ciphertext);
    EXPECT_NE(again->os_protected_key, protected_entry_->os_protected_key);
}

TEST_F(EntryCipher, SealRefusals) {
    OsRandom random;
    FakeProvider provider(provider_options(true));
    auto short_password =
        seal_entry_secret(bytes_of(kPlaintext), "elevenchars", kWalletId, provider, random);
    ASSERT_FALSE(short_password);
    EXPECT_EQ(short_password.error().kind(), ErrorKind::PasswordTooShort);
    // The short password is refused before the provider is ever asked to protect anything.
    EXPECT_EQ(provider.protect_calls(), 0);

    provider.fail_next_protect(ProtectionError::AccountMismatch);
    auto refused = seal_entry_secret(bytes_of(kPlaintext), kPassword, kWalletId, provider, random);
    ASSERT_FALSE(refused);
    // A provider's AccountMismatch during sealing surfaces as DpapiAccountMismatch.
    EXPECT_EQ(refused.error().kind(), ErrorKind::DpapiAccountMismatch);

    // Nothing could ever open an entry whose protected key is empty.
    provider.next_protect_output(SecureBytes());
    auto empty = seal_entry_secret(bytes_of(kPlaintext), kPassword, kWalletId, provider, random);
    ASSERT_FALSE(empty);
    // A provider that returns an empty protected key is treated as unavailable, so the seal fails
    // instead of storing an entry that could never be opened.
    EXPECT_EQ(empty.error().kind(), ErrorKind::OsProtectionUnavailable);
}

// The key choice of an opened entry against every provider situation, and
// the damage the checks before and after it must catch.
TEST_F(EntryCipher, OpeningTable) {
    struct Case {
        std::string name;
        bool use_protected_entry;
        FakeProvider::Options provider;
        // Applied to a copy of the fixture entry before it is opened.
        std::function<void(SealedSecret&)> edit;    // damage to the stored members
        // Runs on the fresh provider before the open, queuing one failure or one forced output.
        std::function<void(FakeProvider&)> script;  // scripted provider answers
        std::string password;
        std::string_view wallet_id;
        std::optional<ErrorKind> error;  // none: opens to the plaintext
    };
    // No-op edit and no-op script for the cases that need neither.
    const auto none = [](SealedSecret&) {};
    const auto quiet = [](FakeProvider&) {};
    const std::string pw(kPassword);
    // The first ten cases open the protected entry and the rest open the password-only one. Note
    // how one kind of damage maps to different errors: a protected key that is not Base64, or that
    // unprotects to 31 bytes, fails authentication, while a bad salt, nonce or ciphertext encoding
    // is an unsupported format. An 11-character password is only an authentication failure on
    // opening, and a moved id shows as DpapiAccountMismatch with a protected key but as an
    // authentication failure without one.
    const std::vector<Case> cases = {
        {"os key, same provider", true, provider_options(true), none, quiet, pw, kWalletId, {}},
        {"os key, provider unavailable", true, provider_options(false), none, quiet, pw, kWalletId,
         ErrorKind::OsProtectionUnavailable},
        {"os key, another provider", true, provider_options(true, false, "other-v1"), none, quiet,
         pw, kWalletId, ErrorKind::UnsupportedVaultFormat},
        {"os key marked password-only", true, provider_options(true),
         [](SealedSecret& s) { s.protection_provider = "password-only-test-v1"; }, quiet, pw,
         kWalletId, ErrorKind::UnsupportedVaultFormat},
        {"os key not Base64", true, provider_options(true),
         [](SealedSecret& s) { s.os_protected_key = "not base64!"; }, quiet, pw, kWalletId,
         ErrorKind::VaultAuthenticationFailed},
        {"unprotect refused for this account", true, provider_options(true), none,
         [](FakeProvider& p) { p.fail_next_unprotect(ProtectionError::AccountMismatch); }, pw,
         kWalletId, ErrorKind::DpapiAccountMismatch},
        {"unprotect fails otherwise", true, provider_options(true), none,
         [](FakeProvider& p) { p.fail_next_unprotect(ProtectionError::Unavailable); }, pw,
         kWalletId, ErrorKind::OsProtectionUnavailable},
        {"unprotect gives 31 bytes", true, provider_options(true), none,
         [](FakeProvider& p) { p.next_unprotect_output(SecureBytes(31, 7)); }, pw, kWalletId,
         ErrorKind::VaultAuthenticationFailed},
        {"os key, wrong password", true, provider_options(true), none, quiet, "wrong horse battery",
         kWalletId, ErrorKind::VaultAuthenticationFailed},
        {"os key, entry moved to another id", true, provider_options(true), none, quiet, pw,
         kOtherWalletId, ErrorKind::DpapiAccountMismatch},
        {"password-only, provider allows it",
         false,
         provider_options(true, true),
         none,
         quiet,
         pw,
         kWalletId,
         {}},
        {"password-only, provider forbids it", false, provider_options(true, false), none, quiet,
         pw, kWalletId, ErrorKind::OsProtectionUnavailable},
        {"no os key, other mark, provider allows", false, provider_options(true, true),
         [](SealedSecret& s) { s.protection_provider = std::string(kFakeId); }, quiet, pw,
         kWalletId, ErrorKind::OsProtectionUnavailable},
        {"password-only, provider unavailable",
         false,
         provider_options(false),
         none,
         quiet,
         pw,
         kWalletId,
         {}},
        {"no os key, other mark, provider unavailable", false, provider_options(false),
         [](SealedSecret& s) { s.protection_provider = "windows-dpapi-current-user-v1"; }, quiet,
         pw, kWalletId, ErrorKind::UnsupportedVaultFormat},
        {"password-only, wrong password", false, provider_options(false), none, quiet,
         "wrong horse battery", kWalletId, ErrorKind::VaultAuthenticationFailed},
        {"password-only, 11-character password", false, provider_options(false), none, quiet,
         "elevenchars", kWalletId, ErrorKind::VaultAuthenticationFailed},
        {"password-only, entry moved to another id", false, provider_options(false), none, quiet,
         pw, kOtherWalletId, ErrorKind::VaultAuthenticationFailed},
        {"altered ciphertext", false, provider_options(false),
         [](SealedSecret& s) { s.ciphertext[5] = s.ciphertext[5] == 'A' ? 'B' : 'A'; }, quiet, pw,
         kWalletId, ErrorKind::VaultAuthenticationFailed},
        {"ciphertext shorter than the tag", false, provider_options(false),
         [](SealedSecret& s) { s.ciphertext = "AAZVRsSQDkrRNFaUTI1="; }, quiet, pw, kWalletId,
         ErrorKind::VaultAuthenticationFailed},
        {"empty ciphertext", false, provider_options(false),
         [](SealedSecret& s) { s.ciphertext.clear(); }, quiet, pw, kWalletId,
         ErrorKind::VaultAuthenticationFailed},
        {"salt of 15 bytes", false, provider_options(false),
         [](SealedSecret& s) { s.salt = encoding::base64_encode(std::vector<std::uint8_t>(15)); },
         quiet, pw, kWalletId, ErrorKind::UnsupportedVaultFormat},
        {"salt without padding", false, provider_options(false),
         [](SealedSecret& s) { s.salt.pop_back(); }, quiet, pw, kWalletId,
         ErrorKind::UnsupportedVaultFormat},
        {"nonce of 16 bytes", false, provider_options(false),
         [](SealedSecret& s) { s.nonce = encoding::base64_encode(std::vector<std::uint8_t>(16)); },
         quiet, pw, kWalletId, ErrorKind::UnsupportedVaultFormat},
        {"ciphertext not Base64", false, provider_options(false),
         [](SealedSecret& s) { s.ciphertext += "*"; }, quiet, pw, kWalletId,
         ErrorKind::UnsupportedVaultFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies the shared entry, so that one case's damage never reaches the next.
        SealedSecret sealed = c.use_protected_entry ? *protected_entry_ : *password_only_entry_;
        c.edit(sealed);
        // A new provider for each case, so a scripted answer cannot carry over.
        FakeProvider provider(c.provider);
        c.script(provider);
        auto opened = open_entry_secret(view_of(sealed, c.wallet_id), c.password, provider);
        if (!c.error) {
            // On success the decrypted bytes must equal the plaintext exactly.
            ASSERT_TRUE(opened) << opened.error().to_string();
            EXPECT_EQ(std::string(opened->begin(), opened->end()), kPlaintext);
        } else {
            ASSERT_FALSE(opened);
            // Only the kind is compared; the display text is printed to help diagnose a mismatch.
            EXPECT_EQ(opened.error().kind(), *c.error) << opened.error().to_string();
        }
    }
}

// Seals and opens an entry while no cipher can be set up: both answer
// "cryptographic operation failed", and the open is not mistaken for a wrong
// password. 0 when both did.
int entry_cipher_without_memory() {
    // Prints which step went wrong and yields exit code 1.
    const auto failed = [](const char* what) {
        std::fputs(what, stderr);
        return 1;
    };
    // Routing must be in place before OpenSSL's first allocation, so this fails if anything in the
    // process has already allocated through it.
    if (!test::route_openssl_allocations()) return failed("OpenSSL allocated before the test");
    OsRandom random;
    FakeProvider password_only(provider_options(false));
    // Made while OpenSSL can start up, which it does once per process.
    const auto entry =
        seal_entry_secret(bytes_of(kPlaintext), kPassword, kWalletId, password_only, random);
    if (!entry) return failed("seal before the faults");

    // From here until the end of the function, every OpenSSL allocation fails.
    const test::OpenSslAllocationsFail no_memory;
    const auto sealed =
        seal_entry_secret(bytes_of(kPlaintext), kPassword, kWalletId, password_only, random);
    if (sealed || sealed.error().to_string() != "cryptographic operation failed")
        return failed("seal");
    // This opens a valid entry with the right password, so any answer other than the
    // crypto-failure text, such as an authentication failure, fails the check.
    const auto opened = open_entry_secret(view_of(*entry), kPassword, password_only);
    if (opened || opened.error().to_string() != "cryptographic operation failed")
        return failed("open");
    return 0;
}

// Runs in a fresh child process, because allocation routing and OpenSSL's one-time start-up are
// per process; the child exits with the function's result and must exit with 0.
TEST(EntryCipherFaults, ACipherThatCannotBeSetUpIsACryptoFailure) {
    const test::FreshProcessDeathTests fresh_process;
    EXPECT_EXIT(std::exit(entry_cipher_without_memory()), ::testing::ExitedWithCode(0), "");
}

TEST(VaultAssociatedData, IsTheSuiteColonAndTheIdentifier) {
    const std::string aad = vault_associated_data(kWalletId);
    EXPECT_EQ(aad, "OMBREVALE-NATIVE-VAULT-v1:00112233445566778899aabbccddeeff");
    // 25 characters of suite name, one colon and the 32-character id give 58.
    EXPECT_EQ(aad.size(), 58u);
}

}  // namespace
}  // namespace ombrevale
