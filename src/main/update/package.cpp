/*
 * Unpacks a ZIP update archive with libzip in two passes. plan_archive first reads every entry's
 * name, type and declared size, and refuses the whole archive before any content is inflated.
 * unpack_archive then streams each entry through copy_entry to an EntryWriter, in archive order.
 * unpack_zip opens a memory buffer and collects the entries with MemoryWriter; unpack_zip_file
 * opens a file descriptor and hands the pieces to the caller's writer. The installer's first eight
 * bytes are caught while it streams and sniffed to answer its kind, and an installer that is
 * itself an archive is refused.
 */
#include "main/update/package.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <set>

namespace ombrevale::shell::update {
namespace {

// The compound-file signature that Windows Installer packages begin with. kZipLocal starts a ZIP
// local file record, and kZipEmpty the end record, which is where an archive with no entries
// begins.
constexpr std::array<std::uint8_t, 8> kCompoundFile = {0xD0, 0xCF, 0x11, 0xE0,
                                                       0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::array<std::uint8_t, 4> kZipLocal = {'P', 'K', 3, 4};
constexpr std::array<std::uint8_t, 4> kZipEmpty = {'P', 'K', 5, 6};

// Unix file types in the high half of a ZIP entry's external attributes.
constexpr std::uint32_t kTypeMask = 0170000, kTypeLink = 0120000, kTypeFile = 0100000,
                        kTypeFolder = 0040000;
// The DOS attribute bit for a reparse point, the form a Windows link takes in the archive's
// attributes.
constexpr std::uint32_t kDosReparsePoint = 0x400;
// More entries than any installer ships; bounds the work on a hostile archive.
constexpr zip_int64_t kMaxEntries = 10000;

template <std::size_t N>
bool begins_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& magic) {
    // Input shorter than the signature never matches, so an empty or truncated file falls through
    // to Program in sniff_package.
    return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Discards rather than closes: the archive is only read, so nothing is to be written back.
struct ArchiveClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ArchiveClose>;

std::string entry_error(std::string_view fault, std::string_view name) {
    return "the update archive holds " + std::string(fault) + ": \"" + std::string(name) + "\"";
}

// ASCII only, so the result does not depend on the locale; letters beyond ASCII keep their case.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
}

// Looks at the whole path, so an installer in a subfolder counts. The length test keeps a bare
// ".exe" from counting, while "a.exe" (5 characters) does.
bool is_installer_name(std::string_view path) {
    const std::string name = lower(path);
    return name.size() > 4 && (name.ends_with(".msi") || name.ends_with(".exe"));
}

// The entry's name as a safe relative path ('/'-separated), or the fault.
Expected<std::string, std::string> safe_path(std::string_view name, bool& is_folder) {
    // An empty name has to stop here, because name.back() is read below.
    if (name.empty()) return unexpected(entry_error("an entry without a name", name));
    // A leading separator, or a letter followed by ':', is reported as absolute. (name[0] | 0x20)
    // folds an ASCII capital to lower case, so "C:" and "c:" both match.
    if (name[0] == '/' || name[0] == '\\' ||
        (name.size() >= 2 && name[1] == ':' &&
         ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z')))
        return unexpected(entry_error("an absolute path", name));
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass, so UTF-8 names are allowed. ':' is refused anywhere, not
        // only after a drive letter.
        if (byte < 0x20 || byte == 0x7f || c == ':')
            return unexpected(entry_error("an unsafe name", name));
    }
    // One trailing '/' or '\' marks a folder and is dropped before splitting, so "docs\" becomes
    // "docs". A second trailing separator leaves an empty component, which is refused.
    is_folder = name.back() == '/' || name.back() == '\\';
    const std::string_view body = is_folder ? name.substr(0, name.size() - 1) : name;
    std::string path;
    std::size_t start = 0;
    // Splits on either separator and rejoins with '/': "a\b/c.exe" gives "a", "b", "c.exe" and the
    // path "a/b/c.exe". The loop runs while start <= size so that the last part is taken; after
    // it, start is size + 1 and the loop ends.
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find_first_of("/\\", start), body.size());
        const std::string_view part = body.substr(start, end - start);
        if (part == "..") return unexpected(entry_error("a \"..\" component", name));
        if (part.empty() || part == ".") return unexpected(entry_error("an unsafe name", name));
        if (!path.empty()) path += '/';
        path += part;
        start = end + 1;
    }
    return path;
}

// Refuses links and anything but plain files and folders.
Expected<void, std::string> check_type(zip_t* archive, zip_uint64_t index, std::string_view name,
                                       bool is_folder) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return unexpected(entry_error("an unreadable entry", name));
    // The Unix file type sits in the upper 16 bits as in st_mode. A type of 0 means none was
    // recorded and is accepted. Otherwise a folder must carry the folder type and a file the
    // regular-file type, so devices, pipes and sockets are refused. Other systems' entries get no
    // type check.
    if (system == ZIP_OPSYS_UNIX) {
        const std::uint32_t type = (attributes >> 16) & kTypeMask;
        if (type == kTypeLink) return unexpected(entry_error("a link", name));
        if (type != 0 && type != (is_folder ? kTypeFolder : kTypeFile))
            return unexpected(entry_error("an entry that is not a plain file or folder", name));
    } else if (system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_WINDOWS_NTFS) {
        if (attributes & kDosReparsePoint) return unexpected(entry_error("a link", name));
    }
    return {};
}

