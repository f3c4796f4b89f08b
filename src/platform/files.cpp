#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace ombrevale {
namespace {

constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr std::size_t kReadChunk = 64 * 1024;

IoError last_error() {
    return IoError::from_errno(errno);
}

template <class T>
Expected<T, IoError> fail(int code) {
    return unexpected(IoError::from_errno(code));
}

// Refuses anything but a regular file, so that a device or FIFO planted at a
// store's path is never read or locked.
Expected<void, IoError> require_regular(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return unexpected(last_error());
    if (!S_ISREG(st.st_mode)) return unexpected(IoError::from_errno(EINVAL));
    return {};
}

template <class Buffer>
Expected<Buffer, IoError> read_into(int fd, std::size_t max_bytes) {
    Buffer out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        // One allocation in the common case; +1 lets the read see end of file.
        const auto hint = static_cast<std::size_t>(st.st_size) + 1;
        out.reserve(std::min(hint, max_bytes));
    }
    while (out.size() < max_bytes) {
        const std::size_t want = std::min(kReadChunk, max_bytes - out.size());
        const std::size_t old_size = out.size();
        out.resize(old_size + want);
        const ssize_t got = ::read(fd, out.data() + old_size, want);
        if (got < 0) {
            const int code = errno;
            out.resize(old_size);
            if (code == EINTR) continue;
            return fail<Buffer>(code);
        }
        out.resize(old_size + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    return out;
}

template <class Buffer>
Expected<std::optional<Buffer>, IoError> read_path(const std::filesystem::path& path,
                                                   std::size_t max_bytes) {
    OV_TRY(auto fd, open_for_reading(path));
    if (!fd) return std::optional<Buffer>();
    OV_TRY(auto content, read_into<Buffer>(fd->get(), max_bytes));
    return std::optional<Buffer>(std::move(content));
}

Expected<void, IoError> write_fully(int fd, std::span<const std::uint8_t> content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return unexpected(last_error());
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

// Runs the fault hook for `step`; a non-zero answer is that step's errno.
int injected(const WriteOptions& options, WriteStep step) {
    return options.faults != nullptr ? options.faults->before(step) : 0;
}

bool plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

enum class Placement { Replace, CreateNew };

// Writes the temporary file completely (create, write, flush, close), removing
// it again when any of those fails.
Expected<void, IoError> write_temporary(int folder_fd, const std::string& temp_name,
                                        std::span<const std::uint8_t> content,
                                        const WriteOptions& options) {
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (options.exclusive_temp ? O_EXCL : O_TRUNC);
    if (const int code = injected(options, WriteStep::Create)) return fail<void>(code);
    UniqueFd fd(::openat(folder_fd, temp_name.c_str(), flags, kPrivateFileMode));
    // Nothing of ours exists when the create fails (in exclusive mode the name
    // may belong to another writer), so there is nothing to remove.
    if (!fd.valid()) return unexpected(last_error());

    auto steps = [&]() -> Expected<void, IoError> {
        // The umask may have narrowed the mode, and a reused temporary file
        // may carry an old one.
        if (::fchmod(fd.get(), kPrivateFileMode) != 0) return unexpected(last_error());
        if (const int code = injected(options, WriteStep::Write)) return fail<void>(code);
        OV_TRY_VOID(write_fully(fd.get(), content));
        if (const int code = injected(options, WriteStep::Flush)) return fail<void>(code);
        if (::fsync(fd.get()) != 0) return unexpected(last_error());
        if (::close(fd.release()) != 0) return unexpected(last_error());
        return {};
    };
    auto result = steps();
    if (!result) {
        fd.reset();
        ::unlinkat(folder_fd, temp_name.c_str(), 0);
    }
    return result;
}

Expected<void, IoError> place_temporary(int folder_fd, const std::string& temp_name,
                                        const std::string& target_name, Placement placement,
                                        const WriteOptions& options) {
    int code = injected(options, WriteStep::Place);
    if (code == 0) {
        const int rc =
            placement == Placement::Replace
                ? ::renameat(folder_fd, temp_name.c_str(), folder_fd, target_name.c_str())
                : ::linkat(folder_fd, temp_name.c_str(), folder_fd, target_name.c_str(), 0);
        if (rc != 0) code = errno;
    }
    // After a rename the temporary name is gone; after a link or a failure it
    // still names our file, which must not stay behind.
    if (code != 0 || placement == Placement::CreateNew) {
        ::unlinkat(folder_fd, temp_name.c_str(), 0);
    }
    if (code != 0) return fail<void>(code);
    return {};
}

Expected<void, IoError> write_via_temporary(const std::filesystem::path& target,
                                            std::span<const std::uint8_t> content,
                                            const WriteOptions& options, Placement placement) {
    const std::string target_name = target.filename().string();
    if (!plain_file_name(target_name) || !plain_file_name(options.temp_name) ||
        options.temp_name == target_name) {
        return fail<void>(EINVAL);
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Opened first so that the folder can be flushed after the rename, and so
    // that every step works in this one folder even if its path changes.
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd.valid()) return unexpected(last_error());

    OV_TRY_VOID(write_temporary(folder_fd.get(), options.temp_name, content, options));
    OV_TRY_VOID(
        place_temporary(folder_fd.get(), options.temp_name, target_name, placement, options));
    // Best effort, see the header: the new content is already in place.
    ::fsync(folder_fd.get());
    return {};
}

// Opens `path` read-write, creating it with mode 0600 when missing, never
// truncating it.
Expected<UniqueFd, IoError> open_or_create(const std::filesystem::path& path) {
    // A few rounds cover a file removed or created by someone else between
    // the two opens.
    for (int round = 0; round < 4; ++round) {
        UniqueFd created(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                kPrivateFileMode));
        if (created.valid()) {
            if (::fchmod(created.get(), kPrivateFileMode) != 0) return unexpected(last_error());
            return created;
        }
        if (errno != EEXIST) return unexpected(last_error());
        UniqueFd existing(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (existing.valid()) return existing;
        if (errno != ENOENT) return unexpected(last_error());
    }
    return fail<UniqueFd>(EAGAIN);
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Expected<std::optional<UniqueFd>, IoError> open_for_reading(const std::filesystem::path& path) {
    // O_NONBLOCK keeps a FIFO at the path from blocking the open; it has no
    // effect on regular files.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) {
        if (errno == ENOENT) return std::optional<UniqueFd>();
        return unexpected(last_error());
    }
    OV_TRY_VOID(require_regular(fd.get()));
    return std::optional<UniqueFd>(std::move(fd));
}

Expected<std::vector<std::uint8_t>, IoError> read_all(int fd, std::size_t max_bytes) {
    return read_into<std::vector<std::uint8_t>>(fd, max_bytes);
}

Expected<SecureBytes, IoError> read_all_secret(int fd, std::size_t max_bytes) {
    return read_into<SecureBytes>(fd, max_bytes);
}

Expected<std::optional<std::vector<std::uint8_t>>, IoError> read_file(
    const std::filesystem::path& path, std::size_t max_bytes) {
    return read_path<std::vector<std::uint8_t>>(path, max_bytes);
}

Expected<std::optional<SecureBytes>, IoError> read_secret_file(const std::filesystem::path& path,
                                                               std::size_t max_bytes) {
    return read_path<SecureBytes>(path, max_bytes);
}

Expected<void, IoError> replace_file(const std::filesystem::path& target,
                                     std::span<const std::uint8_t> content,
                                     const WriteOptions& options) {
    return write_via_temporary(target, content, options, Placement::Replace);
}

Expected<void, IoError> create_file(const std::filesystem::path& target,
                                    std::span<const std::uint8_t> content,
                                    const WriteOptions& options) {
    return write_via_temporary(target, content, options, Placement::CreateNew);
}

Expected<void, IoError> create_private_directories(const std::filesystem::path& path) {
    if (path.empty()) return fail<void>(ENOENT);
    std::filesystem::path current;
    for (const auto& part : path) {
        if (part.empty()) continue;  // trailing separator
        current /= part;
        if (::mkdir(current.c_str(), kPrivateFolderMode) == 0) {
            UniqueFd fd(::open(current.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd.valid()) return unexpected(last_error());
            if (::fchmod(fd.get(), kPrivateFolderMode) != 0) return unexpected(last_error());
            continue;
        }
        if (errno != EEXIST) return unexpected(last_error());
        struct stat st {};
        if (::stat(current.c_str(), &st) != 0) return unexpected(last_error());
        if (!S_ISDIR(st.st_mode)) return fail<void>(ENOTDIR);
    }
    return {};
}

Expected<void, IoError> ensure_file(const std::filesystem::path& path) {
    OV_TRY(const UniqueFd fd, open_or_create(path));
    return require_regular(fd.get());
}

Expected<std::optional<std::vector<std::string>>, IoError> list_folder(
    const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error == std::errc::no_such_file_or_directory) {
        return std::optional<std::vector<std::string>>();
    }
    std::vector<std::string> names;
    const std::filesystem::directory_iterator end;
    while (!error && entries != end) {
        names.push_back(entries->path().filename().string());
        entries.increment(error);
    }
    if (error) return fail<std::optional<std::vector<std::string>>>(error.value());
    return std::optional<std::vector<std::string>>(std::move(names));
}

Expected<bool, IoError> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    // Linux answers EISDIR for a folder; POSIX allows EPERM.
    return fail<bool>(errno == EPERM ? EISDIR : errno);
}

void flush_folder(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

Expected<FileLock, LockError> FileLock::try_acquire(const std::filesystem::path& path) {
    auto opened = open_or_create(path);
    if (!opened) return unexpected(LockError{false, std::move(opened).error()});
    return try_lock_opened(std::move(*opened), path);
}

Expected<FileLock, LockError> FileLock::try_lock_opened(UniqueFd opened,
                                                        const std::filesystem::path& path) {
    UniqueFd fd = std::move(opened);
    if (auto regular = require_regular(fd.get()); !regular) {
        return unexpected(LockError{false, std::move(regular).error()});
    }
    // An open-file-description lock: unlike classic record locks it conflicts
    // with other descriptors of this same process, and it is released when
    // the last descriptor of this open is closed.
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0;  // the whole file, however long it grows
    if (::fcntl(fd.get(), F_OFD_SETLK, &request) != 0) {
        const int code = errno;
        const bool held = code == EAGAIN || code == EWOULDBLOCK || code == EACCES;
        return unexpected(LockError{held, IoError::from_errno(code), true});
    }
    // The holder before us may have removed the file after this descriptor
    // was opened: a lock on it would not keep out whoever opens the path now.
    struct stat locked {};
    struct stat named {};
    if (::fstat(fd.get(), &locked) != 0) return unexpected(LockError{false, last_error(), true});
    const bool named_now = ::lstat(path.c_str(), &named) == 0;
    if (!named_now && errno != ENOENT) return unexpected(LockError{false, last_error(), true});
    if (!named_now || named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) {
        return unexpected(LockError{true, IoError::from_errno(EWOULDBLOCK), true});
    }
    return FileLock(std::move(fd));
}

}  // namespace ombrevale
