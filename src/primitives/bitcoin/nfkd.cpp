#include "primitives/bitcoin/nfkd.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <vector>

namespace ombrevale::btc {
namespace {

using SecureUtf16 = std::vector<UChar, WipingAllocator<UChar>>;
using SecureChars = std::vector<char, WipingAllocator<char>>;

constexpr std::size_t kMaxInput = 1u << 20;
// No code point decomposes to more than 18 UTF-16 units under NFKD (U+FDFA is
// the longest), so this capacity keeps ICU writing in our buffer: it never
// has to grow a heap copy of its own.
constexpr std::size_t kMaxExpansion = 18;
// One UTF-16 unit needs at most 3 bytes of UTF-8 (a surrogate pair, 4 for 2).
constexpr std::size_t kMaxUtf8PerUnit = 3;

}  // namespace

std::optional<SecureString> nfkd(std::string_view text) {
    if (text.size() > kMaxInput) return std::nullopt;
    if (text.empty()) return SecureString();

    UErrorCode status = U_ZERO_ERROR;
    SecureUtf16 utf16(text.size());
    int32_t utf16_length = 0;
    // Refuses ill-formed input with U_INVALID_CHAR_FOUND instead of substituting.
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;

    const UNormalizer2* normalizer = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status)) return std::nullopt;
    SecureUtf16 decomposed(static_cast<std::size_t>(utf16_length) * kMaxExpansion);
    const int32_t decomposed_length =
        unorm2_normalize(normalizer, utf16.data(), utf16_length, decomposed.data(),
                         static_cast<int32_t>(decomposed.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;

    SecureChars utf8(static_cast<std::size_t>(decomposed_length) * kMaxUtf8PerUnit);
    int32_t utf8_length = 0;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &utf8_length, decomposed.data(),
                decomposed_length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return SecureString(std::string_view(utf8.data(), static_cast<std::size_t>(utf8_length)));
}

}  // namespace ombrevale::btc
