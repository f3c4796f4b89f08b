/*
 * Exercises the POSIX file helpers. Reads tell a missing file apart from other errors, refuse
 * symbolic links and honour a byte limit. Replace and create write through a named temporary file;
 * they keep private modes whatever the umask, never write through links, and leave the old state
 * when any write step fails. Further tests cover private folder creation, ensure_file, folder
 * listing and removal. FileLock must conflict within one process, across a fork, and on a file its
 * holder removed; errors are checked by the os_code errno each result carries.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "primitives/bytes.h"
#include "support/temp_dir.h"
#include "support/write_faults.h"

namespace ombrevale {
namespace {

namespace fs = std::filesystem;
using test::FailAt;
using test::TempDir;

std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

void put(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads through read_file itself. An I/O error and a missing file both give the marker, which no
// test content equals.
std::string contents(const fs::path& path) {
    auto read = read_file(path);
    if (!read || !*read) return "<unreadable>";
    return text_of(**read);
}

// lstat reports a link's own mode; the mask keeps the permission and special bits only.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Sets the umask for one test and restores it afterwards.
class ScopedUmask {
  public:
    // umask returns the previous mask, saved so the destructor can restore it.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

  private:
    mode_t old_;
};

// Sets only the temporary's name, a bare file name placed beside the target, as the bad-names test
// shows.
WriteOptions temp_named(std::string name) {
    WriteOptions options;
    options.temp_name = std::move(name);
    return options;
}

TEST(ReadFile, MissingFileIsNotAnError) {
    TempDir dir;
    auto read = read_file(dir / "absent.json");
    // A missing file is success holding no value, for plain and secret reads alike.
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->has_value());
    auto secret = read_secret_file(dir / "absent.key");
    ASSERT_TRUE(secret);
    EXPECT_FALSE(secret->has_value());
}

TEST(ReadFile, OtherFailuresAreIoErrors) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    put(dir / "file", "x");
    // A folder, a path through a file, and a name too long for the system.
    for (const fs::path& path :
         {dir / "folder", dir / "file" / "below", dir / std::string(300, 'n')}) {
        auto read = read_file(path);
        ASSERT_FALSE(read) << path;
        // Each path must fail with a real errno other than ENOENT, so only a missing file reads as
        // absent.
        EXPECT_NE(read.error().os_code, 0) << path;
        EXPECT_NE(read.error().os_code, ENOENT) << path;
    }
}

TEST(ReadFile, SymbolicLinkIsRefused) {
    TempDir dir;
    put(dir / "real.json", "content");
    fs::create_symlink(dir / "real.json", dir / "link.json");
    auto read = read_file(dir / "link.json");
    ASSERT_FALSE(read);
    // A link is refused with ELOOP, even when it points at a readable file.
    EXPECT_EQ(read.error().os_code, ELOOP);
    // A dangling link is not "missing" either.
    fs::create_symlink(dir / "nowhere", dir / "dangling.json");
    auto dangling = read_file(dir / "dangling.json");
    ASSERT_FALSE(dangling);
    EXPECT_EQ(dangling.error().os_code, ELOOP);
}

TEST(ReadFile, LimitBoundsTheBytesRead) {
    TempDir dir;
    const std::string big(200000, 'a');  // several read chunks
    put(dir / "big", big);
    struct Case {
        std::size_t limit;
        std::size_t expected;
    } cases[] = {{kUnlimitedRead, big.size()},
                 {big.size() + 1, big.size()},
                 {big.size(), big.size()},
                 {10, 10},
                 {0, 0}};
    for (const auto& c : cases) {
        auto read = read_file(dir / "big", c.limit);
        ASSERT_TRUE(read && *read);
        EXPECT_EQ((*read)->size(), c.expected) << c.limit;
    }
    // read_secret_file honours its limit too, here cut mid-file at 70000 bytes.
    auto secret = read_secret_file(dir / "big", 70000);
    ASSERT_TRUE(secret && *secret);
    EXPECT_EQ((*secret)->size(), 70000u);
    put(dir / "empty", "");
    // An empty file reads as present and empty, not as missing.
    auto empty = read_file(dir / "empty");
    ASSERT_TRUE(empty && *empty);
    EXPECT_TRUE((*empty)->empty());
}

TEST(ReplaceFile, RoundTripCreatesAndReplaces) {
    TempDir dir;
    const fs::path target = dir / "ombrevale-vault.json";
    // The same temporary name serves three writes. It is gone after each one, and an empty write
    // leaves an empty target rather than removing it.
    ASSERT_TRUE(replace_file(target, bytes_of("first"), temp_named("ombrevale-vault.json.tmp")));
    EXPECT_EQ(contents(target), "first");
    ASSERT_TRUE(
        replace_file(target, bytes_of("second, longer"), temp_named("ombrevale-vault.json.tmp")));
    EXPECT_EQ(contents(target), "second, longer");
    ASSERT_TRUE(replace_file(target, bytes_of(""), temp_named("ombrevale-vault.json.tmp")));
    EXPECT_EQ(contents(target), "");
    EXPECT_FALSE(fs::exists(dir / "ombrevale-vault.json.tmp"));
}

TEST(ReplaceFile, ModesArePrivateWhateverTheUmask) {
    TempDir dir;
    // With umask 0, plain creation would give 0666 files. Created folders must still be 0700 and
    // files 0600.
    ScopedUmask open_umask(0);
    ASSERT_TRUE(create_private_directories(dir / "a" / "b"));
    EXPECT_EQ(mode_of(dir / "a"), 0700u);
    EXPECT_EQ(mode_of(dir / "a" / "b"), 0700u);
    ASSERT_TRUE(replace_file(dir / "a" / "b" / "f", bytes_of("x"), temp_named("f.tmp")));
    EXPECT_EQ(mode_of(dir / "a" / "b" / "f"), 0600u);
    ASSERT_TRUE(create_file(dir / "a" / "b" / "g", bytes_of("x"), temp_named("g.tmp")));
    EXPECT_EQ(mode_of(dir / "a" / "b" / "g"), 0600u);
    {
        // The lock is released at the end of this scope, but the lock file stays and is checked
        // for 0600.
        auto lock = FileLock::try_acquire(dir / "a" / "b" / "l.lock");
        ASSERT_TRUE(lock);
    }
    EXPECT_EQ(mode_of(dir / "a" / "b" / "l.lock"), 0600u);

    // A strict umask must not leave the owner without access either.
    ScopedUmask strict_umask(0777);
    ASSERT_TRUE(create_private_directories(dir / "c"));
    EXPECT_EQ(mode_of(dir / "c"), 0700u);
    ASSERT_TRUE(replace_file(dir / "c" / "f", bytes_of("x"), temp_named("f.tmp")));
    EXPECT_EQ(mode_of(dir / "c" / "f"), 0600u);
}

TEST(ReplaceFile, ReusedTemporaryFileGetsPrivateMode) {
    TempDir dir;
    // A stale temporary that is world-writable and longer than the new data. It must be truncated
    // and reset to 0600, or the target would inherit 0666 or trailing bytes.
    put(dir / "f.tmp", "stale and longer than the new content");
    fs::permissions(dir / "f.tmp", fs::perms(0666));
    ASSERT_TRUE(replace_file(dir / "f", bytes_of("new"), temp_named("f.tmp")));
    EXPECT_EQ(contents(dir / "f"), "new");
    EXPECT_EQ(mode_of(dir / "f"), 0600u);
}

TEST(ReplaceFile, SymbolicLinksAreNeverWrittenThrough) {
    TempDir dir;
    put(dir / "elsewhere", "outside");
    // A link at the temporary name is refused, the link's file untouched.
    fs::create_symlink(dir / "elsewhere", dir / "f.tmp");
    // A link at the temporary name is refused with ELOOP; the file it points to keeps its content.
    auto through_temp = replace_file(dir / "f", bytes_of("new"), temp_named("f.tmp"));
    ASSERT_FALSE(through_temp);
    EXPECT_EQ(through_temp.error().os_code, ELOOP);
    EXPECT_EQ(contents(dir / "elsewhere"), "outside");
    // symlink_status would count even a dangling link, so nothing at all was created at the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "f")));
    // A link at the target is replaced by a file, not followed.
    fs::create_symlink(dir / "elsewhere", dir / "g");
    ASSERT_TRUE(replace_file(dir / "g", bytes_of("new"), temp_named("g.tmp")));
    EXPECT_FALSE(fs::is_symlink(dir / "g"));
    EXPECT_EQ(contents(dir / "g"), "new");
    EXPECT_EQ(contents(dir / "elsewhere"), "outside");
}

TEST(ReplaceFile, FailureAtEveryStepKeepsTheOldFile) {
    // Each step is failed with ENOSPC, with and without an exclusive temporary. The code must come
    // back unchanged, the target keeps its old content, and the temporary is removed.
    for (WriteStep step : test::kAllWriteSteps) {
        for (bool exclusive : {false, true}) {
            TempDir dir;
            const fs::path target = dir / "store.json";
            put(target, "old content");
            FailAt fault(step, ENOSPC);
            WriteOptions options = temp_named("store.json.tmp");
            options.exclusive_temp = exclusive;
            options.faults = &fault;
            auto result = replace_file(target, bytes_of("new content"), options);
            const int s = static_cast<int>(step);
            ASSERT_FALSE(result) << s;
            EXPECT_EQ(result.error().os_code, ENOSPC) << s;
            EXPECT_EQ(contents(target), "old content") << s;
            EXPECT_FALSE(fs::exists(dir / "store.json.tmp")) << s;
        }
    }
}

// With exclusive_temp, an existing temporary file is neither reused nor removed.
TEST(ReplaceFile, ExclusiveTemporaryNeverTouchesAnExistingOne) {
    TempDir dir;
    put(dir / "f", "old");
    put(dir / "f.tmp", "another writer's");
    WriteOptions options = temp_named("f.tmp");
    options.exclusive_temp = true;
    auto result = replace_file(dir / "f", bytes_of("new"), options);
    ASSERT_FALSE(result);
    // The write fails with EEXIST and both files keep their contents.
    EXPECT_EQ(result.error().os_code, EEXIST);
    EXPECT_EQ(contents(dir / "f"), "old");
    EXPECT_EQ(contents(dir / "f.tmp"), "another writer's");
}

TEST(ReplaceFile, RefusesBadNamesAndMissingFolders) {
    TempDir dir;
    // An empty name, dot names, a name with a folder part, and a name equal to the target are each
    // refused with EINVAL.
    for (const char* temp : {"", ".", "..", "sub/f.tmp", "f"}) {
        auto result = replace_file(dir / "f", bytes_of("x"), temp_named(temp));
        ASSERT_FALSE(result) << temp;
        EXPECT_EQ(result.error().os_code, EINVAL) << temp;
    }
    // A missing parent folder gives ENOENT and creates no target.
    auto no_folder = replace_file(dir / "missing" / "f", bytes_of("x"), temp_named("f.tmp"));
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().os_code, ENOENT);
    EXPECT_FALSE(fs::exists(dir / "f"));
}

TEST(CreateFile, NeverReplacesAnExistingTarget) {
    TempDir dir;
    ASSERT_TRUE(create_file(dir / "key", bytes_of("first"), temp_named("key.tmp")));
    EXPECT_EQ(contents(dir / "key"), "first");
    // A second create onto an existing target fails with EEXIST, and the temporary it wrote is
    // cleaned up.
    auto second = create_file(dir / "key", bytes_of("second"), temp_named("key.tmp"));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().os_code, EEXIST);
    EXPECT_EQ(contents(dir / "key"), "first");
    EXPECT_FALSE(fs::exists(dir / "key.tmp"));
}

TEST(CreateFile, FailureAtEveryStepLeavesNoTarget) {
    for (WriteStep step : test::kAllWriteSteps) {
        TempDir dir;
        // Each step fails with FailAt's default code. Only the failure and the absence of both
        // files are checked.
        FailAt fault(step);
        WriteOptions options = temp_named("key.tmp");
        options.faults = &fault;
        ASSERT_FALSE(create_file(dir / "key", bytes_of("secret"), options));
        EXPECT_FALSE(fs::exists(dir / "key")) << static_cast<int>(step);
        EXPECT_FALSE(fs::exists(dir / "key.tmp")) << static_cast<int>(step);
    }
}

TEST(CreatePrivateDirectories, AcceptsExistingFoldersAndRefusesFiles) {
    TempDir dir;
    fs::create_directory(dir / "open");
    // An existing 0755 folder keeps its mode; only folders the call creates are made private.
    fs::permissions(dir / "open", fs::perms(0755));
    ASSERT_TRUE(create_private_directories(dir / "open" / "new"));
    EXPECT_EQ(mode_of(dir / "open"), 0755u) << "existing folders keep their mode";
    // Creating again is not an error, and a trailing slash still creates the named folder.
    ASSERT_TRUE(create_private_directories(dir / "open" / "new"));  // again: fine
    ASSERT_TRUE(create_private_directories(dir / "open" / "trailing/"));
    EXPECT_TRUE(fs::is_directory(dir / "open" / "trailing"));

    // A linked folder on the way is followed, unlike links at file targets.
    fs::create_directory_symlink(dir / "open", dir / "linked");
    EXPECT_TRUE(create_private_directories(dir / "linked" / "below"));
    EXPECT_TRUE(fs::is_directory(dir / "open" / "below"));

    put(dir / "file", "x");
    // A file where a folder is needed, or as a parent, gives ENOTDIR; an empty path gives ENOENT.
    auto onto_file = create_private_directories(dir / "file");
    ASSERT_FALSE(onto_file);
    EXPECT_EQ(onto_file.error().os_code, ENOTDIR);
    auto below_file = create_private_directories(dir / "file" / "below");
    ASSERT_FALSE(below_file);
    EXPECT_EQ(below_file.error().os_code, ENOTDIR);
    auto empty = create_private_directories("");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().os_code, ENOENT);
}

TEST(EnsureFile, CreatesAnEmptyPrivateFileAndKeepsAnExistingOne) {
    TempDir dir;
    ScopedUmask open_umask(0);
    // ensure_file creates a missing file empty with mode 0600 and leaves an existing file's
    // content alone.
    ASSERT_TRUE(ensure_file(dir / "mark"));
    EXPECT_EQ(contents(dir / "mark"), "");
    EXPECT_EQ(mode_of(dir / "mark"), 0600u);
    put(dir / "kept", "content");
    ASSERT_TRUE(ensure_file(dir / "kept"));
    EXPECT_EQ(contents(dir / "kept"), "content");

    put(dir / "real", "");
    fs::create_symlink(dir / "real", dir / "link");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    // A link is refused with ELOOP and a FIFO with EINVAL, so only regular files are accepted.
    for (const auto& [name, code] : {std::pair{"link", ELOOP}, std::pair{"fifo", EINVAL}}) {
        auto refused = ensure_file(dir / name);
        ASSERT_FALSE(refused) << name;
        EXPECT_EQ(refused.error().os_code, code) << name;
    }
}

TEST(ListFolder, NamesEveryEntryAndTellsAMissingFolderApart) {
    TempDir dir;
    put(dir / "a.json", "");
    fs::create_directory(dir / "sub");
    // A dangling link is still listed, since entries are named, not followed.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    auto listed = list_folder(dir.path());
    ASSERT_TRUE(listed && *listed);
    std::vector<std::string> names = **listed;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.json", "dangling", "sub"}));

    // A missing folder is success holding no list; a file given as the folder gives ENOTDIR.
    auto missing = list_folder(dir / "missing");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
    auto not_a_folder = list_folder(dir / "a.json");
    ASSERT_FALSE(not_a_folder);
    EXPECT_EQ(not_a_folder.error().os_code, ENOTDIR);
}

TEST(RemoveFile, RemovesFilesAndLinksButNeverFollowsOrRemovesFolders) {
    TempDir dir;
    put(dir / "target", "kept");
    put(dir / "gone", "x");
    fs::create_symlink(dir / "target", dir / "link");
    fs::create_directory(dir / "folder");

    // true means something was removed; a second call finds nothing and returns false rather than
    // failing.
    EXPECT_EQ(remove_file(dir / "gone").value(), true);
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_EQ(remove_file(dir / "gone").value(), false) << "nothing there is no failure";
    // Removing a link removes only the link.
    EXPECT_EQ(remove_file(dir / "link").value(), true);
    EXPECT_EQ(contents(dir / "target"), "kept") << "the link's target stays";

    // A folder is refused with EISDIR and left in place.
    auto folder = remove_file(dir / "folder");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().os_code, EISDIR);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(FileLock, ConflictsWithASecondDescriptorInTheSameProcess) {
    TempDir dir;
    const fs::path path = dir / "book.lock";
    put(path, "kept");
    {
        auto first = FileLock::try_acquire(path);
        ASSERT_TRUE(first);
        // A second descriptor in the same process is refused as held elsewhere after opening the
        // file. The lock therefore conflicts between descriptors, not only between processes.
        auto second = FileLock::try_acquire(path);
        ASSERT_FALSE(second);
        EXPECT_TRUE(second.error().held_elsewhere);
        EXPECT_TRUE(second.error().opened);
        // Moving the guard keeps the lock.
        FileLock moved = std::move(*first);
        EXPECT_FALSE(FileLock::try_acquire(path));
    }
    // The guard's destruction released the lock, and taking it never truncates the file.
    EXPECT_TRUE(FileLock::try_acquire(path)) << "released with its guard";
    EXPECT_EQ(contents(path), "kept") << "a lock file is never truncated";
}

TEST(FileLock, ConflictsWithAnotherProcess) {
    TempDir dir;
    const fs::path path = dir / "book.lock";
    // to_parent carries the child's status byte; to_child carries the go-ahead to exit.
    int to_parent[2];
    int to_child[2];
    ASSERT_EQ(::pipe(to_parent), 0);
    ASSERT_EQ(::pipe(to_child), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Take the lock, report, and hold it until told to stop.
        auto lock = FileLock::try_acquire(path);
        const char status = lock ? 'L' : 'F';
        char go = 0;
        // _exit skips the parent's cleanup in the forked child. Code 2 marks a pipe failure, and 1
        // a failed lock.
        if (::write(to_parent[1], &status, 1) != 1 || ::read(to_child[0], &go, 1) != 1) _exit(2);
        _exit(lock ? 0 : 1);
    }
    char status = 0;
    ASSERT_EQ(::read(to_parent[0], &status, 1), 1);
    ASSERT_EQ(status, 'L');
    // While the child holds the lock, this process is refused as held elsewhere.
    auto while_held = FileLock::try_acquire(path);
    ASSERT_FALSE(while_held);
    EXPECT_TRUE(while_held.error().held_elsewhere);
    ASSERT_EQ(::write(to_child[1], "x", 1), 1);
    int wait_status = 0;
    ASSERT_EQ(::waitpid(child, &wait_status, 0), child);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
    // The child's exit closed its descriptor, which released the lock.
    EXPECT_TRUE(FileLock::try_acquire(path)) << "the child's exit released it";
    for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) ::close(fd);
}

// One process opens the lock file while another holds it; the holder
// removes the file and lets go. The late lock is on a file no longer in the
// folder, beside which a third process could lock a new one at the same
// path: it is refused as held elsewhere.
TEST(FileLock, ALockOnAFileItsHolderRemovedIsRefused) {
    TempDir dir;
    const fs::path path = dir / "book.lock";
    // Opens the lock file while a holder has it, then the holder removes the
    // file and lets go; answers the early descriptor.
    const auto open_before_removal = [&] {
        auto acquired = FileLock::try_acquire(path);
        EXPECT_TRUE(acquired);
        std::optional<FileLock> holder(std::move(*acquired));
        // Opened directly while the holder has the lock, so early refers to the file that is
        // removed next.
        UniqueFd early(::open(path.c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_TRUE(early.valid());
        EXPECT_EQ(remove_file(path).value(), true);
        holder.reset();
        return early;
    };

    // No one holds a lock now, yet locking the early descriptor is refused as held elsewhere with
    // EWOULDBLOCK, because its file is no longer at the path.
    auto late = FileLock::try_lock_opened(open_before_removal(), path);
    ASSERT_FALSE(late);
    EXPECT_TRUE(late.error().held_elsewhere);
    EXPECT_TRUE(late.error().opened);
    EXPECT_EQ(late.error().io.os_code, EWOULDBLOCK);

    // The same when a new file already stands, locked, at the path.
    UniqueFd early = open_before_removal();
    // A new file at the path locks as usual, and the stale descriptor is still refused alongside
    // it.
    auto newest = FileLock::try_acquire(path);
    ASSERT_TRUE(newest) << "a new file at the path locks as usual";
    auto stale = FileLock::try_lock_opened(std::move(early), path);
    ASSERT_FALSE(stale);
    EXPECT_TRUE(stale.error().held_elsewhere);
}

TEST(FileLock, FailuresToOpenAreNotConflicts) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    put(dir / "real", "");
    fs::create_symlink(dir / "real", dir / "link.lock");
    struct Case {
        fs::path path;
        int code;
    } cases[] = {
        {dir / "missing" / "x.lock", ENOENT}, {dir / "link.lock", ELOOP}, {dir / "folder", EISDIR}};
    for (const auto& c : cases) {
        auto lock = FileLock::try_acquire(c.path);
        ASSERT_FALSE(lock) << c.path;
        // An open failure is reported as neither held elsewhere nor opened, so callers can tell it
        // from a conflict.
        EXPECT_FALSE(lock.error().held_elsewhere) << c.path;
        EXPECT_FALSE(lock.error().opened) << c.path;
        EXPECT_EQ(lock.error().io.os_code, c.code) << c.path;
    }
}

}  // namespace
}  // namespace ombrevale
