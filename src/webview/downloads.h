// What the framework lets a page save to disk, and how it is written. Both
// backends use it: the GTK backend for the page's downloads (the user picks
// the place in the save dialog, or a test build names a folder), the
// headless backend for the downloads a test hands it.
//
// Only a file the application's own page made itself may be saved: a blob:
// address on the application origin, asked for by a page that is on that
// origin. Everything else (a link to the network, an image, a data: address,
// a blob of another origin or of an opaque frame) is refused, so no address
// the page names is ever fetched past the content-security policy.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "primitives/result.h"

namespace ombrevale::webview {

// True when download_uri is "blob:" followed by the application origin and
// a "/" (a blob the application's page created), and page_uri, the address
// of the top-level page that started it, is on the application origin.
[[nodiscard]] bool download_allowed(std::string_view download_uri, std::string_view page_uri);

// The longest file name a folder takes, in bytes.
inline constexpr std::size_t kMaxDownloadNameBytes = 255;

// The page's suggested file name made safe to offer in a folder: every "/"
// and "\", every control character (C0, DEL, C1), the line and paragraph
// separators and the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069 and the deprecated U+206A to U+206F,
// which could make a name read with another extension) become "_"; invalid UTF-8 becomes U+FFFD;
// leading dots and blanks are dropped (no hidden file, no "." or ".."). A name over 255 bytes is
// shortened to 255 keeping its extension (the last "." and what follows, when that is at most 32
// bytes and not the whole name), the cut on a character boundary. Never empty: "download" when
// nothing is left.
[[nodiscard]] std::string clean_download_name(std::string_view suggested);

// The event that tells the application's page that a file it asked to save
// was not saved (the user cancelling the save dialog is no failure). Its
// payload is download_failed_payload of the cleaned name.
inline constexpr std::string_view kDownloadFailedEvent = "download-failed";

// The event's payload: the cleaned file name as one JSON string.
[[nodiscard]] std::string download_failed_payload(std::string_view cleaned_name);

// The event that tells the application's page where a file it asked to save
// was saved, so that it can say so. Its payload is download_saved_payload.
inline constexpr std::string_view kDownloadSavedEvent = "download-saved";

// The event's payload: one JSON object with "name", the cleaned file name the
// page asked for (which the page matches with its own request), and "path",
// where the file now is, as text for display (the user may have chosen
// another name and folder).
[[nodiscard]] std::string download_saved_payload(std::string_view cleaned_name,
                                                 std::string_view shown_path);

// Writes bytes to target as a file of mode 0600: into a fresh temporary file
// beside it (created exclusively with mode 0600, under a short name of its
// own, so a target name of the longest length still fits), flushed, then
// renamed over target, so target is never seen half-written or with wider access. A
// target that is a symbolic link is replaced, not followed. The error's
// text on failure; nothing is left behind then.
[[nodiscard]] Expected<void, std::string> write_private_file(const std::filesystem::path& target,
                                                             std::string_view bytes);

// The same with the content of the file at source, read as a stream (so a
// large download is never held in memory whole). source is left as it is.
[[nodiscard]] Expected<void, std::string> copy_to_private_file(const std::filesystem::path& source,
                                                               const std::filesystem::path& target);

}  // namespace ombrevale::webview
