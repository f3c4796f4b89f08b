/*
 * Seals a template vault once per test program. It holds a verified full wallet, an unverified
 * full wallet and a watch-only wallet. Each CoreHarness gets its own copy in its own temporary
 * directory, opened behind a SharedCore with a fake clock, the fake provider and the development
 * server keys. must turns a failed Result into an exception naming the failing step, so setup
 * errors fail the test with a message. arrange_unlocked skips the password derivation by
 * installing a clone of the wallet kept from sealing.
 */
#include "support/core_harness.h"

#include <cstdlib>
#include <stdexcept>

#include "ipc/core_state.h"
#include "platform/random.h"
#include "support/dev_server_a.h"
#include "vault/vault_store.h"
#include "wallet/wallet_keys.h"
#include "wallet/watch_only.h"

namespace ombrevale::test {

namespace {

constexpr std::string_view kVaultFileName = "ombrevale-vault.json";
constexpr std::string_view kPhraseVerified =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
constexpr std::string_view kPhraseUnverified =
    "cat swing flag economy stadium alone churn speed unique patch report train";
constexpr std::string_view kSignetAddress = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";

// Returns the value on success. On error it throws runtime_error carrying the step name and the
// error's text.
template <class T>
T must(Result<T> result, const char* what) {
    if (!result) throw std::runtime_error(std::string(what) + ": " + result.error().to_string());
    return std::move(result).value();
}

void must(Result<void> result, const char* what) {
    if (!result) throw std::runtime_error(std::string(what) + ": " + result.error().to_string());
}

SealedWallets seal() {
    // Static so the template file outlives this call and every harness that copies it.
    static TempDir folder;  // lives until the program ends
    SealedWallets sealed;
    sealed.template_vault = folder / std::string(kVaultFileName);
    auto store = must(VaultStore::create(sealed.template_vault, std::make_shared<FakeProvider>()),
                      "vault store");
    OsRandom random;

    UnlockedWallet verified = must(derive_wallet(kPhraseVerified, "", random), "derive");
    // Set before add_wallet so the sealed record stores the confirmation.
    verified.info.backup_verified = true;
    sealed.full_verified_id = verified.info.wallet_id;
    must(store.add_wallet(verified, kVaultPassword), "seal verified");
    // The auto-lock choice is stored under the id of the wallet add_wallet just sealed.
    must(store.set_auto_lock(sealed.full_verified_id, AutoLockPolicy::Minutes30), "choice");
    // Moved only after sealing, and kept in memory so arrange_unlocked never has to unlock the
    // vault.
    sealed.verified_wallet.emplace(std::move(verified));

    UnlockedWallet unverified = must(derive_wallet(kPhraseUnverified, "", random), "derive");
    sealed.full_unverified_id = unverified.info.wallet_id;
    must(store.add_wallet(unverified, kVaultPassword), "seal unverified");
    must(store.set_auto_lock(sealed.full_unverified_id, AutoLockPolicy::Never), "choice");

    PublicWalletInfo watched = must(
        build_watch_only_wallet(kSignetAddress, "address", "signet", "Watched", random), "watch");
    sealed.watch_only_id = watched.wallet_id;
    must(store.add_watch_only_wallet(std::move(watched)), "store watch-only");
    return sealed;
}

}  // namespace

const SealedWallets& SealedWallets::get() {
    // Function-local static: it is initialised once, and concurrent first calls wait for it. If
    // seal throws, the next call tries again.
    static const SealedWallets sealed = seal();
    return sealed;
}

CoreHarness::CoreHarness(Vault vault)
    : vault_path_(dir_ / std::string(kVaultFileName)),
      clock_(std::make_shared<FakeClock>()),
      provider_(std::make_shared<FakeProvider>()) {
    // An Empty harness copies nothing, so the store is created over a path with no file.
    if (vault == Vault::Sealed)
        std::filesystem::copy_file(SealedWallets::get().template_vault, vault_path_);
    auto store = must(VaultStore::create(vault_path_, provider_), "vault store");
    shared_ = std::make_unique<SharedCore>(
        std::move(store), CoreServices{clock_, std::make_shared<OsRandom>(), dev_server_keys()});
}

SharedCore::Lock CoreHarness::lock() {
    auto lock = shared_->lock();
    if (!lock) throw std::runtime_error("security core poisoned");
    return std::move(*lock);
}

void arrange_unlocked(SecurityCore& core) {
    const SealedWallets& sealed = SealedWallets::get();
    // Clones so the shared sealed copy is never moved out or changed and can serve every later
    // test.
    core.unlocked_wallet.emplace(sealed.verified_wallet->clone());
    core.active_wallet_id = sealed.full_verified_id;
    ActivityState& activity = core.activity;
    activity.state = LockState::Unlocked;
    activity.idle_lock_pending = false;
    // The idle time starts at the core's own clock rather than the harness's.
    activity.last_activity = now(core);
}

void CoreHarness::arrange_unlocked(SecurityCore& core) {
    // The harness's core reads clock_, so its now is the same instant.
    test::arrange_unlocked(core);
}

}  // namespace ombrevale::test
