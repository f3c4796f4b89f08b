// The key under which the update feed lists the package for this build:
// operating system and processor, "linux-x86_64", "windows-x86_64",
// "darwin-aarch64" and so on, fixed when the program is compiled.
#pragma once

#include <string_view>

namespace ombrevale::shell::update {

// "<os>-<arch>" with os one of linux, windows, darwin and arch one of
// x86_64, i686, aarch64, armv7; empty on a combination the feed has no key
// for (making an updater then fails).
[[nodiscard]] constexpr std::string_view running_platform() {
#if defined(_WIN32) && (defined(__x86_64__) || defined(_M_X64))
    return "windows-x86_64";
#elif defined(_WIN32) && (defined(__aarch64__) || defined(_M_ARM64))
    return "windows-aarch64";
#elif defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
    return "windows-i686";
#elif defined(__APPLE__) && defined(__x86_64__)
    return "darwin-x86_64";
#elif defined(__APPLE__) && defined(__aarch64__)
    return "darwin-aarch64";
#elif defined(__linux__) && defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__linux__) && defined(__i386__)
    return "linux-i686";
#elif defined(__linux__) && defined(__arm__)
    return "linux-armv7";
#else
    return "";
#endif
}

}  // namespace ombrevale::shell::update
