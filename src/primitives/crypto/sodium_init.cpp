#include "primitives/crypto/sodium_init.h"

#include <sodium.h>

#include <cstdlib>

namespace ombrevale::crypto::detail {

void ensure_sodium() {
    // A function-local static is initialised once, even under concurrent first calls.
    static const bool ready = sodium_init() >= 0;
    if (!ready) std::abort();
}

}  // namespace ombrevale::crypto::detail
