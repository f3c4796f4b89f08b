/*
 * Tests DisplayNameStore, which keeps one encrypted display-name label per wallet and device key
 * in a display-names-v1 folder beside the vault path. A write first verifies the server's signed
 * grant against the name and salt. Under a lock file, it then reuses or creates a 32-byte file key
 * protected by the provider. It seals the label with AES-256-GCM, bound to the label context and
 * the provider, and places the result through a temporary file. Reads take no lock: they unprotect
 * the key, open and parse the label and verify its grant again. The fixture reopens the stored
 * envelope as text so tests can change single members, reseal labels, or inject provider and write
 * faults.
 */
#include "server_auth/display_name_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/random.h"
#include "primitives/bytes.h"
#include "primitives/crypto/aes_gcm.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/json.h"
#include "server_auth/profile_name.h"
#include "support/dev_keys.h"
#include "support/fake_provider.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

namespace ombrevale::server_auth {
namespace {

namespace fs = std::filesystem;
using test::FakeProvider;

const std::string kSalt(64, 'a');
const std::string kOtherSalt(64, 'b');
constexpr std::int64_t kIssuedAt = 1700000000000;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Truncates or creates the file, then writes the text.
void put(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The names of the entries directly in the folder, used to prove that no temporary file remains.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Every fill gives the same byte, so that a test knows the temporary name.
class FixedRandom final : public RandomSource {
  public:
    void fill(std::span<std::uint8_t> out) override { std::fill(out.begin(), out.end(), 0x5a); }
};

PublicWalletInfo wallet(std::string id, std::string device_key) {
    PublicWalletInfo info;
    info.wallet_id = std::move(id);
    info.device_public_key = std::move(device_key);
    return info;
}

// The stored envelope as texts, so tests can change one member and write it back.
struct EnvelopeText {
    std::string version = "1";
    std::string provider;
    std::string wrapped;
    std::string nonce;
    std::string ciphertext;

    // Reads the envelope with the strict record reader, which requires all five members. version
    // is read as an 8-bit integer and turned back into text.
    static EnvelopeText parse(const std::string& text) {
        auto value = json::parse(text);
        EXPECT_TRUE(value);
        EnvelopeText e;
        std::uint8_t version = 0;
        EXPECT_TRUE(json::read_record(*value, json::stored_record("Envelope"),
                                      {{"version", json::kRequired, json::into(version)},
                                       {"provider", json::kRequired, json::into(e.provider)},
                                       {"wrapped", json::kRequired, json::into(e.wrapped)},
                                       {"nonce", json::kRequired, json::into(e.nonce)},
                                       {"ciphertext", json::kRequired, json::into(e.ciphertext)}}));
        e.version = std::to_string(version);
        return e;
    }
    // Writes the members in stored order with no spaces, so an unchanged envelope reproduces the
    // file text exactly. extra goes before the closing brace, which lets tests add or repeat a
    // member.
    std::string json(std::string_view extra = "") const {
        return "{\"version\":" + version + ",\"provider\":\"" + provider + "\",\"wrapped\":\"" +
               wrapped + "\",\"nonce\":\"" + nonce + "\",\"ciphertext\":\"" + ciphertext + "\"" +
               std::string(extra) + "}";
    }
    // The same five values as a JSON array in member order, a form the store also reads.
    std::string array() const {
        return "[" + version + ",\"" + provider + "\",\"" + wrapped + "\",\"" + nonce + "\",\"" +
               ciphertext + "\"]";
    }
};

// Base64 of the grant JSON and Base64 of its signature: the two texts a write receives.
struct SignedGrant {
    std::string payload;
    std::string signature;
};

class DisplayNameStoreTest : public ::testing::Test {
  protected:
    // Each test has its own temporary folder, so labels do not carry over between tests.
    const test::TempDir dir_;
    const fs::path vault_path_ = dir_ / "ombrevale-vault.json";
    // Shared with the store so tests can queue provider failures and outputs and count protect
    // calls.
    const std::shared_ptr<FakeProvider> provider_ = std::make_shared<FakeProvider>();
    OsRandom random_;
    const DisplayNameStore store_{vault_path_, provider_, random_};
    // Signs grants by default; its public half is the key the fixture passes to reads and writes.
    const crypto::Ed25519KeyPair server_a_ =
        crypto::Ed25519KeyPair::from_seed(*encoding::hex_decode(testing::kDevServerSeedAHex));
    const PublicWalletInfo wallet_ =
        wallet("0123456789abcdef0123456789ABCDEF", "device-public-key-1");

    std::span<const std::uint8_t> key_a() const { return server_a_.public_key(); }

    // The wallet service's grant of `name` under `salt` for `device_key`,
    // signed with `signer`.
    SignedGrant grant(std::string_view name, std::string_view salt = kSalt,
                      std::string_view device_key = "device-public-key-1",
                      std::int64_t issued_at = kIssuedAt,
                      const crypto::Ed25519KeyPair* signer = nullptr) const {
        // A name the rules reject has no commitment, so 64 zero characters are used instead. The
        // grant is still signed, which lets the store's own name check refuse it.
        const auto commitment = name_commitment(name, salt);
        const std::string commitment_text = commitment ? *commitment : std::string(64, '0');
        // The grant expires 15000 ms after issuedAt.
        const std::string json =
            "{\"domain\":\"OMBREVALE-PROFILE-NAME-GRANT-v1\",\"walletId\":\"srv-wallet-1\","
            "\"devicePublicKey\":\"" +
            std::string(device_key) + "\",\"proofHash\":\"" + std::string(64, 'c') +
            "\",\"nameCommitment\":\"" + commitment_text +
            "\",\"issuedAt\":" + std::to_string(issued_at) +
            ",\"expiresAt\":" + std::to_string(issued_at + 15000) +
            ",\"factor\":\"none\",\"mfaRequired\":false}";
        const auto& key = signer != nullptr ? *signer : server_a_;
        return {encoding::base64_encode(bytes_of(json)),
                encoding::base64_encode(key.sign(bytes_of(json)))};
    }

    Result<void> write(std::string_view name, const PublicWalletInfo& info,
                       const DisplayNameStore& store) const {
        // Signs for the wallet's own device key, so only the name, the wallet and the store vary
        // between calls.
        const SignedGrant g = grant(name, kSalt, info.device_public_key);
        return store.write(info, key_a(), name, kSalt, g.payload, g.signature);
    }
    Result<void> write(std::string_view name) const { return write(name, wallet_, store_); }
    Result<std::optional<std::string>> read() const { return store_.read(wallet_, key_a()); }
    // The stored name, or a text no test expects.
    std::string read_name() const {
        const auto name = read();
        if (!name) return "<error " + name.error().to_string() + ">";
        return name->value_or("<none>");
    }

    DisplayNamePaths paths(const PublicWalletInfo& info) const {
        // The paths derive from the label context; every wallet passed here must have one.
        auto p = DisplayNameStore::path(vault_path_, *label_context(info));
        EXPECT_TRUE(p);
        return *p;
    }
    DisplayNamePaths paths() const { return paths(wallet_); }
    EnvelopeText stored() const { return EnvelopeText::parse(contents(paths().label)); }

    // The wallet's file key, as the store would unprotect it.
    SecureBytes file_key(const EnvelopeText& e) const {
        // Unprotects the wrapped key with the label context bound in, as the store does, so the
        // test recovers the same 32 bytes.
        const auto key = provider_->unprotect(*encoding::base64_decode(e.wrapped),
                                              bytes_of(*label_context(wallet_)));
        EXPECT_TRUE(key);
        return *key;
    }
    // `e` with `plaintext` sealed in place of its label, as the store seals.
    EnvelopeText reseal(EnvelopeText e, std::string_view plaintext) const {
        // A fixed nonce of 7 followed by eleven zeros; each reseal is written once and then read.
        const std::array<std::uint8_t, 12> nonce{7};
        // The associated data joins the context and the provider name, so the sealed label opens
        // only for this wallet, device key and provider.
        const std::string aad = label_aad(*label_context(wallet_), e.provider);
        e.nonce = encoding::base64_encode(nonce);
        e.ciphertext = encoding::base64_encode(
            crypto::aes256_gcm_seal(file_key(e), nonce, bytes_of(plaintext), bytes_of(aad))
                .value());
        return e;
    }
    // The plaintext label: a JSON object with name, salt, payload and signature in this order.
    static std::string label_text(std::string_view name, std::string_view salt,
                                  const SignedGrant& g) {
        return "{\"name\":\"" + std::string(name) + "\",\"salt\":\"" + std::string(salt) +
               "\",\"payload\":\"" + g.payload + "\",\"signature\":\"" + g.signature + "\"}";
    }
};

// The error of a call expected to fail (a success is reported, and answers
// an error no test expects, so the test goes on without aborting).
template <class T>
SecurityError error_of(const Result<T>& result) {
    if (result) {
        ADD_FAILURE() << "expected a failure";
        return ErrorKind::NativeBoundaryUnavailable;
    }
    return result.error();
}

template <class T>
void expect_error(const Result<T>& result, ErrorKind kind) {
    const SecurityError error = error_of(result);
    EXPECT_EQ(error.kind(), kind) << error.to_string();
}

// ---- main paths ------------------------------------------------------------

TEST_F(DisplayNameStoreTest, ReadsNothingAndCreatesNothingWithoutALabel) {
    // A missing label reads as an empty optional rather than an error, and reading does not create
    // the folder.
    const auto name = read();
    ASSERT_TRUE(name);
    EXPECT_FALSE(name->has_value());
    EXPECT_FALSE(fs::exists(dir_ / "display-names-v1"));
}

TEST_F(DisplayNameStoreTest, WritesAndReadsBackTheName) {
    ASSERT_TRUE(write("Alice Martin"));
    EXPECT_EQ(read_name(), "Alice Martin");

    // A second write replaces the label.
    ASSERT_TRUE(write("Bob"));
    EXPECT_EQ(read_name(), "Bob");
}

TEST_F(DisplayNameStoreTest, KeepsItsFilesBesideTheVaultUnderTheContextDigest) {
    // The context is a tag line, then the wallet id with its letter case kept, then the device
    // key, joined by line feeds.
    const std::string context = *label_context(wallet_);
    EXPECT_EQ(context,
              "OMBREVALE-LOCAL-PROFILE-NAME-v1\n0123456789abcdef0123456789ABCDEF\n"
              "device-public-key-1");
    EXPECT_EQ(label_aad(context, "windows-dpapi-current-user-v1"),
              context + "\nwindows-dpapi-current-user-v1");

    ASSERT_TRUE(write("Alice"));
    // Label and lock files are named by the lowercase hex SHA-256 of that context.
    const std::string digest = encoding::hex_lower(crypto::sha256(context));
    const fs::path folder = dir_ / "display-names-v1";
    EXPECT_EQ(paths().folder, folder);
    EXPECT_EQ(paths().label, folder / (digest + ".json"));
    EXPECT_EQ(paths().lock, folder / (digest + ".lock"));
    // The lock file stays after the write; no temporary file is left.
    EXPECT_EQ(names_in(folder), (std::set<std::string>{digest + ".json", digest + ".lock"}));
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(DisplayNameStoreTest, WritesTheEnvelopeAndLabelCompactlyInMemberOrder) {
    ASSERT_TRUE(write("Alice"));
    const std::string text = contents(paths().label);
    const EnvelopeText e = stored();
    // The file holds exactly the compact envelope, with nothing after it.
    EXPECT_EQ(text, e.json());
    EXPECT_EQ(e.provider, "fake-protection-v1");
    EXPECT_EQ(file_key(e).size(), 32u);
    EXPECT_EQ(encoding::base64_decode(e.nonce)->size(), 12u);

    // Opening with the file key, the nonce and the context-plus-provider associated data yields
    // the label the store sealed.
    const auto plaintext = crypto::aes256_gcm_open(
        file_key(e), *encoding::base64_decode(e.nonce), *encoding::base64_decode(e.ciphertext),
        bytes_of(label_aad(*label_context(wallet_), e.provider)));
    ASSERT_TRUE(plaintext);
    const std::string label(plaintext->begin(), plaintext->end());
    EXPECT_EQ(label, label_text("Alice", kSalt, grant("Alice")));
}

TEST_F(DisplayNameStoreTest, LaterWritesKeepTheFileKeyAndTakeAFreshNonce) {
    ASSERT_TRUE(write("Alice"));
    // The wrapped key stays the same across writes, while each write draws a new nonce, so even
    // the same name gives a new ciphertext.
    const EnvelopeText first = stored();
    ASSERT_TRUE(write("Alice"));
    const EnvelopeText second = stored();
    EXPECT_EQ(first.wrapped, second.wrapped);
    EXPECT_NE(first.nonce, second.nonce);
    EXPECT_NE(first.ciphertext, second.ciphertext);
    EXPECT_EQ(provider_->protect_calls(), 1)
        << "the file key is protected once, at the first write";
}

TEST_F(DisplayNameStoreTest, ShowsALabelWhoseGrantExpiredLongAgo) {
    // Issued at 1000 ms, so its 15000 ms expiry is long past. Reading still shows the name, so the
    // grant's expiry is not enforced on read.
    const SignedGrant old = grant("Alice", kSalt, wallet_.device_public_key, 1000);
    ASSERT_TRUE(store_.write(wallet_, key_a(), "Alice", kSalt, old.payload, old.signature));
    EXPECT_EQ(read_name(), "Alice");
}

TEST_F(DisplayNameStoreTest, IgnoresAStaleTemporaryFile) {
    ASSERT_TRUE(write("Alice"));
    // A leftover temporary file with another random part changes neither reads nor later writes.
    put(paths().folder / (paths().label.stem().string() + "." + std::string(32, '0') + ".tmp"),
        "{half written");
    EXPECT_EQ(read_name(), "Alice");
    ASSERT_TRUE(write("Bob")) << "a stale temporary file of another name is left alone";
}

TEST_F(DisplayNameStoreTest, WorksBesideTheVaultStoresFileWithItsProvider) {
    // A store built from a VaultStore takes the vault's path and provider and reaches the same
    // files as the fixture's path-based store.
    auto vault = VaultStore::create(vault_path_, provider_);
    ASSERT_TRUE(vault);
    const DisplayNameStore store(*vault, random_);
    ASSERT_TRUE(write("Alice", wallet_, store));
    EXPECT_EQ(read_name(), "Alice") << "the same files as the path form";
    const auto name = store.read(wallet_, key_a());
    ASSERT_TRUE(name);
    EXPECT_EQ(name->value_or("<none>"), "Alice");
}

// ---- what a wallet and a vault path must be -----------------------------

TEST_F(DisplayNameStoreTest, RefusesWalletsWithoutALabelContext) {
    // A label context needs a 32-digit hex wallet id and a non-empty device key; the fixture's
    // mixed-case id shows that either letter case passes.
    const struct {
        const char* id;
        const char* device_key;
    } cases[] = {
        {"0123456789abcdef0123456789abcde", "device-public-key-1"},    // 31 digits
        {"0123456789abcdef0123456789abcdef0", "device-public-key-1"},  // 33 digits
        {"0123456789abcdef0123456789abcdeg", "device-public-key-1"},   // not hex
        {"0123456789abcdef0123456789abcdef", ""},                      // watch-only
    };
    for (const auto& c : cases) {
        const PublicWalletInfo info = wallet(c.id, c.device_key);
        SCOPED_TRACE(std::string(c.id) + " / " + c.device_key);
        EXPECT_EQ(error_of(label_context(info)), SecurityError(ErrorKind::InvalidSigningRequest));
        expect_error(store_.read(info, key_a()), ErrorKind::InvalidSigningRequest);
        const SignedGrant g = grant("Alice", kSalt, info.device_public_key);
        expect_error(store_.write(info, key_a(), "Alice", kSalt, g.payload, g.signature),
                     ErrorKind::InvalidSigningRequest);
    }
    // Every refusal comes before the folder is created.
    EXPECT_FALSE(fs::exists(dir_ / "display-names-v1"));
}

TEST_F(DisplayNameStoreTest, RefusesAVaultPathWithoutAFolder) {
    // A bare file name, the root, and a path ending in a separator have no parent folder to hold
    // the labels.
    for (const fs::path& vault_path :
         {fs::path("ombrevale-vault.json"), fs::path("/"), fs::path(dir_.path().string() + "/")}) {
        SCOPED_TRACE(vault_path.string());
        const DisplayNameStore store(vault_path, provider_, random_);
        expect_error(store.read(wallet_, key_a()), ErrorKind::InvalidSigningRequest);
        expect_error(write("Alice", wallet_, store), ErrorKind::InvalidSigningRequest);
    }
}

// ---- the label must verify --------------------------------------------------

TEST_F(DisplayNameStoreTest, RefusesToWriteALabelThatDoesNotVerify) {
    const auto other_key =
        crypto::Ed25519KeyPair::from_seed(*encoding::hex_decode(testing::kDevServerSeedBHex));
    const SignedGrant good = grant("Alice");
    // Each case breaks one binding: the signer, the device key in the grant, the name or salt
    // against the commitment, the salt's letter case, the name rules, the payload's Base64, or
    // which payload was signed.
    const struct {
        const char* what;
        std::string name;
        std::string salt;
        SignedGrant grant;
    } cases[] = {
        {"signed by another key", "Alice", kSalt,
         grant("Alice", kSalt, wallet_.device_public_key, kIssuedAt, &other_key)},
        {"for another device key", "Alice", kSalt, grant("Alice", kSalt, "device-public-key-2")},
        {"for another name", "Alicia", kSalt, good},
        {"with another salt", "Alice", kOtherSalt, good},
        {"salt in upper case", "Alice", std::string(64, 'A'), grant("Alice", std::string(64, 'A'))},
        {"name against the rules", "Alice!", kSalt, grant("Alice!")},
        {"payload not Base64", "Alice", kSalt, {good.payload + "=", good.signature}},
        {"signature of another payload", "Alice", kSalt, {good.payload, grant("Bob").signature}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_error(
            store_.write(wallet_, key_a(), c.name, c.salt, c.grant.payload, c.grant.signature),
            ErrorKind::InvalidSigningRequest);
    }
    EXPECT_FALSE(fs::exists(dir_ / "display-names-v1")) << "refused before any file work";
}

TEST_F(DisplayNameStoreTest, RefusesToReadALabelThatDoesNotVerify) {
    ASSERT_TRUE(write("Alice"));
    const EnvelopeText e = stored();
    const auto other_key =
        crypto::Ed25519KeyPair::from_seed(*encoding::hex_decode(testing::kDevServerSeedBHex));
    const struct {
        const char* what;
        std::string label;
    } cases[] = {
        {"another signer",
         label_text("Alice", kSalt,
                    grant("Alice", kSalt, "device-public-key-1", kIssuedAt, &other_key))},
        {"another device", label_text("Alice", kSalt, grant("Alice", kSalt, "device-key-2"))},
        {"another name", label_text("Mallory", kSalt, grant("Alice"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each bad label is sealed correctly with the real file key, so only the label's own
        // checks can refuse it.
        put(paths().label, reseal(e, c.label).json());
        expect_error(read(), ErrorKind::InvalidSigningRequest);
        // A label that no longer opens blocks writes.
        expect_error(write("Alice"), ErrorKind::InvalidSigningRequest);
    }
    // The same resealing with a good label reads, so the cases above failed on the label.
    put(paths().label, reseal(e, label_text("Alice", kSalt, grant("Alice"))).json());
    EXPECT_EQ(read_name(), "Alice");
}

TEST_F(DisplayNameStoreTest, RefusesALabelThatIsNotItsRecord) {
    ASSERT_TRUE(write("Alice"));
    const EnvelopeText e = stored();
    const SignedGrant g = grant("Alice");
    // Label decoding is strict: bad JSON and unknown, missing or mistyped members give
    // SerializationError, and the detail starts with the reader's message.
    const struct {
        const char* what;
        std::string label;
        const char* message;
    } cases[] = {
        {"not JSON", "Alice", "expected value at line 1 column 1"},
        {"extra member", label_text("Alice", kSalt, g).insert(1, "\"x\":\"y\","),
         "unknown field `x`, expected one of `name`, `salt`, `payload`, `signature`"},
        {"missing member", "{\"name\":\"Alice\",\"salt\":\"" + kSalt + "\"}",
         "missing field `payload`"},
        {"wrong type", "{\"name\":1}", "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(paths().label, reseal(e, c.label).json());
        const auto name = read();
        expect_error(name, ErrorKind::SerializationError);
        // rfind at position 0 checks that the detail starts with the message, leaving room for a
        // position after it.
        EXPECT_EQ(error_of(name).detail().rfind(c.message, 0), 0u) << error_of(name).detail();
    }
    // The four values in member order, without their names.
    const std::string array =
        "[\"Alice\",\"" + kSalt + "\",\"" + g.payload + "\",\"" + g.signature + "\"]";
    put(paths().label, reseal(e, array).json());
    EXPECT_EQ(read_name(), "Alice") << "the array form reads like the object";
}

// ---- the envelope -------------------------------------------------------------

TEST_F(DisplayNameStoreTest, RefusesEnvelopesItDidNotWrite) {
    ASSERT_TRUE(write("Alice"));
    const EnvelopeText good = stored();
    // Copies the good envelope and changes one member, so each case differs from a valid file in a
    // single way.
    auto with = [&](auto change) {
        EnvelopeText e = good;
        change(e);
        return e.json();
    };
    // One byte over each limit: the wrapped key may be at most 16384 bytes and the ciphertext at
    // most 8192.
    const std::vector<std::uint8_t> big_wrapped(16385, 1);
    const std::vector<std::uint8_t> big_ciphertext(8193, 1);
    // Flipping one bit makes authenticated opening fail.
    std::vector<std::uint8_t> flipped = *encoding::base64_decode(good.ciphertext);
    flipped[0] ^= 1;
    const std::vector<std::uint8_t> short_nonce(11, 0);
    // Parse faults give SerializationError, and well-formed envelopes with a wrong version,
    // provider, size or content give InvalidSigningRequest. Versions above 255 fail as parse
    // faults because the member is an 8-bit integer.
    const struct {
        const char* what;
        std::string text;
        ErrorKind kind;
    } cases[] = {
        {"not JSON", "{", ErrorKind::SerializationError},
        {"extra member", good.json(",\"extra\":1"), ErrorKind::SerializationError},
        {"missing member", "{\"version\":1}", ErrorKind::SerializationError},
        {"repeated member", good.json(",\"nonce\":\"" + good.nonce + "\""),
         ErrorKind::SerializationError},
        {"version beyond u8", with([](EnvelopeText& e) { e.version = "256"; }),
         ErrorKind::SerializationError},
        {"version 2", with([](EnvelopeText& e) { e.version = "2"; }),
         ErrorKind::InvalidSigningRequest},
        {"version 0", with([](EnvelopeText& e) { e.version = "0"; }),
         ErrorKind::InvalidSigningRequest},
        {"another provider",
         with([](EnvelopeText& e) { e.provider = "windows-dpapi-current-user-v1"; }),
         ErrorKind::InvalidSigningRequest},
        {"wrapped not Base64", with([](EnvelopeText& e) { e.wrapped += "A"; }),
         ErrorKind::InvalidSigningRequest},
        {"wrapped empty", with([](EnvelopeText& e) { e.wrapped.clear(); }),
         ErrorKind::InvalidSigningRequest},
        {"wrapped too long",
         with([&](EnvelopeText& e) { e.wrapped = encoding::base64_encode(big_wrapped); }),
         ErrorKind::InvalidSigningRequest},
        {"nonce of 11 bytes",
         with([&](EnvelopeText& e) { e.nonce = encoding::base64_encode(short_nonce); }),
         ErrorKind::InvalidSigningRequest},
        {"nonce not Base64", with([](EnvelopeText& e) { e.nonce = "!"; }),
         ErrorKind::InvalidSigningRequest},
        {"ciphertext too long",
         with([&](EnvelopeText& e) { e.ciphertext = encoding::base64_encode(big_ciphertext); }),
         ErrorKind::InvalidSigningRequest},
        {"ciphertext changed",
         with([&](EnvelopeText& e) { e.ciphertext = encoding::base64_encode(flipped); }),
         ErrorKind::InvalidSigningRequest},
        {"ciphertext empty", with([](EnvelopeText& e) { e.ciphertext.clear(); }),
         ErrorKind::InvalidSigningRequest},
        {"nonce changed", with([](EnvelopeText& e) {
             e.nonce = encoding::base64_encode(std::vector<std::uint8_t>(12, 9));
         }),
         ErrorKind::InvalidSigningRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        put(paths().label, c.text);
        expect_error(read(), c.kind);
        // A write fails with the same kind as the read and leaves the file byte for byte as it
        // was.
        expect_error(write("Bob"), c.kind);
        EXPECT_EQ(contents(paths().label), c.text) << "a write that fails changes nothing";
    }
}

TEST_F(DisplayNameStoreTest, ReportsTheReadersMessageForAnEnvelope) {
    ASSERT_TRUE(write("Alice"));
    put(paths().label, stored().json(",\"extra\":1"));
    const auto name = read();
    expect_error(name, ErrorKind::SerializationError);
    // The detail starts with the record reader's message, which lists the five allowed envelope
    // members.
    EXPECT_EQ(error_of(name).detail().rfind("unknown field `extra`, expected one of `version`, "
                                            "`provider`, `wrapped`, `nonce`, `ciphertext`",
                                            0),
              0u)
        << error_of(name).detail();
}

TEST_F(DisplayNameStoreTest, ReadsTheArrayFormOfTheEnvelope) {
    ASSERT_TRUE(write("Alice"));
    put(paths().label, stored().array());
    EXPECT_EQ(read_name(), "Alice");
}

TEST_F(DisplayNameStoreTest, RefusesASealedLabelOfMoreThan8192Bytes) {
    ASSERT_TRUE(write("Alice"));
    const EnvelopeText e = stored();
    const std::string label = label_text("Alice", kSalt, grant("Alice"));
    // Padding inside the JSON keeps the label valid; the tag adds 16 bytes.
    const std::string at_limit = label + std::string(8192 - 16 - label.size(), ' ');
    put(paths().label, reseal(e, at_limit).json());
    EXPECT_EQ(read_name(), "Alice");
    put(paths().label, reseal(e, at_limit + " ").json());
    expect_error(read(), ErrorKind::InvalidSigningRequest);
}

TEST_F(DisplayNameStoreTest, ReadsALabelFileOfAtMost65536Bytes) {
    ASSERT_TRUE(write("Alice"));
    const std::string text = stored().json();
    // Spaces after the envelope are accepted up to a file of exactly 65536 bytes; one byte more is
    // refused.
    put(paths().label, text + std::string(65536 - text.size(), ' '));
    EXPECT_EQ(read_name(), "Alice");

    put(paths().label, text + std::string(65537 - text.size(), ' '));
    expect_error(read(), ErrorKind::InvalidSigningRequest);
}

// ---- the provider -------------------------------------------------------------

TEST_F(DisplayNameStoreTest, RefusesToWorkWithoutAnAvailableProvider) {
    // A provider reporting itself unavailable and a null provider are both refused.
    FakeProvider::Options off;
    off.available = false;
    for (const auto& provider :
         {std::make_shared<FakeProvider>(off), std::shared_ptr<FakeProvider>()}) {
        const DisplayNameStore store(vault_path_, provider, random_);
        expect_error(write("Bob", wallet_, store), ErrorKind::InvalidSigningRequest);
        EXPECT_FALSE(fs::exists(dir_ / "display-names-v1")) << "refused before any file work";
    }
    ASSERT_TRUE(write("Alice"));
    for (const auto& provider :
         {std::make_shared<FakeProvider>(off), std::shared_ptr<FakeProvider>()}) {
        const DisplayNameStore store(vault_path_, provider, random_);
        expect_error(store.read(wallet_, key_a()), ErrorKind::InvalidSigningRequest);
        expect_error(write("Bob", wallet_, store), ErrorKind::InvalidSigningRequest);
    }
    // The failed attempts leave the earlier label readable through the fixture's store.
    EXPECT_EQ(read_name(), "Alice");
}

TEST_F(DisplayNameStoreTest, PassesTheProvidersErrorsOn) {
    ASSERT_TRUE(write("Alice"));
    // AccountMismatch from unprotect becomes DpapiAccountMismatch and Unavailable becomes
    // OsProtectionUnavailable; a 31-byte key is refused as not a 32-byte file key.
    provider_->fail_next_unprotect(ProtectionError::AccountMismatch);
    expect_error(read(), ErrorKind::DpapiAccountMismatch);
    provider_->fail_next_unprotect(ProtectionError::Unavailable);
    expect_error(write("Bob"), ErrorKind::OsProtectionUnavailable);
    provider_->next_unprotect_output(SecureBytes(31, 1));
    expect_error(read(), ErrorKind::InvalidSigningRequest);
    // Each queued fault or output applies to one call only, so the label reads again afterwards.
    EXPECT_EQ(read_name(), "Alice");
}

TEST_F(DisplayNameStoreTest, AFirstWriteThatCannotProtectItsKeyStoresNothing) {
    // When protecting the first key fails, no label is written.
    provider_->fail_next_protect(ProtectionError::Unavailable);
    expect_error(write("Alice"), ErrorKind::OsProtectionUnavailable);
    EXPECT_FALSE(fs::exists(paths().label));

    // A protected form that does not open again fails the check before writing.
    provider_->next_protect_output(SecureBytes{});
    expect_error(write("Alice"), ErrorKind::InvalidSigningRequest);
    provider_->fail_next_unprotect(ProtectionError::AccountMismatch);
    expect_error(write("Alice"), ErrorKind::DpapiAccountMismatch);
    EXPECT_FALSE(fs::exists(paths().label));
    // The lock file remains from these attempts even though no label was stored.
    EXPECT_TRUE(fs::exists(paths().lock));
}

TEST_F(DisplayNameStoreTest, ALabelCopiedOverAnotherWalletsOrDevicesFileDoesNotOpen) {
    // Same device key under another wallet id, and same wallet id with another device key; both
    // change the label context.
    const PublicWalletInfo other_wallet =
        wallet("fedcba9876543210fedcba9876543210", wallet_.device_public_key);
    const PublicWalletInfo other_device = wallet(wallet_.wallet_id, "device-public-key-2");
    ASSERT_TRUE(write("Alice"));
    for (const auto& other : {other_wallet, other_device}) {
        ASSERT_TRUE(write("Bob", other, store_));
        // The copied envelope's key was wrapped with the first context, so unprotecting it under
        // the other context fails.
        fs::copy_file(paths().label, paths(other).label, fs::copy_options::overwrite_existing);
        expect_error(store_.read(other, key_a()), ErrorKind::DpapiAccountMismatch);
    }
}

// ---- storage failures ------------------------------------------------------------

TEST_F(DisplayNameStoreTest, ReportsStorageFailuresWithTheSystemsError) {
    ASSERT_TRUE(write("Alice"));
    const DisplayNamePaths p = paths();

    // The label file cannot be opened.
    fs::remove(p.label);
    // With a directory at the label path, the store reports EINVAL on read and a storage error on
    // write.
    fs::create_directory(p.label);
    const auto name = read();
    expect_error(name, ErrorKind::StorageError);
    EXPECT_EQ(error_of(name).os_code(), EINVAL);
    expect_error(write("Bob"), ErrorKind::StorageError);
    fs::remove(p.label);

    // The lock file cannot be opened.
    fs::remove(p.lock);
    // With a directory at the lock path, opening the lock fails with EISDIR.
    fs::create_directory(p.lock);
    const auto locked = write("Bob");
    expect_error(locked, ErrorKind::StorageError);
    EXPECT_EQ(error_of(locked).os_code(), EISDIR);
    fs::remove(p.lock);

    // The folder cannot be created.
    fs::remove_all(p.folder);
    // A regular file where the folder should be gives ENOTDIR for both writes and reads.
    put(p.folder, "");
    const auto folder = write("Bob");
    expect_error(folder, ErrorKind::StorageError);
    EXPECT_EQ(error_of(folder).os_code(), ENOTDIR);
    const auto under_file = read();
    expect_error(under_file, ErrorKind::StorageError);
    EXPECT_EQ(error_of(under_file).os_code(), ENOTDIR);
}

TEST_F(DisplayNameStoreTest, AFailureAtAnyWriteStepKeepsTheStoredLabel) {
    ASSERT_TRUE(write("Alice"));
    const std::string before = contents(paths().label);
    // The injected hook fails each write step in turn with EIO.
    for (const WriteStep step : test::kAllWriteSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        test::FailAt fault(step);
        const DisplayNameStore store(vault_path_, provider_, random_, &fault);
        const auto written = write("Bob", wallet_, store);
        expect_error(written, ErrorKind::StorageError);
        EXPECT_EQ(error_of(written).os_code(), EIO);
        EXPECT_EQ(contents(paths().label), before);
        EXPECT_EQ(read_name(), "Alice");
        // Only the label and the lock file remain, so a failed step does not leave its temporary
        // file behind.
        EXPECT_EQ(names_in(paths().folder).size(), 2u) << "no temporary file is left";
    }
    // A first write that fails leaves no label at all.
    const PublicWalletInfo fresh = wallet("fedcba9876543210fedcba9876543210", "device-key-9");
    test::FailAt fault(WriteStep::Place);
    const DisplayNameStore store(vault_path_, provider_, random_, &fault);
    expect_error(write("Bob", fresh, store), ErrorKind::StorageError);
    const auto none = store_.read(fresh, key_a());
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
}

TEST_F(DisplayNameStoreTest, NeverWritesThroughAnExistingTemporaryFile) {
    FixedRandom fixed;
    const DisplayNameStore store(vault_path_, provider_, fixed);
    ASSERT_TRUE(write("Alice", wallet_, store));
    const std::string before = contents(paths().label);
    // The fixed source gives the same temporary name every time.
    std::string random_hex;
    // 0x5a in each of 16 bytes gives 32 hex characters, the random part of the temporary name.
    for (int i = 0; i < 16; ++i) random_hex += "5a";
    const fs::path temp =
        paths().folder / (paths().label.stem().string() + "." + random_hex + ".tmp");
    // The store creates its temporary file exclusively, so an existing file of that name makes the
    // write fail with EEXIST instead of overwriting it.
    put(temp, "someone else's");
    const auto written = write("Bob", wallet_, store);
    expect_error(written, ErrorKind::StorageError);
    EXPECT_EQ(error_of(written).os_code(), EEXIST);
    EXPECT_EQ(contents(temp), "someone else's");
    EXPECT_EQ(contents(paths().label), before);
}

// ---- the lock file -------------------------------------------------------------

TEST_F(DisplayNameStoreTest, AWriteFailsWhileAnotherDescriptorHoldsTheLock) {
    ASSERT_TRUE(write("Alice"));
    const std::string before = contents(paths().label);
    {
        // The lock is held until the block ends. A write in the meantime is refused without
        // waiting, while reads go on.
        auto held = FileLock::try_acquire(paths().lock);
        ASSERT_TRUE(held);
        expect_error(write("Bob"), ErrorKind::InvalidSigningRequest);
        EXPECT_EQ(contents(paths().label), before);
        EXPECT_EQ(read_name(), "Alice") << "reads take no lock";
    }
    // Leaving the block released the lock, so this write succeeds.
    ASSERT_TRUE(write("Bob"));
    EXPECT_EQ(read_name(), "Bob");
}

TEST_F(DisplayNameStoreTest, AWriteFailsWhileAnotherProcessHoldsTheLock) {
    ASSERT_TRUE(write("Alice"));
    const std::string before = contents(paths().label);
    // Two pipes: the child reports whether it took the lock, then blocks reading until the parent
    // lets it go.
    int to_parent[2];
    int to_child[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    ASSERT_EQ(::pipe(to_child), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Take the lock as another writer would, report, hold it until told.
        auto lock = FileLock::try_acquire(paths().lock);
        const char status = lock ? 'L' : 'F';
        char go = 0;
        // Exit status 2 marks a pipe failure, 1 a failed lock and 0 a held lock.
        if (::write(to_parent[1], &status, 1) != 1 || ::read(to_child[0], &go, 1) != 1) _exit(2);
        // _exit ends the child without running atexit handlers or static destructors inherited
        // from the test process.
        _exit(lock ? 0 : 1);
    }
    char status = 0;
    ASSERT_EQ(::read(to_parent[0], &status, 1), 1);
    ASSERT_EQ(status, 'L');
    // The child holds the lock, so this write is refused and the label is untouched.
    expect_error(write("Bob"), ErrorKind::InvalidSigningRequest);
    EXPECT_EQ(contents(paths().label), before);

    // Releases the child; its exit closes its descriptors and frees the lock.
    ASSERT_EQ(::write(to_child[1], "x", 1), 1);
    int wait_status = 0;
    ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
    for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) ::close(fd);

    ASSERT_TRUE(write("Bob")) << "the other process's exit released the lock";
    EXPECT_EQ(read_name(), "Bob");
}

}  // namespace
}  // namespace ombrevale::server_auth
