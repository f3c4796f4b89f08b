// The web interface built into the program, defined by the source that
// embed_assets generates from the interface's build folder.
#pragma once

#include <span>
#include <string_view>

#include "webview/assets.h"

namespace ombrevale::config::embedded {

// Every file of the interface, sorted by path in byte order.
[[nodiscard]] std::span<const webview::Asset> assets();

// The "'sha256-...'" hash source of each embedded script, sorted.
[[nodiscard]] std::span<const std::string_view> script_hash_sources();

}  // namespace ombrevale::config::embedded
