// The vault file reader on arbitrary bytes: it must refuse or accept without
// fault, and whatever it accepts must write back to a text that reads to the
// same file and writes the same text again (nothing read is lost or changed
// by a save). The private payload reader runs on the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "vault/vault_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ombrevale;
    const std::span<const std::uint8_t> bytes(data, size);

    if (auto file = parse_vault_file(bytes)) {
        const std::string text = vault_file_json(*file);
        const auto again = parse_vault_file(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        if (!again || vault_file_json(*again) != text) std::abort();
        if (again->wallets.size() != file->wallets.size()) std::abort();
    }
    if (auto payload = parse_private_payload(bytes)) {
        SecureString text;
        {
            json::Writer writer(text);
            write_private_payload(writer, *payload);
        }
        const auto again = parse_private_payload(text.bytes());
        if (!again || again->mnemonic.view() != payload->mnemonic.view()) std::abort();
    }
    return 0;
}
