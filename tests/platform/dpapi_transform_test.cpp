/*
 * Pins how dpapi transform maps one system call's outcome to a result. Protect accepts any
 * non-empty output; unprotect accepts only an output of exactly 32 bytes. Only the named
 * bad-key-state and invalid-data codes on unprotect become AccountMismatch, and every other
 * outcome becomes Unavailable. ScriptedSystem returns one fixed outcome and counts calls, so each
 * case can check the system was called exactly once. A second test checks that empty data or empty
 * entropy is refused before any call.
 */
#include "platform/dpapi_transform.h"

#include <gtest/gtest.h>

#include <optional>

namespace ombrevale::dpapi {
namespace {

// Answers every call with one scripted outcome and counts the calls.
class ScriptedSystem final : public DpapiSystem {
  public:
    explicit ScriptedSystem(CallOutcome outcome) : outcome_(std::move(outcome)) {}
    // The interface method is const but must count calls, hence the mutable counter.
    CallOutcome call(Direction, std::span<const std::uint8_t>,
                     std::span<const std::uint8_t>) const override {
        ++calls;
        return outcome_;
    }
    mutable int calls = 0;

  private:
    CallOutcome outcome_;
};

CallOutcome success(std::size_t size) {
    CallOutcome outcome;
    outcome.succeeded = true;
    outcome.has_output = true;
    // Filler byte; only the output's size matters to the checks.
    outcome.output.assign(size, 0x5a);
    return outcome;
}

// Only the error code is set; the other fields keep their defaults, so the call counts as failed.
CallOutcome failure(std::uint32_t code) {
    CallOutcome outcome;
    outcome.last_error = code;
    return outcome;
}

// Reports success but provides no output buffer, which must still be refused.
CallOutcome success_without_buffer() {
    CallOutcome outcome;
    outcome.succeeded = true;
    return outcome;
}

// The 32-byte data, the only output length an unprotect accepts.
const std::vector<std::uint8_t> k32(32, 1);
const std::vector<std::uint8_t> kEntropy(32, 'a');

TEST(DpapiTransform, MapsSystemOutcomes) {
    constexpr auto P = Direction::Protect;
    constexpr auto U = Direction::Unprotect;
    constexpr auto k15 = ProtectionError::Unavailable;
    constexpr auto k16 = ProtectionError::AccountMismatch;
    struct Case {
        const char* what;
        Direction direction;
        CallOutcome outcome;
        std::optional<ProtectionError> error;  // nullopt: success
    } cases[] = {
        {"protect output of any length", P, success(230), std::nullopt},
        {"protect with an empty output can never be opened", P, success(0), k15},
        {"protect without an output buffer", P, success_without_buffer(), k15},
        {"protect failure, whatever the code", P, failure(kErrorInvalidData), k15},
        {"protect failure with the bad key state code", P, failure(kNteBadKeyState), k15},
        {"unprotect of 32 bytes", U, success(32), std::nullopt},
        {"unprotect of 31 bytes", U, success(31), k15},
        {"unprotect of 33 bytes", U, success(33), k15},
        {"unprotect of nothing", U, success(0), k15},
        {"unprotect without an output buffer", U, success_without_buffer(), k15},
        {"unprotect: bad key state", U, failure(kNteBadKeyState), k16},
        {"unprotect: invalid data", U, failure(kErrorInvalidData), k16},
        {"unprotect: access denied", U, failure(5), k15},
        {"unprotect: bad key state as a plain code", U, failure(0x0009000B), k15},
        {"unprotect: no code", U, failure(0), k15},
    };
    for (auto& c : cases) {
        // Read before the outcome is moved into the system, since the moved-from vector need not
        // keep its size.
        const std::size_t expected_size = c.outcome.output.size();
        ScriptedSystem system(std::move(c.outcome));
        auto result = transform(system, c.direction, k32, kEntropy);
        // Every case, including each refusal, must reach the system exactly once.
        EXPECT_EQ(system.calls, 1) << c.what;
        if (c.error) {
            ASSERT_FALSE(result) << c.what;
            EXPECT_EQ(result.error(), *c.error) << c.what;
        } else {
            ASSERT_TRUE(result) << c.what;
            EXPECT_EQ(result->size(), expected_size) << c.what;
        }
    }
}

TEST(DpapiTransform, EmptyInputNeverReachesTheSystem) {
    const std::vector<std::uint8_t> empty;
    for (Direction direction : {Direction::Protect, Direction::Unprotect}) {
        for (const auto& [data, entropy] :
             {std::pair{&empty, &kEntropy}, std::pair{&k32, &empty}, std::pair{&empty, &empty}}) {
            ScriptedSystem system(success(32));
            auto result = transform(system, direction, *data, *entropy);
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(), ProtectionError::Unavailable);
            EXPECT_EQ(system.calls, 0);
        }
    }
}

}  // namespace
}  // namespace ombrevale::dpapi
