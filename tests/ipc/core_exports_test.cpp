// Backups, recovery packages, passphrase migration, watch-only import and
// the signatures made with the wallet's own keys.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ipc/core_exports.h"
#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "platform/random.h"
#include "primitives/crypto/aes_gcm.h"
#include "primitives/crypto/argon2id.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/json/json.h"
#include "support/core_harness.h"
#include "support/restore_grants.h"
#include "vault/vault_store.h"

namespace ombrevale {
namespace {

using std::chrono::seconds;
using test::CoreHarness;
using test::password;

// The backup password differs from the vault password, so opening the backup with it shows the
// export sealed under the password it was given. At 28 characters it is also well above the
// eleven-character password refused as too short further down.
constexpr std::string_view kBackupPassword = "a different backup password";
// The watch-only tests import this address under "signet" and expect it to be refused under
// "regtest" as belonging to another network.
constexpr std::string_view kSignetAddress =
    "tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7";

// ----- Opening a backup from its format alone ----------------------------------

// What a portable backup holds once opened.
struct OpenedBackup {
    // Decrypted JSON with a "public" record describing the wallet and a "private" record holding
    // its secrets as strings.
    json::Value plaintext;  // {"public":{...},"private":{...}}
    // Gives "<absent>" for a missing or non-string member, so a failed comparison prints a
    // readable value instead of reading an empty view.
    std::string_view text(std::string_view record, std::string_view member) const {
        const json::Value* value = plaintext.find(record)->find(member);
        return value != nullptr && value->is_string() ? value->as_string() : "<absent>";
    }
};

// Opens a portable backup with nothing but its published format and the
// crypto primitives: Argon2id (v19, 65536 KiB, 3 passes, 1 lane, 32 bytes) of
// the password and salt, AES-256-GCM with the nonce and the associated data
// "OMBREVALE-PORTABLE-BACKUP-v1".
std::optional<OpenedBackup> open_backup(std::string_view backup, std::string_view password) {
    // Anything that is not a JSON object makes the backup unopenable, and the caller's ASSERT on
    // has_value() then fails.
    const auto record = json::parse(backup);
    if (!record || !record->is_object()) return std::nullopt;
    const auto member = [&](std::string_view name) -> const json::Value& {
        return *record->find(name);
    };
    // Exactly six top-level members are allowed: version, crypto_suite, kdf, salt, nonce and
    // ciphertext. Any extra field fails the test.
    EXPECT_EQ(record->members().size(), 6u);
    // The raw number token is compared, so "1.0" or "1e0" would not pass even though they have the
    // same value.
    EXPECT_EQ(member("version").number_token(), "1");
    EXPECT_EQ(member("crypto_suite").as_string(), "OMBREVALE-PORTABLE-BACKUP-v1");
    // The serialised kdf record is compared character for character, which fixes both the member
    // order and every parameter value.
    EXPECT_EQ(json::to_json(member("kdf")),
              "{\"name\":\"Argon2id\",\"memory_kib\":65536,\"iterations\":3,\"parallelism\":1}");
    const auto salt = encoding::base64_decode(member("salt").as_string());
    const auto nonce = encoding::base64_decode(member("nonce").as_string());
    const auto sealed = encoding::base64_decode(member("ciphertext").as_string());
    // Only a 16-byte salt and a 12-byte nonce are accepted. Any other size counts as unopenable
    // rather than being handed to the primitives.
    if (!salt || !nonce || !sealed || salt->size() != 16 || nonce->size() != 12)
        return std::nullopt;
    // These parameters match the kdf record checked above. The 32-byte output is the AES-256 key.
    const auto key = crypto::argon2id(bytes_of(password), *salt, {65536, 3, 1}, 32);
    if (!key) return std::nullopt;
    // The associated data is the suite string. A backup sealed under other associated data fails
    // authentication just as a wrong key does.
    const auto plaintext =
        crypto::aes256_gcm_open(*key, *nonce, *sealed, bytes_of("OMBREVALE-PORTABLE-BACKUP-v1"));
    // A wrong password derives a different key, so the GCM tag check fails and the function gives
    // nullopt instead of garbage plaintext.
    if (!plaintext) return std::nullopt;
    auto value = json::parse(std::span<const std::uint8_t>(*plaintext));
    if (!value) return std::nullopt;
    return OpenedBackup{std::move(*value)};
}

// The backup holds the wallet's description and exactly its secrets.
void expect_holds(const OpenedBackup& opened, const UnlockedWallet& wallet) {
    // The public record must parse back into exactly the PublicWalletInfo the core holds, not
    // merely contain a few matching fields.
    const json::Value* described = opened.plaintext.find("public");
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(read_public_wallet_info(*described).value(), wallet.info);
    // Every secret is compared with the held keys. The three seeds appear base64-encoded in the
    // backup and the words and passphrase as plain strings.
    EXPECT_EQ(opened.text("private", "mnemonic"), wallet.keys.mnemonic());
    EXPECT_EQ(opened.text("private", "bip39_passphrase"), wallet.keys.bip39_passphrase());
    EXPECT_EQ(opened.text("private", "wallet_identity_private_key"),
              encoding::base64_encode(wallet.keys.identity_seed()));
    EXPECT_EQ(opened.text("private", "transaction_private_key"),
              encoding::base64_encode(wallet.keys.transaction_seed()));
    EXPECT_EQ(opened.text("private", "device_private_key"),
              encoding::base64_encode(wallet.keys.device_seed()));
}

// ----- Portable backup and recovery package ------------------------------------

TEST(CoreExports, ThePortableBackupOpensWithItsPasswordAndHoldsTheWallet) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // The generation is recorded before the export so the test can show that exporting changes
    // nothing a two-step operation depends on.
    const std::uint64_t generation = core->generation;
    const auto backup = export_portable_backup(*core, SecureString(kBackupPassword), password());
    ASSERT_TRUE(backup) << backup.error().to_string();
    // Exporting neither advances the generation nor locks the wallet.
    EXPECT_EQ(core->generation, generation);
    EXPECT_EQ(core->activity.state, LockState::Unlocked);

