// OpenSSL allocations that fail on demand, to reach the paths where the
// library cannot set up or run a cipher. OpenSSL takes other allocators only
// before its own first allocation in a process, so a test puts the switch in
// first thing in a newly started copy of the test program: a death test in
// the "threadsafe" style, whose statement runs in such a copy.
//
//   TEST(X, Y) {
//       test::FreshProcessDeathTests fresh;
//       EXPECT_EXIT(std::exit(body()), ::testing::ExitedWithCode(0), "");
//   }
//
// where body() calls route_openssl_allocations() first and returns 0 when
// every check held (printing what failed to stderr otherwise).
#pragma once

#include <string>

namespace ombrevale::test {

// Routes OpenSSL's allocations through the switch below. False when OpenSSL
// has allocated already in this process (then nothing is routed).
[[nodiscard]] bool route_openssl_allocations();

// While one is alive, routed OpenSSL allocations fail: every one, or every
// one after the first `allowed` (which sweeps a failure over each allocation
// of an operation in turn).
class OpenSslAllocationsFail {
  public:
    explicit OpenSslAllocationsFail(long allowed = 0);
    ~OpenSslAllocationsFail();
    OpenSslAllocationsFail(const OpenSslAllocationsFail&) = delete;
    OpenSslAllocationsFail& operator=(const OpenSslAllocationsFail&) = delete;
};

// While one is alive, death tests run their statement in a newly started
// copy of the test program ("threadsafe" style) rather than a fork of this
// one; the previous style comes back afterwards.
class FreshProcessDeathTests {
  public:
    FreshProcessDeathTests();
    ~FreshProcessDeathTests();
    FreshProcessDeathTests(const FreshProcessDeathTests&) = delete;
    FreshProcessDeathTests& operator=(const FreshProcessDeathTests&) = delete;

  private:
    std::string saved_style_;
};

}  // namespace ombrevale::test
