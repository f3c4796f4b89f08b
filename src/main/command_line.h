// A program's command line read against the options it knows. Every
// argument must be one of them: a mistyped or unsupported option stops the
// program instead of being silently taken for nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/result.h"

namespace ombrevale::shell {

struct CommandLineOption {
    std::string_view name;        // "--automation"
    std::string_view value_name;  // "DIR" for "--download-dir=DIR"; empty for a flag
};

struct GivenOption {
    std::string_view name;   // the known option's name
    std::string_view value;  // the text after '='; empty for a flag

    bool operator==(const GivenOption&) const = default;
};

// Reads args (the arguments after the program's name) against known and
// answers the options they give, in their order (a repeated option each
// time); the views point into args and known. Refuses the first argument
// that is not exactly a known flag or "NAME=VALUE" of a known value option
// with a non-empty VALUE, answering one line (no trailing newline) that
// names it and lists every known option, value options as "NAME=VALUE_NAME".
// The line names an argument up to its first '=' only (a value is never
// repeated), with each byte outside printable ASCII shown as '?'.
[[nodiscard]] Expected<std::vector<GivenOption>, std::string> read_command_line(
    std::span<const std::string_view> args, std::span<const CommandLineOption> known);

}  // namespace ombrevale::shell
