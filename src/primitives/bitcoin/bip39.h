// BIP39 recovery phrases over the English word list: phrase from entropy,
// strict parsing with checksum, and the 64-byte seed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "primitives/result.h"
#include "primitives/secure_memory.h"

namespace ombrevale::btc {

enum class Bip39Error : std::uint8_t {
    InvalidEntropySize,  // entropy not 16 to 32 bytes in steps of 4
    InvalidWordCount,    // not 12, 15, 18, 21 or 24 words
    UnknownWord,         // a word not in the list (exact, lower-case match)
    ChecksumMismatch,    // the checksum bits do not match the entropy
    InvalidText,         // a phrase or passphrase NFKD refuses (not UTF-8)
};

// A valid phrase, held as its word indices (wiped when released). Only
// mnemonic_from_entropy and parse_mnemonic make one.
class Mnemonic {
  public:
    Mnemonic(const Mnemonic&) = default;
    Mnemonic& operator=(const Mnemonic&) = default;
    ~Mnemonic();

    // 12, 15, 18, 21 or 24.
    std::size_t word_count() const { return count_; }
    // The word at position 0 .. word_count() - 1; aborts past the end.
    std::string_view word(std::size_t position) const;
    // The words joined by single spaces.
    SecureString text() const;
    // The entropy the phrase encodes (16 to 32 bytes).
    SecureBytes entropy() const;

  private:
    friend Expected<Mnemonic, Bip39Error> mnemonic_from_entropy(std::span<const std::uint8_t>);
    friend Expected<Mnemonic, Bip39Error> parse_mnemonic(std::string_view);
    Mnemonic() = default;
    std::array<std::uint16_t, 24> indices_{};
    std::size_t count_ = 0;
};

// The phrase of 16, 20, 24, 28 or 32 bytes of entropy (12 to 24 words).
// Error InvalidEntropySize for any other size.
Expected<Mnemonic, Bip39Error> mnemonic_from_entropy(std::span<const std::uint8_t> entropy);

// Parses a phrase. The words are the pieces between runs of Unicode White_Space
// (leading, trailing and repeated white space are ignored), so a phrase typed
// with tabs or line breaks parses as its single-spaced form. No Unicode
// normalisation is applied: each word must equal a list word exactly, in
// lower case (callers that must accept NFKD-equivalent text pass nfkd() of
// it). Errors, in the order checked: InvalidWordCount, UnknownWord,
// ChecksumMismatch.
Expected<Mnemonic, Bip39Error> parse_mnemonic(std::string_view text);

// The 64-byte seed: PBKDF2-HMAC-SHA512 with 2048 iterations of NFKD(phrase
// text) under the salt "mnemonic" + NFKD(passphrase). The passphrase is taken
// exactly as given (any text, empty for none). Error InvalidText when the
// passphrase is not well-formed UTF-8 or longer than 1 MiB.
Expected<SecureBytes, Bip39Error> bip39_seed(const Mnemonic& mnemonic, std::string_view passphrase);

// The word list entry at index 0 .. 2047; aborts past the end.
std::string_view bip39_english_word(std::size_t index);

}  // namespace ombrevale::btc
