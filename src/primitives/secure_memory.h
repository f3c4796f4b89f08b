// Owning containers for secrets. Storage is always on the heap (no small
// buffer), its pages are locked in memory where the system allows so the
// secret never reaches swap, and every allocation is overwritten with zeros
// over its whole capacity before it is released, which covers destruction and
// growth; moving out hands the allocation over and leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// Locks the memory pages under [data, data + size) so they are never written
// to swap. Best effort: where the system refuses (its lock limit reached) the
// pages stay unlocked and that is not an error. Locks are counted per page, so
// a page shared by several live secrets stays locked until the last of them is
// released. Throws std::bad_alloc, with nothing changed, when the count cannot
// grow. An empty range does nothing.
void lock_secret_pages(const void* data, std::size_t size);

// Takes back one lock_secret_pages of the same range; pages no other live
// secret holds are unlocked. Wipe the range first: once unlocked it may be
// swapped out.
void unlock_secret_pages(const void* data, std::size_t size) noexcept;

// Allocates from the heap with the pages locked, and wipes, unlocks and frees.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        T* p = std::allocator<T>{}.allocate(n);
        try {
            lock_secret_pages(p, n * sizeof(T));
        } catch (...) {
            std::allocator<T>{}.deallocate(p, n);
            throw;
        }
        return p;
    }
    void deallocate(T* p, std::size_t n) noexcept {
        secure_wipe(p, n * sizeof(T));
        unlock_secret_pages(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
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
