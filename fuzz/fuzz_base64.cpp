// Both Base64 decoders on arbitrary input: whatever decodes must be the one
// canonical text of its bytes, so re-encoding gives the input back exactly.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "primitives/encoding/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ombrevale::encoding;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto bytes = base64_decode(text)) {
        if (base64_encode(*bytes) != text) std::abort();
        const auto secure = base64_decode_secure(text);
        if (!secure || !std::equal(secure->begin(), secure->end(), bytes->begin(), bytes->end()))
            std::abort();
    } else if (base64_decode_secure(text)) {
        std::abort();
    }
    if (const auto bytes = base64url_decode_unpadded(text)) {
        if (base64url_encode_unpadded(*bytes) != text) std::abort();
    }
    return 0;
}
