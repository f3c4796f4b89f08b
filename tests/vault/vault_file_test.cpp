// The vault file: its records' JSON forms, load and save.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/files.h"
#include "primitives/encoding/base64.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"
#include "vault/vault_records.h"
#include "vault/vault_store.h"
#include "vault/vault_test_support.h"

namespace ombrevale {
namespace {

using test::file_bytes;
using test::TempDir;
using test::write_bytes;

constexpr std::string_view kId = "00112233445566778899aabbccddeeff";
// The Argon2id parameters the loader accepts; changing any one of the memory, iteration or
// parallelism values tested below is refused as UnsupportedVaultFormat.
constexpr std::string_view kKdf =
    R"({"name":"Argon2id","memory_kib":65536,"iterations":3,"parallelism":1})";
constexpr std::string_view kSuite = "OMBREVALE-NATIVE-VAULT-v1";

// Gives only the id, the keys, the protocol version and the suite; the other public members are
// left out so that they take their defaults, which the save test below writes back in full.
std::string public_json(std::string_view id = kId) {
    return R"({"wallet_id":")" + std::string(id) +
           R"(","wallet_identity_public_key":"","transaction_public_key":"",)"
           R"("device_public_key":"","ombrevale_address":"","bitcoin_test_account":"",)"
           R"("protocol_version":1,"crypto_suite":"S"})";
}

// An entry with empty salt and nonce and no ciphertext, protected key or provider mark; extra is
// inserted just before the closing brace, so it must start with a comma.
std::string entry_json(std::string_view extra = "") {
    return R"({"wallet_id":")" + std::string(kId) + R"(","public":)" + public_json() +
           R"(,"salt":"","nonce":"")" + std::string(extra) + "}";
}

// Every part is inserted verbatim, so a case can substitute malformed JSON for any one of them;
// tail follows the wallets array and must start with a comma.
std::string vault_json(std::string_view version = "1", std::string_view suite = kSuite,
                       std::string_view kdf = kKdf, std::string_view wallets = "[]",
                       std::string_view tail = "") {
    return R"({"version":)" + std::string(version) + R"(,"crypto_suite":")" + std::string(suite) +
           R"(","kdf":)" + std::string(kdf) + R"(,"wallets":)" + std::string(wallets) +
           std::string(tail) + "}";
}

// The exact compact bytes that an empty vault serializes to, security member included.
constexpr std::string_view kEmptyVaultText =
    R"({"version":1,"crypto_suite":"OMBREVALE-NATIVE-VAULT-v1","kdf":{"name":"Argon2id",)"
    R"("memory_kib":65536,"iterations":3,"parallelism":1},"wallets":[],)"
    R"("security":{"auto_lock_by_wallet":{}}})";

class VaultFileLoad : public ::testing::Test {
  protected:
    std::filesystem::path path() const { return dir_ / "ombrevale-vault.json"; }
    // Replaces the file with the given text and loads it back.
    Result<VaultFile> load_text(std::string_view text) {
        write_bytes(path(), text);
        return VaultStore::load(path());
    }
    TempDir dir_;
};

TEST_F(VaultFileLoad, AbsentFileIsTheEmptyVaultAndCreatesNothing) {
    auto file = VaultStore::load(path());
    ASSERT_TRUE(file);
    EXPECT_EQ(vault_file_json(*file), kEmptyVaultText);
    // Loading an absent file leaves the folder exactly as it was.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    // A missing folder above is just as absent.
    EXPECT_TRUE(VaultStore::load(dir_ / "missing" / "ombrevale-vault.json"));
}

// Whatever cannot be reached or read is a storage error, never an empty
// vault: the next save would otherwise replace every stored wallet.
TEST_F(VaultFileLoad, UnreadableFileIsAStorageError) {
    write_bytes(dir_ / "plain-file", "x");
    std::filesystem::create_directory(dir_ / "folder");
    write_bytes(dir_ / "real.json", vault_json());
    std::filesystem::create_symlink(dir_ / "real.json", dir_ / "link.json");
    const std::filesystem::path cases[] = {
        dir_ / "plain-file" / "ombrevale-vault.json",  // ENOTDIR
        dir_ / "folder",                               // not a regular file
        dir_ / "link.json",                            // links are not followed
    };
    for (const auto& p : cases) {
        auto file = VaultStore::load(p);
        ASSERT_FALSE(file) << p;
        EXPECT_EQ(file.error().kind(), ErrorKind::StorageError) << p;
        // The display text of every storage error starts with this prefix.
        EXPECT_EQ(file.error().to_string().rfind("storage error: ", 0), 0u);
    }
}