    // The backup is opened from its format alone with the backup password, without going through
    // the core.
    const auto opened = open_backup(*backup, kBackupPassword);
    ASSERT_TRUE(opened.has_value());
    expect_holds(*opened, *core->unlocked_wallet);
}

TEST(CoreExports, EachRecoveryPackageOpensWithItsOwnRecoveryKey) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // Two exports from the same wallet are made so the test can show each gets its own random
    // recovery key.
    const auto first = export_recovery_package(*core, password());
    const auto second = export_recovery_package(*core, password());
    ASSERT_TRUE(first) << first.error().to_string();
    ASSERT_TRUE(second) << second.error().to_string();
    // A 32-byte key in base64 takes ceil(32/3) = 11 groups of 4 characters, so 44 characters with
    // one padding sign.
    EXPECT_EQ(first->recovery_key.size(), 44u);
    EXPECT_EQ(encoding::base64_decode(first->recovery_key.view())->size(), 32u);
    // Fresh keys give different packages, even though both hold the same wallet.
    EXPECT_NE(first->recovery_key.view(), second->recovery_key.view());
    EXPECT_NE(first->package, second->package);

    // Each package is a portable backup whose password is its own recovery key.
    for (const RecoveryPackageExport* exported : {&*first, &*second}) {
        const auto opened = open_backup(exported->package, exported->recovery_key.view());
        ASSERT_TRUE(opened.has_value());
        expect_holds(*opened, *core->unlocked_wallet);
    }
    // The package is emitted as an escaped JSON string, and the recovery key is inserted verbatim
    // between quotes.
    EXPECT_EQ(std::string(recovery_package_export_json(*first).view()),
              "{\"package\":" + json::to_json(json::Value::string(first->package)) +
                  ",\"recoveryKey\":\"" + std::string(first->recovery_key.view()) + "\"}");
}

