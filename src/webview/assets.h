// The embedded web assets: a table built at compile time mapping each file's
// absolute path ("/index.html", "/assets/app.js") to its bytes, served
// byte for byte.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace ombrevale::webview {

struct Asset {
    std::string_view path;   // begins with "/"
    std::string_view bytes;  // the file's exact content
};

class AssetTable {
  public:
    AssetTable() = default;
    // entries must be sorted by path (byte order) without duplicates, and
    // must outlive the table (the generated table is static).
    explicit AssetTable(std::span<const Asset> entries) : entries_(entries) {}

    // The entry whose path equals path exactly, or nullptr.
    [[nodiscard]] const Asset* find(std::string_view path) const;

    // What a request for path is answered with: the exact entry, else
    // "/index.html" (the interface routes on the page path itself), else
    // nullptr when the table has no start page either.
    [[nodiscard]] const Asset* resolve(std::string_view path) const;

    [[nodiscard]] std::span<const Asset> entries() const { return entries_; }

  private:
    std::span<const Asset> entries_;
};

// The Content-Type of a served path, by its extension (case-insensitive);
// "application/octet-stream" for an unknown one. Texts carry
// "; charset=utf-8".
[[nodiscard]] std::string_view mime_type_for(std::string_view path);

}  // namespace ombrevale::webview