// A vault holds small entries; a file far beyond that is refused as a
// storage error before it is read, sparse ones (no disk space, any length)
// included, instead of exhausting memory.
TEST_F(VaultFileLoad, FileOverTheSizeCapIsAStorageErrorBeforeItIsRead) {
    // 64 MiB, i.e. 67108864 bytes.
    constexpr std::uint64_t kCap = 64ull * 1024 * 1024;
    struct Case {
        std::string name;
        std::uint64_t size;
        ErrorKind error;
    };
    const Case cases[] = {
        {"exactly the cap (read, then not JSON)", kCap, ErrorKind::SerializationError},
        {"one byte over the cap", kCap + 1, ErrorKind::StorageError},
        {"a terabyte", 1ull << 40, ErrorKind::StorageError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first lets O_EXCL create it fresh for each case.
        std::filesystem::remove(path());
        const int fd = ::open(path().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate extends the file without writing any data, so even the terabyte case uses no
        // real disk space.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.size)), 0);
        ::close(fd);
        auto file = VaultStore::load(path());
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().kind(), c.error) << file.error().to_string();
    }
}

TEST_F(VaultFileLoad, FormatTable) {
    struct Case {
        std::string name;
        std::string text;
        std::optional<ErrorKind> error;  // none: loads
        std::string message;             // expected display text, when given
    };
    const std::string entry = entry_json();
    // Versions 0 and 2 are unsupported formats, but 256, -1 and 1.0 do not fit the version's type
    // and are serialization errors; the same holds for a memory value beyond 32 bits. Records may
    // also appear as positional arrays: four elements are accepted, with the remaining members
    // taking their defaults, while three are refused. An auto-lock value may be a plain text or an
    // object holding the variant name with null.
    const std::vector<Case> cases = {
        {"zero bytes", "", ErrorKind::SerializationError,
         "serialization error: EOF while parsing a value at line 1 column 0"},
        {"whitespace only", " \n", ErrorKind::SerializationError, ""},
        {"not JSON", "vault", ErrorKind::SerializationError, ""},
        {"trailing characters", vault_json() + " x", ErrorKind::SerializationError, ""},
        {"trailing whitespace", vault_json() + " \n\t", {}, ""},
        {"empty object", "{}", ErrorKind::SerializationError,
         "serialization error: missing field `version` at line 1 column 2"},
        {"a number", "5", ErrorKind::SerializationError,
         "serialization error: invalid type: integer `5`, expected struct VaultFile at line 1 "
         "column 1"},
        {"version 2", vault_json("2"), ErrorKind::UnsupportedVaultFormat,
         "vault format is unsupported"},
        {"version 0", vault_json("0"), ErrorKind::UnsupportedVaultFormat, ""},
        {"version 256", vault_json("256"), ErrorKind::SerializationError,
         "serialization error: invalid value: integer `256`, expected u8 at line 1 column 14"},
        {"version -1", vault_json("-1"), ErrorKind::SerializationError, ""},
        {"version 1.0", vault_json("1.0"), ErrorKind::SerializationError, ""},
        {"suite in lower case", vault_json("1", "ombrevale-native-vault-v1"),
         ErrorKind::UnsupportedVaultFormat, ""},
        {"suite with a blank", vault_json("1", "OMBREVALE-NATIVE-VAULT-v1 "),
         ErrorKind::UnsupportedVaultFormat, ""},
        {"kdf name in lower case",
         vault_json("1", kSuite,
                    R"({"name":"argon2id","memory_kib":65536,"iterations":3,"parallelism":1})"),
         ErrorKind::UnsupportedVaultFormat, ""},
        {"memory 65535",
         vault_json("1", kSuite,
                    R"({"name":"Argon2id","memory_kib":65535,"iterations":3,"parallelism":1})"),
         ErrorKind::UnsupportedVaultFormat, ""},
        {"iterations 4",
         vault_json("1", kSuite,
                    R"({"name":"Argon2id","memory_kib":65536,"iterations":4,"parallelism":1})"),
         ErrorKind::UnsupportedVaultFormat, ""},
        {"parallelism 2",
         vault_json("1", kSuite,
                    R"({"name":"Argon2id","memory_kib":65536,"iterations":3,"parallelism":2})"),
         ErrorKind::UnsupportedVaultFormat, ""},
        {"memory beyond 32 bits",
         vault_json(
             "1", kSuite,
             R"({"name":"Argon2id","memory_kib":4294967296,"iterations":3,"parallelism":1})"),
         ErrorKind::SerializationError, ""},
        {"kdf member missing",
         vault_json("1", kSuite, R"({"name":"Argon2id","memory_kib":65536,"iterations":3})"),
         ErrorKind::SerializationError, ""},
        {"kdf as a short array", vault_json("1", kSuite, R"(["Argon2id",65536,3])"),
         ErrorKind::SerializationError, "expected struct KdfMetadata with 4 elements"},
        {"kdf as a text", vault_json("1", kSuite, R"("Argon2id")"), ErrorKind::SerializationError,
         "expected struct KdfMetadata"},
        {"kdf as an array", vault_json("1", kSuite, R"(["Argon2id",65536,3,1])"), {}, ""},
        {"duplicate version", R"({"version":1,)" + vault_json().substr(1),
         ErrorKind::SerializationError, "duplicate field `version`"},
        {"wallets as an object", vault_json("1", kSuite, kKdf, "{}"), ErrorKind::SerializationError,
         "expected a sequence"},
        {"wallets missing",
         R"({"version":1,"crypto_suite":"OMBREVALE-NATIVE-VAULT-v1","kdf":)" + std::string(kKdf) +
             "}",
         ErrorKind::SerializationError, "missing field `wallets`"},
        {"file as an array of four",
         R"([1,"OMBREVALE-NATIVE-VAULT-v1",)" + std::string(kKdf) + ",[]]",
         {},
         ""},
        {"file as an array of three",
         R"([1,"OMBREVALE-NATIVE-VAULT-v1",)" + std::string(kKdf) + "]",
         ErrorKind::SerializationError,
         "invalid length 3, expected struct VaultFile with 5 elements"},
        {"entry as a text", vault_json("1", kSuite, kKdf, R"(["x"])"),
         ErrorKind::SerializationError, "expected struct VaultEntry"},
        {"entry as an array of four",
         vault_json("1", kSuite, kKdf,
                    "[[\"" + std::string(kId) + "\"," + public_json() + R"(,"",""]])"),
         {},
         ""},
        {"entry as an array of three",
         vault_json("1", kSuite, kKdf,
                    "[[\"" + std::string(kId) + "\"," + public_json() + R"(,""]])"),
         ErrorKind::SerializationError,
         "invalid length 3, expected struct VaultEntry with 7 elements"},
        {"entry without salt",
         vault_json("1", kSuite, kKdf,
                    R"([{"wallet_id":"x","public":)" + public_json() + R"(,"nonce":""}])"),
         ErrorKind::SerializationError, "missing field `salt`"},
        {"entry with a numeric protected key",
         vault_json("1", kSuite, kKdf, "[" + entry_json(R"(,"os_protected_key":5)") + "]"),
         ErrorKind::SerializationError, ""},
        {"entry with a description lacking its suite",
         vault_json("1", kSuite, kKdf,
                    R"([{"wallet_id":"x","public":{"wallet_id":"x"},"salt":"","nonce":""}])"),
         ErrorKind::SerializationError, "missing field"},
        {"security as a text", vault_json("1", kSuite, kKdf, "[]", R"(,"security":"x")"),
         ErrorKind::SerializationError, "expected struct VaultSecuritySettings"},
        {"security null", vault_json("1", kSuite, kKdf, "[]", R"(,"security":null)"),
         ErrorKind::SerializationError, "expected struct VaultSecuritySettings"},
        {"auto-lock text unknown",
         vault_json("1", kSuite, kKdf, "[]", R"(,"security":{"auto_lock_by_wallet":{"a":"2h"}})"),
         ErrorKind::SerializationError, "unknown variant `2h`"},
        {"auto-lock as a unit object",
         vault_json("1", kSuite, kKdf, "[]",
                    R"(,"security":{"auto_lock_by_wallet":{"a":{"1h":null}}})"),
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = load_text(c.text);
        if (!c.error) {
            EXPECT_TRUE(file) << file.error().to_string();
            continue;
        }
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().kind(), *c.error) << file.error().to_string();
        const std::string shown = file.error().to_string();
        // An empty message skips the text check and compares only the kind.
        if (!c.message.empty()) {
            // A message that starts with the prefix, or that equals the whole text, must match
            // exactly; any other message need only appear inside the text, e.g. "duplicate field
            // `version`".
            if (c.message.rfind("serialization error: ", 0) == 0 || c.message == shown) {
                EXPECT_EQ(shown, c.message);
            } else {
                EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
            }
        }
    }
}

TEST_F(VaultFileLoad, MissingMembersTakeTheirDefaults) {
    auto file = load_text(vault_json("1", kSuite, kKdf, "[" + entry_json() + "]"));
    ASSERT_TRUE(file) << file.error().to_string();
    EXPECT_TRUE(file->security.auto_lock_by_wallet.empty());
    ASSERT_EQ(file->wallets.size(), 1u);
    const VaultEntry& entry = file->wallets[0];
    EXPECT_EQ(entry.wallet_id, kId);
    EXPECT_EQ(entry.ciphertext, "");
    EXPECT_FALSE(entry.os_protected_key);
    // An entry without a provider mark is read as password-only.
    EXPECT_EQ(entry.protection_provider, "password-only-test-v1");

    // A null protected key reads the same as an absent one.
    auto with_null = load_text(
        vault_json("1", kSuite, kKdf, "[" + entry_json(R"(,"os_protected_key":null)") + "]"));
    ASSERT_TRUE(with_null);
    EXPECT_FALSE(with_null->wallets[0].os_protected_key);
}

// Repeated keys in the auto-lock map are not an error, unlike a repeated struct field: the later
// value replaces the earlier one.
TEST_F(VaultFileLoad, RepeatedAutoLockKeyKeepsItsLastValue) {
    auto file = load_text(vault_json(
        "1", kSuite, kKdf, "[]", R"(,"security":{"auto_lock_by_wallet":{"a":"1h","a":"30m"}})"));
    ASSERT_TRUE(file) << file.error().to_string();
    EXPECT_EQ(file->security.auto_lock_by_wallet.at("a"), AutoLockPolicy::Minutes30);
}

// On the next save, unknown members at every level are dropped, the public description is written
// with its defaults filled in, and the unit-object form {"30m":null} is written as plain "30m".
TEST_F(VaultFileLoad, ExtraMembersAreDroppedAndAutoLockKeysSortedOnTheNextSave) {
    const std::string text = vault_json(
        "1", kSuite,
        R"({"name":"Argon2id","memory_kib":65536,"extra":[1,{"a":null}],"iterations":3,"parallelism":1})",
        "[" + entry_json(R"(,"note":"x")") + "]",
        R"(,"security":{"auto_lock_by_wallet":{"b":"1h","\u00e9":"never","B":"15m","a":{"30m":null}}},"more":true)");
    auto file = load_text(text);
    ASSERT_TRUE(file) << file.error().to_string();
    ASSERT_TRUE(VaultStore::save(path(), *file));
    // Keys come out in byte order: "B" (0x42) before "a" (0x61) before "b" (0x62) before "é" (0xC3
    // 0xA9).
    const std::string expected =
        R"({"version":1,"crypto_suite":"OMBREVALE-NATIVE-VAULT-v1","kdf":{"name":"Argon2id",)"
        R"("memory_kib":65536,"iterations":3,"parallelism":1},"wallets":[{"wallet_id":")" +
        std::string(kId) + R"(","public":{"wallet_id":")" + std::string(kId) +
        R"(","wallet_name":"Ombrevale Wallet","wallet_identity_public_key":"",)"
        R"("transaction_public_key":"","device_public_key":"","ombrevale_address":"",)"
        R"("bitcoin_test_account":"","protocol_version":1,"crypto_suite":"S",)"
        R"("backup_verified":false,"wallet_kind":"full","capabilities":{"can_unlock":true,)"
        R"("can_sign":true,"can_authenticate":true,"can_bind_server":true,"can_withdraw":true},)"
        R"("watch_only_source":null,"watch_only_format":null,"watch_only_network":null},)"
        R"("salt":"","nonce":"","ciphertext":"","os_protected_key":null,)"
        R"("protection_provider":"password-only-test-v1"}],"security":{"auto_lock_by_wallet":)"
        "{\"B\":\"15m\",\"a\":\"30m\",\"b\":\"1h\",\"\xc3\xa9\":\"never\"}}}";
    EXPECT_EQ(file_bytes(path()), expected);
}

