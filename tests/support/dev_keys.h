// Private halves (Ed25519 seeds) of the development server keys A, B and C
// that a development build pins. Test doubles of the wallet service sign with
// them. They exist only here; a deployment pins its own public keys.
#pragma once

#include <string_view>

namespace ombrevale::testing {

inline constexpr std::string_view kDevServerSeedAHex =
    "c76c787f5e88647a5733e4a2f3d0c293558de1edfed013aaeb449029ff957845";
inline constexpr std::string_view kDevServerSeedBHex =
    "0d29a708d59169800c405c486d06ec271275865c8da9fe79d51b762d2e2678bc";
inline constexpr std::string_view kDevServerSeedCHex =
    "451c4e3cde79bad289ed6d0d84fceb5f9a7cbad847514b7505624d8dc60e3784";

}  // namespace ombrevale::testing
