// What a verified update package is, and the files it becomes: a Windows
// Installer package, an installer program, or a ZIP archive holding exactly
// one of those (with whatever files it needs beside it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/result.h"

namespace ombrevale::shell::update {

enum class PackageKind : std::uint8_t {
    WindowsInstaller,  // starts with the compound-file signature D0 CF 11 E0 A1 B1 1A E1
    Zip,               // starts with a ZIP record signature "PK\3\4" (or "PK\5\6", empty)
    Program,           // anything else
};

// The kind of `bytes`, from their first bytes alone.
[[nodiscard]] PackageKind sniff_package(std::span<const std::uint8_t> bytes);

// One file or folder of an unpacked archive, by a relative path whose
// components are separated by '/' and are none of "", "." and "..".
struct ArchiveEntry {
    std::string path;
    bool is_folder = false;
    std::vector<std::uint8_t> content;  // empty for a folder
};

struct UnpackedArchive {
    std::vector<ArchiveEntry> entries;                  // in archive order
    std::size_t installer = 0;                          // index of the one installer in `entries`
    PackageKind installer_kind = PackageKind::Program;  // WindowsInstaller or Program
};

// Unpacks a ZIP archive into memory, refusing it whole unless every entry is
// safe to write below a folder and it names exactly one installer:
// - no absolute name ("/x", "\x", "C:..."), no ':' anywhere (drive letters,
//   Windows streams), no "..", "." or empty component ('/' and '\' both
//   separate components), no control character;
// - no link (a Unix symbolic link or a Windows reparse point) and nothing but
//   plain files and folders; no name given twice (letter case ignored, as
//   Windows does);
// - at most `max_bytes` in all once unpacked, checked before anything is
//   inflated and again while it is (a zip bomb stops at the cap);
// - exactly one file whose name ends in ".msi" or ".exe" (any letter case):
//   the installer, whose kind is sniffed from its content and must not be
//   another archive.
// Damaged or encrypted archives are refused too. Errors are texts that name
// the archive's fault and, where there is one, the entry.
[[nodiscard]] Expected<UnpackedArchive, std::string> unpack_zip(
    std::span<const std::uint8_t> archive, std::size_t max_bytes);

// Takes an archive's entries in archive order as unpack_zip_file reads
// them: a folder, or a file as begin_file, its content in pieces, end_file.
class EntryWriter {
  public:
    virtual ~EntryWriter() = default;
    [[nodiscard]] virtual Expected<void, std::string> folder(const std::string& path) = 0;
    [[nodiscard]] virtual Expected<void, std::string> begin_file(const std::string& path,
                                                                 bool is_installer) = 0;
    [[nodiscard]] virtual Expected<void, std::string> write(
        std::span<const std::uint8_t> piece) = 0;
    [[nodiscard]] virtual Expected<void, std::string> end_file() = 0;
};

// unpack_zip over the archive in the open file `archive_fd` (read through a
// descriptor of its own; the caller's stays open), with every check made
// before the first entry reaches `out`, and the content streamed in pieces
// of at most 64 KiB instead of held. A writer's error ends it unchanged.
// Answers the installer's kind.
[[nodiscard]] Expected<PackageKind, std::string> unpack_zip_file(int archive_fd,
                                                                 std::size_t max_bytes,
                                                                 EntryWriter& out);

}  // namespace ombrevale::shell::update