TEST(VaultFileJson, EmptyVaultIsWrittenCompactlyInMemberOrder) {
    EXPECT_EQ(vault_file_json(VaultFile::empty()), kEmptyVaultText);
}

class VaultFileSave : public ::testing::Test {
  protected:
    std::filesystem::path path() const { return dir_ / "ombrevale-vault.json"; }
    TempDir dir_;
};

// Records the folder's names at the moment of the rename.
class PlaceWatcher final : public WriteFaults {
  public:
    // Only lists names and never fails a step.
    explicit PlaceWatcher(std::filesystem::path folder) : folder_(std::move(folder)) {}
    // The names are captured at the Place step, so they show what sits next to the vault just
    // before the rename.
    int before(WriteStep step) override {
        if (step == WriteStep::Place) {
            for (const auto& e : std::filesystem::directory_iterator(folder_)) {
                names.push_back(e.path().filename().string());
            }
        }
        // Returning 0 lets every step go ahead.
        return 0;
    }
    std::vector<std::string> names;

  private:
    std::filesystem::path folder_;
};

TEST_F(VaultFileSave, CreatesPrivateFoldersAndFileThroughTheTemporaryName) {
    // A mask of 0 makes the modes checked below come from the save code alone.
    const mode_t old_mask = ::umask(0);
    const auto nested = dir_ / "a" / "b" / "ombrevale-vault.json";
    PlaceWatcher watcher(nested.parent_path());
    const auto saved = VaultStore::save(nested, VaultFile::empty(), &watcher);
    ::umask(old_mask);
    ASSERT_TRUE(saved) << saved.error().to_string();
    // At the rename: the lock file and one temporary file of a random name.
    std::sort(watcher.names.begin(), watcher.names.end());
    ASSERT_EQ(watcher.names.size(), 2u);
    // The temporary name is the vault name, 32 random hex digits and ".tmp".
    EXPECT_TRUE(std::regex_match(watcher.names[0],
                                 std::regex(R"(ombrevale-vault\.json\.[0-9a-f]{32}\.tmp)")))
        << watcher.names[0];
    EXPECT_EQ(watcher.names[1], "ombrevale-vault.json.lock");
    // Both folders created along the way, parent and grandparent of the vault, must be private to
    // the owner.
    for (const auto& folder : {dir_ / "a", dir_ / "a" / "b"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    // The vault and its lock file must both be readable and writable by the owner alone.
    for (const auto& file : {nested, dir_ / "a" / "b" / "ombrevale-vault.json.lock"}) {
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    EXPECT_EQ(file_bytes(nested), kEmptyVaultText);
    // No temporary file remains.
    EXPECT_EQ(test::folder_names(nested.parent_path()), test::kVaultAndLock);
}

TEST_F(VaultFileSave, RefusesAPathWithoutFileName) {
    // A path ending in a separator has no file name to write.
    auto saved = VaultStore::save(dir_.path() / "", VaultFile::empty());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), ErrorKind::InvalidVaultPath);
}

TEST_F(VaultFileSave, FolderThatCannotBeCreatedIsAStorageError) {
    write_bytes(dir_ / "plain-file", "x");
    // The parent folder cannot be created because a regular file already holds its name.
    auto saved = VaultStore::save(dir_ / "plain-file" / "ombrevale-vault.json", VaultFile::empty());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), ErrorKind::StorageError);
}