// Streams entry `index` of `size` bytes to `out` in pieces of at most 64 KiB.
Expected<void, std::string> copy_entry(zip_t* archive, zip_uint64_t index, std::string_view name,
                                       std::size_t size, EntryWriter& out,
                                       std::array<std::uint8_t, 8>& head) {
    // The unique_ptr closes the entry on every return path.
    std::unique_ptr<zip_file_t, EntryClose> file(zip_fopen_index(archive, index, 0));
    if (!file) return unexpected(entry_error("an entry that cannot be read", name));
    // The buffer is never larger than the entry, so an empty entry allocates nothing and the loop
    // does not run.
    std::vector<std::uint8_t> buffer(std::min<std::size_t>(size, std::size_t{64} << 10));
    std::size_t done = 0;
    while (done < size) {
        // Each read asks only for what the declared size still allows, so no more than `size`
        // bytes ever reach `out`. A read of zero or less before that point means the entry ended
        // early or failed.
        const std::size_t want = std::min(buffer.size(), size - done);
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), want);
        if (got <= 0) return unexpected(entry_error("a damaged entry", name));
        const auto piece = std::span(buffer).first(static_cast<std::size_t>(got));
        // Keeps whichever bytes fall within the entry's first eight, even across pieces: pieces of
        // 3 and 10 bytes fill head[0..2] and then head[3..7].
        for (std::size_t i = 0; i < piece.size() && done + i < head.size(); ++i)
            head[done + i] = piece[i];
        OV_TRY_VOID(out.write(piece));
        done += piece.size();
    }
    // Reading on at the end checks the CRC, and that nothing is left over.
    std::uint8_t extra = 0;
    if (zip_fread(file.get(), &extra, 1) != 0)
        return unexpected(entry_error("a damaged entry", name));
    return {};
}

// On success the archive owns the source. On failure libzip leaves the source to the caller, so it
// is freed here. ZIP_CHECKCONS adds libzip's consistency checks. The error details are dropped;
// callers report fixed texts.
Archive open_source(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (archive == nullptr) zip_source_free(source);
    return Archive(archive);
}

Expected<Archive, std::string> open_archive(std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // With freep 0 the source neither copies nor frees `bytes`, so the span must outlive the
    // archive; unpack_zip keeps both within one call.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (source == nullptr) return unexpected(std::string("the update archive cannot be read"));
    Archive archive = open_source(source);
    if (!archive) return unexpected(std::string("the update archive is not a valid ZIP archive"));
    return archive;
}

// The archive in the open file `fd`, read through a descriptor of its own.
Expected<Archive, std::string> open_archive(int fd) {
    // The FILE and then the source own the duplicate and close it, so the caller's descriptor
    // stays open.
    const int own = ::dup(fd);
    if (own < 0) return unexpected(std::string("the update archive cannot be read"));
    FILE* stream = ::fdopen(own, "rb");
    if (stream == nullptr) {
        ::close(own);
        return unexpected(std::string("the update archive cannot be read"));
    }
    zip_error_t error;
    zip_error_init(&error);
    // Takes the stream: closed with the source.
    zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
    zip_error_fini(&error);
    if (source == nullptr) {
        // The source was not made, so the stream is still this function's to close.
        std::fclose(stream);
        return unexpected(std::string("the update archive cannot be read"));
    }
    Archive archive = open_source(source);
    if (!archive) return unexpected(std::string("the update archive is not a valid ZIP archive"));
    return archive;
}

// One entry accepted by plan_archive: its archive index, the raw name used in error texts, the
// checked path and the declared unpacked size.
struct Planned {
    zip_uint64_t index;
    std::string name, path;
    bool is_folder;
    std::size_t size;
};

// installer is the index in `entries` of the single installer.
struct Plan {
    std::vector<Planned> entries;
    std::size_t installer = 0;
};

