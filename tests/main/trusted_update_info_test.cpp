// The update check's answer record.
#include "main/trusted_update_info.h"

#include <gtest/gtest.h>

namespace ombrevale::shell {
namespace {

// Each answer is written as one JSON object with version first and notes second. Quotes and
// newlines in the notes are escaped, missing notes become null, and empty notes stay "".
TEST(TrustedUpdateInfo, WritesBothMembersInOrder) {
    EXPECT_EQ(write_trusted_update_info({"1.2.0", "Fixes \"sync\".\nFaster."}),
              R"({"version":"1.2.0","notes":"Fixes \"sync\".\nFaster."})");
    EXPECT_EQ(write_trusted_update_info({"1.2.0", std::nullopt}),
              R"({"version":"1.2.0","notes":null})");
    EXPECT_EQ(write_trusted_update_info({"2.0.0-rc.1", ""}),
              R"({"version":"2.0.0-rc.1","notes":""})");
}

}  // namespace
}  // namespace ombrevale::shell
