// Starting a placed update installer: the one step that differs between
// platforms. Windows starts it through the shell's "open" verb with its
// window shown normally (installer_start_win.cpp); POSIX systems start it
// as a program with the same arguments, through posix_spawn and no shell
// (installer_start_posix.cpp). Neither waits for the installer.
#pragma once

#include <string>

#include "main/update/installer_command.h"
#include "primitives/result.h"

namespace ombrevale::shell::update {

struct StartedInstaller {
    long process_id = 0;  // the installer's process, for tests to wait on; 0 when unknown
};

// Starts command.program with command.arguments (POSIX) or
// command.parameters (Windows). Errors: "could not start the update
// installer: " and the system's reason.
[[nodiscard]] Expected<StartedInstaller, std::string> start_installer(
    const InstallerCommand& command);

// The Windows system folder as GetSystemDirectoryW names it
// ("C:\Windows\system32"), in UTF-8; an error text on other systems or when it fails.
// The environment (SYSTEMROOT) is never consulted.
[[nodiscard]] Expected<std::string, std::string> windows_system_folder();

}  // namespace ombrevale::shell::update
