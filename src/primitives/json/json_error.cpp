#include "primitives/json/json_error.h"

namespace ombrevale::json {

JsonError error_at(std::string_view message, Position where) {
    JsonError error{std::string(message)};
    if (where.known()) {
        error.message += " at line ";
        error.message += std::to_string(where.line);
        error.message += " column ";
        error.message += std::to_string(where.column);
    }
    return error;
}

}  // namespace ombrevale::json
