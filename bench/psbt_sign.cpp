// Median time to verify and sign an approved PSBT of 1, 10 and 100 inputs
// over the test wallet, and the time per input. The approval, PSBT text and
// envelope are built before timing; each run is one whole sign_approved_psbt
// call (envelope check, approval match, master key, ownership proofs,
// BIP143 digests, signatures, serialisation) with the wallet's BIP39 seed
// held, as the core holds it while the wallet is unlocked. Targets: 1 input
// under 1 ms, 100 inputs under 10 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bitcoin/psbt_signer.h"
#include "platform/random.h"
#include "support/approved_send.h"

namespace {

using namespace ombrevale;

// The processor time of this thread, which a busy machine does not inflate.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timing {
    double wall_ms;
    double cpu_ms;
};

// With `held`, the seed is derived once before timing, as the core keeps it
// while the wallet is unlocked; without, every call derives it again (as
// every call did before the core kept it).
Timing median_ms(std::size_t inputs, int runs, bool held) {
    const testing::ApprovedSend send = testing::make_approved_send(btc::Network::Signet, inputs);
    const bitcoin::ApprovalEnvelope envelope = send.envelope();
    const std::string psbt = send.psbt_base64();
    const std::string key = testing::dev_approval_key_hex();
    const testing::FixedClock clock(send.now);
    OsRandom random;
    bitcoin::PhraseSeed kept(send.phrase, send.passphrase);
    if (!kept.bip39_seed()) std::abort();

    std::vector<double> wall, cpu;
    for (int run = 0; run < runs; ++run) {
        bitcoin::PhraseSeed fresh(send.phrase, send.passphrase);
        bitcoin::Bip39SeedSource& seed =
            held ? static_cast<bitcoin::Bip39SeedSource&>(kept) : fresh;
        const double cpu_start = thread_cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        const auto signed_psbt = bitcoin::sign_approved_psbt(
            seed, envelope, psbt, send.bound_wallet_id, key, clock, random);
        const auto stop = std::chrono::steady_clock::now();
        cpu.push_back(thread_cpu_ms() - cpu_start);
        if (!signed_psbt) {
            std::fprintf(stderr, "signing failed: %s\n", signed_psbt.error().to_string().c_str());
            std::exit(1);
        }
        wall.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return {median(wall), median(cpu)};
}

}  // namespace

int main() {
    // The fixed cost (envelope check, master key) is paid once per call; the
    // cost of one more input is the slope between 1 and 100 inputs. Wall
    // time first, then this thread's processor time (steadier on a busy
    // machine); the last two columns derive the seed on every call.
    std::printf("%8s %12s %12s %14s %14s\n", "inputs", "median ms", "cpu ms", "per-call seed",
                "its cpu ms");
    Timing one{}, hundred{};
    for (const std::size_t inputs : {1, 10, 100}) {
        const int runs = inputs == 100 ? 15 : 31;
        const Timing held = median_ms(inputs, runs, true);
        const Timing derived = median_ms(inputs, runs, false);
        if (inputs == 1) one = held;
        if (inputs == 100) hundred = held;
        std::printf("%8zu %12.2f %12.2f %14.2f %14.2f\n", inputs, held.wall_ms, held.cpu_ms,
                    derived.wall_ms, derived.cpu_ms);
    }
    std::printf("each further input: %.3f ms (cpu %.3f ms)\n",
                (hundred.wall_ms - one.wall_ms) / 99.0, (hundred.cpu_ms - one.cpu_ms) / 99.0);
    const bool met = one.wall_ms < 1.0 && hundred.wall_ms < 10.0;
    std::printf("targets %s (1 input < 1 ms, 100 inputs < 10 ms)\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
