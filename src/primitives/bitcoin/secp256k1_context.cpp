/*
 * Wraps one libsecp256k1 context: the constructor creates it, seeds its blinding with 32 random
 * bytes, wipes the seed and aborts on any failure; the destructor destroys it.
 */
#include "primitives/bitcoin/secp256k1_context.h"

#include <array>
#include <cstdlib>

#include "primitives/secure_memory.h"

namespace ombrevale::btc {

Secp256k1Context::Secp256k1Context(RandomSource& random)
    : ctx_(secp256k1_context_create(SECP256K1_CONTEXT_SIGN | SECP256K1_CONTEXT_VERIFY)) {
    if (ctx_ == nullptr) std::abort();
    std::array<unsigned char, 32> seed{};
    random.fill(seed);
    const int ok = secp256k1_context_randomize(ctx_, seed.data());
    secure_wipe(seed.data(), seed.size());
    if (ok != 1) std::abort();
}

Secp256k1Context::~Secp256k1Context() {
    secp256k1_context_destroy(ctx_);
}

}  // namespace ombrevale::btc
