#include "primitives/secure_memory.h"

#include "primitives/address_sanitizer.h"
#include "primitives/locked_pool.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace ombrevale {
namespace {

std::size_t page_size() {
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::uintptr_t page_of(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t{page_size() - 1};
}

// Whether the page under `address` is locked in memory: the kernel keeps a
// locked range as a mapping of its own, flagged "lo" in /proc/self/smaps.
bool page_is_locked(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long begin = 0;
        unsigned long long end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2) {
            inside = begin <= at && at < end;
        } else if (inside && line.starts_with("VmFlags:")) {
            return (line + " ").find(" lo ") != std::string::npos;
        }
    }
    return false;
}

// Whether the mapping under `address` carries the flag `flag` in
// /proc/self/smaps ("lo": locked, "dd": left out of core dumps).
bool mapping_has_flag(const void* address, std::string_view flag) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long begin = 0;
        unsigned long long end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &begin, &end) == 2) {
            inside = begin <= at && at < end;
        } else if (inside && line.starts_with("VmFlags:")) {
            return (line + " ").find(" " + std::string(flag) + " ") != std::string::npos;
        }
    }
    return false;
}

// Reads a released block: under AddressSanitizer the pool poisons it.
const std::uint8_t* readable(const void* block, std::size_t size) {
#ifdef OMBREVALE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
    (void)size;
#endif
    return static_cast<const std::uint8_t*>(block);
}

// A released block holds zeros, apart from the pool's link to the next free
// block in its first eight bytes.
bool wiped(const void* block, std::size_t size) {
    const std::uint8_t* bytes = readable(block, size);
    return std::all_of(bytes + sizeof(void*), bytes + size, [](std::uint8_t b) { return b == 0; });
}

// Pages from the heap, of which only the first `lockable` mappings lock.
class FakePages final : public PageAllocator {
  public:
    explicit FakePages(std::size_t lockable, std::size_t* live)
        : lockable_(lockable), live_(live) {}
    void* map(std::size_t size, bool& locked) override {
        void* base = std::aligned_alloc(page_size(), size);
        if (base == nullptr) return nullptr;
        std::memset(base, 0, size);
        locked = lockable_ > 0;
        if (locked) --lockable_;
        ++*live_;
        return base;
    }
    void unmap(void* base, std::size_t, bool) noexcept override {
        std::free(base);
        --*live_;
    }
    std::size_t page_size() const noexcept override { return 4096; }

  private:
    std::size_t lockable_;
    std::size_t* live_;
};

TEST(LockedPool, CarvesBlocksFromArenasAndReusesThemWipedByClass) {
    std::size_t live = 0;
    LockedPool pool(std::make_unique<FakePages>(100, &live), 64 << 10);
    auto* first = static_cast<std::uint8_t*>(pool.allocate(40));
    std::memset(first, 0xAB, 40);
    pool.release(first, 40);
    EXPECT_TRUE(wiped(first, 64)) << "a 40-byte block is wiped over its whole class of 64";
    // The same class gives the freed block back, whole and zero.
    auto* again = static_cast<std::uint8_t*>(pool.allocate(33));
    EXPECT_EQ(again, first);
    EXPECT_TRUE(std::all_of(again, again + 64, [](std::uint8_t b) { return b == 0; }));
    // Another class does not.
    void* other = pool.allocate(16);
    EXPECT_NE(other, first);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(other) % 16, 0u);
    EXPECT_EQ(pool.stats().arenas, 1u);
    pool.release(again, 33);
    pool.release(other, 16);
}

