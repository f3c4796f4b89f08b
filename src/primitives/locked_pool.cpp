/*
 * Hands out blocks for secrets from large page mappings obtained through a PageAllocator, and
 * keeps the mapped byte counts in stats_. allocate and release take mutex_ and then work on shared
 * state. A small request is rounded up to a power-of-two class and served from that class's free
 * list, or else carved from the current arena at cursor_; add_arena replaces that arena when too
 * little is left. A request above kMaxBlock gets a mapping of its own, recorded in large_. Freed
 * small blocks are wiped and pushed onto their class list, and the destructor wipes and unmaps
 * every arena and large mapping.
 */
#include "primitives/locked_pool.h"

#include <bit>
#include <cstring>
#include <new>

#include "primitives/address_sanitizer.h"
#include "primitives/secure_memory.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace ombrevale {

namespace {

// Under AddressSanitizer a free block is poisoned, so a use after release or
// past the requested size is still caught inside the pool; and every mapping
// is a root of the leak checker, which does not look into memory it did not
// hand out itself.
#ifdef OMBREVALE_ASAN
void poison(const void* p, std::size_t n) {
    ASAN_POISON_MEMORY_REGION(p, n);
}
void unpoison(const void* p, std::size_t n) {
    ASAN_UNPOISON_MEMORY_REGION(p, n);
}
void add_root(const void* p, std::size_t n) {
    __lsan_register_root_region(p, n);
}
void remove_root(const void* p, std::size_t n) {
    __lsan_unregister_root_region(p, n);
}
#else
// Without the sanitizer these do nothing, so the pool's logic runs the same in both builds.
void poison(const void*, std::size_t) {}
void unpoison(const void*, std::size_t) {}
void add_root(const void*, std::size_t) {}
void remove_root(const void*, std::size_t) {}
#endif

#ifdef _WIN32
class SystemPages final : public PageAllocator {
  public:
    // Commit and reserve happen in one call. A failed VirtualLock still returns the mapping with
    // locked false, so the pool carries on with unlocked memory.
    void* map(std::size_t size, bool& locked) override {
        void* base = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        if (base == nullptr) return nullptr;
        locked = VirtualLock(base, size) != 0;
        return base;
    }
    void unmap(void* base, std::size_t size, bool locked) noexcept override {
        if (locked) VirtualUnlock(base, size);
        // MEM_RELEASE requires a size of 0 and frees the whole reservation that starts at base.
        VirtualFree(base, 0, MEM_RELEASE);
    }
    std::size_t page_size() const noexcept override {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwPageSize;
    }
};
#else
class SystemPages final : public PageAllocator {
  public:
    void* map(std::size_t size, bool& locked) override {
        void* base =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return nullptr;
#ifdef MADV_DONTDUMP
        (void)madvise(base, size, MADV_DONTDUMP);
#endif
        // An mlock failure, such as reaching the lock limit, leaves locked false but keeps the
        // mapping. The madvise result is ignored, so a system that refuses dump exclusion still
        // maps.
        locked = mlock(base, size) == 0;
        return base;
    }
    void unmap(void* base, std::size_t size, bool locked) noexcept override {
        if (locked) (void)munlock(base, size);
        (void)munmap(base, size);
    }
    std::size_t page_size() const noexcept override {
        return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    }
};
#endif

// The class of blocks of `size` bytes, 1 <= size <= kMaxBlock.
std::size_t class_of(std::size_t size) {
    // Example: size 100 is raised to at least 16, rounded up to 128, and 128/16 = 8 gives
    // countr_zero 3, so class 3. Size 65536 gives 4096, which is class 12, the last of kClasses.
    const std::size_t rounded = std::bit_ceil(std::max(size, LockedPool::kMinBlock));
    return static_cast<std::size_t>(std::countr_zero(rounded / LockedPool::kMinBlock));
}

std::size_t class_size(std::size_t cls) {
    // Class 0 is 16 bytes and class 3 is 128; every class size is a multiple of 16.
    return LockedPool::kMinBlock << cls;
}

std::size_t round_up(std::size_t size, std::size_t unit) {
    // Example: 70000 with 4096-byte pages becomes 18 pages, 73728 bytes.
    return (size + unit - 1) / unit * unit;
}

}  // namespace

std::unique_ptr<PageAllocator> system_page_allocator() {
    return std::make_unique<SystemPages>();
}

// Example: arena_size 1000 with 4096-byte pages is first raised to 65536 and stays 65536. So an
// arena always holds at least one kMaxBlock block, which take_from_arena relies on right after
// add_arena.
LockedPool::LockedPool(std::unique_ptr<PageAllocator> pages, std::size_t arena_size)
    : pages_(std::move(pages)),
      arena_size_(round_up(std::max(arena_size, kMaxBlock), pages_->page_size())) {}

LockedPool::~LockedPool() {
    for (const auto& [base, mapping] : arenas_) {
        remove_root(base, mapping.size);
        // Arenas are unpoisoned before the wipe because free and uncarved blocks in them are
        // poisoned. Large mappings are never poisoned, so they skip this step.
        unpoison(base, mapping.size);
        secure_wipe(base, mapping.size);
        pages_->unmap(base, mapping.size, mapping.locked);
    }
    for (const auto& [base, mapping] : large_) {
        remove_root(base, mapping.size);
        secure_wipe(base, mapping.size);
        pages_->unmap(base, mapping.size, mapping.locked);
    }
}