// A failure at any step of the write leaves the previous vault whole and
// readable, and no temporary file behind.
TEST_F(VaultFileSave, FailureAtEachStepKeepsThePreviousVault) {
    VaultFile previous = VaultFile::empty();
    // The previous vault holds an entry for "a" and the next one does not, so a reload shows which
    // one is on disk.
    previous.security.auto_lock_by_wallet["a"] = AutoLockPolicy::Hour1;
    ASSERT_TRUE(VaultStore::save(path(), previous));
    const auto before = file_bytes(path());
    VaultFile next = VaultFile::empty();
    next.security.auto_lock_by_wallet["b"] = AutoLockPolicy::Never;
    // Each of Create, Write, Flush and Place fails once, with ENOSPC.
    for (WriteStep step : test::kAllWriteSteps) {
        SCOPED_TRACE(static_cast<int>(step));
        test::FailAt fault(step, ENOSPC);
        auto saved = VaultStore::save(path(), next, &fault);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind(), ErrorKind::StorageError);
        // The failed save must leave the previous bytes untouched and remove its temporary file.
        EXPECT_EQ(file_bytes(path()), before);
        EXPECT_EQ(test::folder_names(dir_.path()), test::kVaultAndLock);
        auto reloaded = VaultStore::load(path());
        ASSERT_TRUE(reloaded);
        // The old vault must still load, with its "a" policy intact.
        EXPECT_EQ(reloaded->security.auto_lock_by_wallet.count("a"), 1u);
    }
}

