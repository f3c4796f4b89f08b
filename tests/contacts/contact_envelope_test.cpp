/*
 * Checks the sealing of a contact book. contact_scope builds a newline-joined text from a fixed
 * tag, the wallet's id and device key, and the server wallet id. mask_contact_key XORs a 32-byte
 * key with an HMAC-SHA256 of the device seed over that scope. The protection provider wraps the
 * masked key, and AES-256-GCM seals the book JSON with contact_aad(scope, revision, provider) as
 * associated data. seal_plaintext repeats these steps by hand. Tests check the envelope fields,
 * reuse of a stored key, which checks run before any unprotect call, what changes stop an envelope
 * from opening, and the envelope's JSON forms.
 */
#include "contacts/contact_envelope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contacts/contact_samples.h"
#include "platform/random.h"
#include "primitives/bytes.h"
#include "primitives/crypto/aes_gcm.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "support/fake_provider.h"

namespace ombrevale::contacts {
namespace {

using ombrevale::test::FakeProvider;
using test::kServerWalletId;
using test::sample_contact;
using test::SampleWallet;

// 64 hex digits; envelopes whose revision has 63 digits or a non-hex digit are refused.
const std::string kRevision(64, 'a');

Book sample_book(std::string_view revision = kRevision) {
    Book book;
    book.contacts.push_back(sample_contact(1));
    book.contacts.push_back(sample_contact(2));
    book.revision = SecureString(revision);
    return book;
}

TEST(ContactScope, JoinsTagWalletDeviceKeyAndServerWallet) {
    const SampleWallet wallet;
    const auto scope = contact_scope(wallet.view(), kServerWalletId);
    ASSERT_TRUE(scope);
    // The third line is a 64-character field taken from the sample wallet.
    EXPECT_EQ(*scope, "OMBREVALE-LOCAL-CONTACTS-v2\n0123456789abcdef0123456789abcdef\n" +
                          std::string(64, '2') + "\n" + std::string(kServerWalletId));
}

TEST(ContactScope, KeepsTheServerWalletIdsLetterCase) {
    const SampleWallet wallet;
    // The server id is kept as given, so upper-casing it gives a different scope; the "any other
    // binding" test relies on this.
    std::string upper(kServerWalletId);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto lower_scope = contact_scope(wallet.view(), kServerWalletId);
    const auto upper_scope = contact_scope(wallet.view(), upper);
    ASSERT_TRUE(lower_scope);
    ASSERT_TRUE(upper_scope);
    EXPECT_NE(*lower_scope, *upper_scope);
    EXPECT_TRUE(upper_scope->ends_with(upper));
}

TEST(ContactScope, RefusesMalformedIdentifiers) {
    SampleWallet wallet;
    // These cases move a dash, drop a digit and add a non-hex digit, and each is refused.
    EXPECT_FALSE(contact_scope(wallet.view(), "5f0c8a2e1b3d-4c5e-8f90-a1b2c3d4e5f6x"));
    EXPECT_FALSE(contact_scope(wallet.view(), "5f0c8a2e-1b3d-4c5e-8f90-a1b2c3d4e5f"));
    EXPECT_FALSE(contact_scope(wallet.view(), "5f0c8a2e-1b3d-4c5e-8f90-a1b2c3d4e5fg"));
    // The wallet id must be 32 hex digits; upper case passes, while 31 digits fails with
    // Unavailable.
    wallet.wallet_id = "0123456789ABCDEF0123456789ABCDEF";
    EXPECT_TRUE(contact_scope(wallet.view(), kServerWalletId));
    wallet.wallet_id = "0123456789abcdef0123456789abcde";
    const auto short_id = contact_scope(wallet.view(), kServerWalletId);
    ASSERT_FALSE(short_id);
    EXPECT_EQ(short_id.error(), ContactError::Unavailable);
    wallet.wallet_id = "0123456789abcdef0123456789abcdeg";
    EXPECT_FALSE(contact_scope(wallet.view(), kServerWalletId));
}

TEST(MaskContactKey, XorsTheHmacOfTheDeviceSeedAndIsItsOwnInverse) {
    const SampleWallet wallet;
    const std::string scope = *contact_scope(wallet.view(), kServerWalletId);
    // An all-zero key makes the masked result equal to the mask itself, so it can be compared with
    // the HMAC directly.
    std::vector<std::uint8_t> key(32, 0);
    ASSERT_TRUE(mask_contact_key(wallet.view(), scope, key));
    // The tag's zero byte is part of the message.
    std::string message("OMBREVALE-CONTACTS-KEY-MASK-v2");
    message.push_back('\0');
    message += scope;
    const SecureBytes expected = crypto::hmac_sha256(wallet.seed, bytes_of(message));
    EXPECT_TRUE(std::equal(key.begin(), key.end(), expected.begin(), expected.end()));
    // XOR is its own inverse, so masking a second time restores the zeros.
    ASSERT_TRUE(mask_contact_key(wallet.view(), scope, key));
    EXPECT_EQ(key, std::vector<std::uint8_t>(32, 0));
}

TEST(MaskContactKey, RefusesOtherLengthsAndLeavesThemUnchanged) {
    const SampleWallet wallet;
    // Only 32-byte keys are masked; other sizes fail with Unavailable and leave the buffer as it
    // was.
    for (std::size_t size : {0u, 31u, 33u}) {
        std::vector<std::uint8_t> key(size, 7);
        const auto masked = mask_contact_key(wallet.view(), "scope", key);
        ASSERT_FALSE(masked);
        EXPECT_EQ(masked.error(), ContactError::Unavailable);
        EXPECT_EQ(key, std::vector<std::uint8_t>(size, 7));
    }
}

TEST(ContactAad, JoinsScopeRevisionAndProvider) {
    // The parts are joined raw, so a newline inside the scope is kept as it is.
    EXPECT_EQ(contact_aad("s\nt", "rev", "prov"), "s\nt\nrev\nprov");
}

// Seals with a fake provider; one sealed envelope serves the opening tests.
class ContactSealing : public ::testing::Test {
  protected:
    // wallet_ is declared before scope_, so it is already built when the scope is derived from it.
    ContactSealing() : scope_(*contact_scope(wallet_.view(), kServerWalletId)) {}