TEST(LockedPool, MapsANewArenaWhenOneIsFullAndGoesOnPastTheLockLimit) {
    std::size_t live = 0;
    {
        // One arena may lock; the pool must keep working after that.
        LockedPool pool(std::make_unique<FakePages>(1, &live), 64 << 10);
        std::vector<void*> blocks;
        for (int i = 0; i < 9; ++i) {
            auto* block = static_cast<std::uint8_t*>(pool.allocate(16 << 10));
            std::memset(block, 0x5A, 16 << 10);
            blocks.push_back(block);
        }
        const LockedPool::Stats stats = pool.stats();
        EXPECT_EQ(stats.arenas, 3u);
        EXPECT_EQ(stats.locked_bytes, std::size_t{64} << 10);
        EXPECT_EQ(stats.unlocked_bytes, std::size_t{128} << 10);
        for (void* block : blocks) {
            pool.release(block, 16 << 10);
            EXPECT_TRUE(wiped(block, 16 << 10));
        }
    }
    EXPECT_EQ(live, 0u) << "the pool's mappings outlive it";
}

TEST(LockedPool, ABlockAboveTheLargestClassHasAMappingOfItsOwn) {
    std::size_t live = 0;
    LockedPool pool(std::make_unique<FakePages>(100, &live), 64 << 10);
    const std::size_t size = (64 << 10) + 1;
    void* large = pool.allocate(size);
    EXPECT_EQ(pool.stats().large_blocks, 1u);
    EXPECT_EQ(pool.stats().arenas, 0u);
    EXPECT_EQ(live, 1u);
    pool.release(large, size);
    EXPECT_EQ(pool.stats().large_blocks, 0u);
    EXPECT_EQ(pool.stats().locked_bytes, 0u);
    EXPECT_EQ(live, 0u);
}

// Skips where locking memory has no effect: no lock allowance, or under
// AddressSanitizer, which turns mlock into a no-op.
class SecretPages : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<char> probe(2 * page_size());
        const void* page = reinterpret_cast<const void*>(page_of(probe.data()) + page_size());
        const bool locks = mlock(page, page_size()) == 0 && page_is_locked(page);
        munlock(page, page_size());
        if (!locks) GTEST_SKIP() << "locking memory has no effect here";
    }
};

TEST_F(SecretPages, SecretsLiveInLockedMemoryLeftOutOfCoreDumps) {
    const SecureString small("correct horse battery staple");
    const SecureBytes large(3 * page_size() + 100, 0x5A);
    const SecureBytes huge(std::size_t{1} << 20, 0x5A);
    for (const void* secret :
         {static_cast<const void*>(small.data()), static_cast<const void*>(large.data()),
          static_cast<const void*>(huge.data())}) {
        EXPECT_TRUE(page_is_locked(secret));
        EXPECT_TRUE(mapping_has_flag(secret, "dd"));
    }
    EXPECT_FALSE(page_is_locked(&small)) << "the pool locked more than its own memory";
}

TEST_F(SecretPages, ABlockAboveTheLargestClassIsUnmappedOnRelease) {
    LockedPool pool(system_page_allocator());
    const std::size_t size = std::size_t{1} << 20;
    auto* block = static_cast<std::uint8_t*>(pool.allocate(size));
    std::memset(block, 0x5A, size);
    EXPECT_TRUE(page_is_locked(block + size / 2));
    pool.release(block, size);
    EXPECT_FALSE(page_is_locked(block + size / 2));
}

// Allows this process to lock `limit` bytes at most, and takes away the
// privilege to pass that limit (as root has).
bool limit_memory_locks(rlim_t limit) {
    const rlimit allowance{limit, limit};
    if (setrlimit(RLIMIT_MEMLOCK, &allowance) != 0) return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, caps) != 0) return false;
    caps[CAP_TO_INDEX(CAP_IPC_LOCK)].effective &= ~CAP_TO_MASK(CAP_IPC_LOCK);
    return syscall(SYS_capset, &header, caps) == 0;
}

