// Builds ZIP archives in memory with libzip for the update tests, including
// the unsafe ones a hostile feed could serve (libzip stores any name and
// attributes it is given).
#pragma once

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrevale::shell::update::test {

struct ZipEntry {
    std::string name;     // ending in '/' for a folder
    std::string content;  // files only
    // External attributes: the system and the value; none leaves libzip's.
    std::optional<std::uint8_t> system;
    std::uint32_t attributes = 0;
};

inline ZipEntry unix_entry(std::string name, std::string content, std::uint32_t mode) {
    return {std::move(name), std::move(content), ZIP_OPSYS_UNIX, mode << 16};
}

inline std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
    // libzip writes no file for an empty archive: this is its one record.
    if (entries.empty()) {
        std::vector<std::uint8_t> empty(22, 0);
        empty[0] = 'P', empty[1] = 'K', empty[2] = 5, empty[3] = 6;
        return empty;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (buffer == nullptr) throw std::runtime_error("zip: no buffer");
    zip_source_keep(buffer);
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr) throw std::runtime_error("zip: cannot open");
    for (const ZipEntry& entry : entries) {
        zip_int64_t index = -1;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* data =
                zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(data);
        }
        if (index < 0) throw std::runtime_error("zip: cannot add " + entry.name);
        if (entry.system &&
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             *entry.system, entry.attributes) != 0)
            throw std::runtime_error("zip: cannot set attributes of " + entry.name);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip: cannot write");
    std::vector<std::uint8_t> out;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        out.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        if (zip_source_read(buffer, out.data(), out.size()) != static_cast<zip_int64_t>(out.size()))
            out.clear();
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    if (out.empty()) throw std::runtime_error("zip: cannot read back");
    return out;
}

}  // namespace ombrevale::shell::update::test