// A save never writes through a fixed temporary name: a FIFO there (which
// would block the writer, or swallow the vault) or a hard link to another
// file (which the write would overwrite) stays as it was.
TEST_F(VaultFileSave, FilesAtTheOldTemporaryNameAreLeftAlone) {
    // Reassigned for each case; old_temp captures it by reference and so always names the current
    // case's folder.
    std::filesystem::path folder;  // one per case
    const auto old_temp = [&] { return folder / "ombrevale-vault.json.tmp"; };
    // Outlives the plant and check steps of a case and is reset at the end of each one.
    UniqueFd fifo_reader;
    struct Case {
        std::string name;
        std::function<void()> plant;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo(old_temp().c_str(), 0600), 0);
             // A reader keeps a writer's open from blocking, so a save that
             // wrote here fails instead of hanging.
             fifo_reader = UniqueFd(::open(old_temp().c_str(), O_RDONLY | O_NONBLOCK));
             ASSERT_TRUE(fifo_reader.valid());
         },
         [&] {
             struct stat st {};
             ASSERT_EQ(::lstat(old_temp().c_str(), &st), 0);
             EXPECT_TRUE(S_ISFIFO(st.st_mode));
             char byte = 0;
             // With no writer, a read returns 0 or fails; a positive count means a save wrote into
             // the FIFO.
             EXPECT_LE(::read(fifo_reader.get(), &byte, 1), 0) << "something was written";
         }},
        {"a hard link to another file",
         [&] {
             write_bytes(folder / "victim", "not the vault");
             // The old temporary name and "victim" now name the same file, so writing through
             // either would change both.
             ASSERT_EQ(::link((folder / "victim").c_str(), old_temp().c_str()), 0);
         },
         [&] {
             // Both names must still read the victim's original text.
             EXPECT_EQ(file_bytes(folder / "victim"), "not the vault");
             EXPECT_EQ(file_bytes(old_temp()), "not the vault");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder = dir_ / c.name;
        std::filesystem::create_directory(folder);
        c.plant();
        const auto vault = folder / "ombrevale-vault.json";
        // The save must succeed whatever is planted at the old temporary name.
        const auto saved = VaultStore::save(vault, VaultFile::empty());
        EXPECT_TRUE(saved) << saved.error().to_string();
        EXPECT_EQ(file_bytes(vault), kEmptyVaultText);
        c.check();
        // Closes the FIFO reader before the next case.
        fifo_reader.reset();
    }
}