// Both exports hand the keys out, so both ask for the vault password and
// answer a wrong one as an unlock does.
TEST(CoreExports, AWrongVaultPasswordForEitherExportCountsAsAFailure) {
    struct Case {
        const char* what;
        // Captureless lambdas convert to this plain function pointer, so one loop can drive both
        // exports.
        bool (*exports)(SecurityCore&, SecureString vault_password);
    };
    const std::vector<Case> cases = {
        {"portable backup",
         [](SecurityCore& c, SecureString vault) {
             return export_portable_backup(c, SecureString(kBackupPassword), std::move(vault))
                 .has_value();
         }},
        {"recovery package",
         [](SecurityCore& c, SecureString vault) {
             return export_recovery_package(c, std::move(vault)).has_value();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh harness, so the failure count starts at zero for both exports.
        CoreHarness h;
        auto core = h.lock();
        h.arrange_unlocked(*core);
        // A blank password is refused before the vault is read, uncounted.
        EXPECT_FALSE(c.exports(*core, SecureString(" \t ")));
        // A blank password is refused without touching the failure count.
        EXPECT_EQ(core->activity.failed_password_count, 0);

        // A non-blank wrong password reaches the vault, fails authentication and counts exactly
        // one failure.
        EXPECT_FALSE(c.exports(*core, SecureString("not the vault password")));
        EXPECT_EQ(core->activity.failed_password_count, 1);
        // The back-off now holds every password attempt, this one included.
        const auto unlock = unlock_wallet(*core, h.wallets().full_verified_id, password());
        ASSERT_FALSE(unlock);
        EXPECT_EQ(unlock.error().kind(), ErrorKind::SecurityHoldActive);
        // During the back-off even the right vault password is refused for the export too.
        EXPECT_FALSE(c.exports(*core, password()));
        // A refusal during the back-off is not counted again.
        EXPECT_EQ(core->activity.failed_password_count, 1);
        // A failed password does not lock the wallet that is already unlocked.
        EXPECT_EQ(core->activity.state, LockState::Unlocked);
    }
    // The answers themselves, as the page reads them.
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // A separate harness checks the error texts shown to the user.
    const auto backup = export_portable_backup(*core, SecureString(kBackupPassword),
                                               SecureString("not the vault password"));
    ASSERT_FALSE(backup);
    EXPECT_EQ(backup.error().to_string(), "vault authentication failed");
    const auto again = export_portable_backup(*core, SecureString(kBackupPassword), password());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().to_string(), "security hold is active");
    // Setting lockout_until to the current instant ends the back-off, so the next wrong password
    // reaches the vault again.
    core->activity.lockout_until = h.clock().monotonic_now();
    const auto package = export_recovery_package(*core, SecureString("not the vault password"));
    ASSERT_FALSE(package);
    EXPECT_EQ(package.error().to_string(), "vault authentication failed");
}

TEST(CoreExports, BothExportsRunTheGuardAndTheBackOffFirst) {
    struct Case {
        const char* what;
        // Each case puts the core into one refusing state after it has been unlocked.
        void (*arrange)(CoreHarness&, SecurityCore&);
        ErrorKind error;
    };
    const std::vector<Case> cases = {
        {"locked", [](CoreHarness&, SecurityCore& c) { lock_wallet(c); }, ErrorKind::WalletLocked},
        {"security hold", [](CoreHarness&, SecurityCore& c) { security_event_lock(c); },
         ErrorKind::SecurityHoldActive},
        {"idle limit reached",
         [](CoreHarness& h, SecurityCore&) { h.clock().advance(seconds(900)); },
         ErrorKind::WalletLocked},
        {"idle lock marked, wallet still held",
         [](CoreHarness&, SecurityCore& c) {
             // The core is marked locked with an idle lock pending while unlocked_wallet is still
             // held. The held keys alone must not let an export through.
             c.activity.state = LockState::Locked;
             c.activity.idle_lock_pending = true;
         },
         ErrorKind::WalletLocked},
        {"password back-off", [](CoreHarness&, SecurityCore& c) { register_password_failure(c); },
         ErrorKind::SecurityHoldActive},
        {"active wallet is another",
         [](CoreHarness& h, SecurityCore& c) {
             // The held keys belong to the verified wallet, but another wallet is now the active
             // one. That mismatch is refused as InvalidSigningRequest.
             c.active_wallet_id = h.wallets().full_unverified_id;
         },
         ErrorKind::InvalidSigningRequest},
    };
    for (const Case& c : cases) {
        CoreHarness h;
        auto core = h.lock();
        h.arrange_unlocked(*core);
        // The arranging step runs after the unlock, so each refusal comes from that step and not
        // from a core that was never unlocked.
        c.arrange(h, *core);
        const auto backup =
            export_portable_backup(*core, SecureString(kBackupPassword), password());
        ASSERT_FALSE(backup) << c.what;
        // Both exports must give the same error kind for the same state.
        EXPECT_EQ(backup.error().kind(), c.error) << c.what;
        const auto package = export_recovery_package(*core, password());
        ASSERT_FALSE(package) << c.what;
        EXPECT_EQ(package.error().kind(), c.error) << c.what;
    }
}

TEST(CoreExports, TheBackupNeedsConfirmedWordsAndALongPassword) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // An eleven-character backup password is refused as too short.
    auto short_password = export_portable_backup(*core, SecureString("eleven char"), password());
    ASSERT_FALSE(short_password);
    EXPECT_EQ(short_password.error().kind(), ErrorKind::PasswordTooShort);
    // Clearing backup_verified on the held info stands for recovery words that were never
    // confirmed. The export is then refused as InvalidSigningRequest.
    core->unlocked_wallet->info.backup_verified = false;
    auto unconfirmed = export_portable_backup(*core, SecureString(kBackupPassword), password());
    ASSERT_FALSE(unconfirmed);
    EXPECT_EQ(unconfirmed.error().kind(), ErrorKind::InvalidSigningRequest);
}

