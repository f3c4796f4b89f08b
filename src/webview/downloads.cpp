/*
 * Decides which downloads a page may start, turns a suggested file name into one the file system
 * accepts, builds the JSON payloads that report a save, and writes files so that the target
 * appears only once it is complete. Both writers go through replace_private. It creates a fresh
 * 0600 file beside the target with create_beside and lets a fill callback write into it. It then
 * syncs and closes the file and renames it over the target, removing the temporary file on any
 * failure.
 */
#include "webview/downloads.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "primitives/encoding/utf8.h"
#include "primitives/json/writer.h"
#include "webview/config.h"

namespace ombrevale::webview {

namespace {

// An extension longer than this is no extension, only the end of the name.
constexpr std::size_t kMaxExtensionBytes = 32;

bool replaced_in_names(char32_t c) {
    // Replaced: path separators, C0 and C1 control characters, DEL, the line and paragraph
    // separators, and the direction marks, embeddings, overrides and isolates.
    return c == '/' || c == '\\' || c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) ||
           c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x206F);
}

// The longest start of text of at most `limit` bytes that ends on a
// character boundary (text is valid UTF-8).
std::string_view cut_at_boundary(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    // text[cut] exists because text is longer than limit; backing up over continuation bytes
    // (10xxxxxx) lands on the start of a character, so with "é" at bytes 4 and 5 and a limit of 5
    // the cut is 4.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// A name over the limit cut to it, its extension kept whole.
std::string shortened(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    std::string_view extension;
    // A dot at index 0 starts no extension (".profile" is all name), and an ending longer than 32
    // bytes counts as part of the name.
    if (dot != std::string_view::npos && dot > 0 && name.size() - dot <= kMaxExtensionBytes)
        extension = name.substr(dot);
    std::string out(cut_at_boundary(name.substr(0, name.size() - extension.size()),
                                    kMaxDownloadNameBytes - extension.size()));
    out += extension;
    return out;
}

bool on_app_origin(std::string_view uri) {
    return uri.starts_with(kAppOrigin) &&
           (uri.size() == kAppOrigin.size() || uri[kAppOrigin.size()] == '/');
}

std::string system_error(std::string_view what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// An open descriptor that is closed once.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    // release hands the descriptor back for an explicit close whose error is checked, and leaves
    // the destructor nothing to close.
    [[nodiscard]] int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // A write interrupted by a signal is retried; a short write advances the pointer and
            // continues.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a fresh temporary file beside target, exclusively, with mode
// 0600; its path in `temp`.
Expected<int, std::string> create_beside(const std::filesystem::path& target,
                                         std::filesystem::path& temp) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[24];
        // The attempt number enters the name, so a retry after EEXIST tries another name;
        // ".%08x.part" with its NUL fits the 24-byte buffer.
        std::snprintf(suffix, sizeof suffix, ".%08x.part",
                      static_cast<unsigned>(::getpid()) * 2654435761u +
                          static_cast<unsigned>(attempt) * 40503u +
                          static_cast<unsigned>(::time(nullptr)));
        // Not named after target: a target name of 255 bytes leaves no room.
        temp = target.parent_path() / (std::string(".ombrevale-save") + suffix);
        // O_EXCL makes open fail rather than reuse an existing file, and O_NOFOLLOW refuses a
        // symbolic link as the final component.
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        // Only a name clash is retried; any other error ends the attempts.
        if (errno != EEXIST) return unexpected(system_error("cannot create the file", errno));
    }
    return unexpected(std::string("cannot create the file: too many leftovers"));
}