    Envelope seal(const Book& book, const Envelope* stored = nullptr) {
        auto envelope =
            encrypt_contact_book(provider_, wallet_.view(), scope_, book, stored, random_);
        EXPECT_TRUE(envelope);
        return *envelope;
    }

    Expected<Book, ContactError> open(const Envelope& envelope) {
        return decrypt_contact_book(provider_, wallet_.view(), scope_, envelope);
    }

    // An envelope around any plaintext, sealed with a chosen book key the
    // way the store does it, for books the sealing side would never write.
    Envelope seal_plaintext(std::string_view plaintext, std::string_view revision) {
        // A fixed book key is masked, and the masked copy is wrapped by the provider with the
        // scope as context, the same steps the opening side undoes.
        SecureBytes key(32, 0x33);
        SecureBytes masked = key;
        EXPECT_TRUE(mask_contact_key(wallet_.view(), scope_, masked));
        const auto wrapped = provider_.protect(masked, bytes_of(scope_));
        EXPECT_TRUE(wrapped);
        // A fixed nonce is acceptable here because each of these envelopes is only opened once.
        const std::vector<std::uint8_t> nonce(12, 9);
        const auto sealed = crypto::aes256_gcm_seal(
            key, nonce, bytes_of(plaintext),
            bytes_of(contact_aad(scope_, revision, provider_.provider_id())));
        Envelope envelope;
        envelope.provider = std::string(provider_.provider_id());
        envelope.revision = std::string(revision);
        envelope.wrapped = encoding::base64_encode(*wrapped);
        envelope.nonce = encoding::base64_encode(nonce);
        envelope.ciphertext = encoding::base64_encode(sealed.value());
        return envelope;
    }

