// A refused contacts argument must leave no copy of the contact data in
// memory the program has given back. The reader's error messages quote the
// refused value (a text where a record belongs, an unknown member name, a
// number), so this watches every heap block this program frees while a
// contact list is refused, its error read and dropped.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_book.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"

namespace {

// Each block carries its size in front, so that delete can scan it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// While `marker` is set, every block handed back is searched for it before
// it is released; `hits` counts the blocks that still held it.
struct FreedMemoryProbe {
    std::string_view marker;
    std::size_t hits = 0;
};
FreedMemoryProbe probe;

void scan(const void* block, std::size_t size) {
    if (probe.marker.empty()) return;
    const std::string_view bytes(static_cast<const char*>(block), size);
    if (bytes.find(probe.marker) != std::string_view::npos) ++probe.hits;
}

}  // namespace

void* operator new(std::size_t size) {
    void* base = std::malloc(size + kHeader);
    if (base == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(base) = size;
    return static_cast<char*>(base) + kHeader;
}

void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    char* base = static_cast<char*>(block) - kHeader;
    scan(block, *reinterpret_cast<const std::size_t*>(base));
    std::free(base);
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace ombrevale::contacts {
namespace {

struct Case {
    const char* what;
    std::string text;    // the contacts argument
    std::string quoted;  // what its error message quotes of it
};

TEST(RefusedContactsMemory, QuotedContactDataIsWipedWithTheError) {
    const std::string name = "Jane Q. Example, 14 Rue Secrete";
    const std::vector<Case> cases = {
        {"a text where a contact belongs", "[\"" + name + "\"]", name},
        {"a text where the list belongs", "\"" + name + "\"", name},
        {"an unknown member name", "[{\"" + name + "\":null}]", name},
        {"a text with escapes", "[\"Jane\\tQ.\\u00a0Example\\n\"]", "Jane\\tQ.\\u{a0}Example\\n"},
        {"a long integer", "[{\"id\":12345678901234567890}]", "12345678901234567890"},
        {"a long negative integer", "[{\"id\":-1234567890123456789}]", "-1234567890123456789"},
        {"a long fraction", "[{\"id\":0.12345678901234568}]", "0.12345678901234568"},
    };
    for (const Case& c : cases) {
        const SecureString text(c.text);
        const std::string& quoted = c.quoted;
        probe = {quoted, 0};
        bool refused = false;
        bool quotes = false;
        {
            auto list = read_contact_list_json(text);
            refused = !list.has_value();
            if (refused) {
                quotes = list.error().message.find(quoted) != std::string::npos;
                // Errors travel upward as a SecurityError too.
                const SecurityError carried(std::move(list).error());
                quotes = quotes && carried.detail().find(quoted) != std::string::npos;
            }
        }
        const std::size_t hits = probe.hits;
        probe = {};

        EXPECT_TRUE(refused) << c.what;
        EXPECT_TRUE(quotes) << c.what;
        EXPECT_EQ(hits, 0u) << c.what << ": freed blocks still held the quoted value";
    }
}

}  // namespace
}  // namespace ombrevale::contacts
