// A security core over a private copy of a vault sealed once per test
// program, with a fake clock and the fake key-protection provider, for the
// tests of the core's operations.
//
//   CoreHarness h;                       // copy of the sealed vault
//   auto core = h.lock();
//   unlock_wallet(*core, h.wallets().full_verified_id, password());
//   h.clock().advance(std::chrono::seconds(900));
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/core_state.h"
#include "ipc/shared_core.h"
#include "primitives/secure_memory.h"
#include "support/fake_clock.h"
#include "support/fake_provider.h"
#include "support/temp_dir.h"

namespace ombrevale::test {

// The password every sealed wallet opens with.
inline constexpr std::string_view kVaultPassword = "correct horse battery staple";
inline SecureString password(std::string_view text = kVaultPassword) {
    return SecureString(text);
}

// Wallets sealed once into a template vault file (in this file order).
struct SealedWallets {
    // Full wallet, recovery words confirmed, stored auto-lock choice "30m".
    std::string full_verified_id;
    // Full wallet, words not confirmed, stored auto-lock choice "never".
    std::string full_unverified_id;
    // Watch-only wallet (signet address), no stored choice.
    std::string watch_only_id;
    std::filesystem::path template_vault;
    // The verified wallet as sealed (keys included), for arranging an
    // unlocked core without paying for Argon2id.
    std::optional<UnlockedWallet> verified_wallet;

    // Seals on the first call (two Argon2id derivations), then reuses.
    static const SealedWallets& get();
};

// Puts `core` in the state a successful unlock of the sealed verified
// wallet leaves, without the vault: that wallet held and active, Unlocked,
// the idle time starting at the core's own clock's now. The policy in
// force is not changed. For a core built elsewhere than in a CoreHarness.
void arrange_unlocked(SecurityCore& core);

class CoreHarness {
  public:
    enum class Vault { Sealed, Empty };

    explicit CoreHarness(Vault vault = Vault::Sealed);
    CoreHarness(const CoreHarness&) = delete;
    CoreHarness& operator=(const CoreHarness&) = delete;

    // Takes the core's lock; fails the test (throws) when it is poisoned.
    SharedCore::Lock lock();
    SharedCore& shared() { return *shared_; }
    FakeClock& clock() { return *clock_; }
    FakeProvider& provider() { return *provider_; }
    const std::shared_ptr<FakeProvider>& provider_ptr() const { return provider_; }
    const std::filesystem::path& vault_path() const { return vault_path_; }
    const SealedWallets& wallets() const { return SealedWallets::get(); }

    // Puts the core in the state a successful unlock of the verified wallet
    // leaves, without the vault: that wallet held and active, Unlocked, the
    // idle time starting now. The policy in force is not changed.
    void arrange_unlocked(SecurityCore& core);

  private:
    TempDir dir_;
    std::filesystem::path vault_path_;
    std::shared_ptr<FakeClock> clock_;
    std::shared_ptr<FakeProvider> provider_;
    std::unique_ptr<SharedCore> shared_;
};

}  // namespace ombrevale::test
