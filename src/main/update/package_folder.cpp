#include "main/update/package_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files.h"
#include "platform/io_error.h"

namespace ombrevale::shell::update {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kInstallerMode = 0700;
constexpr mode_t kFileMode = 0600;

std::string write_error(const std::filesystem::path& path, int code) {
    return "could not write the update package to " + path.string() + ": " +
           IoError::from_errno(code).message;
}

// Removes the folder on destruction unless kept.
class FolderCleanup {
  public:
    explicit FolderCleanup(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~FolderCleanup() {
        if (folder_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    FolderCleanup(const FolderCleanup&) = delete;
    FolderCleanup& operator=(const FolderCleanup&) = delete;
    void keep() { folder_.clear(); }

  private:
    std::filesystem::path folder_;
};

Expected<std::filesystem::path, std::string> make_private_folder(
    const std::filesystem::path& parent) {
    std::string pattern = (parent / "ombrevale-update-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700 and a name no one else holds.
    if (::mkdtemp(pattern.data()) == nullptr) return unexpected(write_error(parent, errno));
    return std::filesystem::path(pattern);
}

Expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                           std::span<const std::uint8_t> content, mode_t mode) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.valid()) return unexpected(write_error(path, errno));
    // The umask may have taken bits away; the installer must stay executable.
    if (::fchmod(fd.get(), mode) != 0) return unexpected(write_error(path, errno));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = ::write(fd.get(), content.data() + done, content.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return unexpected(write_error(path, errno));
        }
        done += static_cast<std::size_t>(put);
    }
    if (::fsync(fd.get()) != 0) return unexpected(write_error(path, errno));
    const int raw = fd.release();
    if (::close(raw) != 0) return unexpected(write_error(path, errno));
    return {};
}

// Makes `relative`'s folders below `root` (all of them ours: the root is
// new and private), accepting those made already.
Expected<void, std::string> make_folders(const std::filesystem::path& root,
                                         const std::filesystem::path& relative) {
    std::filesystem::path at = root;
    for (const auto& part : relative) {
        at /= part;
        if (::mkdir(at.c_str(), kFolderMode) == 0) continue;
        const int code = errno;
        struct stat st {};
        if (code != EEXIST) return unexpected(write_error(at, code));
        if (::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return unexpected(write_error(at, ENOTDIR));
    }
    return {};
}

Expected<std::filesystem::path, std::string> write_archive(const std::filesystem::path& folder,
                                                           const UnpackedArchive& archive) {
    std::filesystem::path installer;
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        const ArchiveEntry& entry = archive.entries[i];
        const std::filesystem::path relative(entry.path);
        if (entry.is_folder) {
            OV_TRY_VOID(make_folders(folder, relative));
            continue;
        }
        OV_TRY_VOID(make_folders(folder, relative.parent_path()));
        const bool is_installer = i == archive.installer;
        OV_TRY_VOID(write_new_file(folder / relative, entry.content,
                                   is_installer ? kInstallerMode : kFileMode));
        if (is_installer) installer = folder / relative;
    }
    return installer;
}

}  // namespace

Expected<PlacedInstaller, std::string> place_package(std::span<const std::uint8_t> verified,
                                                     const std::filesystem::path& parent,
                                                     std::size_t max_unpacked_bytes) {
    PlacedInstaller placed;
    placed.kind = sniff_package(verified);
    std::optional<UnpackedArchive> archive;
    if (placed.kind == PackageKind::Zip) {
        OV_TRY(auto unpacked, unpack_zip(verified, max_unpacked_bytes));
        placed.kind = unpacked.installer_kind;
        archive = std::move(unpacked);
    }
    OV_TRY(placed.folder, make_private_folder(parent));
    FolderCleanup cleanup(placed.folder);
    if (archive) {
        OV_TRY(placed.installer, write_archive(placed.folder, *archive));
    } else {
        placed.installer =
            placed.folder / (placed.kind == PackageKind::WindowsInstaller ? "ombrevale-update.msi"
                                                                          : "ombrevale-update.exe");
        OV_TRY_VOID(write_new_file(placed.installer, verified, kInstallerMode));
    }
    cleanup.keep();
    return placed;
}

}  // namespace ombrevale::shell::update
