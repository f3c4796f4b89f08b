// The bytes of a text, seen without copying, for hashing, signing, sealing
// and associated data.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ombrevale {

// A view of `text`'s bytes; valid while the text is.
[[nodiscard]] inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace ombrevale