// Exit status of the child below: 0 when the secrets held their contents, 1
// when they did not, 2 when locking could not be forbidden, 3 when an
// allocation failed.
int use_secrets_without_memory_locks() {
    std::vector<char> probe(2 * page_size());
    const void* page = reinterpret_cast<const void*>(page_of(probe.data()) + page_size());
    // Asks the kernel itself: a sanitizer's mlock succeeds without it.
    if (!limit_memory_locks(0) || syscall(SYS_mlock, page, page_size()) == 0) return 2;
    try {
        SecureBytes bytes(3 * page_size(), 0x5A);
        SecureString text("correct horse battery staple");
        text.append(", and more than fits in one small buffer");
        const bool kept = std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0x5A; }) &&
                          text.view().ends_with("one small buffer");
        return kept ? 0 : 1;
    } catch (...) {
        return 3;
    }
}

// Exit status of the child below: 0 when the first arena was locked, the
// pool went on with unlocked memory past the limit and wiped it on release;
// 1 otherwise; 2 when the limit could not be set.
int fill_the_pool_past_the_lock_limit() {
    constexpr std::size_t kArena = 64 << 10;
    if (!limit_memory_locks(kArena)) return 2;
    LockedPool pool(system_page_allocator(), kArena);
    std::vector<std::uint8_t*> blocks;
    for (int i = 0; i < 16; ++i) {
        auto* block = static_cast<std::uint8_t*>(pool.allocate(16 << 10));
        std::memset(block, 0x5A, 16 << 10);
        blocks.push_back(block);
    }
    const LockedPool::Stats stats = pool.stats();
    bool good = stats.arenas == 4 && stats.locked_bytes == kArena &&
                stats.unlocked_bytes == 3 * kArena && !page_is_locked(blocks.back()) &&
                mapping_has_flag(blocks.back(), "dd");
    for (std::uint8_t* block : blocks) {
        pool.release(block, 16 << 10);
        good = good && wiped(block, 16 << 10);
    }
    return good ? 0 : 1;
}

int exit_status_of_child(int (*body)()) {
    const pid_t child = ::fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SecureMemory, SecretsWorkWhereTheSystemRefusesToLockMemory) {
    const int status = exit_status_of_child(use_secrets_without_memory_locks);
    EXPECT_NE(status, 2) << "could not take away the right to lock memory";
    EXPECT_NE(status, 3) << "an allocation failed";
    EXPECT_EQ(status, 0);
}

TEST_F(SecretPages, ThePoolGoesOnWithWipingMemoryPastTheLockLimit) {
    const int status = exit_status_of_child(fill_the_pool_past_the_lock_limit);
    EXPECT_NE(status, 2) << "could not limit the right to lock memory";
    EXPECT_EQ(status, 0);
}

TEST(SecureMemory, ConstantTimeEqualityComparesContentAndLength) {
    EXPECT_TRUE(ct_equal(std::string_view("secret"), std::string_view("secret")));
    EXPECT_FALSE(ct_equal(std::string_view("secret"), std::string_view("secreT")));
    EXPECT_FALSE(ct_equal(std::string_view("secret"), std::string_view("secret!")));
    EXPECT_TRUE(ct_equal(std::string_view(""), std::string_view("")));
}

TEST(SecureMemory, TakeWipesTheSourceString) {
    std::string source = "correct horse battery staple, long enough to leave SSO";
    const char* storage = source.data();
    const std::size_t capacity = source.capacity();
    SecureString taken = SecureString::take(std::move(source));
    EXPECT_EQ(taken.view(), "correct horse battery staple, long enough to leave SSO");
    EXPECT_TRUE(source.empty());
    // The source buffer is still owned by `source`; its old bytes must be zeros.
    for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(storage[i], '\0');
}

TEST(SecureMemory, WipingAllocatorWipesOnRelease) {
    WipingAllocator<std::uint8_t> alloc;
    std::uint8_t* p = alloc.allocate(64);
    std::memset(p, 0xAB, 64);
    alloc.deallocate(p, 64);
    EXPECT_TRUE(wiped(p, 64));
}

}  // namespace
}  // namespace ombrevale
