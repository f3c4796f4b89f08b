// The Win32 consent window and the two installer entries around it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace ombrevale::consent {

// The millisecond tick count that names an acceptance record's file.
using TickSource = std::uint64_t (*)() noexcept;

// The system's tick count since start-up (GetTickCount64).
[[nodiscard]] std::uint64_t system_ticks() noexcept;

// Shows the licence agreement modal to `parent` (or to nothing) and returns
// 0 (accepted and recorded), 1602 (declined, closed, no interactive desktop)
// or 1603 (cannot run). `source_name` is "MSI" or "NSIS". Never throws.
[[nodiscard]] std::uint32_t run_consent_window(HWND parent, const char* source_name,
                                               TickSource ticks = system_ticks) noexcept;

// The wizard's entry: reads and checks the process command line, then runs
// the window; returns the exit code. Never throws.
[[nodiscard]] std::uint32_t run_nsis_entry(TickSource ticks = system_ticks) noexcept;

}  // namespace ombrevale::consent
