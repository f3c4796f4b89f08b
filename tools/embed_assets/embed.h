// Turns a folder of built web assets into a C++ source that holds them as a
// sorted, static table of webview::Asset, byte for byte, together with the
// content-security-policy hash sources of its scripts. Runs on the build
// host; the program it belongs to is main.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/result.h"

namespace ombrevale::embed {

struct File {
    std::string path;   // "/" + the path relative to the folder, with "/" between parts
    std::string bytes;  // the file's exact content
};

// Every regular file under root, at any depth, sorted by path in byte order.
// A symbolic link to a regular file counts as that file. Fails when root is
// not a readable folder, on a symbolic link to a folder (never followed, so
// that nothing is left out without a word) and on anything else that is
// neither a folder nor a regular file.
[[nodiscard]] Expected<std::vector<File>, std::string> collect_files(
    const std::filesystem::path& root);

// Whether the page loads path as a script: its name ends in ".js" or ".mjs",
// in any letter case (the server types by extension in the same way).
[[nodiscard]] bool is_script(std::string_view path);

// The policy's hash source for a script of these bytes:
// "'sha256-" + standard Base64 of its SHA-256 + "'".
[[nodiscard]] Expected<std::string, std::string> hash_source(std::string_view bytes);

// The hash sources of the scripts among files, sorted, without repeats.
[[nodiscard]] Expected<std::vector<std::string>, std::string> script_hash_sources(
    const std::vector<File>& files);

// bytes as a C++ string literal: printable ASCII as itself, every other byte
// (and '"', '\\', '?') as a three-digit octal escape, so no escape can run
// into the byte after it. Split into adjacent literals of at most width
// characters each, joined by a line break and indent; "" for no bytes.
[[nodiscard]] std::string cpp_literal(std::string_view bytes, std::size_t width,
                                      std::string_view indent);

// The generated source: defines, inside namespace ns (for example
// "ombrevale::config::embedded"),
//   std::span<const ombrevale::webview::Asset> assets();
//   std::span<const std::string_view> script_hash_sources();
// over files (sorted by path) and hashes (sorted). Each string_view carries
// its length, so NUL bytes inside a file are kept.
[[nodiscard]] std::string generate_source(const std::vector<File>& files,
                                          const std::vector<std::string>& hashes,
                                          std::string_view ns);

// Whether ns is a C++ namespace name: identifiers joined by "::".
[[nodiscard]] bool is_namespace_name(std::string_view ns);

// Writes text to path unless the file already holds exactly text, so that a
// build with unchanged assets recompiles nothing. Goes through a temporary
// file beside path and a rename, so a reader never sees half a file.
// true when the file was written.
[[nodiscard]] Expected<bool, std::string> write_if_changed(const std::filesystem::path& path,
                                                           std::string_view text);

}  // namespace ombrevale::embed
