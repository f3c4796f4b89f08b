// A libsecp256k1 context for one call: created with signing and verification
// capability, randomised against side channels, destroyed at scope end.
#pragma once

#include <secp256k1.h>

#include "primitives/random.h"

namespace ombrevale::btc {

class Secp256k1Context {
  public:
    // Randomises the new context with 32 bytes from `random`.
    explicit Secp256k1Context(RandomSource& random);
    ~Secp256k1Context();
    Secp256k1Context(const Secp256k1Context&) = delete;
    Secp256k1Context& operator=(const Secp256k1Context&) = delete;

    const secp256k1_context* get() const { return ctx_; }

  private:
    secp256k1_context* ctx_;
};

}  // namespace ombrevale::btc