void LockedPool::map_counted(void*& base, std::size_t size, bool& locked) {
    // Reset before the call, so an allocator that leaves the flag untouched counts as unlocked. On
    // failure the function throws before stats_ or the roots change.
    locked = false;
    base = pages_->map(size, locked);
    if (base == nullptr) throw std::bad_alloc();
    (locked ? stats_.locked_bytes : stats_.unlocked_bytes) += size;
    add_root(base, size);
}

void LockedPool::add_arena() {
    arenas_.reserve(arenas_.size() + 1);  // may throw before anything is mapped
    // The rest of the current arena goes to the free lists, largest first.
    while (cursor_ != nullptr) {
        const std::size_t left = static_cast<std::size_t>(end_ - cursor_);
        if (left < kMinBlock) break;
        // Example: 48 bytes left rounds down to 32, class 1, which goes to free_[1]. The remaining
        // 16 go to free_[0], then 0 < 16 stops the loop. The arena base is page-aligned and each
        // step is a multiple of 16, so every block stays 16-aligned.
        const std::size_t cls = class_of(std::bit_floor(left));
        auto* block = reinterpret_cast<FreeBlock*>(cursor_);
        // Only the link word is unpoisoned so it can be written; the whole block is poisoned again
        // right after.
        unpoison(block, sizeof(FreeBlock));
        block->next = free_[cls];
        poison(block, class_size(cls));
        free_[cls] = block;
        cursor_ += class_size(cls);
    }
    void* base = nullptr;
    bool locked = false;
    // If mapping throws here, the leftovers are already on the free lists and cursor_ has fewer
    // than kMinBlock bytes left. The state stays consistent and the next request simply tries
    // again. Thanks to the reserve above, the push_back after a successful map cannot throw.
    map_counted(base, arena_size_, locked);
    arenas_.push_back({base, Mapping{arena_size_, locked}});
    ++stats_.arenas;
    cursor_ = static_cast<std::uint8_t*>(base);
    end_ = cursor_ + arena_size_;
    poison(base, arena_size_);
}

void* LockedPool::take_from_arena(std::size_t cls) {
    const std::size_t size = class_size(cls);
    // cursor_ is null until the first arena exists. The returned block is still poisoned; allocate
    // unpoisons it.
    if (cursor_ == nullptr || static_cast<std::size_t>(end_ - cursor_) < size) add_arena();
    void* block = cursor_;
    cursor_ += size;
    return block;
}

void* LockedPool::allocate_large(std::size_t size) {
    const std::size_t mapped = round_up(size, pages_->page_size());
    void* base = nullptr;
    bool locked = false;
    map_counted(base, mapped, locked);
    // If recording the mapping fails, the counters, root and mapping are undone before rethrowing,
    // so nothing stays mapped untracked.
    try {
        large_.emplace(base, Mapping{mapped, locked});
    } catch (...) {
        (locked ? stats_.locked_bytes : stats_.unlocked_bytes) -= mapped;
        remove_root(base, mapped);
        pages_->unmap(base, mapped, locked);
        throw;
    }
    ++stats_.large_blocks;
    return base;
}

void LockedPool::release_large(void* block) noexcept {
    const auto found = large_.find(block);
    if (found == large_.end()) return;  // not ours: a caller's mistake, left alone
    // The mapping is copied before erase, because erase invalidates found.
    const Mapping mapping = found->second;
    large_.erase(found);
    --stats_.large_blocks;
    (mapping.locked ? stats_.locked_bytes : stats_.unlocked_bytes) -= mapping.size;
    remove_root(block, mapping.size);
    secure_wipe(block, mapping.size);
    pages_->unmap(block, mapping.size, mapping.locked);
}

void* LockedPool::allocate(std::size_t size) {
    // Zero is treated as 1 both here and in release, so both map to class 0 and agree.
    if (size == 0) size = 1;
    const std::lock_guard guard(mutex_);
    // allocate_large and take_from_arena rely on the guard already being held.
    if (size > kMaxBlock) return allocate_large(size);
    const std::size_t cls = class_of(size);
    void* block = nullptr;
    if (free_[cls] != nullptr) {
        FreeBlock* head = free_[cls];
        unpoison(head, sizeof(FreeBlock));
        free_[cls] = head->next;
        head->next = nullptr;  // the block is all zeros again
        block = head;
    } else {
        block = take_from_arena(cls);
    }
    // Only the requested size is unpoisoned, so an access between size and the class size is still
    // caught.
    unpoison(block, size);
    return block;
}

void LockedPool::release(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size == 0) size = 1;
    const std::lock_guard guard(mutex_);
    if (size > kMaxBlock) {
        release_large(block);
        return;
    }
    // The class is recomputed from size, so size must be the one passed to allocate or the block
    // joins a list of the wrong size.
    const std::size_t cls = class_of(size);
    unpoison(block, class_size(cls));
    // The wipe covers the whole class before the link is written, so afterwards only the first
    // word is non-zero.
    secure_wipe(block, class_size(cls));
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = free_[cls];
    free_[cls] = freed;
    poison(block, class_size(cls));
}

LockedPool::Stats LockedPool::stats() const {
    const std::lock_guard guard(mutex_);
    return stats_;
}

LockedPool& LockedPool::instance() {
    // The pool is allocated on the heap and never deleted. Function-local static initialization
    // runs exactly once, even under concurrent first calls.
    static LockedPool* const pool = new LockedPool(system_page_allocator());
    return *pool;
}

}  // namespace ombrevale
