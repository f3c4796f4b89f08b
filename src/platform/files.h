// The file operations every store rests on (POSIX): whole-file reads that
// tell "does not exist" apart from real failures, whole-file replacement
// through a flushed temporary file and a rename, private folders, and
// exclusive non-waiting lock files. Every descriptor is owned by a UniqueFd.
//
// All paths are opened with O_NOFOLLOW | O_CLOEXEC: a symbolic link in place
// of a file is refused (ELOOP), never followed. Files this layer creates get
// mode 0600 and folders 0700 whatever the process umask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/io_error.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"

namespace ombrevale {

// Owns one file descriptor and closes it on destruction. Move-only.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Gives up ownership without closing.
    int release();
    // Closes the descriptor now (errors of close are ignored: the data that
    // matters was flushed before).
    void reset();

  private:
    int fd_ = -1;
};

inline constexpr std::size_t kUnlimitedRead = std::numeric_limits<std::size_t>::max();

// Opens an existing regular file for reading. nullopt when it does not
// exist (ENOENT only); every other failure, a symbolic link (ELOOP) or a
// non-regular file (EINVAL) included, is an IoError.
Expected<std::optional<UniqueFd>, IoError> open_for_reading(const std::filesystem::path& path);

// Reads from `fd` until end of file or until `max_bytes` bytes have been
// read, whichever comes first. A caller that accepts at most L bytes passes
// L + 1 and refuses a result longer than L. Read errors are IoErrors (EINTR
// is retried).
Expected<std::vector<std::uint8_t>, IoError> read_all(int fd, std::size_t max_bytes);
// The same into wiping storage, for files that hold secrets.
Expected<SecureBytes, IoError> read_all_secret(int fd, std::size_t max_bytes);

// open_for_reading followed by read_all: nullopt when the file does not
// exist, otherwise at most `max_bytes` bytes of its content.
Expected<std::optional<std::vector<std::uint8_t>>, IoError> read_file(
    const std::filesystem::path& path, std::size_t max_bytes = kUnlimitedRead);
Expected<std::optional<SecureBytes>, IoError> read_secret_file(
    const std::filesystem::path& path, std::size_t max_bytes = kUnlimitedRead);

// The steps of a whole-file write, in the order they run.
enum class WriteStep : std::uint8_t {
    Create,  // open the temporary file
    Write,   // write the content
    Flush,   // fsync the temporary file
    Place,   // rename (replace_file) or link (create_file) it onto the target
};

// Fault injection for tests of the stores built on this layer: asked before
// each step; a non-zero errno value makes that step fail with it, as if the
// system call had. Production code passes none.
class WriteFaults {
  public:
    virtual ~WriteFaults() = default;
    virtual int before(WriteStep step) = 0;
};

struct WriteOptions {
    // File name (no folder part) of the temporary file, created in the
    // target's folder, e.g. "ombrevale-vault.json.tmp". Must be a plain name
    // that differs from the target's.
    std::string temp_name;
    // When true the temporary file must not exist yet (O_EXCL) and an
    // existing one fails the write with EEXIST and is left alone; when false
    // a left-over temporary file is truncated and reused.
    bool exclusive_temp = false;
    WriteFaults* faults = nullptr;
};

// Replaces `target` whole with `content`: writes a temporary file beside it
// (mode 0600), fsyncs it, renames it over the target, then fsyncs the folder.
// Takes a target with a parent folder that already exists. On any failure
// the temporary file is removed (unless it was not ours: EEXIST in exclusive
// mode) and the target is untouched; on success it holds exactly `content`.
// The folder fsync after the rename is best effort: once the rename has
// happened the new content is in place, and a failure to make the folder
// entry durable is not reported as if it had not.
Expected<void, IoError> replace_file(const std::filesystem::path& target,
                                     std::span<const std::uint8_t> content,
                                     const WriteOptions& options);

// Like replace_file, but never replaces: the finished temporary file is
// linked to `target`, which fails with EEXIST when the target exists (another
// writer won), leaving that target as it was. The target therefore appears
// complete or not at all.
Expected<void, IoError> create_file(const std::filesystem::path& target,
                                    std::span<const std::uint8_t> content,
                                    const WriteOptions& options);

// Creates `path` and every missing folder above it, each new one with mode
// 0700 whatever the umask. Existing folders (also those reached through a
// symbolic link, as users link configuration folders) are accepted as they
// are and keep their mode; an existing non-folder on the way is ENOTDIR; an
// empty path is ENOENT.
Expected<void, IoError> create_private_directories(const std::filesystem::path& path);

// Creates an empty file at `path` (mode 0600) unless one is there; an
// existing regular file is left as it is. Refuses a symbolic link (ELOOP)
// and a non-regular file (EINVAL). The new entry is not flushed to the disk.
Expected<void, IoError> ensure_file(const std::filesystem::path& path);

// The names of the entries of `folder` ("." and ".." left out), in no
// particular order; nullopt when the folder does not exist.
Expected<std::optional<std::vector<std::string>>, IoError> list_folder(
    const std::filesystem::path& folder);

// Removes the file at `path`: a symbolic link is removed itself, never
// followed; a folder is refused (EISDIR). False when nothing was there.
Expected<bool, IoError> remove_file(const std::filesystem::path& path);

// Flushes `folder`'s entries to the disk, so that files removed from it stay
// removed after a crash. Best effort: a failure changes nothing already done.
void flush_folder(const std::filesystem::path& folder);

// Why an exclusive lock could not be taken.
struct LockError {
    // True when another open file description (in this or another process)
    // holds the lock (EWOULDBLOCK, EAGAIN, EACCES); callers answer that
    // differently from a failure to open or lock the file at all.
    bool held_elsewhere = false;
    IoError io;
    // True when the lock file was opened and the lock call itself failed
    // (held elsewhere or not); false when the file could not be opened or is
    // not a regular file. Stores answer a file they cannot open as a storage
    // failure and a lock they cannot take as a refusal.
    bool opened = false;
};

// An exclusive, non-waiting lock on a lock file, held until destruction
// (which unlocks and closes). The lock is an open-file-description lock, so it
// conflicts with every other descriptor opened on the file, in this process
// too, and not only with other processes. The lock file is never truncated or
// written. A holder may remove it (remove_file) before letting go: a lock
// then taken on the removed file, through a descriptor opened before the
// removal, is refused as held elsewhere, so that it never stands beside a
// lock on the new file that the next open creates at the same path.
class FileLock {
  public:
    // Opens `path` for reading and writing (creating it with mode 0600 when
    // missing, never truncating it) and tries once to lock the whole file
    // exclusively (try_lock_opened). Refuses a symbolic link (ELOOP) and a
    // non-regular file (EINVAL) with held_elsewhere false.
    static Expected<FileLock, LockError> try_acquire(const std::filesystem::path& path);
    // The second half of try_acquire, for a descriptor opened earlier on
    // `path`: refuses a non-regular file (EINVAL, held_elsewhere false),
    // tries once to lock the whole file, and refuses the lock (EWOULDBLOCK,
    // held_elsewhere true) when `path` no longer names the locked file.
    static Expected<FileLock, LockError> try_lock_opened(UniqueFd opened,
                                                         const std::filesystem::path& path);

    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept = default;
    ~FileLock() = default;  // closing the descriptor releases the lock

  private:
    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

}  // namespace ombrevale
