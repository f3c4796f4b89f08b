// An operating-system I/O failure: what failed and the errno behind it.
#pragma once

#include <string>

namespace ombrevale {

struct IoError {
    int os_code = 0;      // errno, or 0 when the failure has no OS code
    std::string message;  // e.g. "No such file or directory (os error 2)"

    // Builds the error from an errno value, in the form "<strerror> (os error N)".
    static IoError from_errno(int code);
    // An I/O failure without an OS code (short read, unexpected content).
    static IoError other(std::string message);
};

}  // namespace ombrevale
