// Checks under Valgrind's memcheck that the secret comparisons take no branch
// and use no memory address that depends on a secret, in the manner of
// libsecp256k1's ctime_tests: the secret bytes are marked undefined, so such a
// branch or address is reported as a use of an uninitialised value. Lengths
// and word positions are public and stay defined. The answers are checked
// too, so a comparison made constant-time but wrong also fails.
//
// A plain program, not a GoogleTest one: it means something only under
// valgrind (scripts/test-ctime); elsewhere the marks do nothing and only the
// answers are checked. Exit status 0 when every answer is right.
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/recovery_words.h"
#include "primitives/secure_memory.h"

namespace {

using ombrevale::SecureBytes;
using ombrevale::SecureString;

int failures = 0;

// Marks the bytes of a secret undefined for memcheck; their values stay.
void mark_secret(const void* data, std::size_t size) {
    VALGRIND_MAKE_MEM_UNDEFINED(data, size);
}

void mark_secret(std::string_view text) {
    mark_secret(text.data(), text.size());
}

// The answer of a comparison is public: it may be branched on once given.
bool declassify(bool answer) {
    VALGRIND_MAKE_MEM_DEFINED(&answer, sizeof answer);
    return answer;
}

void check(bool answer, bool want, const std::string& what) {
    if (declassify(answer) == want) return;
    std::printf("FAIL: %s\n", what.c_str());
    ++failures;
}

struct Pair {
    std::string_view a;
    std::string_view b;
    bool same;
};

void check_ct_equal() {
    const Pair cases[] = {
        {"secret", "secret", true},
        {"secret", "secreT", false},
        {"Secret", "secret", false},
        {"", "", true},
        {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef", true},
        {"0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdeF", false},
    };
    for (const Pair& c : cases) {
        const SecureBytes a(c.a.begin(), c.a.end());
        const SecureBytes b(c.b.begin(), c.b.end());
        const SecureString text_a(c.a);
        const SecureString text_b(c.b);
        mark_secret(a.data(), a.size());
        mark_secret(b.data(), b.size());
        mark_secret(text_a.view());
        mark_secret(text_b.view());
        const std::string what =
            "ct_equal(\"" + std::string(c.a) + "\", \"" + std::string(c.b) + "\")";
        check(ombrevale::ct_equal(std::span(a), std::span(b)), c.same, what + " on bytes");
        check(ombrevale::ct_equal(text_a.view(), text_b.view()), c.same, what + " on text");
    }
}

void check_recovery_word_matches() {
    // typed, expected, whether they match
    const Pair cases[] = {
        {"abandon", "abandon", true},
        {"  abandon \n", "abandon", true},
        {"\u00a0abandon\u2003", "abandon", true},
        {"\u3000zoo\u205f\u1680", "zoo", true},
        {"ABANDON", "abandon", false},
        {"aban don", "abandon", false},
        {"abando", "abandon", false},
        {" abandonx ", "abandon", false},
        {"", "abandon", false},
        {" \t\u2028 ", "abandon", false},
        {"\xE2\x80zoo", "zoo", false},
    };
    for (const Pair& c : cases) {
        const SecureString typed(c.a);
        const SecureString expected(c.b);
        mark_secret(typed.view());
        mark_secret(expected.view());
        check(ombrevale::recovery_word_matches(typed.view(), expected.view()), c.same,
              "recovery_word_matches(\"" + std::string(c.a) + "\", \"" + std::string(c.b) + "\")");
    }
}

void check_recovery_words_match() {
    // The phrase is split while still defined: the split is not under test.
    const SecureString phrase(
        "abandon ability able about above absent absorb abstract absurd abuse access accident "
        "account accuse achieve acid acoustic acquire across act action actor actress actual");
    const std::vector<std::string_view> words = ombrevale::recovery_words(phrase.view());
    mark_secret(phrase.view());
    const std::uint64_t positions[] = {3, 9, 24};
    struct Case {
        std::string_view typed[3];
        bool matches;
    };
    const Case cases[] = {
        {{"able", " absurd\n", "actual"}, true},
        {{"ablE", "absurd", "actual"}, false},
        {{"able", "absurd", "actua"}, false},
        {{"abandon", "abandon", "abandon"}, false},
    };
    for (const Case& c : cases) {
        std::vector<SecureString> typed;
        for (std::string_view word : c.typed) typed.emplace_back(word);
        for (const SecureString& word : typed) mark_secret(word.view());
        check(ombrevale::recovery_words_match(words, positions, typed), c.matches,
              "recovery_words_match(\"" + std::string(c.typed[0]) + "\", ...)");
    }
}

}  // namespace

int main() {
    check_ct_equal();
    check_recovery_word_matches();
    check_recovery_words_match();
    if (failures != 0) return 1;
    std::printf("ctime: all answers right\n");
    return 0;
}
