// A pool of memory for secrets, in the manner of Bitcoin Core's LockedPool:
// a few large arenas are mapped and locked in memory once (anonymous
// mappings, left out of core dumps where the system allows), and every secret
// is carved out of them. Locking page by page on every allocation pinned and
// unpinned heap pages under one global lock and shared those pages with
// other data; here a secret costs a free-list step.
//
// Blocks come in power-of-two size classes from 16 bytes to 64 KiB; a freed
// block is wiped over its whole size and kept on its class's free list (its
// first eight bytes then hold the link to the next free block, never a
// secret). A request above 64 KiB gets a mapping of its own, wiped and
// unmapped when released. When the system refuses to lock more (its lock
// limit is reached) the pool goes on with mappings that are not locked: still
// wiped, still out of core dumps, only no longer kept out of swap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ombrevale {

// Where the pool's memory comes from. One implementation maps pages from the
// operating system; tests inject others.
class PageAllocator {
  public:
    virtual ~PageAllocator() = default;
    // Maps `size` bytes (a multiple of page_size()) of zeroed private memory,
    // excluded from core dumps where the system allows, and tries to lock it;
    // `locked` tells whether that worked. nullptr when nothing can be mapped.
    virtual void* map(std::size_t size, bool& locked) = 0;
    // Unlocks (when `locked`) and unmaps a range map() returned. Wipes nothing.
    virtual void unmap(void* base, std::size_t size, bool locked) noexcept = 0;
    virtual std::size_t page_size() const noexcept = 0;
};

// The operating system's pages: mmap with mlock and MADV_DONTDUMP, or
// VirtualAlloc with VirtualLock on Windows.
std::unique_ptr<PageAllocator> system_page_allocator();

class LockedPool {
  public:
    static constexpr std::size_t kMinBlock = 16;
    static constexpr std::size_t kMaxBlock = std::size_t{64} << 10;
    static constexpr std::size_t kDefaultArenaSize = std::size_t{1} << 20;

    // `arena_size` is rounded up to whole pages and to at least kMaxBlock.
    explicit LockedPool(std::unique_ptr<PageAllocator> pages,
                        std::size_t arena_size = kDefaultArenaSize);
    // Unmaps everything; blocks still held become invalid. The process-wide
    // pool is never destroyed.
    ~LockedPool();
    LockedPool(const LockedPool&) = delete;
    LockedPool& operator=(const LockedPool&) = delete;

    // A block of at least `size` bytes (size > 0), aligned to 16 bytes.
    // Throws std::bad_alloc when no memory can be mapped.
    [[nodiscard]] void* allocate(std::size_t size);
    // Takes back a block allocate(size) gave, with the same size: wipes it
    // whole, then keeps it for reuse (or unmaps it, above kMaxBlock). Null
    // does nothing. Allocates nothing and cannot fail.
    void release(void* block, std::size_t size) noexcept;

    struct Stats {
        std::size_t arenas = 0;          // arenas mapped so far
        std::size_t locked_bytes = 0;    // mapped and locked, arenas and large blocks
        std::size_t unlocked_bytes = 0;  // mapped but refused a lock
        std::size_t large_blocks = 0;    // live blocks above kMaxBlock
    };
    [[nodiscard]] Stats stats() const;

    // The process's pool, over the system's pages; never destroyed, so that
    // secrets in static storage can still be released at exit.
    static LockedPool& instance();

  private:
    static constexpr std::size_t kClasses = 13;  // 16 << 0 .. 16 << 12

    struct Mapping {
        std::size_t size;
        bool locked;
    };
    struct FreeBlock {
        FreeBlock* next;
    };

    void* take_from_arena(std::size_t cls);
    void add_arena();
    void* allocate_large(std::size_t size);
    void release_large(void* block) noexcept;
    void map_counted(void*& base, std::size_t size, bool& locked);

    std::unique_ptr<PageAllocator> pages_;
    std::size_t arena_size_;
    mutable std::mutex mutex_;
    FreeBlock* free_[kClasses] = {};
    // The arena blocks are carved from: [cursor_, end_).
    std::uint8_t* cursor_ = nullptr;
    std::uint8_t* end_ = nullptr;
    std::vector<std::pair<void*, Mapping>> arenas_;
    std::unordered_map<void*, Mapping> large_;
    Stats stats_;
};

}  // namespace ombrevale
