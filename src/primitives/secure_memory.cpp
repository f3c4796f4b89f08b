#include "primitives/secure_memory.h"

#include <sodium.h>

namespace ombrevale {

void secure_wipe(void* data, std::size_t size) {
    if (data != nullptr && size != 0) sodium_memzero(data, size);
}

void secure_wipe(std::string& text) {
    text.resize(text.capacity());
    secure_wipe(text.data(), text.size());
    text.clear();
}

SecureBytes secure_bytes(std::span<const std::uint8_t> bytes) {
    return SecureBytes(bytes.begin(), bytes.end());
}

SecureString SecureString::take(std::string&& text) {
    SecureString out(text);
    secure_wipe(text);
    return out;
}

bool ct_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<std::uint8_t>(a[i] ^ b[i]);
        __asm__ __volatile__("" : "+r"(diff));
    }
    return diff == 0;
}

bool ct_equal(std::string_view a, std::string_view b) {
    return ct_equal(std::span(reinterpret_cast<const std::uint8_t*>(a.data()), a.size()),
                    std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
}

}  // namespace ombrevale
