/*
 * Turns an install request into the program to start, its argument list, and the same arguments as
 * one Windows command line, all without system calls. installer_command checks the kind and, for
 * msiexec, the system folder, then hands off to msi_command or program_command.
 * quote_windows_argument quotes each argument that goes into the single string, and msi_property
 * wraps LAUNCHAPPARGS.
 */
#include "main/update/installer_command.h"

namespace ombrevale::shell::update {
namespace {

std::string_view msiexec_mode(InstallMode mode) {
    switch (mode) {
        case InstallMode::BasicUi:
            return "/qb+";
        case InstallMode::Passive:
            return "/passive";
        case InstallMode::Quiet:
            return "/quiet";
    }
    return "/qb+";
}

bool is_absolute_windows_path(std::string_view path) {
    // A drive letter in either case, then a colon and a backslash, as in "c:\"; OR-ing 0x20
    // lower-cases an ASCII letter before the range test.
    const bool drive = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') &&
                       path[1] == ':' && path[2] == '\\';
    // A UNC path: two backslashes, then a character that is not a third backslash, as in
    // "\\server\share".
    const bool share = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    return drive || share;
}

// Quotes each argument and joins them with single blanks, e.g. {"a b", "c"} gives "a b" c.
std::string command_line(const std::vector<std::string>& arguments) {
    std::string out;
    for (const std::string& argument : arguments) {
        if (!out.empty()) out += ' ';
        out += quote_windows_argument(argument);
    }
    return out;
}

// A Windows Installer property on the command line: NAME="value" with each
// '"' of the value doubled.
std::string msi_property(std::string_view name, std::string_view value) {
    std::string out(name);
    out += "=\"";
    for (char c : value) {
        // For the value a"b this gives NAME="a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void append_token(std::string& line, std::string_view token) {
    if (!line.empty()) line += ' ';
    line += token;
}

InstallerCommand msi_command(const InstallerRequest& request) {
    InstallerCommand command;
    command.program = request.system_folder;
    // installer_command has already required an absolute path of at least three characters, so
    // back() is never called on an empty string here.
    if (command.program.back() != '\\') command.program += '\\';
    command.program += "msiexec.exe";
    const std::string_view mode = msiexec_mode(request.mode);
    // The list keeps the package path raw for posix_spawn, while parameters quotes it; the mode
    // strings never need quoting.
    command.arguments = {"/i", request.package, std::string(mode), "/promptrestart"};
    command.parameters = "/i " + quote_windows_argument(request.package) + " " + std::string(mode) +
                         " /promptrestart";
    for (const std::string& argument : request.installer_arguments) {
        command.arguments.push_back(argument);
        append_token(command.parameters, quote_windows_argument(argument));
    }
    if (request.relaunch) {
        const std::string own = command_line(request.program_arguments);
        command.arguments.push_back("AUTOLAUNCHAPP=True");
        // In the list, the own arguments form one value that is already quoted as a command line;
        // in parameters, that same text is wrapped again as an MSI property.
        command.arguments.push_back("LAUNCHAPPARGS=" + own);
        append_token(command.parameters, "AUTOLAUNCHAPP=True");
        append_token(command.parameters, msi_property("LAUNCHAPPARGS", own));
    }
    return command;
}

InstallerCommand program_command(const InstallerRequest& request) {
    InstallerCommand command;
    command.program = request.package;
    // The order is /UPDATE, then /ARGS with the own arguments when relaunching, then the installer
    // arguments.
    command.arguments = {"/UPDATE"};
    if (request.relaunch) {
        command.arguments.push_back("/ARGS");
        command.arguments.insert(command.arguments.end(), request.program_arguments.begin(),
                                 request.program_arguments.end());
    }
    command.arguments.insert(command.arguments.end(), request.installer_arguments.begin(),
                             request.installer_arguments.end());
    command.parameters = command_line(command.arguments);
    return command;
}

}  // namespace

Expected<InstallMode, std::string> parse_install_mode(std::string_view text) {
    if (text == "basicUi") return InstallMode::BasicUi;
    if (text == "passive") return InstallMode::Passive;
    if (text == "quiet") return InstallMode::Quiet;
    return unexpected("unknown Windows install mode \"" + std::string(text) + "\"");
}

Expected<InstallerCommand, std::string> installer_command(const InstallerRequest& request) {
    switch (request.kind) {
        case PackageKind::WindowsInstaller:
            if (!is_absolute_windows_path(request.system_folder))
                return unexpected(std::string("the Windows system folder is unknown"));
            return msi_command(request);
        case PackageKind::Program:
            return program_command(request);
        case PackageKind::Zip:
            break;
    }
    return unexpected(std::string("an archive cannot be started as an installer"));
}

std::string quote_windows_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a '"'.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    out += '"';
    return out;
}

}  // namespace ombrevale::shell::update
