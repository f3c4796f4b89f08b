/*
 * Checks Argon2id inputs against libsodium's limits, then derives the key with crypto_pwhash into
 * SecureBytes, returning nullopt for anything refused or failed.
 */
#include "primitives/crypto/argon2id.h"

#include <sodium.h>

#include "primitives/crypto/sodium_init.h"

namespace ombrevale::crypto {

std::optional<SecureBytes> argon2id(std::span<const std::uint8_t> password,
                                    std::span<const std::uint8_t> salt, const Argon2Params& params,
                                    std::size_t out_len) {
    // libsodium has to be initialised before crypto_pwhash runs.
    detail::ensure_sodium();
    // libsodium runs one lane and takes a fixed 16-byte salt; anything else
    // would silently compute a different function.
    if (params.parallelism != 1 || salt.size() != crypto_pwhash_argon2id_SALTBYTES)
        return std::nullopt;
    // The value is widened to size_t before multiplying, and then range-checked in bytes. For
    // example, 65536 KiB becomes 67108864 bytes.
    const std::size_t memlimit = static_cast<std::size_t>(params.memory_kib) * 1024u;
    if (out_len < crypto_pwhash_argon2id_BYTES_MIN || out_len > crypto_pwhash_argon2id_BYTES_MAX ||
        password.size() > crypto_pwhash_argon2id_PASSWD_MAX ||
        params.iterations < crypto_pwhash_argon2id_OPSLIMIT_MIN ||
        params.iterations > crypto_pwhash_argon2id_OPSLIMIT_MAX ||
        memlimit < crypto_pwhash_argon2id_MEMLIMIT_MIN ||
        memlimit > crypto_pwhash_argon2id_MEMLIMIT_MAX)
        return std::nullopt;

    SecureBytes out(out_len);
    static const char kEmpty = 0;
    // An empty password still needs a non-null pointer; with a length of 0, nothing is read
    // through it.
    const char* pw = password.empty() ? &kEmpty : reinterpret_cast<const char*>(password.data());
    if (crypto_pwhash(out.data(), out.size(), pw, password.size(), salt.data(), params.iterations,
                      memlimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;  // out of memory
    return out;
}

}  // namespace ombrevale::crypto
