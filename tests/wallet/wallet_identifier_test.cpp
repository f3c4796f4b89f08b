/*
 * Checks is_server_wallet_id. An identifier passes when it is exactly 36 characters and every
 * character is a hex digit, in either case, or a hyphen. Hyphens may sit anywhere, so 36 hyphens
 * or 36 'f's pass.
 */
#include "wallet/wallet_identifier.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrevale {
namespace {

TEST(WalletIdentifier, ServerWalletIdentifierShape) {
    EXPECT_TRUE(is_server_wallet_id("123e4567-e89b-12d3-a456-426614174000"));
    EXPECT_TRUE(is_server_wallet_id(std::string(36, '-')));
    EXPECT_TRUE(is_server_wallet_id("ABCDEF00-0000-0000-0000-0000000000ff"));
    EXPECT_TRUE(is_server_wallet_id(std::string(36, 'f')));
    EXPECT_FALSE(is_server_wallet_id(std::string(35, '-')));
    EXPECT_FALSE(is_server_wallet_id(std::string(37, '-')));
    EXPECT_FALSE(is_server_wallet_id("123e4567-e89b-12d3-a456-42661417400g"));
    EXPECT_FALSE(is_server_wallet_id("123e4567 e89b-12d3-a456-426614174000"));
}

}  // namespace
}  // namespace ombrevale
