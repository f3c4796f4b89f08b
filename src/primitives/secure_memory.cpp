#include "primitives/secure_memory.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ombrevale {

namespace {

#ifdef _WIN32
std::size_t query_page_size() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}
// Both ignore a refusal: locking is best effort.
void lock_page(std::uintptr_t page, std::size_t size) {
    VirtualLock(reinterpret_cast<void*>(page), size);
}
void unlock_page(std::uintptr_t page, std::size_t size) {
    VirtualUnlock(reinterpret_cast<void*>(page), size);
}
#else
std::size_t query_page_size() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}
// Both ignore a refusal: locking is best effort.
void lock_page(std::uintptr_t page, std::size_t size) {
    (void)mlock(reinterpret_cast<const void*>(page), size);
}
void unlock_page(std::uintptr_t page, std::size_t size) {
    (void)munlock(reinterpret_cast<const void*>(page), size);
}
#endif

std::size_t page_size() {
    static const std::size_t size = query_page_size();
    return size;
}

// How many live secrets touch each page we locked. Locks work on whole pages
// and do not nest, and small secrets share pages, so a page is unlocked only
// when the last secret on it goes. The mutex is held across the system calls:
// otherwise a release could unlock a page that a new secret has just locked.
struct PageCounts {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::size_t> counts;
};

PageCounts& page_counts() {
    // Never destroyed: secrets in static storage may be released after
    // static destructors have run.
    static PageCounts* const counts = new PageCounts;
    return *counts;
}

// The first and the last page under a non-empty range.
std::pair<std::uintptr_t, std::uintptr_t> pages_under(const void* data, std::size_t size) {
    const std::uintptr_t mask = ~static_cast<std::uintptr_t>(page_size() - 1);
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    return {begin & mask, (begin + size - 1) & mask};
}

// Drops one count from each page in [first, end); the caller holds the mutex.
void release_pages(PageCounts& table, std::uintptr_t first, std::uintptr_t end) {
    for (std::uintptr_t page = first; page != end; page += page_size()) {
        const auto it = table.counts.find(page);
        if (it == table.counts.end()) continue;
        if (--it->second == 0) {
            unlock_page(page, page_size());
            table.counts.erase(it);
        }
    }
}

}  // namespace

void lock_secret_pages(const void* data, std::size_t size) {
    if (data == nullptr || size == 0) return;
    const auto [first, last] = pages_under(data, size);
    PageCounts& table = page_counts();
    const std::lock_guard guard(table.mutex);
    for (std::uintptr_t page = first;; page += page_size()) {
        try {
            if (++table.counts[page] == 1) lock_page(page, page_size());
        } catch (...) {
            release_pages(table, first, page);
            throw;
        }
        if (page == last) break;
    }
}

void unlock_secret_pages(const void* data, std::size_t size) noexcept {
    if (data == nullptr || size == 0) return;
    const auto [first, last] = pages_under(data, size);
    PageCounts& table = page_counts();
    const std::lock_guard guard(table.mutex);
    release_pages(table, first, last + page_size());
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