// Every name, type and size first, so that nothing is inflated from an
// archive that would be refused.
Expected<Plan, std::string> plan_archive(zip_t* archive, std::size_t max_bytes) {
    // A negative count is libzip's failure, and it gets the same text as too many entries.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > kMaxEntries)
        return unexpected(std::string("the update archive has too many entries"));
    Plan plan;
    std::set<std::string> seen;
    std::size_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        // With ZIP_FL_ENC_GUESS, libzip guesses the name's encoding and answers it as UTF-8.
        const char* raw = zip_get_name(archive, i, ZIP_FL_ENC_GUESS);
        if (raw == nullptr) return unexpected(std::string("the update archive cannot be read"));
        const std::string name(raw);
        bool is_folder = false;
        OV_TRY(std::string path, safe_path(name, is_folder));
        OV_TRY_VOID(check_type(archive, i, name, is_folder));
        // Paths are compared in lower case after the separators are unified, so "Setup.EXE" and
        // "setup.exe" clash, and so do a folder "lib/" and a file "lib".
        if (!seen.insert(lower(path)).second)
            return unexpected(entry_error("a name given twice", name));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return unexpected(entry_error("an unreadable entry", name));
        if (is_folder && stat.size != 0)
            return unexpected(entry_error("an entry that is not a plain file or folder", name));
        // total never exceeds max_bytes, so the subtraction cannot wrap. With a limit of 100, a
        // total of 70 and a next entry of 40, 40 > 30 refuses the archive before anything is
        // inflated.
        if (stat.size > max_bytes - total)
            return unexpected(std::string("the update archive unpacks to more than the limit"));
        total += static_cast<std::size_t>(stat.size);
        plan.entries.push_back(
            {i, name, std::move(path), is_folder, static_cast<std::size_t>(stat.size)});
    }
    // Folders are skipped, so a folder named "x.exe/" is no installer.
    std::size_t installers = 0;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        if (!plan.entries[i].is_folder && is_installer_name(plan.entries[i].path)) {
            ++installers;
            plan.installer = i;
        }
    }
    if (installers == 0) return unexpected(std::string("the update archive holds no installer"));
    if (installers > 1)
        return unexpected(std::string("the update archive holds more than one installer"));
    return plan;
}

// Plans, then streams every entry to `out`; answers the installer's kind.
Expected<PackageKind, std::string> unpack_archive(zip_t* archive, std::size_t max_bytes,
                                                  EntryWriter& out) {
    // Nothing reaches `out` unless the whole plan was accepted.
    OV_TRY(const Plan plan, plan_archive(archive, max_bytes));
    std::array<std::uint8_t, 8> installer_head{};
    std::size_t installer_size = 0;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        const Planned& entry = plan.entries[i];
        if (entry.is_folder) {
            OV_TRY_VOID(out.folder(entry.path));
            continue;
        }
        const bool is_installer = i == plan.installer;
        std::array<std::uint8_t, 8> head{};
        OV_TRY_VOID(out.begin_file(entry.path, is_installer));
        OV_TRY_VOID(copy_entry(archive, entry.index, entry.name, entry.size, out, head));
        OV_TRY_VOID(out.end_file());
        if (is_installer) {
            installer_head = head;
            installer_size = entry.size;
        }
    }
    // An installer shorter than eight bytes is sniffed only on what it has, so the zeros left in
    // installer_head cannot match a signature.
    const PackageKind kind =
        sniff_package(std::span(installer_head).first(std::min(installer_size, std::size_t{8})));
    // This check needs the installer's content, so it runs only after every entry has gone to
    // `out`.
    if (kind == PackageKind::Zip)
        return unexpected(
            entry_error("an installer that is another archive", plan.entries[plan.installer].name));
    return kind;
}

// Keeps the entries in memory, for unpack_zip.
class MemoryWriter final : public EntryWriter {
  public:
    explicit MemoryWriter(UnpackedArchive& out) : out_(out) {}
    Expected<void, std::string> folder(const std::string& path) override {
        out_.entries.push_back({path, true, {}});
        return {};
    }
    Expected<void, std::string> begin_file(const std::string& path, bool is_installer) override {
        // The installer's index is the entry count before it is added, which is its position in
        // `entries`.
        if (is_installer) out_.installer = out_.entries.size();
        out_.entries.push_back({path, false, {}});
        return {};
    }
    Expected<void, std::string> write(std::span<const std::uint8_t> piece) override {
        // Appends to the last entry, so write relies on begin_file having added that entry.
        auto& content = out_.entries.back().content;
        content.insert(content.end(), piece.begin(), piece.end());
        return {};
    }
    Expected<void, std::string> end_file() override { return {}; }

  private:
    UnpackedArchive& out_;
};

}  // namespace

// Checks the compound-file signature first, then either ZIP signature. Anything else, including
// fewer than four bytes, is a Program.
PackageKind sniff_package(std::span<const std::uint8_t> bytes) {
    if (begins_with(bytes, kCompoundFile)) return PackageKind::WindowsInstaller;
    if (begins_with(bytes, kZipLocal) || begins_with(bytes, kZipEmpty)) return PackageKind::Zip;
    return PackageKind::Program;
}

Expected<UnpackedArchive, std::string> unpack_zip(std::span<const std::uint8_t> bytes,
                                                  std::size_t max_bytes) {
    // The archive reads `bytes` in place and is discarded when this returns; the entries in `out`
    // hold their own copies.
    OV_TRY(Archive archive, open_archive(bytes));
    UnpackedArchive out;
    MemoryWriter writer(out);
    OV_TRY(out.installer_kind, unpack_archive(archive.get(), max_bytes, writer));
    return out;
}

Expected<PackageKind, std::string> unpack_zip_file(int archive_fd, std::size_t max_bytes,
                                                   EntryWriter& out) {
    // The archive is discarded on return, which closes its own descriptor; archive_fd stays open.
    OV_TRY(Archive archive, open_archive(archive_fd));
    return unpack_archive(archive.get(), max_bytes, out);
}

}  // namespace ombrevale::shell::update
