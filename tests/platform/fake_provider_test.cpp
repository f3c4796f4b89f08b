/*
 * Tests FakeProvider. A protect and unprotect round trip must restore the secret, and the sealed
 * bytes must not hold it in the clear. Wrong entropy, another provider id, a flipped byte, empty
 * inputs and a sealed 31-byte secret must each give the expected error, and refused calls are
 * counted too. A second test covers the provider options (unavailable, password-only, custom id)
 * and the one-shot scripting of a failure or an output for the next protect or unprotect.
 */
#include "support/fake_provider.h"
#include "support/vectors.h"

#include <gtest/gtest.h>

#include <optional>

namespace ombrevale {
namespace {

using test::FakeProvider;
using testing::byte_vector;
constexpr auto k15 = ProtectionError::Unavailable;
constexpr auto k16 = ProtectionError::AccountMismatch;

// Bytes first, first+1 and so on, wrapping modulo 256 through the uint8_t cast.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t first) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

const std::vector<std::uint8_t> kSecret = pattern(32, 0x40);
const std::vector<std::uint8_t> kEntropy = byte_vector("0123456789abcdef0123456789abcdef");
const std::vector<std::uint8_t> kOtherEntropy = byte_vector("fedcba9876543210fedcba9876543210");

// nullopt stands for success, so one EXPECT_EQ can compare a result with an expected error or with
// none.
std::optional<ProtectionError> error_of(const ProtectionResult<SecureBytes>& result) {
    if (result) return std::nullopt;
    return result.error();
}

TEST(FakeProvider, KeepsTheProviderContract) {
    FakeProvider fake;
    auto sealed = fake.protect(kSecret, kEntropy);
    ASSERT_TRUE(sealed);
    auto opened = fake.unprotect(*sealed, kEntropy);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, secure_bytes(kSecret));
    // Bytes 4 through 35 of the sealed value must differ from the secret, so the secret is not
    // stored in the clear at that offset.
    EXPECT_NE(std::vector<std::uint8_t>(sealed->begin() + 4, sealed->begin() + 36), kSecret);

    FakeProvider::Options other_id;
    other_id.id = "another-fake-v1";
    SecureBytes damaged = *sealed;
    // Flips one bit of byte 10; unprotect must then refuse the value as AccountMismatch.
    damaged[10] ^= 0x01;
    const std::vector<std::uint8_t> empty;
    EXPECT_EQ(error_of(fake.unprotect(*sealed, kOtherEntropy)), k16);
    // A separate instance with another id must refuse a value sealed under the first id.
    EXPECT_EQ(error_of(FakeProvider(other_id).unprotect(*sealed, kEntropy)), k16);
    EXPECT_EQ(error_of(fake.unprotect(damaged, kEntropy)), k16);
    EXPECT_EQ(error_of(fake.protect(empty, kEntropy)), k15);
    EXPECT_EQ(error_of(fake.unprotect(*sealed, empty)), k15);
    // A 31-byte secret seals fine, but unprotect refuses it as Unavailable because its length is
    // not 32.
    auto short_value = fake.protect(pattern(31, 1), kEntropy);
    ASSERT_TRUE(short_value);
    EXPECT_EQ(error_of(fake.unprotect(*short_value, kEntropy)), k15);
    // On fake: three protects (the secret, the empty input, the short value) and five unprotects.
    // The other-id instance's call is counted on that instance.
    EXPECT_EQ(fake.protect_calls(), 3);
    EXPECT_EQ(fake.unprotect_calls(), 5);
}

TEST(FakeProvider, ScriptsFailuresAndOutputsOnce) {
    FakeProvider::Options options;
    options.password_only = true;
    options.available = false;
    options.id = std::string(kPasswordOnlyProviderId);
    FakeProvider unavailable(options);
    EXPECT_FALSE(unavailable.is_available());
    EXPECT_TRUE(unavailable.allows_password_only());
    EXPECT_EQ(unavailable.provider_id(), kPasswordOnlyProviderId);
    EXPECT_EQ(error_of(unavailable.protect(kSecret, kEntropy)), k15);

    FakeProvider fake;
    // A scripted failure applies to one call only; the next protect succeeds as usual.
    fake.fail_next_protect(k16);
    EXPECT_EQ(error_of(fake.protect(kSecret, kEntropy)), k16);
    auto sealed = fake.protect(kSecret, kEntropy);
    ASSERT_TRUE(sealed) << "a scripted failure happens once";

    fake.fail_next_unprotect(k16);
    EXPECT_EQ(error_of(fake.unprotect(*sealed, kEntropy)), k16);
    EXPECT_TRUE(fake.unprotect(*sealed, kEntropy));

    // A scripted output replaces one result, here an empty sealed value and then a 31-byte
    // opening. The unprotect after that returns the real secret again.
    fake.next_protect_output(SecureBytes());
    auto empty_output = fake.protect(kSecret, kEntropy);
    ASSERT_TRUE(empty_output);
    EXPECT_TRUE(empty_output->empty());

    fake.next_unprotect_output(secure_bytes(pattern(31, 0)));
    auto short_output = fake.unprotect(*sealed, kEntropy);
    ASSERT_TRUE(short_output);
    EXPECT_EQ(short_output->size(), 31u);
    auto normal = fake.unprotect(*sealed, kEntropy);
    ASSERT_TRUE(normal);
    EXPECT_EQ(*normal, secure_bytes(kSecret));
}

}  // namespace
}  // namespace ombrevale
