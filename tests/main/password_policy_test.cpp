/*
 * Tests check_password_policy against cases built here and against a shared table read from
 * password-policy-cases.json. Each Case holds a password, an optional confirmation and the
 * expected answer: kAccepted for success, otherwise one of the two error codes. policy_cases
 * starts from the twelve-character kValid and changes one thing per case (length, required kinds,
 * disallowed characters and marks, malformed UTF-8, confirmation), then adds one case for each
 * printable ASCII last character. The first test runs every case and counts the accepted ones from
 * that loop; the second checks only the policy against the shared table.
 */
#include "main/password_policy.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vectors.h"

namespace ombrevale::shell {
namespace {

// Marks a case that must succeed; the test tells it from the error codes by comparing content, so
// it must not equal either of them.
constexpr std::string_view kAccepted = "";

// Appends piece the given number of times; repeat("a", 125) after "A1!" makes exactly 128
// characters, the longest accepted.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

struct Case {
    std::string name;
    std::string password;
    std::optional<std::string> confirmation;  // the password itself when absent
    // Views either kAccepted or one of the policy's error constants, so the view outlives every
    // Case that holds it.
    std::string_view expected;
};

// A password that meets every rule with twelve ASCII characters; the cases
// change one thing about it.
const std::string kValid = "Abcdefghij1!";

// The length cases pull bytes and scalar values apart: "129 characters beyond the BMP" is 3 + 126
// scalars, but 3 + 126 × 4 = 507 UTF-8 bytes and 3 + 126 × 2 = 255 UTF-16 units, so only a count
// of scalar values puts it one over the limit.
std::vector<Case> policy_cases() {
    std::vector<Case> cases{
        {"valid", kValid, std::nullopt, kAccepted},

        // Length counts scalar values: not bytes, not UTF-16 units.
        {"11 characters", "Abcdefghi1!", std::nullopt, kPasswordPolicyInvalid},
        {"128 characters", "A1!" + repeat("a", 125), std::nullopt, kAccepted},
        {"129 characters", "A1!" + repeat("a", 126), std::nullopt, kPasswordPolicyInvalid},
        {"12 two-byte-heavy characters", "\u00C4" + repeat("\u00E9", 9) + "1!", std::nullopt,
         kAccepted},
        {"11 two-byte-heavy characters", "\u00C4" + repeat("\u00E9", 8) + "1!", std::nullopt,
         kPasswordPolicyInvalid},
        {"128 two-byte-heavy characters", "\u00C4" + repeat("\u00E9", 125) + "1!", std::nullopt,
         kAccepted},
        {"128 characters beyond the BMP", "A1!" + repeat("\U00020000", 125), std::nullopt,
         kAccepted},
        {"129 characters beyond the BMP", "A1!" + repeat("\U00020000", 126), std::nullopt,
         kPasswordPolicyInvalid},
        {"empty", "", std::nullopt, kPasswordPolicyInvalid},

        // Each required kind once missing.
        {"no upper-case letter", "abcdefghij1!", std::nullopt, kPasswordPolicyInvalid},
        {"title-case letter is not upper-case", "\u01C5bcdefghij1!", std::nullopt,
         kPasswordPolicyInvalid},
        {"no decimal digit", "Abcdefghijk!", std::nullopt, kPasswordPolicyInvalid},
        {"superscript two is no decimal digit", "Abcdefghij\u00B2!", std::nullopt,
         kPasswordPolicyInvalid},
        {"superscript two beside a decimal digit", "Abcdefghi1\u00B2!", std::nullopt,
         kPasswordPolicyInvalid},
        {"Roman numeral beside a decimal digit", "Abcdefghi1\u216B!", std::nullopt,
         kPasswordPolicyInvalid},
        {"no punctuation", "Abcdefghijk1", std::nullopt, kPasswordPolicyInvalid},
        {"only non-ASCII punctuation", "Abcdefghij1\u00BF", std::nullopt, kPasswordPolicyInvalid},

        // Other scripts' upper-case letters and digits count.
        {"Greek capital", "\u03A9bcdefghij1!", std::nullopt, kAccepted},
        {"Cyrillic capital", "\u0416bcdefghij1!", std::nullopt, kAccepted},
        {"mathematical capital beyond the BMP", "\U0001D400bcdefghij1!", std::nullopt, kAccepted},
        {"Arabic-Indic digit", "Abcdefghij\u0663!", std::nullopt, kAccepted},
        {"Devanagari digit", "Abcdefghij\u0969!", std::nullopt, kAccepted},

        // Characters outside letters, marks, digits and ASCII punctuation.
        {"space inside", "Abcdef ghij1!", std::nullopt, kPasswordPolicyInvalid},
        {"space at the end", kValid + " ", std::nullopt, kPasswordPolicyInvalid},
        {"tab", kValid + "\t", std::nullopt, kPasswordPolicyInvalid},
        {"NUL byte", kValid + std::string(1, '\0'), std::nullopt, kPasswordPolicyInvalid},
        {"no-break space", kValid + "\u00A0", std::nullopt, kPasswordPolicyInvalid},
        {"euro sign", kValid + "\u20AC", std::nullopt, kPasswordPolicyInvalid},
        {"emoji", kValid + "\U0001F600", std::nullopt, kPasswordPolicyInvalid},
        {"information source (a letter with the Emoji property)", kValid + "\u2139", std::nullopt,
         kPasswordPolicyInvalid},

        // Marks are allowed, except the invisible ones and the keycap.
        {"decomposed accent", "Abcdefghe\u0301j1!", std::nullopt, kAccepted},
        {"zero-width joiner", "Abcdef\u200Dghij1!", std::nullopt, kPasswordPolicyInvalid},
        {"variation selector 16", "Abcdef\uFE0Fghij1!", std::nullopt, kPasswordPolicyInvalid},
        {"combining grapheme joiner", "Abcdef\u034Fghij1!", std::nullopt, kPasswordPolicyInvalid},
        {"combining enclosing keycap", "Abcdefghij1\u20E3!", std::nullopt, kPasswordPolicyInvalid},

        // Malformed UTF-8 is refused, never decoded past.
        {"stray byte 0xFF", kValid + "\xFF", std::nullopt, kPasswordPolicyInvalid},
        {"truncated sequence", kValid + "\xC3", std::nullopt, kPasswordPolicyInvalid},
        {"encoded surrogate", kValid + "\xED\xA0\x80", std::nullopt, kPasswordPolicyInvalid},
        {"overlong slash", "Abcdefghij1\xC0\xAF", std::nullopt, kPasswordPolicyInvalid},

        // The confirmation, compared byte for byte only after the policy passes.
        {"precomposed confirmation of a decomposed password", "Abcdefghe\u0301j1!",
         "Abcdefgh\u00E9j1!", kPasswordConfirmationMismatch},
        {"confirmation differing in case", kValid, "abcdefghij1!", kPasswordConfirmationMismatch},
        {"confirmation with a trailing space", kValid, kValid + " ", kPasswordConfirmationMismatch},
        {"confirmation one character short", kValid, kValid.substr(0, 11),
         kPasswordConfirmationMismatch},
        {"empty confirmation", kValid, "", kPasswordConfirmationMismatch},
        {"invalid password, empty confirmation", "abcdefghij1!", "", kPasswordPolicyInvalid},
        {"invalid password, different confirmation", "Abcdefghi1!", "Abcdefghij1!",
         kPasswordPolicyInvalid},
    };
    // Every printable ASCII character as the only candidate for the
    // punctuation rule: exactly the 32 that are neither letters nor digits meet it.
    for (char c = 0x21; c <= 0x7E; ++c) {
        // Of the 94 characters from 0x21 to 0x7E, 52 are letters and 10 are digits, leaving the 32
        // that pass. The cast keeps the argument to std::isalnum non-negative, and the bound stops
        // c at 0x7F, which still fits a char.
        const bool punctuation = !std::isalnum(static_cast<unsigned char>(c));
        // The "last character " prefix is what the test later counts by, so no case above may
        // start with it.
        cases.push_back({std::string("last character ") + c, std::string("Abcdefghij1") + c,
                         std::nullopt, punctuation ? kAccepted : kPasswordPolicyInvalid});
    }
    return cases;
}

TEST(PasswordPolicy, AnswersEachPasswordAndConfirmationWithItsCode) {
    const std::vector<Case> cases = policy_cases();
    std::size_t punctuation_accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without its own confirmation a case repeats the password, so only the policy can fail
        // it.
        const std::string& confirmation = c.confirmation ? *c.confirmation : c.password;
        const auto result = check_password_policy(c.password, confirmation);
        if (c.expected == kAccepted) {
            EXPECT_TRUE(result.has_value());
            // rfind at position 0 tests for the prefix; only the punctuation loop's cases carry
            // it.
            if (c.name.rfind("last character ", 0) == 0) ++punctuation_accepted;
        } else {
            // A wrong success prints as "success" beside the expected code; error() is read only
            // when there is no value.
            EXPECT_EQ(result ? std::string_view("success") : result.error(), c.expected);
        }
    }
    // Fails if the policy accepts a letter or digit as punctuation, or refuses any of the 32, and
    // also if the loop made no cases at all.
    EXPECT_EQ(punctuation_accepted, 32u);
}

// The table the web interface's own rule check reads too: both sides must
// give every case the same answer.
TEST(PasswordPolicy, AgreesWithTheSharedTableOfCases) {
    const testing::VectorValue table = testing::load_vectors("password-policy-cases.json");
    std::size_t count = 0;
    for (const testing::VectorValue& c : table["cases"].items()) {
        SCOPED_TRACE(c["name"].str());
        const std::string& password = c["password"].str();
        // The password is its own confirmation, so only the policy is compared, never the mismatch
        // check.
        const auto result = check_password_policy(password, password);
        EXPECT_EQ(result.has_value(), c["accepted"].boolean());
        ++count;
    }
    // An empty or cut-short table would otherwise pass with no checks made.
    EXPECT_GT(count, 30u);
}

}  // namespace
}  // namespace ombrevale::shell
