// One-time libsodium initialisation shared by the wrappers that use it.
#pragma once

namespace ombrevale::crypto::detail {

// Runs sodium_init() exactly once per process (thread-safe); aborts when
// libsodium cannot initialise, since no key operation may run without it.
void ensure_sodium();

}  // namespace ombrevale::crypto::detail
