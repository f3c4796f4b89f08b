#include "primitives/secure_memory.h"

#include <cstring>

#include "primitives/locked_pool.h"

namespace ombrevale {

void* secure_allocate(std::size_t size) {
    return LockedPool::instance().allocate(size);
}

void secure_release(void* block, std::size_t size) noexcept {
    LockedPool::instance().release(block, size);
}

void secure_wipe(void* data, std::size_t size) {
    if (data == nullptr || size == 0) return;
    std::memset(data, 0, size);
    // The empty statement claims to read the memory, so the compiler cannot
    // drop the zeros as dead stores. Needs no crypto library, which keeps this
    // file usable in the Windows build of the key-protection provider.
    __asm__ __volatile__("" : : "r"(data) : "memory");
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