    SampleWallet wallet_;
    std::string scope_;
    FakeProvider provider_;
    OsRandom random_;
};

TEST_F(ContactSealing, OpensToTheSealedBook) {
    const Book book = sample_book();
    const Envelope envelope = seal(book);
    // Sealing writes version 2, the provider's id, the book's revision and a 12-byte nonce.
    EXPECT_EQ(envelope.version, 2u);
    EXPECT_EQ(envelope.provider, provider_.provider_id());
    EXPECT_EQ(envelope.revision, kRevision);
    EXPECT_EQ(encoding::base64_decode(envelope.nonce)->size(), 12u);
    const auto opened = open(envelope);
    ASSERT_TRUE(opened);
    EXPECT_EQ(write_book_json(*opened).view(), write_book_json(book).view());
}

TEST_F(ContactSealing, ReusesTheStoredKeyWithAFreshNonce) {
    const Envelope first = seal(sample_book());
    const Envelope second = seal(sample_book(), &first);
    // Only the first seal calls protect; the second reuses the wrapped key, and its new nonce
    // alone makes the ciphertext differ.
    EXPECT_EQ(second.wrapped, first.wrapped);
    EXPECT_NE(second.nonce, first.nonce);
    EXPECT_NE(second.ciphertext, first.ciphertext);
    EXPECT_EQ(provider_.protect_calls(), 1);
    EXPECT_TRUE(open(second));
}

TEST_F(ContactSealing, RefusesABookWithoutRevisionOrTooLong) {
    Book unrevised = sample_book();
    unrevised.revision.reset();
    // A missing revision fails with Unavailable, while a book whose JSON would exceed
    // kMaxBookJsonBytes fails with Invalid; neither reaches protect.
    const auto no_revision =
        encrypt_contact_book(provider_, wallet_.view(), scope_, unrevised, nullptr, random_);
    ASSERT_FALSE(no_revision);
    EXPECT_EQ(no_revision.error(), ContactError::Unavailable);

    Book huge = sample_book();
    huge.contacts[0].name = SecureString(std::string(kMaxBookJsonBytes, 'n'));
    const auto too_long =
        encrypt_contact_book(provider_, wallet_.view(), scope_, huge, nullptr, random_);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error(), ContactError::Invalid);
    EXPECT_EQ(provider_.protect_calls(), 0);
}

// Provider errors, a 31-byte unwrapped key and a wrapped field that is not valid Base64 each stop
// sealing or opening.
TEST_F(ContactSealing, ProviderFailuresAreUnavailable) {
    provider_.fail_next_protect(ProtectionError::Unavailable);
    const auto refused =
        encrypt_contact_book(provider_, wallet_.view(), scope_, sample_book(), nullptr, random_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ContactError::Unavailable);

    const Envelope stored = seal(sample_book());
    provider_.fail_next_unprotect(ProtectionError::AccountMismatch);
    EXPECT_FALSE(
        encrypt_contact_book(provider_, wallet_.view(), scope_, sample_book(), &stored, random_));
    provider_.next_unprotect_output(SecureBytes(31, 1));
    EXPECT_FALSE(open(stored));
    Envelope undecodable = stored;
    undecodable.wrapped = "!";
    EXPECT_FALSE(encrypt_contact_book(provider_, wallet_.view(), scope_, sample_book(),
                                      &undecodable, random_));
}

// A provider id that differs from the envelope's, or an unavailable provider, is refused before
// unprotect is called.
TEST_F(ContactSealing, ChangedProviderFailsBeforeAnyUnprotect) {
    const Envelope envelope = seal(sample_book());
    FakeProvider::Options other_options;
    other_options.id = "other-protection-v1";
    FakeProvider other(other_options);
    EXPECT_FALSE(decrypt_contact_book(other, wallet_.view(), scope_, envelope));
    EXPECT_EQ(other.unprotect_calls(), 0);

    Envelope renamed = envelope;
    renamed.provider = "other-protection-v1";
    EXPECT_FALSE(open(renamed));
    EXPECT_EQ(provider_.unprotect_calls(), 0);

    FakeProvider::Options unavailable_options;
    unavailable_options.available = false;
    FakeProvider unavailable(unavailable_options);
    EXPECT_FALSE(decrypt_contact_book(unavailable, wallet_.view(), scope_, envelope));
    EXPECT_EQ(unavailable.unprotect_calls(), 0);
}

TEST_F(ContactSealing, MalformedMembersFailBeforeAnyUnprotect) {
    const Envelope good = seal(sample_book());
    struct Case {
        const char* label;
        void (*change)(Envelope&);
    };
    const Case cases[] = {
        {"version 1", [](Envelope& e) { e.version = 1; }},
        {"version 3", [](Envelope& e) { e.version = 3; }},
        {"revision of 63 digits", [](Envelope& e) { e.revision.pop_back(); }},
        {"revision not hex", [](Envelope& e) { e.revision[0] = 'g'; }},
        {"wrapped empty", [](Envelope& e) { e.wrapped = ""; }},
        {"wrapped of 16385 bytes",
         [](Envelope& e) {
             // 16385 is 2^14 + 1 bytes.
             e.wrapped = encoding::base64_encode(std::vector<std::uint8_t>(16385));
         }},
        {"wrapped not canonical Base64", [](Envelope& e) { e.wrapped += "="; }},
        {"nonce of 11 bytes",
         [](Envelope& e) { e.nonce = encoding::base64_encode(std::vector<std::uint8_t>(11)); }},
        {"nonce of 13 bytes",
         [](Envelope& e) { e.nonce = encoding::base64_encode(std::vector<std::uint8_t>(13)); }},
        {"ciphertext of 1048593 bytes",
         [](Envelope& e) {
             // 1048593 is one byte more than 2^20 + 16, a 1 MiB plaintext plus the 16-byte GCM
             // tag.
             e.ciphertext = encoding::base64_encode(std::vector<std::uint8_t>(1048593));
         }},
        {"ciphertext not Base64", [](Envelope& e) { e.ciphertext = "a b"; }},
    };
    for (const Case& c : cases) {
        Envelope envelope = good;
        c.change(envelope);
        const auto opened = open(envelope);
        ASSERT_FALSE(opened) << c.label;
        EXPECT_EQ(opened.error(), ContactError::Unavailable) << c.label;
    }
    // Every malformed field is caught before the provider is asked to unwrap.
    EXPECT_EQ(provider_.unprotect_calls(), 0);
}

TEST_F(ContactSealing, AnyOtherBindingDoesNotOpen) {
    const Envelope good = seal(sample_book());

    Envelope other_revision = good;
    other_revision.revision[5] = 'b';  // the ciphertext is intact, the associated data is not
    EXPECT_FALSE(open(other_revision));

    Envelope upper_revision = good;
    // The revision is compared byte for byte, so changing only its letter case also breaks the
    // associated data.
    upper_revision.revision[0] = 'A';
    EXPECT_FALSE(open(upper_revision));

    Envelope damaged = good;
    auto sealed = *encoding::base64_decode(damaged.ciphertext);
    // Flipping one ciphertext bit makes the GCM tag check fail.
    sealed[0] ^= 1;
    damaged.ciphertext = encoding::base64_encode(sealed);
    EXPECT_FALSE(open(damaged));

    std::string upper_id(kServerWalletId);
    for (char& c : upper_id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An upper-cased server id gives a different scope, and so a different mask and different
    // associated data.
    const std::string other_scope = *contact_scope(wallet_.view(), upper_id);
    EXPECT_FALSE(decrypt_contact_book(provider_, wallet_.view(), other_scope, good));

    SampleWallet other_device = wallet_;
    // A different seed gives a different mask, so unmasking the unwrapped key yields the wrong
    // book key.
    other_device.seed[0] ^= 1;
    EXPECT_FALSE(decrypt_contact_book(provider_, other_device.view(), scope_, good));
}

TEST_F(ContactSealing, OpenedPlaintextMustBeAValidBookOfTheSameRevision) {
    const std::string other_revision(64, 'b');
    Book book = sample_book(other_revision);
    // The revision inside the plaintext must match the envelope's, even though decryption
    // succeeds.
    EXPECT_FALSE(open(seal_plaintext(write_book_json(book).view(), kRevision)));

    book.revision = SecureString(kRevision);
    EXPECT_TRUE(open(seal_plaintext(write_book_json(book).view(), kRevision)));

    // After decryption the book must also pass validate_contacts; a repeated name makes it fail.
    book.contacts[1].name = book.contacts[0].name;  // breaks a rule
    EXPECT_FALSE(open(seal_plaintext(write_book_json(book).view(), kRevision)));

    // A null revision, and text that is not JSON, are both refused after decryption.
    EXPECT_FALSE(open(seal_plaintext(R"({"contacts":[],"revision":null})", kRevision)));
    EXPECT_FALSE(open(seal_plaintext("not json", kRevision)));
    // The stored revision may be in upper case, as long as both agree.
    const std::string upper(64, 'A');
    EXPECT_TRUE(open(seal_plaintext(R"({"contacts":[],"revision":")" + upper + "\"}", upper)));
}

TEST(EnvelopeJson, WritesCompactlyAndReadsBack) {
    Envelope envelope;
    envelope.provider = "p";
    envelope.revision = "r";
    envelope.wrapped = "w";
    envelope.nonce = "n";
    envelope.ciphertext = "c";
    // Version is not set here yet is written as 2, and the members follow a fixed order.
    const std::string text = write_envelope_json(envelope);
    EXPECT_EQ(
        text,
        R"({"version":2,"provider":"p","revision":"r","wrapped":"w","nonce":"n","ciphertext":"c"})");
    const auto read = read_envelope_json(bytes_of(text));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, envelope);

