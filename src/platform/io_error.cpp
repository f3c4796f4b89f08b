#include "platform/io_error.h"

#include <cstring>

namespace ombrevale {

IoError IoError::from_errno(int code) {
    char buffer[256];
    // GNU strerror_r returns the message pointer, which may not be `buffer`.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return IoError{code, std::string(text) + " (os error " + std::to_string(code) + ")"};
}

IoError IoError::other(std::string message) {
    return IoError{0, std::move(message)};
}

}  // namespace ombrevale
