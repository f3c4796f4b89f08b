// Decisions of the two installer entries that need no window system: whether
// an installation's UILevel asks for the full user interface, and whether
// the wizard's command line is the one form accepted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrevale::consent {

// Windows Installer result codes handed back by both entries.
inline constexpr std::uint32_t kResultAccepted = 0;
inline constexpr std::uint32_t kResultDeclined = 1602;
inline constexpr std::uint32_t kResultFailed = 1603;

// The property buffer holds 15 wide characters including the terminator.
inline constexpr std::size_t kUiLevelBufferChars = 15;

inline constexpr char16_t kRefusalMessage[] =
    u"Ombrevale refuses unattended installation. Full interactive licence acceptance is "
    u"required.";

// The C library's wcstoul in base 10 with a 32-bit unsigned long, as the
// installer's process sees it: leading white space, an optional sign, digits
// up to the first other character; no digits read as 0; overflow saturates;
// a minus sign negates modulo 2^32.
[[nodiscard]] std::uint32_t wide_to_ulong32(std::u16string_view text);

// True when the UILevel property read succeeded and names the full user
// interface (5 or more as an unsigned number). `value` is what the read
// returned, without terminator; 15 characters or more count as a failure.
[[nodiscard]] bool ui_level_is_full(bool read_succeeded, std::u16string_view value);

// The window handle named by a wizard command line of exactly
// {program, "--nsis", "--parent", handle}, the handle an unsigned decimal
// 64-bit number (wcstoull rules) filling the whole item. Nothing for any
// other form, and for the handle 0, which no window has.
[[nodiscard]] std::optional<std::uint64_t> nsis_parent_handle(
    const std::vector<std::u16string>& args);

}  // namespace ombrevale::consent