// ----- Passphrase migration ------------------------------------------------------

TEST(CoreExports, PassphraseMigrationCountsOnlyAWrongPassword) {
    CoreHarness h;
    auto core = h.lock();
    // A legacy wallet: keys from the passphrase "TREZOR", stored without it.
    OsRandom random;
    // The held verified wallet's words are combined with a legacy passphrase, giving keys that
    // differ from the verified wallet's keys.
    auto legacy = derive_wallet(h.wallets().verified_wallet->keys.mnemonic(), "TREZOR", random);
    ASSERT_TRUE(legacy);
    // The flag marks the wallet as stored without its passphrase, which migrate_bip39_passphrase
    // expects.
    legacy->keys.set_passphrase_migration_required(true);
    // The legacy wallet is sealed into the harness vault under the test vault password, so the
    // migration can authenticate against it.
    auto store = VaultStore::create(h.vault_path(), std::make_shared<test::FakeProvider>());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add_wallet(*legacy, test::kVaultPassword));
    const std::string id = legacy->info.wallet_id;
    // The unlocked state is built by hand because the harness helper unlocks a different wallet.
    // last_activity is set to now so the guard does not find the idle limit reached.
    core->unlocked_wallet.emplace(legacy->clone());
    core->active_wallet_id = id;
    core->activity.state = LockState::Unlocked;
    core->activity.last_activity = h.clock().monotonic_now();

    // A wrong vault password is counted as a failure, as it would be at unlock.
    auto result = migrate_bip39_passphrase(*core, SecureString("TREZOR"),
                                           SecureString("not the vault password"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::VaultAuthenticationFailed);
    EXPECT_EQ(core->activity.failed_password_count, 1);
    // The back-off holds even the right password.
    result = migrate_bip39_passphrase(*core, SecureString("TREZOR"), password());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::SecurityHoldActive);  // the back-off holds
    // Setting lockout_until to the current instant ends the back-off.
    core->activity.lockout_until = h.clock().monotonic_now();

    // Another passphrase gives other keys: refused, but not a password failure.
    result = migrate_bip39_passphrase(*core, SecureString("OTHER"), password());
    ASSERT_FALSE(result);
    // A passphrase whose keys do not match the stored ones is refused with the same error kind,
    // but the failure count stays at 1.
    EXPECT_EQ(result.error().kind(), ErrorKind::VaultAuthenticationFailed);
    EXPECT_EQ(core->activity.failed_password_count, 1);

    // Advancing the clock makes the last_activity update visible in the assertion that follows the
    // successful migration.
    h.clock().advance(seconds(60));
    const std::uint64_t generation = core->generation;
    result = migrate_bip39_passphrase(*core, SecureString("TREZOR"), password());
    ASSERT_TRUE(result) << result.error().to_string();
    // The returned info equals the legacy wallet's info: the migration keeps the same wallet.
    EXPECT_EQ(*result, legacy->info);
    const UnlockedWallet& held = *core->unlocked_wallet;
    // After a successful migration the held keys no longer ask for migration and carry the
    // passphrase. The device key stays the same.
    EXPECT_FALSE(held.keys.passphrase_migration_required());
    EXPECT_EQ(held.keys.bip39_passphrase(), "TREZOR");
    EXPECT_EQ(held.keys.device_public_key(), legacy->keys.device_public_key());
    EXPECT_EQ(core->activity.last_activity, h.clock().monotonic_now());
    // A success does not reset the failure count left by the earlier wrong password.
    EXPECT_EQ(core->activity.failed_password_count, 1);
    EXPECT_EQ(core->generation, generation);
    EXPECT_EQ(core->activity.state, LockState::Unlocked);
}

