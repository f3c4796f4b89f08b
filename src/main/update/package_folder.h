// Places an update package on disk for its installer to run from: in a
// fresh private folder made for this one installation, every file created
// exclusively, holding exactly the verified bytes (POSIX). The package is
// streamed into the folder as it downloads, so that it is never held in
// memory whole; it is verified from that file before anything is placed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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
// A package being downloaded: the private folder and, inside it, the file
// "ombrevale-update.download" the bytes go to. Removes the folder when
// dropped, unless it was placed.
class PackageDownload {
  public:
    // Makes "ombrevale-update-XXXXXX" under `parent` (which must exist) with
    // mode 0700 and creates the download file in it with O_EXCL, without
    // following links, mode 0600.
    [[nodiscard]] static Expected<PackageDownload, std::string> begin(
        const std::filesystem::path& parent);

    PackageDownload(PackageDownload&&) noexcept;
    PackageDownload& operator=(PackageDownload&&) = delete;
    PackageDownload(const PackageDownload&) = delete;
    PackageDownload& operator=(const PackageDownload&) = delete;
    ~PackageDownload();

    // Appends `piece` to the file.
    [[nodiscard]] Expected<void, std::string> write(std::span<const std::uint8_t> piece);
    // Flushes the file to disk; call once all of it is written.
    [[nodiscard]] Expected<void, std::string> finish();
    // Reads the file from its start in pieces of at most 1 MiB, handing each
    // to `consume`: what is verified is what the installer will run.
    [[nodiscard]] Expected<void, std::string> read_back(
        const std::function<void(std::span<const std::uint8_t>)>& consume) const;
    [[nodiscard]] std::uint64_t size() const { return size_; }
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

    // Turns the verified download into the installer, as place_package does
    // with bytes: a Windows Installer package or a program is renamed to
    // "ombrevale-update.msi" or ".exe" (mode 0700); a ZIP archive is checked
    // and unpacked beside it with unpack_zip_file's checks and at most
    // `max_unpacked_bytes`, and the download file removed. The folder is then
    // the caller's (it is no longer removed here). On failure the folder is
    // removed when this is dropped.
    [[nodiscard]] Expected<PlacedInstaller, std::string> place(std::size_t max_unpacked_bytes);

  private:
    PackageDownload(std::filesystem::path folder, int fd);

    std::filesystem::path folder_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool keep_ = false;
};

[[nodiscard]] Expected<PlacedInstaller, std::string> place_package(
    std::span<const std::uint8_t> verified, const std::filesystem::path& parent,
    std::size_t max_unpacked_bytes);

}  // namespace ombrevale::shell::update
