#include "embed.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace ombrevale::embed {

namespace fs = std::filesystem;

namespace {

Expected<std::string, std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return unexpected("cannot open " + path.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return unexpected("cannot read " + path.string());
    return bytes;
}

Expected<void, std::string> collect_under(const fs::path& root, const fs::path& dir,
                                          std::vector<File>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return unexpected("cannot list " + dir.string() + ": " + ec.message());
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        const fs::file_status own = entry.symlink_status(ec);
        if (ec) return unexpected("cannot inspect " + entry.path().string() + ": " + ec.message());
        if (fs::is_directory(own)) {
            OV_TRY_VOID(collect_under(root, entry.path(), out));
            continue;
        }
        const fs::file_status target = entry.status(ec);
        if (fs::is_symlink(own) && fs::is_directory(target))
            return unexpected("symbolic link to a folder is not followed: " +
                              entry.path().string());
        if (ec || !fs::is_regular_file(target))
            return unexpected("neither a folder nor a regular file: " + entry.path().string());
        OV_TRY(std::string bytes, read_file(entry.path()));
        out.push_back(
            File{"/" + entry.path().lexically_relative(root).generic_string(), std::move(bytes)});
    }
    if (ec) return unexpected("cannot list " + dir.string() + ": " + ec.message());
    return {};
}

bool is_identifier(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

bool ends_with_ci(std::string_view text, std::string_view lower_suffix) {
    if (text.size() < lower_suffix.size()) return false;
    text.remove_prefix(text.size() - lower_suffix.size());
    return std::equal(text.begin(), text.end(), lower_suffix.begin(), [](char a, char b) {
        return ((a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

Expected<std::vector<File>, std::string> collect_files(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return unexpected("not a folder: " + root.string());
    std::vector<File> files;
    OV_TRY_VOID(collect_under(root, root, files));
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.path < b.path; });
    return files;
}

bool is_script(std::string_view path) {
    return ends_with_ci(path, ".js") || ends_with_ci(path, ".mjs");
}

Expected<std::string, std::string> hash_source(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int digest_size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &digest_size, EVP_sha256(),
                   nullptr) != 1)
        return unexpected(std::string("SHA-256 failed"));
    // EVP_EncodeBlock writes 4 characters per started 3 bytes and a NUL.
    std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> base64{};
    const int length = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(digest_size));
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data()), length) + "'";
}

Expected<std::vector<std::string>, std::string> script_hash_sources(
    const std::vector<File>& files) {
    std::vector<std::string> hashes;
    for (const File& file : files) {
        if (!is_script(file.path)) continue;
        OV_TRY(std::string hash, hash_source(file.bytes));
        hashes.push_back(std::move(hash));
    }
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    return hashes;
}

std::string cpp_literal(std::string_view bytes, std::size_t width, std::string_view indent) {
    if (bytes.empty()) return "\"\"";
    std::string out = "\"";
    std::size_t line = 1;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        char piece[5] = {c, 0, 0, 0, 0};
        if (byte < 0x20 || byte > 0x7e || c == '"' || c == '\\' || c == '?')
            std::snprintf(piece, sizeof piece, "\\%03o", byte);
        const std::string_view encoded(piece);
        if (line + encoded.size() + 1 > width) {
            out += "\"\n";
            out += indent;
            out += '"';
            line = 1;
        }
        out += encoded;
        line += encoded.size();
    }
    out += '"';
    return out;
}

bool is_namespace_name(std::string_view ns) {
    for (;;) {
        const std::size_t sep = ns.find("::");
        if (!is_identifier(ns.substr(0, sep))) return false;
        if (sep == std::string_view::npos) return true;
        ns.remove_prefix(sep + 2);
    }
}

std::string generate_source(const std::vector<File>& files, const std::vector<std::string>& hashes,
                            std::string_view ns) {
    constexpr std::size_t kWidth = 96;
    std::ostringstream out;
    out << "// Generated by embed_assets from the built web interface; do not edit.\n"
           "#include <array>\n"
           "#include <span>\n"
           "#include <string_view>\n"
           "\n"
           "#include \"webview/assets.h\"\n"
           "\n"
           "namespace "
        << ns
        << " {\n"
           "namespace {\n"
           "\n"
           "constexpr std::array<::ombrevale::webview::Asset, "
        << files.size() << "> kAssets{";
    if (!files.empty()) out << "{\n";
    for (const File& file : files) {
        out << "    {std::string_view(" << cpp_literal(file.path, kWidth, "                      ")
            << ", " << file.path.size() << "),\n"
            << "     std::string_view(" << cpp_literal(file.bytes, kWidth, "                      ")
            << ",\n                      " << file.bytes.size() << ")},\n";
    }
    if (!files.empty()) out << "}";
    out << "};\n\nconstexpr std::array<std::string_view, " << hashes.size()
        << "> kScriptHashSources{";
    if (!hashes.empty()) out << "{\n";
    for (const std::string& hash : hashes)
        out << "    std::string_view(" << cpp_literal(hash, kWidth, "    ") << ", " << hash.size()
            << "),\n";
    if (!hashes.empty()) out << "}";
    out << "};\n"
           "\n"
           "}  // namespace\n"
           "\n"
           "std::span<const ::ombrevale::webview::Asset> assets() { return kAssets; }\n"
           "std::span<const std::string_view> script_hash_sources() { return kScriptHashSources; "
           "}\n"
           "\n"
           "}  // namespace "
        << ns << "\n";
    return out.str();
}

Expected<bool, std::string> write_if_changed(const fs::path& path, std::string_view text) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        auto current = read_file(path);
        if (current && *current == text) return false;
    }
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return unexpected("cannot create " + temporary.string());
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return unexpected("cannot write " + temporary.string());
        }
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return unexpected("cannot replace " + path.string() + ": " + ec.message());
    }
    return true;
}

}  // namespace ombrevale::embed