// Writes through `fill` into a temporary file beside target and renames it
// over target.
template <class Fill>
Expected<void, std::string> replace_private(const std::filesystem::path& target, Fill&& fill) {
    // A path such as "dir/" names no file to write.
    if (target.filename().empty()) return unexpected(std::string("no file name"));
    std::filesystem::path temp;
    auto created = create_beside(target, temp);
    if (!created) return unexpected(created.error());
    Fd fd(*created);
    std::string failed;
    // The umask may have narrowed the mode further; never wider than 0600.
    if (::fchmod(fd.get(), 0600) != 0) failed = system_error("cannot set the file's mode", errno);
    // Each step runs only if every step before it succeeded, and failed keeps the first error.
    if (failed.empty()) failed = fill(fd.get());
    if (failed.empty() && ::fsync(fd.get()) != 0) failed = system_error("cannot flush", errno);
    // The descriptor is released before close, so a failing close is reported and Fd's destructor
    // does not close it again.
    if (failed.empty() && ::close(fd.release()) != 0) failed = system_error("cannot close", errno);
    // The rename is the step that makes the content visible under target; before it, target keeps
    // its old content or stays absent.
    if (failed.empty() && ::rename(temp.c_str(), target.c_str()) != 0)
        failed = system_error("cannot replace the file", errno);
    if (!failed.empty()) {
        ::unlink(temp.c_str());
        return unexpected(std::move(failed));
    }
    return {};
}

}  // namespace

bool download_allowed(std::string_view download_uri, std::string_view page_uri) {
    constexpr std::string_view kBlob = "blob:";
    if (!download_uri.starts_with(kBlob)) return false;
    download_uri.remove_prefix(kBlob.size());
    return download_uri.starts_with(kAppOrigin) && download_uri.size() > kAppOrigin.size() &&
           download_uri[kAppOrigin.size()] == '/' && on_app_origin(page_uri);
}

std::string clean_download_name(std::string_view suggested) {
    std::string name;
    while (!suggested.empty()) {
        auto scalar = encoding::utf8_decode_next(suggested);
        if (!scalar) {
            name += "\xEF\xBF\xBD";  // U+FFFD for the malformed byte
            suggested.remove_prefix(1);
            continue;
        }
        if (replaced_in_names(scalar->value))
            name += '_';
        else
            name.append(suggested.substr(0, scalar->length));
        suggested.remove_prefix(scalar->length);
    }
    // Leading dots and spaces are dropped: "../etc" becomes ".._etc" after the loop and "_etc"
    // here, and a name made only of dots and spaces becomes empty and then "download".
    const std::size_t start = name.find_first_not_of(". ");
    name.erase(0, start == std::string::npos ? name.size() : start);
    if (name.size() > kMaxDownloadNameBytes) name = shortened(name);
    if (name.empty()) name = "download";
    return name;
}

std::string download_failed_payload(std::string_view cleaned_name) {
    std::string payload;
    json::Writer(payload).string(cleaned_name);
    return payload;
}

std::string download_saved_payload(std::string_view cleaned_name, std::string_view shown_path) {
    std::string payload;
    json::Writer(payload)
        .begin_object()
        .key("name")
        .string(cleaned_name)
        .key("path")
        .string(shown_path)
        .end_object();
    return payload;
}

Expected<void, std::string> write_private_file(const std::filesystem::path& target,
                                               std::string_view bytes) {
    return replace_private(target, [&](int fd) -> std::string {
        if (!write_all(fd, bytes.data(), bytes.size())) return system_error("cannot write", errno);
        return {};
    });
}

Expected<void, std::string> copy_to_private_file(const std::filesystem::path& source,
                                                 const std::filesystem::path& target) {
    // O_NOFOLLOW refuses a source that is a symbolic link.
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0) return unexpected(system_error("cannot read the download", errno));
    return replace_private(target, [&](int fd) -> std::string {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
            if (got == 0) return {};
            if (got < 0) {
                if (errno == EINTR) continue;
                return system_error("cannot read the download", errno);
            }
            if (!write_all(fd, buffer, static_cast<std::size_t>(got)))
                return system_error("cannot write", errno);
        }
    });
}

}  // namespace ombrevale::webview
