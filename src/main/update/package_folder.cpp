/*
 * Puts a verified update package on disk as an installer inside a new private folder.
 * place_package takes the package from memory: it sniffs it, unpacks an archive with unpack_zip
 * before touching the disk, then writes into a folder that FolderCleanup removes unless every step
 * succeeds. PackageDownload takes the package as it downloads: begin makes the folder and the
 * download file, write appends and counts, finish syncs, and read_back reads it again from disk.
 * place then either streams the archive through FolderWriter or links the file under the
 * installer's name; until it succeeds, the destructor removes the folder.
 */
#include "main/update/package_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/io_error.h"

namespace ombrevale::shell::update {
namespace {

// Folders and the installer are owner-only and executable; other files are owner read and write
// only.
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
        // remove_all's errors are ignored, as a destructor has no way to report them.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    FolderCleanup(const FolderCleanup&) = delete;
    FolderCleanup& operator=(const FolderCleanup&) = delete;
    // An empty path is what tells the destructor to leave the folder.
    void keep() { folder_.clear(); }

  private:
    std::filesystem::path folder_;
};

Expected<std::filesystem::path, std::string> make_private_folder(
    const std::filesystem::path& parent) {
    // mkdtemp replaces the trailing XXXXXX in place, so `pattern` holds the folder's path
    // afterwards.
    std::string pattern = (parent / "ombrevale-update-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700 and a name no one else holds.
    if (::mkdtemp(pattern.data()) == nullptr) return unexpected(write_error(parent, errno));
    return std::filesystem::path(pattern);
}

Expected<void, std::string> write_new_file(const std::filesystem::path& path,
                                           std::span<const std::uint8_t> content, mode_t mode) {
    // O_EXCL with O_NOFOLLOW fails when the name exists already, even as a symbolic link, so an
    // existing file is never overwritten or followed.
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
    // Syncs before the file is handed on. The descriptor is released first so that UniqueFd does
    // not close it a second time, and so that a close error can be reported.
    if (::fsync(fd.get()) != 0) return unexpected(write_error(path, errno));
    const int raw = fd.release();
    if (::close(raw) != 0) return unexpected(write_error(path, errno));
    return {};
}

// Makes `relative`'s folders below `root` (all of them ours: the root is
// new and private), accepting those made already.
Expected<void, std::string> make_folders(const std::filesystem::path& root,
                                         const std::filesystem::path& relative) {
    // With root R and relative "a/b", this tries R/a and then R/a/b. An empty relative, such as
    // the parent of a top-level file, makes nothing.
    std::filesystem::path at = root;
    for (const auto& part : relative) {
        at /= part;
        if (::mkdir(at.c_str(), kFolderMode) == 0) continue;
        const int code = errno;
        struct stat st {};
        if (code != EEXIST) return unexpected(write_error(at, code));
        // An existing name is accepted only if lstat, which does not follow links, finds a folder;
        // anything else is reported as ENOTDIR.
        if (::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return unexpected(write_error(at, ENOTDIR));
    }
    return {};
}

Expected<std::filesystem::path, std::string> write_archive(const std::filesystem::path& folder,
                                                           const UnpackedArchive& archive) {
    std::filesystem::path installer;
    // Entries go in archive order, and each file's parent folders are made first, so a file listed
    // before its folder's own entry still has a place to go.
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
        // unpack_zip's result names exactly one installer, so this is set once.
        if (is_installer) installer = folder / relative;
    }
    return installer;
}

// write may put fewer bytes than asked; the loop carries on from where it stopped and retries on
// EINTR.
Expected<void, std::string> write_all(int fd, const std::filesystem::path& path,
                                      std::span<const std::uint8_t> content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return unexpected(write_error(path, errno));
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

// Writes an archive's entries below the folder as they are unpacked.
class FolderWriter final : public EntryWriter {
  public:
    // Between begin_file and end_file, path_ and file_ hold the file being written; installer_ is
    // set when the installer's file begins.
    explicit FolderWriter(std::filesystem::path root) : root_(std::move(root)) {}
    Expected<void, std::string> folder(const std::string& path) override {
        return make_folders(root_, std::filesystem::path(path));
    }
    Expected<void, std::string> begin_file(const std::string& path, bool is_installer) override {
        const std::filesystem::path relative(path);
        OV_TRY_VOID(make_folders(root_, relative.parent_path()));
        path_ = root_ / relative;
        const mode_t mode = is_installer ? kInstallerMode : kFileMode;
        file_ = UniqueFd(
            ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file_.valid()) return unexpected(write_error(path_, errno));
        if (::fchmod(file_.get(), mode) != 0) return unexpected(write_error(path_, errno));
        if (is_installer) installer_ = path_;
        return {};
    }
    Expected<void, std::string> write(std::span<const std::uint8_t> piece) override {
        return write_all(file_.get(), path_, piece);
    }
    // Mirrors the end of write_new_file: sync, then release and close, so that a close error is
    // reported.
    Expected<void, std::string> end_file() override {
        if (::fsync(file_.get()) != 0) return unexpected(write_error(path_, errno));
        const int raw = file_.release();
        if (::close(raw) != 0) return unexpected(write_error(path_, errno));
        return {};
    }
    const std::filesystem::path& installer() const { return installer_; }

  private:
    std::filesystem::path root_;
    std::filesystem::path path_;
    std::filesystem::path installer_;
    UniqueFd file_;
};

// The download's name in its folder, until place links it away or unpacks it.
constexpr std::string_view kDownloadName = "ombrevale-update.download";

}  // namespace

Expected<PlacedInstaller, std::string> place_package(std::span<const std::uint8_t> verified,
                                                     const std::filesystem::path& parent,
                                                     std::size_t max_unpacked_bytes) {
    PlacedInstaller placed;
    placed.kind = sniff_package(verified);
    // An archive is unpacked in memory before the folder exists, so a refused archive leaves
    // nothing on disk.
    std::optional<UnpackedArchive> archive;
    if (placed.kind == PackageKind::Zip) {
        OV_TRY(auto unpacked, unpack_zip(verified, max_unpacked_bytes));
        // The kind becomes the installer's, WindowsInstaller or Program, never Zip.
        placed.kind = unpacked.installer_kind;
        archive = std::move(unpacked);
    }
    OV_TRY(placed.folder, make_private_folder(parent));
    // Any failure below returns before keep(), and the folder is removed with whatever was written
    // into it.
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

Expected<PackageDownload, std::string> PackageDownload::begin(const std::filesystem::path& parent) {
    OV_TRY(std::filesystem::path folder, make_private_folder(parent));
    // If the file cannot be made, the cleanup removes the new folder. On success, the folder and
    // the descriptor pass to the object.
    FolderCleanup cleanup(folder);
    const std::filesystem::path file = folder / kDownloadName;
    const int fd =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0) return unexpected(write_error(file, errno));
    cleanup.keep();
    return PackageDownload(std::move(folder), fd);
}

PackageDownload::PackageDownload(std::filesystem::path folder, int fd)
    : folder_(std::move(folder)), fd_(fd) {}

// The moved-from object is left with no descriptor and keep_ true, so its destructor neither
// closes nor removes anything.
PackageDownload::PackageDownload(PackageDownload&& other) noexcept
    : folder_(std::move(other.folder_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      keep_(std::exchange(other.keep_, true)) {}

PackageDownload::~PackageDownload() {
    if (fd_ >= 0) ::close(fd_);
    // The folder is removed unless place succeeded; an empty folder_ means there is nothing to
    // remove.
    if (keep_ || folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

Expected<void, std::string> PackageDownload::write(std::span<const std::uint8_t> piece) {
    OV_TRY_VOID(write_all(fd_, folder_ / kDownloadName, piece));
    // size_ counts only bytes confirmed written, which read_back compares against.
    size_ += piece.size();
    return {};
}

Expected<void, std::string> PackageDownload::finish() {
    if (::fsync(fd_) != 0) return unexpected(write_error(folder_ / kDownloadName, errno));
    return {};
}

Expected<void, std::string> PackageDownload::read_back(
    const std::function<void(std::span<const std::uint8_t>)>& consume) const {
    const std::filesystem::path file = folder_ / kDownloadName;
    // pread at an explicit offset reads from the start, whatever the file offset is after the
    // writes. The 1 MiB buffer is reused, so each span given to consume is valid only during that
    // call.
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    std::uint64_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            return unexpected("could not read the update package back from " + file.string() +
                              ": " + IoError::from_errno(errno).message);
        }
        if (got == 0) break;
        consume(std::span(buffer).first(static_cast<std::size_t>(got)));
        at += static_cast<std::uint64_t>(got);
    }
    // A total different from the one write counted means the file grew or shrank after it was
    // written.
    if (at != size_) return unexpected("the update package changed on disk at " + file.string());
    return {};
}

Expected<PlacedInstaller, std::string> PackageDownload::place(std::size_t max_unpacked_bytes) {
    const std::filesystem::path file = folder_ / kDownloadName;
    std::array<std::uint8_t, 8> head{};
    // A file shorter than eight bytes gives fewer, and sniff_package sees only those.
    const ssize_t got = ::pread(fd_, head.data(), head.size(), 0);
    if (got < 0) return unexpected(write_error(file, errno));
    PlacedInstaller placed;
    placed.folder = folder_;
    placed.kind = sniff_package(std::span(head).first(static_cast<std::size_t>(got)));
    if (placed.kind == PackageKind::Zip) {
        // Read through the open descriptor, so no entry can meet its name.
        if (::unlink(file.c_str()) != 0) return unexpected(write_error(file, errno));
        FolderWriter writer(folder_);
        // The archive's installer kind replaces Zip. On any error keep_ stays false, and the
        // destructor removes the folder with whatever was unpacked.
        OV_TRY(placed.kind, unpack_zip_file(fd_, max_unpacked_bytes, writer));
        placed.installer = writer.installer();
    } else {
        placed.installer =
            folder_ / (placed.kind == PackageKind::WindowsInstaller ? "ombrevale-update.msi"
                                                                    : "ombrevale-update.exe");
        // The mode is set through the descriptor before linking, so the installer's name carries
        // 0700 from the moment it appears.
        if (::fchmod(fd_, kInstallerMode) != 0) return unexpected(write_error(file, errno));
        // A hard link cannot replace a file, so the installer's name is as
        // exclusive as a new file's; then the download's name goes.
        if (::link(file.c_str(), placed.installer.c_str()) != 0 || ::unlink(file.c_str()) != 0)
            return unexpected(write_error(placed.installer, errno));
    }
    // fd_ is cleared before close, so the destructor never closes it again. keep_ is set only
    // after close succeeds, so a failed close still leaves the folder to be removed.
    const int raw = std::exchange(fd_, -1);
    if (::close(raw) != 0) return unexpected(write_error(file, errno));
    keep_ = true;
    return placed;
}

}  // namespace ombrevale::shell::update