    // The array form lists the six values in the same order as the object form.
    const auto array = read_envelope_json(bytes_of(R"([2,"p","r","w","n","c"])"));
    ASSERT_TRUE(array);
    EXPECT_EQ(*array, envelope);
}

TEST(EnvelopeJson, RefusesUnknownMissingRepeatedAndMistypedMembers) {
    // Refused: an unknown member, a missing member, a repeated member, a version given as a
    // string, a float or a negative number, a null provider, arrays of five or seven elements, and
    // a bare string.
    const char* refused[] = {
        R"({"version":2,"provider":"p","revision":"r","wrapped":"w","nonce":"n","ciphertext":"c","x":1})",
        R"({"version":2,"provider":"p","revision":"r","wrapped":"w","nonce":"n"})",
        R"({"version":2,"version":2,"provider":"p","revision":"r","wrapped":"w","nonce":"n","ciphertext":"c"})",
        R"({"version":"2","provider":"p","revision":"r","wrapped":"w","nonce":"n","ciphertext":"c"})",
        R"({"version":2.0,"provider":"p","revision":"r","wrapped":"w","nonce":"n","ciphertext":"c"})",
        R"({"version":-2,"provider":"p","revision":"r","wrapped":"w","nonce":"n","ciphertext":"c"})",
        R"({"version":2,"provider":null,"revision":"r","wrapped":"w","nonce":"n","ciphertext":"c"})",
        R"([2,"p","r","w","n"])",
        R"([2,"p","r","w","n","c","x"])",
        R"("envelope")",
    };
    for (const char* text : refused) EXPECT_FALSE(read_envelope_json(bytes_of(text))) << text;
}

}  // namespace
}  // namespace ombrevale::contacts
