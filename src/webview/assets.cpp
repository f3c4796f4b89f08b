/*
 * Looks up embedded assets by exact path in a table kept sorted by path, falls back to the start
 * page for any other path, and picks a Content-Type from the ending of a path. find
 * binary-searches the table, resolve builds on find, and mime_type_for scans a fixed list of
 * extensions, taking the first one that matches.
 */
#include "webview/assets.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ombrevale::webview {

const Asset* AssetTable::find(std::string_view path) const {
    // Binary search works only because the entries are sorted by path in byte order; lower_bound
    // lands on the first entry not below path, which must then equal it.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                               [](const Asset& a, std::string_view p) { return a.path < p; });
    if (it == entries_.end() || it->path != path) return nullptr;
    return &*it;
}

const Asset* AssetTable::resolve(std::string_view path) const {
    // E.g. "/settings" is not in the table, so the "/index.html" entry answers it; nullptr comes
    // back only when that entry is absent too.
    if (const Asset* exact = find(path)) return exact;
    return find("/index.html");
}

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    // Only the text is lowered: every suffix in the table is already lower case, so "LOGO.PNG"
    // matches ".png".
    return std::equal(text.begin(), text.end(), suffix.begin(),
                      [](char a, char b) { return lower(a) == b; });
}

}  // namespace

std::string_view mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".wasm", "application/wasm"},
    }};
    for (const auto& [extension, type] : kTypes)
        if (ends_with_ci(path, extension)) return type;
    return "application/octet-stream";
}

}  // namespace ombrevale::webview
