// How much an unlock costs beyond its Argon2id derivation, and how long a
// listing of a large vault takes. Prints the medians; targets: unlock at most
// 1.05 times one bare Argon2id (vaults of 1 and 100 wallets), list_wallets of
// 1,000 wallets under 10 ms (goal 5 ms).
//
//   cmake --build build --target bench_vault_unlock && ./build/bench_vault_unlock
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux_keyfile_provider.h"
#include "platform/random.h"
#include "vault/vault_key.h"
#include "vault/vault_store.h"
#include "wallet/wallet_keys.h"

namespace {

using namespace ombrevale;
using Clock = std::chrono::steady_clock;

// Odd round counts give median a true middle sample: with 9 samples it returns index 9 / 2 = 4,
// the fifth smallest, and with 15 it returns the eighth.
constexpr int kRounds = 9;
constexpr int kListRounds = 15;
constexpr std::string_view kPassword = "benchmark password 1";

// Owns a fresh folder under /tmp that holds the run's vaults and key file, and deletes it with
// everything inside when destroyed.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = "/tmp/ombrevale-bench-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so afterwards pattern names
        // the created folder; if it cannot create one, the program aborts.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchDir() {
        // The error_code overload reports a failure instead of throwing, so the destructor cannot
        // throw.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The processor time of this thread, which a busy machine does not inflate.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double milliseconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Ends the program with exit code 1 and the error text when a step fails, so no time is ever
// recorded for a failed call; on success it hands back the value.
template <class T>
T must(Result<T> result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.error().to_string().c_str());
        std::exit(1);
    }
    return std::move(*result);
}

void must(Result<void> result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.error().to_string().c_str());
        std::exit(1);
    }
}

// A vault of `count` wallets whose last one is `target`: the others are
// copies of its entry under other identifiers (never opened, but read,
// parsed and searched like real ones).
void write_vault(const std::filesystem::path& path, const VaultEntry& target, int count) {
    VaultFile file = VaultFile::empty();
    // Writes count - 1 copies first. With count 100 that is 99 copies, and the target sits last,
    // behind every other entry a search may pass.
    for (int i = 0; i + 1 < count; ++i) {
        VaultEntry copy = target;
        char id[33];
        // Thirty-two zero-padded hex digits: i = 0 gives 31 zeros and a 1. The buffer holds those
        // 32 characters plus the terminating zero.
        std::snprintf(id, sizeof id, "%032x", i + 1);
        copy.wallet_id = id;
        copy.public_info.wallet_id = id;
        file.wallets.push_back(std::move(copy));
        file.security.auto_lock_by_wallet[id] = AutoLockPolicy::Minutes30;
    }
    file.wallets.push_back(target);
    must(VaultStore::save(path, file), "save");
}

}  // namespace

int main() {
    auto random = std::make_shared<OsRandom>();
    ScratchDir dir;
    const auto key_file = dir.path() / "keys" / std::string(kProtectionKeyFileName);
    // Each store gets its own subfolder and vault file but shares the one key file and random
    // source.
    auto store_at = [&](const std::string& name) {
        const auto vault = dir.path() / name / "ombrevale-vault.json";
        auto provider = std::make_shared<LinuxUserKeyfileProvider>(vault, key_file, *random);
        return must(VaultStore::create(vault, provider, random), "create");
    };

    UnlockedWallet wallet = must(generate_wallet(*random), "generate_wallet");
    wallet.info.backup_verified = true;
    const std::string id = wallet.info.wallet_id;

    VaultStore one = store_at("one");
    must(one.add_wallet(wallet, kPassword), "add_wallet");
    // Reads back the single wallet as it was saved, so every entry written below is that sealed
    // entry, which unlock_wallet opens with kPassword.
    const VaultEntry sealed = must(VaultStore::load(one.vault_path()), "load").wallets.at(0);
    VaultStore hundred = store_at("hundred");
    // Writes a 100-entry vault at this store's vault path, with the real wallet's entry last.
    write_vault(hundred.vault_path(), sealed, 100);
    VaultStore thousand = store_at("thousand");
    write_vault(thousand.vault_path(), sealed, 1000);

    // Argon2id's running time does not depend on the salt's value, so a random salt serves for the
    // bare measurement.
    std::array<std::uint8_t, kVaultSaltSize> salt{};
    random->fill(salt);
    std::vector<double> bare, unlock_one, unlock_hundred, listing, listing_cpu;
    // Interleaved, so that drift of the machine's speed hits all alike.
    for (int round = 0; round < kRounds; ++round) {
        bare.push_back(milliseconds([&] { must(derive_vault_key(kPassword, salt), "argon2id"); }));
        unlock_one.push_back(
            milliseconds([&] { must(one.unlock_wallet(id, kPassword), "unlock"); }));
        unlock_hundred.push_back(
            milliseconds([&] { must(hundred.unlock_wallet(id, kPassword), "unlock"); }));
    }
    // Listing has its own loop after the unlocks, and each round also records this thread's
    // processor time around the timed call.
    for (int round = 0; round < kListRounds; ++round) {
        const double cpu_start = thread_cpu_ms();
        listing.push_back(milliseconds([&] {
            // A listing that returns anything other than all 1,000 entries aborts, so no time is
            // recorded for a partial result.
            if (must(thousand.list_wallets(), "list_wallets").size() != 1000) std::abort();
        }));
        listing_cpu.push_back(thread_cpu_ms() - cpu_start);
    }

    const double argon = median(bare);
    // Unlock time as a multiple of one bare derivation: 420 ms against 400 ms gives 1.05, the
    // largest ratio that still meets the target.
    const double ratio_one = median(unlock_one) / argon;
    const double ratio_hundred = median(unlock_hundred) / argon;
    const double list_ms = median(listing);
    // Only the wall-clock list_ms is held to the 10 ms target; the processor time is printed but
    // decides nothing.
    const bool met = ratio_one <= 1.05 && ratio_hundred <= 1.05 && list_ms < 10.0;
    std::printf("median of %d rounds (milliseconds)\n", kRounds);
    std::printf("  bare Argon2id (65536 KiB, 3 passes)      %8.2f\n", argon);
    std::printf("  unlock_wallet, vault of 1 wallet         %8.2f   ratio %.3f (target <= 1.05)\n",
                median(unlock_one), ratio_one);
    std::printf("  unlock_wallet, vault of 100 wallets      %8.2f   ratio %.3f (target <= 1.05)\n",
                median(unlock_hundred), ratio_hundred);
    std::printf(
        "  list_wallets, vault of 1000 wallets      %8.2f   (target < 10, goal 5, median of %d)\n",
        list_ms, kListRounds);
    std::printf("  list_wallets, processor time of the call  %8.2f\n", median(listing_cpu));
    std::printf("targets %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