// What load would refuse is never written over a vault it accepts.
TEST_F(VaultFileSave, VaultOverTheSizeCapIsNotWritten) {
    ASSERT_TRUE(VaultStore::save(path(), VaultFile::empty()));
    VaultFile huge = VaultFile::empty();
    VaultEntry entry;
    entry.wallet_id = std::string(kId);
    entry.public_info.wallet_id = std::string(kId);
    // The wallet name alone is kMaxVaultFileBytes characters, so the serialized vault is certainly
    // over the size limit.
    entry.public_info.wallet_name = std::string(kMaxVaultFileBytes, 'n');
    huge.wallets.push_back(std::move(entry));
    auto saved = VaultStore::save(path(), huge);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), ErrorKind::StorageError);
    // The refused save leaves the empty vault that was written first.
    EXPECT_EQ(file_bytes(path()), kEmptyVaultText);
}

TEST(PrivatePayloadJson, WritesMembersInOrderAndLeavesOutAMissingPassphrase) {
    PrivatePayload payload;
    payload.mnemonic = SecureString("m");
    // An empty passphrase that is present is still written, as "".
    payload.bip39_passphrase = SecureString("");
    payload.wallet_identity_private_key = SecureString("i");
    payload.transaction_private_key = SecureString("t");
    payload.device_private_key = SecureString("d");
    SecureString text;
    {
        json::Writer writer(text);
        write_private_payload(writer, payload);
    }
    EXPECT_EQ(text.view(),
              R"({"mnemonic":"m","bip39_passphrase":"","wallet_identity_private_key":"i",)"
              R"("transaction_private_key":"t","device_private_key":"d"})");
    // Once the passphrase is reset, its member is left out entirely.
    payload.bip39_passphrase.reset();
    SecureString without;
    {
        json::Writer writer(without);
        write_private_payload(writer, payload);
    }
    EXPECT_EQ(without.view(), R"({"mnemonic":"m","wallet_identity_private_key":"i",)"
                              R"("transaction_private_key":"t","device_private_key":"d"})");
}

