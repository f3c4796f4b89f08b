// The JSON reader's and writer's one error: a message that, for reader
// errors, ends with " at line L column C".
#pragma once

#include <string>

namespace ombrevale::json {

struct JsonError {
    std::string message;
};

}  // namespace ombrevale::json
