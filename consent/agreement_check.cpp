/*
 * Validates the table of agreement languages before use. Each row's labels must be non-empty,
 * NUL-free UTF-8, and its code must differ from every earlier row's. Its text must pass
 * check_agreement_text, and its fingerprint must be 64 lowercase hex digits equal to the hex
 * SHA-256 of the text, computed by the implementation here. check_agreement_table stops at the
 * first failing check and reports the problem with the row index.
 */
#include "agreement_check.h"

#include <cstring>

namespace ombrevale::consent {

// Accepts only well-formed UTF-8: the ranges below refuse overlong forms, UTF-16 surrogates and
// values above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < bytes.size()) {
        const unsigned char c = at(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF fall through to the final else. These are stray
        // continuation bytes, two-byte overlongs and out-of-range leads.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;   // overlong
            if (c == 0xED) high = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;   // overlong
            if (c == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // The lead and its extra bytes must all lie within the input: with 2 bytes left and extra
        // 2, the sequence is cut short and rejected.
        if (bytes.size() - i <= extra) return false;
        // Only the second byte has lead-specific bounds. E0 9F BF is refused as overlong because
        // 0x9F < 0xA0, while E0 A0 80 (U+0800) passes.
        if (at(i + 1) < low || at(i + 1) > high) return false;
        for (std::size_t k = 2; k <= extra; ++k) {
            if ((at(i + k) & 0xC0) != 0x80) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::optional<TextProblem> check_agreement_text(std::string_view bytes) {
    if (bytes.empty()) return TextProblem::kEmpty;
    // NUL is checked on its own because it is a valid one-byte UTF-8 character and would pass the
    // next test.
    if (bytes.find('\0') != std::string_view::npos) return TextProblem::kNulByte;
    if (!is_valid_utf8(bytes)) return TextProblem::kInvalidUtf8;
    return std::nullopt;
}

bool is_fingerprint(std::string_view text) {
    // Uppercase hex is refused, so a valid fingerprint can be compared byte for byte with
    // hex_digest's lowercase output.
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string hex_digest(const std::array<std::uint8_t, 32>& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (std::uint8_t b : digest) {
        // High nibble first: byte 0xA5 becomes "a5", giving 64 characters for 32 bytes.
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

bool fingerprint_matches(std::string_view stored, std::string_view computed) {
    // Sizes are compared first, so memcmp never reads past the shorter view.
    return stored.size() == computed.size() &&
           std::memcmp(stored.data(), computed.data(), stored.size()) == 0;
}

namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The calls here pass only shift counts from 2 to 25, so the left shift by 32 - n stays within
// range.
constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Processes one 64-byte block. It loads 16 big-endian words, extends them to 64, runs 64 rounds,
// then adds the results into state so the next block continues from there.
void compress(std::uint32_t state[8], const unsigned char block[64]) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t) {
        w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
               (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
    }
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + ch + kRound[t] + w[t];
        const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + maj;
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 64; left -= 64, data += 64) compress(state, data);
    // Final blocks: the rest, 0x80, zeros, and the length in bits.
    unsigned char tail[128] = {};
    if (left != 0) std::memcpy(tail, data, left);
    tail[left] = 0x80;
    // The 0x80 byte and the 8-byte length fit in one block only if left < 56. A 60-byte input puts
    // 0x80 at byte 60 and the length at bytes 120 to 127, so it needs two blocks. A 64-byte input
    // leaves left at 0 and needs one tail block.
    const std::size_t tail_size = left < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int k = 0; k < 8; ++k) {
        tail[tail_size - 1 - k] = static_cast<unsigned char>(bits >> (8 * k));
    }
    compress(state, tail);
    if (tail_size == 128) compress(state, tail + 64);
    std::array<std::uint8_t, 32> out{};
    for (int k = 0; k < 8; ++k) {
        out[4 * k] = static_cast<std::uint8_t>(state[k] >> 24);
        out[4 * k + 1] = static_cast<std::uint8_t>(state[k] >> 16);
        out[4 * k + 2] = static_cast<std::uint8_t>(state[k] >> 8);
        out[4 * k + 3] = static_cast<std::uint8_t>(state[k]);
    }
    return out;
}

std::optional<TableIssue> check_agreement_table(const AgreementLanguage* rows, std::size_t count) {
    // A wrong count is reported with the count itself in place of a row index, and no row is read.
    if (count != kLanguageCount) return TableIssue{TableProblem::kWrongRowCount, count};
    const auto label_ok = [](std::string_view s) {
        return !s.empty() && s.find('\0') == std::string_view::npos && is_valid_utf8(s);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const AgreementLanguage& row = rows[i];
        if (!label_ok(row.code) || !label_ok(row.display_name) || !label_ok(row.accept_label) ||
            !label_ok(row.decline_label) || !label_ok(row.instruction)) {
            return TableIssue{TableProblem::kBadLabel, i};
        }
        for (std::size_t j = 0; j < i; ++j) {
            // Each row is compared only with earlier rows, so the second of two equal codes is the
            // one reported.
            if (rows[j].code == row.code) return TableIssue{TableProblem::kDuplicateCode, i};
        }
        if (check_agreement_text(row.text)) return TableIssue{TableProblem::kBadText, i};
        if (!is_fingerprint(row.fingerprint) ||
            !fingerprint_matches(row.fingerprint, hex_digest(sha256(row.text)))) {
            return TableIssue{TableProblem::kBadFingerprint, i};
        }
    }
    return std::nullopt;
}

}  // namespace ombrevale::consent
