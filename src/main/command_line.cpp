/*
 * Checks every argument against a table of known options and stops at the first one that does not
 * fit, answering a one-line refusal. read_command_line splits each argument at its first '=' and
 * looks the name up, then checks whether a value is present against whether the option's
 * value_name is empty. refusal builds the line from shown_name and option_list.
 */
#include "main/command_line.h"

#include <algorithm>

namespace ombrevale::shell {
namespace {

// The argument's name as a line may show it: up to its first '=', each byte
// outside printable ASCII replaced.
std::string shown_name(std::string_view arg) {
    std::string name(arg.substr(0, arg.find('=')));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c < 0x20 || c > 0x7e; }, '?');
    return name;
}

std::string option_list(std::span<const CommandLineOption> known) {
    std::string list;
    for (const CommandLineOption& option : known) {
        if (!list.empty()) list += ", ";
        list += option.name;
        if (!option.value_name.empty()) {
            list += '=';
            list += option.value_name;
        }
    }
    return list;
}

std::string refusal(std::string_view what, std::string_view arg,
                    std::span<const CommandLineOption> known) {
    std::string line(what);
    line += ' ';
    line += shown_name(arg);
    line += "; the options are ";
    // With an empty table the line ends "the options are none".
    line += known.empty() ? std::string("none") : option_list(known);
    return line;
}

}  // namespace

Expected<std::vector<GivenOption>, std::string> read_command_line(
    std::span<const std::string_view> args, std::span<const CommandLineOption> known) {
    std::vector<GivenOption> given;
    for (std::string_view arg : args) {
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const auto option = std::find_if(
            known.begin(), known.end(), [&](const CommandLineOption& o) { return o.name == name; });
        if (option == known.end()) return unexpected(refusal("unknown option", arg, known));
        const bool takes_value = !option->value_name.empty();
        // An empty value counts as no value, so "--download-dir=" is refused just like
        // "--download-dir".
        if (takes_value && (equals == std::string_view::npos || equals + 1 == arg.size())) {
            return unexpected(refusal("no value given for", arg, known));
        }
        // A flag is refused as soon as it carries a '=', even "--automation=" with nothing after
        // it.
        if (!takes_value && equals != std::string_view::npos) {
            return unexpected(refusal("no value taken by", arg, known));
        }
        // The name comes from the known table and the value from args, so both spans must outlive
        // the result.
        given.push_back({option->name, takes_value ? arg.substr(equals + 1) : std::string_view()});
    }
    return given;
}

}  // namespace ombrevale::shell
