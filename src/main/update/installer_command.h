// The command that starts a placed update installer, built without touching
// the system so that every form can be checked on any platform.
//
// Windows Installer package (started through the system's msiexec.exe):
//   <system folder>\msiexec.exe /i <package> <mode> /promptrestart
//       [installer arguments] [AUTOLAUNCHAPP=True LAUNCHAPPARGS="<own args>"]
// Installer program (started itself):
//   <package> /UPDATE [/ARGS <own args>] [installer arguments]
// <mode> is "/qb+" for "basicUi", "/passive" and "/quiet" for the others.
// The bracketed "relaunch pair" asks the installer to start the program
// again afterwards with its own command-line arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "main/update/package.h"
#include "primitives/result.h"

namespace ombrevale::shell::update {

enum class InstallMode : std::uint8_t { BasicUi, Passive, Quiet };

// "basicUi", "passive" or "quiet" (the configuration's words); anything else
// is an error naming the value.
[[nodiscard]] Expected<InstallMode, std::string> parse_install_mode(std::string_view text);

struct InstallerRequest {
    PackageKind kind = PackageKind::Program;  // WindowsInstaller or Program
    std::string package;                      // the placed installer's absolute path
    // The Windows system folder (GetSystemDirectoryW), where msiexec.exe is
    // taken from; needed for a Windows Installer package only. Never taken
    // from the environment: that would let it choose the program started.
    std::string system_folder;
    InstallMode mode = InstallMode::BasicUi;
    std::vector<std::string> installer_arguments;  // from the configuration (none today)
    bool relaunch = false;                         // add the relaunch pair
    std::vector<std::string> program_arguments;    // the running program's, after its path
};

struct InstallerCommand {
    std::string program;                 // the file started
    std::vector<std::string> arguments;  // its arguments one by one, as it should receive them
    // The same arguments as one Windows command line (the parameters
    // ShellExecuteExW passes on): each quoted where needed by the rules
    // CommandLineToArgvW reads, and the LAUNCHAPPARGS value written as a
    // Windows Installer property (enclosed in '"', each '"' inside doubled)
    // holding the own arguments as one command line.
    std::string parameters;
};

// The command for `request`. Refuses a Zip kind (archives are unpacked
// first), and for a Windows Installer package a system folder that is not
// an absolute Windows path ("C:\..." or "\\server\..."): msiexec.exe is
// never started by a bare name.
[[nodiscard]] Expected<InstallerCommand, std::string> installer_command(
    const InstallerRequest& request);

// One argument quoted for a Windows command line so that CommandLineToArgvW
// gives it back unchanged: as it is when it is non-empty and holds no blank,
// tab, line break or '"'; otherwise enclosed in '"', each '"' preceded by a
// backslash and the backslashes before a '"' or the closing quote doubled.
[[nodiscard]] std::string quote_windows_argument(std::string_view argument);

}  // namespace ombrevale::shell::update
