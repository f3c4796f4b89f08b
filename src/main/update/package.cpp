#include "main/update/package.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>

namespace ombrevale::shell::update {
namespace {

constexpr std::array<std::uint8_t, 8> kCompoundFile = {0xD0, 0xCF, 0x11, 0xE0,
                                                       0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::array<std::uint8_t, 4> kZipLocal = {'P', 'K', 3, 4};
constexpr std::array<std::uint8_t, 4> kZipEmpty = {'P', 'K', 5, 6};

// Unix file types in the high half of a ZIP entry's external attributes.
constexpr std::uint32_t kTypeMask = 0170000, kTypeLink = 0120000, kTypeFile = 0100000,
                        kTypeFolder = 0040000;
constexpr std::uint32_t kDosReparsePoint = 0x400;
// More entries than any installer ships; bounds the work on a hostile archive.
constexpr zip_int64_t kMaxEntries = 10000;

template <std::size_t N>
bool begins_with(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& magic) {
    return bytes.size() >= N && std::equal(magic.begin(), magic.end(), bytes.begin());
}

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

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
    return out;
}

bool is_installer_name(std::string_view path) {
    const std::string name = lower(path);
    return name.size() > 4 && (name.ends_with(".msi") || name.ends_with(".exe"));
}

// The entry's name as a safe relative path ('/'-separated), or the fault.
Expected<std::string, std::string> safe_path(std::string_view name, bool& is_folder) {
    if (name.empty()) return unexpected(entry_error("an entry without a name", name));
    if (name[0] == '/' || name[0] == '\\' ||
        (name.size() >= 2 && name[1] == ':' &&
         ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z')))
        return unexpected(entry_error("an absolute path", name));
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ':')
            return unexpected(entry_error("an unsafe name", name));
    }
    is_folder = name.back() == '/' || name.back() == '\\';
    const std::string_view body = is_folder ? name.substr(0, name.size() - 1) : name;
    std::string path;
    std::size_t start = 0;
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

Expected<std::vector<std::uint8_t>, std::string> read_entry(zip_t* archive, zip_uint64_t index,
                                                            std::string_view name,
                                                            std::size_t size) {
    std::unique_ptr<zip_file_t, EntryClose> file(zip_fopen_index(archive, index, 0));
    if (!file) return unexpected(entry_error("an entry that cannot be read", name));
    std::vector<std::uint8_t> content(size);
    std::size_t done = 0;
    while (done < size) {
        const zip_int64_t got = zip_fread(file.get(), content.data() + done, size - done);
        if (got <= 0) return unexpected(entry_error("a damaged entry", name));
        done += static_cast<std::size_t>(got);
    }
    // Reading on at the end checks the CRC, and that nothing is left over.
    std::uint8_t extra = 0;
    if (zip_fread(file.get(), &extra, 1) != 0)
        return unexpected(entry_error("a damaged entry", name));
    return content;
}

Expected<Archive, std::string> open_archive(std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (source == nullptr) return unexpected(std::string("the update archive cannot be read"));
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return unexpected(std::string("the update archive is not a valid ZIP archive"));
    }
    return Archive(archive);
}

}  // namespace

PackageKind sniff_package(std::span<const std::uint8_t> bytes) {
    if (begins_with(bytes, kCompoundFile)) return PackageKind::WindowsInstaller;
    if (begins_with(bytes, kZipLocal) || begins_with(bytes, kZipEmpty)) return PackageKind::Zip;
    return PackageKind::Program;
}

Expected<UnpackedArchive, std::string> unpack_zip(std::span<const std::uint8_t> bytes,
                                                  std::size_t max_bytes) {
    OV_TRY(Archive archive, open_archive(bytes));
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > kMaxEntries)
        return unexpected(std::string("the update archive has too many entries"));

    // First every name, type and size, so that nothing is inflated from an
    // archive that would be refused.
    struct Planned {
        zip_uint64_t index;
        std::string name, path;
        bool is_folder;
        std::size_t size;
    };
    std::vector<Planned> planned;
    std::set<std::string> seen;
    std::size_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(archive.get(), i, ZIP_FL_ENC_GUESS);
        if (raw == nullptr) return unexpected(std::string("the update archive cannot be read"));
        const std::string name(raw);
        bool is_folder = false;
        OV_TRY(std::string path, safe_path(name, is_folder));
        OV_TRY_VOID(check_type(archive.get(), i, name, is_folder));
        if (!seen.insert(lower(path)).second)
            return unexpected(entry_error("a name given twice", name));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), i, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return unexpected(entry_error("an unreadable entry", name));
        if (is_folder && stat.size != 0)
            return unexpected(entry_error("an entry that is not a plain file or folder", name));
        if (stat.size > max_bytes - total)
            return unexpected(std::string("the update archive unpacks to more than the limit"));
        total += static_cast<std::size_t>(stat.size);
        planned.push_back(
            {i, name, std::move(path), is_folder, static_cast<std::size_t>(stat.size)});
    }

    UnpackedArchive out;
    std::size_t installers = 0;
    for (const Planned& entry : planned) {
        if (!entry.is_folder && is_installer_name(entry.path)) {
            ++installers;
            out.installer = out.entries.size();
        }
        out.entries.push_back({entry.path, entry.is_folder, {}});
    }
    if (installers == 0) return unexpected(std::string("the update archive holds no installer"));
    if (installers > 1)
        return unexpected(std::string("the update archive holds more than one installer"));

    for (std::size_t i = 0; i < planned.size(); ++i) {
        if (planned[i].is_folder) continue;
        OV_TRY(out.entries[i].content,
               read_entry(archive.get(), planned[i].index, planned[i].name, planned[i].size));
    }
    out.installer_kind = sniff_package(out.entries[out.installer].content);
    if (out.installer_kind == PackageKind::Zip)
        return unexpected(
            entry_error("an installer that is another archive", planned[out.installer].name));
    return out;
}

}  // namespace ombrevale::shell::update
