/*
 * Starts the installer on POSIX with posix_spawn, passing the program path as argv[0], the built
 * arguments after it, and the current environment; here the system folder is always an error.
 */
#include <spawn.h>
#include <sys/types.h>

#include <cstring>
#include <vector>

#include "main/update/installer_start.h"

extern char** environ;

namespace ombrevale::shell::update {

Expected<StartedInstaller, std::string> start_installer(const InstallerCommand& command) {
    std::vector<char*> argv;
    // Room for argv[0], every argument and the terminating null pointer.
    argv.reserve(command.arguments.size() + 2);
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const std::string& argument : command.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The program is named by its path: no search, no shell.
    const int code =
        ::posix_spawn(&pid, command.program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno, so strerror reads code.
    if (code != 0)
        return unexpected("could not start the update installer: " +
                          std::string(std::strerror(code)));
    return StartedInstaller{static_cast<long>(pid)};
}

Expected<std::string, std::string> windows_system_folder() {
    return unexpected(std::string("there is no Windows system folder on this system"));
}

}  // namespace ombrevale::shell::update
