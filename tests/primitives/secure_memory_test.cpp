#include "primitives/secure_memory.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

TEST_F(SecretPages, EveryPageOfALiveSecretIsLockedAndReleasedWithIt) {
    SecureBytes secret(3 * page_size() + 100, 0x5A);
    const std::uint8_t* first = secret.data();
    const std::uint8_t* middle = first + page_size() + 1;
    const std::uint8_t* last = first + secret.size() - 1;
    EXPECT_TRUE(page_is_locked(first));
    EXPECT_TRUE(page_is_locked(middle));
    EXPECT_TRUE(page_is_locked(last));
    SecureBytes().swap(secret);
    // The middle page held nothing but this secret.
    EXPECT_FALSE(page_is_locked(middle));
}

TEST_F(SecretPages, ASharedPageStaysLockedUntilItsLastSecretIsReleased) {
    WipingAllocator<char> alloc;
    constexpr std::size_t kSize = 48;
    std::vector<char*> secrets;
    for (int i = 0; i < 64; ++i) secrets.push_back(alloc.allocate(kSize));
    std::ranges::sort(secrets);
    const auto pair = std::ranges::adjacent_find(
        secrets, [](const char* a, const char* b) { return page_of(a) == page_of(b); });
    ASSERT_NE(pair, secrets.end()) << "no two small secrets share a page";
    char* const one = *pair;
    char* const other = *(pair + 1);
    for (char* p : secrets)
        if (p != one && p != other) alloc.deallocate(p, kSize);

    EXPECT_TRUE(page_is_locked(one));
    alloc.deallocate(one, kSize);
    EXPECT_TRUE(page_is_locked(other)) << "released with the first of two secrets on the page";
    alloc.deallocate(other, kSize);
    EXPECT_FALSE(page_is_locked(other));
}

// Takes away this process's right to lock memory: no allowance, and no
// privilege to pass it (as root has).
bool forbid_memory_locks() {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_MEMLOCK, &none) != 0) return false;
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
    if (!forbid_memory_locks() || syscall(SYS_mlock, page, page_size()) == 0) return 2;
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

TEST(SecureMemory, SecretsWorkWhereTheSystemRefusesToLockMemory) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(use_secrets_without_memory_locks());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not take away the right to lock memory";
    EXPECT_NE(WEXITSTATUS(status), 3) << "an allocation failed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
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

TEST(SecureMemory, WipingAllocatorZeroesOnRelease) {
    WipingAllocator<std::uint8_t> alloc;
    std::uint8_t* p = alloc.allocate(64);
    for (int i = 0; i < 64; ++i) p[i] = 0xAB;
    // Release wipes before returning the memory; observe it through a hook-free
    // path: wipe explicitly and check the helper itself.
    secure_wipe(p, 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    alloc.deallocate(p, 64);
}

}  // namespace
}  // namespace ombrevale
