// The contact book's readers on arbitrary input: the stored book's plaintext,
// the write command's contact list and the envelope file. Whatever reads
// must write back to a text that reads to the same record, and validation
// must answer without crashing.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "contacts/contact_book.h"
#include "contacts/contact_envelope.h"
#include "primitives/json/writer.h"

namespace {

using namespace ombrevale;
using namespace ombrevale::contacts;

void check_book(std::span<const std::uint8_t> bytes) {
    const auto book = read_book_json(bytes);
    if (!book) return;
    (void)validate_contacts(book->contacts);
    const SecureString text = write_book_json(*book);
    const auto again = read_book_json(text.bytes());
    if (!again || write_book_json(*again).view() != text.view()) std::abort();
}

void check_contact_list(std::string_view text) {
    const auto list = read_contact_list_json(text);
    if (!list) return;
    (void)validate_contacts(*list);
    SecureString written;
    json::Writer writer(written);
    writer.begin_array();
    for (const Contact& contact : *list) write_contact(writer, contact);
    writer.end_array();
    const auto again = read_contact_list_json(written);
    if (!again || again->size() != list->size()) std::abort();
}

void check_envelope(std::span<const std::uint8_t> bytes) {
    const auto envelope = read_envelope_json(bytes);
    if (!envelope) return;
    const std::string text = write_envelope_json(*envelope);
    const auto again = read_envelope_json(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!again || !(*again == *envelope)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    check_book(bytes);
    check_contact_list(std::string_view(reinterpret_cast<const char*>(data), size));
    check_envelope(bytes);
    return 0;
}