TEST(PrivatePayloadJson, ReadingTable) {
    struct Case {
        std::string text;
        bool ok;
        bool has_passphrase;
        std::string message;
    };
    // A null or missing passphrase reads as absent, an unknown member is ignored, and the
    // positional form needs all five elements; a repeated member is refused.
    const Case cases[] = {
        {R"({"mnemonic":"m","bip39_passphrase":"p","wallet_identity_private_key":"i",)"
         R"("transaction_private_key":"t","device_private_key":"d"})",
         true, true, ""},
        {R"({"mnemonic":"m","bip39_passphrase":null,"wallet_identity_private_key":"i",)"
         R"("transaction_private_key":"t","device_private_key":"d"})",
         true, false, ""},
        {R"({"mnemonic":"m","wallet_identity_private_key":"i",)"
         R"("transaction_private_key":"t","device_private_key":"d","x":1})",
         true, false, ""},
        {R"(["m","p","i","t","d"])", true, true, ""},
        {R"(["m",null,"i","t"])", false, false,
         "invalid length 4, expected struct PrivatePayload with 5 elements"},
        {R"("m")", false, false, "expected struct PrivatePayload"},
        {R"({"wallet_identity_private_key":"i","transaction_private_key":"t",)"
         R"("device_private_key":"d"})",
         false, false, "missing field `mnemonic`"},
        {R"({"mnemonic":"m","mnemonic":"m","wallet_identity_private_key":"i",)"
         R"("transaction_private_key":"t","device_private_key":"d"})",
         false, false, "duplicate field `mnemonic`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto payload = parse_private_payload(bytes_of(c.text));
        // A case either parses or fails; its message is then checked as a substring of the error.
        ASSERT_EQ(payload.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(payload->mnemonic.view(), "m");
            EXPECT_EQ(payload->bip39_passphrase.has_value(), c.has_passphrase);
            EXPECT_EQ(payload->device_private_key.view(), "d");
        } else {
            EXPECT_NE(payload.error().message.find(c.message), std::string::npos)
                << payload.error().message;
        }
    }
}

TEST(DecodeKeyBase64, AcceptsOnlyStrictBase64OfThirtyTwoBytes) {
    // 32 bytes encode to 44 characters ending in one '=', which pop_back removes to make the
    // unpadded case.
    const std::string b32 = encoding::base64_encode(std::vector<std::uint8_t>(32, 0xab));
    std::string unpadded = b32;
    unpadded.pop_back();
    // Wrong lengths of 31 and 33 bytes, missing padding, a leading blank and an empty text are all
    // refused the same way.
    const std::string cases[] = {
        encoding::base64_encode(std::vector<std::uint8_t>(31, 1)),
        encoding::base64_encode(std::vector<std::uint8_t>(33, 1)),
        unpadded,
        " " + b32,
        "",
    };
    for (const auto& text : cases) {
        auto key = decode_key_base64(text);
        ASSERT_FALSE(key) << text;
        // Each malformed key reports an authentication failure, not a format error.
        EXPECT_EQ(key.error().kind(), ErrorKind::VaultAuthenticationFailed);
    }
    auto key = decode_key_base64(b32);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, SecureBytes(32, 0xab));
}

}  // namespace
}  // namespace ombrevale
