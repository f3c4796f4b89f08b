/*
 * Starts the installer on Windows through ShellExecuteExW, converting the built program path and
 * parameters string from UTF-8 to UTF-16 first. The system folder comes from GetSystemDirectoryW
 * and is converted back to UTF-8. Each conversion or system failure becomes an error text, and
 * Windows failures carry their numeric code.
 */
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <string>

#include "main/update/installer_start.h"

namespace ombrevale::shell::update {
namespace {

std::string windows_error(std::string_view what, DWORD code) {
    return std::string(what) + ": Windows error " + std::to_string(code);
}

Expected<std::wstring, std::string> to_wide(const std::string& text) {
    // An empty text returns at once, because a size of 0 below is taken as failure.
    if (text.empty()) return std::wstring();
    // The first call, with no buffer, asks for the UTF-16 length; MB_ERR_INVALID_CHARS makes it
    // answer 0 for invalid UTF-8 instead of substituting characters.
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return unexpected(std::string("the installer command is not valid UTF-8"));
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), size);
    return wide;
}

Expected<std::string, std::string> to_utf8(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return unexpected(std::string("the Windows system folder is not valid text"));
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                        text.data(), size, nullptr, nullptr);
    return text;
}

}  // namespace

Expected<StartedInstaller, std::string> start_installer(const InstallerCommand& command) {
    OV_TRY(std::wstring file, to_wide(command.program));
    OV_TRY(std::wstring parameters, to_wide(command.parameters));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // NOCLOSEPROCESS asks for the process handle so its id can be read; FLAG_NO_UI keeps
    // ShellExecuteExW from showing its own error dialog.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        return unexpected(windows_error("could not start the update installer", GetLastError()));
    StartedInstaller started;
    // The handle can be absent, in which case the id stays 0; a present handle is closed once its
    // id is read.
    if (info.hProcess != nullptr) {
        started.process_id = static_cast<long>(GetProcessId(info.hProcess));
        CloseHandle(info.hProcess);
    }
    return started;
}

Expected<std::string, std::string> windows_system_folder() {
    // With no buffer, the call answers the size needed including the terminating null. The second
    // call answers the characters written without it, so a result of needed or more means the
    // folder did not fit.
    const UINT needed = GetSystemDirectoryW(nullptr, 0);
    if (needed == 0) return unexpected(windows_error("no Windows system folder", GetLastError()));
    std::wstring folder(needed, L'\0');
    const UINT written = GetSystemDirectoryW(folder.data(), needed);
    if (written == 0 || written >= needed)
        return unexpected(windows_error("no Windows system folder", GetLastError()));
    folder.resize(written);
    return to_utf8(folder);
}

}  // namespace ombrevale::shell::update
