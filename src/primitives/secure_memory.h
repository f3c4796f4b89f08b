// Owning containers for secrets. Storage always comes from the locked pool
// (no small buffer): memory locked out of swap where the system allows and
// left out of core dumps, and every allocation is overwritten with zeros
// over its whole capacity before it is released, which covers destruction and
// growth; moving out hands the allocation over and leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrevale {

// Overwrites [data, data + size) with zeros in a way the compiler keeps.
void secure_wipe(void* data, std::size_t size);

// Wipes the whole capacity of a std::string that held a secret (for example a
// password that arrived as a plain string) and leaves it empty.
void secure_wipe(std::string& text);

// A block of at least `size` bytes for a secret, from the process's locked
// pool (primitives/locked_pool.h): locked out of swap while the system's lock
// limit allows, left out of core dumps, aligned to 16 bytes. Throws
// std::bad_alloc when no memory is left.
[[nodiscard]] void* secure_allocate(std::size_t size);

// Wipes and takes back a block secure_allocate(size) gave, with the same
// size. Allocates nothing and cannot fail; null does nothing.
void secure_release(void* block, std::size_t size) noexcept;

// Allocates from the locked pool, and wipes and returns on release.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= 16, "the locked pool aligns to 16 bytes");
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(secure_allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { secure_release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const noexcept {
        return true;
    }
};

using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

SecureBytes secure_bytes(std::span<const std::uint8_t> bytes);

// Text secret (password, recovery phrase, passphrase, decrypted JSON).
class SecureString {
  public:
    SecureString() = default;
    explicit SecureString(std::string_view text) : chars_(text.begin(), text.end()) {}
    // Takes the text and wipes the source string's whole capacity.
    static SecureString take(std::string&& text);

    std::string_view view() const { return {chars_.data(), chars_.size()}; }
    operator std::string_view() const { return view(); }
    const char* data() const { return chars_.data(); }
    char* data() { return chars_.data(); }
    std::size_t size() const { return chars_.size(); }
    bool empty() const { return chars_.empty(); }
    void clear() { chars_.clear(); }
    void reserve(std::size_t n) { chars_.reserve(n); }
    void push_back(char c) { chars_.push_back(c); }
    void append(std::string_view text) { chars_.insert(chars_.end(), text.begin(), text.end()); }
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(chars_.data()), chars_.size()};
    }

  private:
    std::vector<char, WipingAllocator<char>> chars_;
};

// Equality of two secrets in time that depends only on their lengths.
[[nodiscard]] bool ct_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
[[nodiscard]] bool ct_equal(std::string_view a, std::string_view b);

}  // namespace ombrevale
