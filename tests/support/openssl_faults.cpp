/*
 * Routes OpenSSL's allocations through a shared countdown that makes them fail on demand, and
 * switches death tests to the "threadsafe" style while a guard object is alive.
 */
#include "support/openssl_faults.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>

namespace ombrevale::test {
namespace {

// How many more allocations may succeed; negative for no limit.
std::atomic<long> allocations_left{-1};

// Decrements only while the count is positive; a failed exchange reloads `left` and retries. A
// negative count means unlimited. With 2 allowed, two allocations succeed and every later one
// fails, because 0 stays 0.
bool may_allocate() {
    long left = allocations_left.load();
    while (left > 0 && !allocations_left.compare_exchange_weak(left, left - 1)) {
    }
    return left != 0;
}

void* switched_malloc(std::size_t size, const char*, int) {
    return may_allocate() ? std::malloc(size) : nullptr;
}

void* switched_realloc(void* block, std::size_t size, const char*, int) {
    return may_allocate() ? std::realloc(block, size) : nullptr;
}

// Frees are never switched, so blocks allocated before or after a failure window are still
// released.
void plain_free(void* block, const char*, int) {
    std::free(block);
}

}  // namespace

bool route_openssl_allocations() {
    return CRYPTO_set_mem_functions(switched_malloc, switched_realloc, plain_free) == 1;
}

OpenSslAllocationsFail::OpenSslAllocationsFail(long allowed) {
    // A negative argument is clamped to 0 (every allocation fails) rather than read as unlimited.
    allocations_left = allowed < 0 ? 0 : allowed;
}

OpenSslAllocationsFail::~OpenSslAllocationsFail() {
    allocations_left = -1;
}

// The previous death-test style is saved so the destructor can restore it.
FreshProcessDeathTests::FreshProcessDeathTests() : saved_style_(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

FreshProcessDeathTests::~FreshProcessDeathTests() {
    GTEST_FLAG_SET(death_test_style, saved_style_);
}

}  // namespace ombrevale::test
