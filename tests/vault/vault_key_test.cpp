#include "vault/vault_key.h"

#include <gtest/gtest.h>

#include <string>

#include "primitives/bytes.h"
#include "primitives/encoding/hex.h"

namespace ombrevale {
namespace {

// Known answers of Argon2id v19 at 65536 KiB, 3 passes, 1 lane, 32 bytes,
// computed once with the reference implementation's command-line tool
// (phc-winner-argon2, Debian package "argon2"):
//   printf '%s' PASSWORD | argon2 SALT -id -m 16 -t 3 -p 1 -l 32 -r
// They pin every parameter and the UTF-8 form of the password.
TEST(DeriveVaultKey, MatchesTheReferenceImplementation) {
    struct Case {
        std::string_view password;
        std::string_view salt;
        std::string_view key_hex;
    };
    const Case cases[] = {
        {"correct horse battery", "vault-salt-16byt",
         "7f3f8e48b9f0d72fefa109862337becbe9c790ecbb45e724d8fed9b3c457095f"},
        {"p\xc3\xa4ssw\xc3\xb6rd-\xc3\xbcn\xc3\xaf"
         "c\xc3\xb8"
         "d\xc3\xa9",
         "0123456789abcdef", "2cdd67ca750b7bbda8cabcf4cc1b1295a64e67c2d3269873cc967921bcf56561"},
    };
    for (const Case& c : cases) {
        auto key = derive_vault_key(c.password, bytes_of(c.salt));
        ASSERT_TRUE(key) << c.password;
        EXPECT_EQ(encoding::hex_lower(*key), c.key_hex);
    }
}

TEST(DeriveVaultKey, CountsCharactersNotBytes) {
    const std::string salt(16, 's');
    struct Case {
        std::string password;
        bool accepted;
    };
    std::string twelve_e_acute;
    for (int i = 0; i < 12; ++i) twelve_e_acute += "\xc3\xa9";  // 24 bytes, 12 characters
    std::string eleven_e_acute;
    for (int i = 0; i < 11; ++i) eleven_e_acute += "\xc3\xa9";  // 22 bytes, 11 characters
    const Case cases[] = {
        {"", false},
        {"elevenchars", false},
        {eleven_e_acute, false},
        {"abcdefghij\xff\xfe", false},  // not UTF-8: no text that could be typed
        {twelve_e_acute, true},
    };
    for (const Case& c : cases) {
        auto key = derive_vault_key(c.password, bytes_of(salt));
        EXPECT_EQ(key.has_value(), c.accepted) << c.password.size();
        if (!c.accepted) {
            EXPECT_EQ(key.error().kind(), ErrorKind::PasswordTooShort);
        }
    }
}

TEST(DeriveVaultKey, SaltOfAnotherSizeIsACryptoFailure) {
    auto key = derive_vault_key("twelve chars", bytes_of("fifteen bytes.."));
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().kind(), ErrorKind::CryptoFailure);
}

}  // namespace
}  // namespace ombrevale
