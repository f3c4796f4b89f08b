// Arbitrary bytes as a PSBT, and as its Base64 text: an accepted input must
// serialise back to exactly itself, re-parse, and answer every typed query
// without tripping the invariant checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "primitives/bitcoin/psbt.h"

namespace {

using ombrevale::btc::Psbt;

void require(bool condition) {
    if (!condition) std::abort();
}

void exercise(Psbt psbt) {
    for (std::size_t i = 0; i < psbt.input_count(); ++i) {
        (void)psbt.witness_utxo(i);
        (void)psbt.non_witness_utxo(i);
        (void)psbt.sighash_type(i);
        (void)psbt.partial_signatures(i);
        (void)psbt.input_bip32_derivations(i);
    }
    for (std::size_t k = 0; k < psbt.output_count(); ++k) {
        (void)psbt.output_bip32_derivations(k);
    }
    if (psbt.input_count() > 0) {
        // Signing must keep the PSBT valid and stable under a round trip.
        const auto generator = ombrevale::btc::parse_public_key(std::array<std::uint8_t, 33>{
            0x02, 0x79, 0xbe, 0x66, 0x7e, 0xf9, 0xdc, 0xbb, 0xac, 0x55, 0xa0,
            0x62, 0x95, 0xce, 0x87, 0x0b, 0x07, 0x02, 0x9b, 0xfc, 0xdb, 0x2d,
            0xce, 0x28, 0xd9, 0x59, 0xf2, 0x81, 0x5b, 0x16, 0xf8, 0x17, 0x98});
        require(generator.has_value());
        const std::uint8_t signature[] = {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01};
        psbt.set_partial_signature(0, *generator, signature);
        const auto signed_bytes = psbt.serialize();
        const auto reparsed = Psbt::parse(signed_bytes);
        require(reparsed.has_value());
        require(reparsed->serialize() == signed_bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto psbt = Psbt::parse(bytes)) {
        const auto out = psbt->serialize();
        require(std::equal(out.begin(), out.end(), bytes.begin(), bytes.end()));
        const auto again = Psbt::parse(out);
        require(again.has_value() && again->serialize() == out);
        exercise(std::move(*psbt));
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto psbt = Psbt::parse_base64(text)) {
        require(psbt->serialize_base64() == text);
        exercise(std::move(*psbt));
    }
    return 0;
}