TEST(CoreExports, PassphraseMigrationRunsTheGuard) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    security_event_lock(*core);
    // The guard refuses during a security hold before the passphrase "x" is even examined.
    const auto result = migrate_bip39_passphrase(*core, SecureString("x"), password());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "security hold is active");
}

// ----- Watch-only import -------------------------------------------------------

TEST(CoreExports, AWatchOnlyImportBecomesTheActiveLockedWallet) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // Pending items expire an hour from now, so none of them has lapsed when the import runs.
    const MonotonicInstant far = h.clock().monotonic_now() + std::chrono::hours(1);
    const auto& wallet = *h.wallets().verified_wallet;
    // Pending state is planted to show which pieces the import clears and which it keeps.
    core->pending_creation.emplace(
        PendingCreation{wallet.clone(), SecureString("pw"), {1, 2, 3}, far});
    core->pending_restore.emplace(
        PendingRestore{"a", "b", wallet.clone(), SecureString("pw"), far, 1});
    core->auto_lock_sync_nonce = "nonce";
    core->bound_server_wallet_id = "123e4567-e89b-12d3-a456-426614174000";
    const std::uint64_t generation = core->generation;

    // A trailing line feed on the address is accepted, and the name " Cold " is trimmed to "Cold".
    const auto info = import_watch_only_wallet(*core, std::string(kSignetAddress) + "\n", "address",
                                               "signet", " Cold ");
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(info->wallet_kind, WalletKind::WatchOnly);
    EXPECT_EQ(info->wallet_name, "Cold");
    // The new watch-only wallet becomes the active wallet, and the core ends up locked with no
    // keys held.
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_EQ(core->active_wallet_id, info->wallet_id);
    // The import advances the generation by exactly two.
    EXPECT_EQ(core->generation, generation + 2);
    EXPECT_FALSE(core->unlocked_wallet.has_value());
    // The bound server wallet and the pending creation are dropped, while the pending restore and
    // the auto-lock nonce survive.
    EXPECT_FALSE(core->bound_server_wallet_id.has_value());
    EXPECT_FALSE(core->pending_creation.has_value());
    EXPECT_TRUE(core->pending_restore.has_value());
    EXPECT_TRUE(core->auto_lock_sync_nonce.has_value());
    EXPECT_EQ(get_public_wallet_info(*core).value(), *info);
    // With the core locked after the import, signing a login challenge is refused.
    const auto signed_challenge = sign_auth_challenge(*core, "challenge");
    ASSERT_FALSE(signed_challenge);
    EXPECT_EQ(signed_challenge.error().to_string(), "wallet is locked");

    // The same address without the line feed matches the stored one, so a second import is refused
    // as WalletAlreadyStored.
    const auto again = import_watch_only_wallet(*core, kSignetAddress, "address", "signet", "C");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), ErrorKind::WalletAlreadyStored);
}

TEST(CoreExports, ARefusedWatchOnlyImportChangesNothingButThePendingCreation) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    const std::uint64_t generation = core->generation;
    // The signet address under "regtest" is refused.
    const auto info = import_watch_only_wallet(*core, kSignetAddress, "address", "regtest", "C");
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().to_string(),
              "watch-only import is invalid: address belongs to another network");
    // A refused import leaves the lock state, the generation and the active wallet as they were.
    EXPECT_EQ(core->activity.state, LockState::Unlocked);
    EXPECT_EQ(core->generation, generation);
    EXPECT_EQ(core->active_wallet_id, h.wallets().full_verified_id);
}

