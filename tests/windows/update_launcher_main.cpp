// Runs the update installer's Windows start against the real system calls
// (under wine in CI): the system folder comes from GetSystemDirectoryW and
// holds msiexec.exe, the command line for it is built with that folder, and
// a start that cannot happen is an error, not a crash. A plain program, not
// a GoogleTest one: the Windows cross build has only these sources. Exit
// status 0 when every check holds.
#include <windows.h>

#include <cstdio>
#include <string>

#include "main/update/installer_command.h"
#include "main/update/installer_start.h"

namespace {

using namespace ombrevale::shell::update;

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

bool ends_with_ignoring_case(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        const char a = text[text.size() - end.size() + i], b = end[i];
        if ((a | 0x20) != (b | 0x20)) return false;
    }
    return true;
}

bool file_exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int main() {
    const auto folder = windows_system_folder();
    check(folder.has_value(), "GetSystemDirectoryW names the system folder");
    if (!folder) return 1;
    std::printf("      system folder: %s\n", folder->c_str());
    check(ends_with_ignoring_case(*folder, "\\system32"), "it is the system32 folder");

    InstallerRequest request;
    request.kind = PackageKind::WindowsInstaller;
    request.package = "C:\\Temp\\ombrevale-update-x\\ombrevale-update.msi";
    request.system_folder = *folder;
    request.relaunch = true;
    request.program_arguments = {"--flag", "two words"};
    const auto command = installer_command(request);
    check(command.has_value(), "the msiexec command is built from it");
    if (command) {
        check(command->program == *folder + "\\msiexec.exe",
              "msiexec.exe is named by its full path");
        check(file_exists(command->program), "msiexec.exe is there");
    }

    const auto missing = start_installer(
        InstallerCommand{*folder + "\\ombrevale-no-such-installer.exe", {"/UPDATE"}, "/UPDATE"});
    check(!missing.has_value(), "a missing installer is an error");
    if (!missing) std::printf("      %s\n", missing.error().c_str());

    std::printf("%s\n", failures == 0 ? "all update launcher checks passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
