// Places a verified update package on disk for its installer to run from:
// in a fresh private folder made for this one installation, every file
// created exclusively, holding exactly the verified bytes (POSIX).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "main/update/package.h"
#include "primitives/result.h"

namespace ombrevale::shell::update {

struct PlacedInstaller {
    std::filesystem::path folder;             // the private folder
    std::filesystem::path installer;          // the file to start, inside it
    PackageKind kind = PackageKind::Program;  // WindowsInstaller or Program
};

// Sniffs `verified` (package.h). A ZIP archive is unpacked in memory first,
// with unpack_zip's checks and at most `max_unpacked_bytes`; any refusal
// there fails before anything is written. Then creates a new folder
// "ombrevale-update-XXXXXX" under `parent` (which must exist) with mode
// 0700, and writes into it either the package itself as
// "ombrevale-update.msi" or "ombrevale-update.exe", or the archive's entries
// at their paths (folders 0700). Each file is created with O_EXCL and
// without following links, mode 0700 for the installer (it is started) and
// 0600 for the others, and flushed. On a failure after the folder was made
// the folder is removed again. Errors are texts.
[[nodiscard]] Expected<PlacedInstaller, std::string> place_package(
    std::span<const std::uint8_t> verified, const std::filesystem::path& parent,
    std::size_t max_unpacked_bytes);

}  // namespace ombrevale::shell::update
