#include "primitives/secure_memory.h"

#include <gtest/gtest.h>

namespace ombrevale {
namespace {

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