// ----- Login challenges ----------------------------------------------------------

bool verifies(std::string_view public_key_base64, std::string_view message,
              std::string_view signature_base64) {
    // Strict Ed25519 verification is used. A key or signature that is not valid base64 makes the
    // function return false.
    const auto key = encoding::base64_decode(public_key_base64);
    const auto signature = encoding::base64_decode(signature_base64);
    return key && signature && crypto::ed25519_verify_strict(*key, bytes_of(message), *signature);
}

TEST(CoreExports, SignsLoginChallengesUpTo4096BytesWithTheDeviceKey) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    const std::string device_key = core->unlocked_wallet->info.device_public_key;
    const std::uint64_t generation = core->generation;
    const MonotonicInstant last_activity = core->activity.last_activity;

    // All of these are signable: the 4096-byte maximum, JSON behind a leading letter, a JSON
    // array, the proof tag without a line feed, and white space alone.
    for (const std::string& challenge :
         {std::string(4096, 'c'), std::string("x{\"a\":1}"), std::string("[1]"),
          std::string("OMBREVALE-AUTO-LOCK-PROOF-v1"), std::string(" \t\r\n")}) {
        const auto signature = sign_auth_challenge(*core, challenge);
        ASSERT_TRUE(signature) << challenge;
        // A 64-byte Ed25519 signature in base64 takes ceil(64/3) = 22 groups of 4 characters, so
        // 88 characters.
        EXPECT_EQ(signature->signature.size(), 88u);
        EXPECT_TRUE(verifies(device_key, challenge, signature->signature)) << challenge;
        EXPECT_EQ(signature_result_json(*signature),
                  "{\"signature\":\"" + signature->signature + "\"}");
    }
    // Signing a challenge neither advances the generation nor counts as activity.
    EXPECT_EQ(core->generation, generation);
    EXPECT_EQ(core->activity.last_activity, last_activity);
}

TEST(CoreExports, RefusesChallengesThatAreNoLoginChallenge) {
    struct Case {
        std::string challenge;
        bool locked;
        std::string error;
    };
    // Cases marked locked run on a locked core. Getting "invalid signing request" there rather
    // than "wallet is locked" shows the shape check runs before the guard.
    const std::vector<Case> cases = {
        {std::string(4097, 'c'), false, "invalid signing request"},
        {"", false, "invalid signing request"},
        // Proof tag lines and JSON objects are refused before the guard.
        {"OMBREVALE-AUTO-LOCK-PROOF-v1\n", true, "invalid signing request"},
        {"OMBREVALE-PROFILE-NAME-PROOF-v1\nrest", true, "invalid signing request"},
        {"{\"route\":\"balance\"}", true, "invalid signing request"},
        {" \t\r\n{}", true, "invalid signing request"},
        // Without its line feed the tag is no tag line: the guard answers.
        {"OMBREVALE-AUTO-LOCK-PROOF-v1", true, "wallet is locked"},
        {"\u00a0{}", true, "invalid signing request"},  // white space beyond JSON's
    };
    for (const Case& c : cases) {
        CoreHarness h;
        auto core = h.lock();
        h.arrange_unlocked(*core);
        if (c.locked) lock_wallet(*core);
        const auto signature = sign_auth_challenge(*core, c.challenge);
        ASSERT_FALSE(signature) << c.challenge;
        EXPECT_EQ(signature.error().to_string(), c.error) << c.challenge;
    }

    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // With can_authenticate cleared, the device key may not sign, and the refusal is
    // WatchOnlyNotAllowed.
    core->unlocked_wallet->info.capabilities.can_authenticate = false;
    const auto signature = sign_auth_challenge(*core, "challenge");
    ASSERT_FALSE(signature);
    EXPECT_EQ(signature.error().kind(), ErrorKind::WatchOnlyNotAllowed);
}

