#include "primitives/bitcoin/bip39.h"

#include <cstdlib>
#include <optional>

#include "primitives/bitcoin/nfkd.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/utf8.h"

namespace ombrevale::btc {
namespace {

constexpr std::array<std::string_view, 2048> kWords = {
#include "primitives/bitcoin/bip39_english.inc"
};

constexpr std::uint32_t kSeedIterations = 2048;
constexpr std::size_t kSeedSize = 64;
constexpr std::size_t kBitsPerWord = 11;

// Every list word has 3 to 8 letters, so each packs into one 64-bit value
// (first letter in the low byte, zero bytes after the end).
constexpr std::size_t kMaxWordLength = 8;

constexpr std::uint64_t pack(std::string_view word) {
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < word.size(); ++i)
        packed |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
    return packed;
}

constexpr std::array<std::uint64_t, 2048> make_packed_words() {
    std::array<std::uint64_t, 2048> packed{};
    for (std::size_t i = 0; i < kWords.size(); ++i) packed[i] = pack(kWords[i]);
    return packed;
}
constexpr std::array<std::uint64_t, 2048> kPackedWords = make_packed_words();

// The index of a word in the list, found by a scan whose time does not depend
// on which word it is (the words of a phrase are secrets).
std::optional<std::uint16_t> find_word(std::string_view word) {
    // A zero byte would pack like the end of a shorter word.
    if (word.empty() || word.size() > kMaxWordLength || word.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::uint64_t packed = pack(word);
    std::uint32_t index = 0;
    std::uint32_t found = 0;
    for (std::uint32_t i = 0; i < kPackedWords.size(); ++i) {
        const std::uint64_t diff = packed ^ kPackedWords[i];
        const auto equal = static_cast<std::uint32_t>(((diff | (0 - diff)) >> 63) ^ 1);
        index |= i & (0u - equal);
        found |= equal;
    }
    secure_wipe(&packed, sizeof(packed));
    if (found == 0) return std::nullopt;
    return static_cast<std::uint16_t>(index);
}

bool valid_word_count(std::size_t count) {
    return count >= 12 && count <= 24 && count % 3 == 0;
}

// Bit `i` (most significant first) of bytes.
unsigned bit_at(std::span<const std::uint8_t> bytes, std::size_t i) {
    return (bytes[i / 8] >> (7 - i % 8)) & 1u;
}

}  // namespace

Mnemonic::~Mnemonic() {
    secure_wipe(indices_.data(), sizeof(indices_));
    count_ = 0;
}

std::string_view Mnemonic::word(std::size_t position) const {
    if (position >= count_) std::abort();
    return kWords[indices_[position]];
}

SecureString Mnemonic::text() const {
    SecureString text;
    text.reserve(count_ * 9);  // longest word is 8 letters
    for (std::size_t i = 0; i < count_; ++i) {
        if (i != 0) text.push_back(' ');
        text.append(kWords[indices_[i]]);
    }
    return text;
}

SecureBytes Mnemonic::entropy() const {
    // ENT bits then ENT/32 checksum bits, ENT + ENT/32 = 11 * count.
    SecureBytes entropy(count_ * kBitsPerWord * 32 / 33 / 8);
    for (std::size_t i = 0; i < entropy.size() * 8; ++i) {
        const unsigned bit = (indices_[i / kBitsPerWord] >> (10 - i % kBitsPerWord)) & 1u;
        entropy[i / 8] = static_cast<std::uint8_t>(entropy[i / 8] | (bit << (7 - i % 8)));
    }
    return entropy;
}

Expected<Mnemonic, Bip39Error> mnemonic_from_entropy(std::span<const std::uint8_t> entropy) {
    if (entropy.size() < 16 || entropy.size() > 32 || entropy.size() % 4 != 0)
        return unexpected(Bip39Error::InvalidEntropySize);
    auto hash = crypto::sha256(entropy);
    const std::size_t entropy_bits = entropy.size() * 8;
    const std::size_t total_bits = entropy_bits + entropy_bits / 32;
    Mnemonic m;
    auto& indices = m.indices_;
    m.count_ = total_bits / kBitsPerWord;
    for (std::size_t i = 0; i < total_bits; ++i) {
        const unsigned bit = i < entropy_bits ? bit_at(entropy, i) : bit_at(hash, i - entropy_bits);
        auto& index = indices[i / kBitsPerWord];
        index = static_cast<std::uint16_t>((index << 1) | bit);
    }
    secure_wipe(hash.data(), hash.size());
    return m;
}

Expected<Mnemonic, Bip39Error> parse_mnemonic(std::string_view text) {
    const auto words = encoding::utf8_split_white_space(text);
    if (!valid_word_count(words.size())) return unexpected(Bip39Error::InvalidWordCount);
    Mnemonic m;
    auto& indices = m.indices_;
    m.count_ = words.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto index = find_word(words[i]);
        if (!index) return unexpected(Bip39Error::UnknownWord);
        indices[i] = *index;
    }
    // The checksum is the first ENT/32 bits of SHA-256 of the entropy.
    const SecureBytes entropy = m.entropy();
    auto hash = crypto::sha256(entropy);
    const std::size_t entropy_bits = entropy.size() * 8;
    const std::size_t checksum_bits = entropy_bits / 32;
    unsigned mismatch = 0;
    for (std::size_t i = 0; i < checksum_bits; ++i) {
        const std::size_t pos = entropy_bits + i;
        const unsigned stored = (indices[pos / kBitsPerWord] >> (10 - pos % kBitsPerWord)) & 1u;
        mismatch |= stored ^ bit_at(hash, i);
    }
    secure_wipe(hash.data(), hash.size());
    if (mismatch != 0) return unexpected(Bip39Error::ChecksumMismatch);
    return m;
}

Expected<SecureBytes, Bip39Error> bip39_seed(const Mnemonic& mnemonic,
                                             std::string_view passphrase) {
    // The phrase is lower-case ASCII, which NFKD leaves as it is; it is still
    // normalised so the seed is BIP39's function of the text and nothing less.
    const auto phrase = nfkd(mnemonic.text());
    const auto normalised_passphrase = nfkd(passphrase);
    if (!phrase || !normalised_passphrase) return unexpected(Bip39Error::InvalidText);
    SecureString salt;
    salt.reserve(8 + normalised_passphrase->size());
    salt.append("mnemonic");
    salt.append(*normalised_passphrase);
    return crypto::pbkdf2_hmac_sha512(phrase->bytes(), salt.bytes(), kSeedIterations, kSeedSize);
}

std::string_view bip39_english_word(std::size_t index) {
    if (index >= kWords.size()) std::abort();
    return kWords[index];
}

}  // namespace ombrevale::btc
