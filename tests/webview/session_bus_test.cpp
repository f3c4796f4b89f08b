#include <gtest/gtest.h>

#include "webview/session_bus.h"

namespace ombrevale::webview {
namespace {

struct BusCase {
    const char* name;
    SessionBusFacts facts;
    bool overridden;
};

// Any way to a bus leaves the environment alone; only none at all sets the
// address that fails at once.
const BusCase kBusCases[] = {
    {"address set", {true, false, false}, false},
    {"per-user bus", {false, true, false}, false},
    {"launcher on PATH", {false, false, true}, false},
    {"everything", {true, true, true}, false},
    {"no way to a bus", {false, false, false}, true},
};

TEST(SessionBus, OverridesOnlyWhenNoBusCanBeReached) {
    for (const auto& c : kBusCases) {
        SCOPED_TRACE(c.name);
        const auto address = session_bus_override(c.facts);
        ASSERT_EQ(address.has_value(), c.overridden);
        if (address) {
            EXPECT_EQ(*address, kUnreachableSessionBus);
        }
    }
}

}  // namespace
}  // namespace ombrevale::webview
