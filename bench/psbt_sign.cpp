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
#include <vector>

#include "bitcoin/psbt_signer.h"
#include "platform/random.h"
#include "support/approved_send.h"

namespace {

using namespace ombrevale;

double median_ms(std::size_t inputs, int runs) {
    const testing::ApprovedSend send = testing::make_approved_send(btc::Network::Signet, inputs);
    const bitcoin::ApprovalEnvelope envelope = send.envelope();
    const std::string psbt = send.psbt_base64();
    const std::string key = testing::dev_approval_key_hex();
    const testing::FixedClock clock(send.now);
    OsRandom random;
    // Derived once, as the first signing call of an unlocked wallet does.
    bitcoin::PhraseSeed seed(send.phrase, send.passphrase);
    if (!seed.bip39_seed()) std::abort();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto signed_psbt = bitcoin::sign_approved_psbt(seed, envelope, psbt,
                                                             send.bound_wallet_id, key, clock, random);
        const auto stop = std::chrono::steady_clock::now();
        if (!signed_psbt) {
            std::fprintf(stderr, "signing failed: %s\n", signed_psbt.error().to_string().c_str());
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    // The fixed cost (envelope check, master key) is paid once per call; the
    // cost of one more input is the slope between 1 and 100 inputs.
    std::printf("%8s %12s %16s\n", "inputs", "median ms", "ms per input");
    double one = 0;
    double hundred = 0;
    for (const std::size_t inputs : {1, 10, 100}) {
        const double ms = median_ms(inputs, inputs == 100 ? 15 : 31);
        if (inputs == 1) one = ms;
        if (inputs == 100) hundred = ms;
        std::printf("%8zu %12.2f %16.3f\n", inputs, ms, ms / static_cast<double>(inputs));
    }
    std::printf("each further input: %.3f ms\n", (hundred - one) / 99.0);
    const bool met = one < 1.0 && hundred < 10.0;
    std::printf("targets %s (1 input < 1 ms, 100 inputs < 10 ms)\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