// A reader at the service that skips more than JSON's white space must not
// find an authorisation object in a signed login challenge.
TEST(CoreExports, RefusesAJsonObjectBehindAnyWhiteSpaceOrByteOrderMark) {
    struct Case {
        const char* what;
        std::string challenge;
        // Whether the challenge is expected to be signed.
        bool signed_;
    };
    const std::vector<Case> cases = {
        {"byte-order mark", "\ufeff{}", false},
        {"no-break space", "\u00a0{\"route\":\"balance\"}", false},
        {"form feed", "\f{}", false},
        {"vertical tab", "\v{}", false},
        {"next line", "\u0085{}", false},
        {"line separator", "\u2028{}", false},
        {"paragraph separator", "\u2029{}", false},
        {"ideographic space", "\u3000{}", false},
        {"ogham and em spaces", "\u1680\u2003{}", false},
        {"a mix", "\ufeff \u00a0\t\u202f\r\n\u205f\ufeff\v{\"a\":1}", false},
        {"a letter first", "x{}", true},
        {"a letter behind the mark", "\ufeffx{}", true},
        {"a brace later", "\u00a0challenge {\"a\":1}", true},
        {"white space alone", "\ufeff\u00a0\f\v", true},
    };
    // One unlocked core serves every case, because refused and accepted signatures leave its state
    // alone.
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    const std::string device_key = core->unlocked_wallet->info.device_public_key;
    for (const Case& c : cases) {
        const auto signature = sign_auth_challenge(*core, c.challenge);
        EXPECT_EQ(signature.has_value(), c.signed_) << c.what;
        if (signature) {
            // Accepted challenges are signed over their exact bytes, including any leading mark or
            // space.
            EXPECT_TRUE(verifies(device_key, c.challenge, signature->signature)) << c.what;
        } else {
            // Every refused case here gives InvalidSigningRequest.
            EXPECT_EQ(signature.error().kind(), ErrorKind::InvalidSigningRequest) << c.what;
        }
    }
}

// ----- Recovery-device enrolment -------------------------------------------------

TEST(CoreExports, SignsTheEnrolmentOfTheWalletsOwnDeviceKeyWithTheIdentityKey) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    const PublicWalletInfo info = core->unlocked_wallet->info;
    const std::string server_wallet = "123e4567-e89b-12d3-a456-426614174000";
    // The enrolment names the held wallet's own device key with a well-formed server wallet id, a
    // nonce and an expiry.
    const auto signature = sign_recovery_device_enrollment(
        *core, server_wallet, info.device_public_key, "nonce-1", "2026-01-01T00:05:00Z");
    ASSERT_TRUE(signature) << signature.error().to_string();
    // The signed message is the tag line followed by the server wallet id, the device key, the
    // nonce and the expiry, joined by line feeds. It is signed with the identity key, not the
    // device key.
    EXPECT_TRUE(verifies(info.wallet_identity_public_key,
                         "OMBREVALE-RECOVERY-DEVICE-ENROLL-v1\n" + server_wallet + "\n" +
                             info.device_public_key + "\nnonce-1\n2026-01-01T00:05:00Z",
                         signature->signature));

    struct Case {
        const char* what;
        std::string wallet_id;
        std::string device_key;
        std::string error;
    };
    // Both cases are refused: a key that is not the held wallet's device key, and a wallet id too
    // short to be well formed.
    const std::vector<Case> cases = {
        {"another wallet's device key", server_wallet,
         h.wallets().verified_wallet->info.wallet_identity_public_key, "invalid signing request"},
        {"malformed wallet id", "123", info.device_public_key, "invalid signing request"},
    };
    for (const Case& c : cases) {
        const auto refused =
            sign_recovery_device_enrollment(*core, c.wallet_id, c.device_key, "n", "e");
        ASSERT_FALSE(refused) << c.what;
        EXPECT_EQ(refused.error().to_string(), c.error) << c.what;
    }
    // With can_sign cleared, enrolment is refused as WatchOnlyNotAllowed.
    core->unlocked_wallet->info.capabilities.can_sign = false;
    auto refused =
        sign_recovery_device_enrollment(*core, server_wallet, info.device_public_key, "n", "e");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::WatchOnlyNotAllowed);
    // After locking, the refusal is WalletLocked, even though signing was also switched off.
    lock_wallet(*core);
    refused =
        sign_recovery_device_enrollment(*core, server_wallet, info.device_public_key, "n", "e");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::WalletLocked);
}

}  // namespace
}  // namespace ombrevale
