#include "server_auth/canonical_json.h"

#include <algorithm>

#include "primitives/json/number_format.h"
#include "primitives/json/writer.h"

namespace ombrevale::server_auth {
namespace {

void write_canonical(json::Writer& out, const json::Value& value) {
    switch (value.kind()) {
        case json::Value::Kind::Null:
            out.null();
            return;
        case json::Value::Kind::Bool:
            out.boolean(value.as_bool());
            return;
        case json::Value::Kind::Number:
            // Written from the parsed value, not the token, so that every
            // spelling of one double ("1e2", "100.0", "1E+2") gives one text.
            switch (value.number_kind()) {
                case json::Value::NumberKind::U64:
                    out.integer(value.as_u64());
                    return;
                case json::Value::NumberKind::I64:
                    out.integer(value.as_i64());
                    return;
                case json::Value::NumberKind::F64:
                    out.number_token(json::format_double(value.as_double()));
                    return;
            }
            return;
        case json::Value::Kind::String:
            out.string(value.as_string());
            return;
        case json::Value::Kind::Array:
            out.begin_array();
            for (const json::Value& element : value.elements()) write_canonical(out, element);
            out.end_array();
            return;
        case json::Value::Kind::Object:
            out.begin_object();
            for (const auto& [key, member] : canonical_members(value)) {
                out.key(key);
                write_canonical(out, *member);
            }
            out.end_object();
            return;
    }
}

}  // namespace

std::vector<std::pair<std::string_view, const json::Value*>> canonical_members(
    const json::Value& object) {
    std::vector<std::pair<std::string_view, const json::Value*>> members;
    if (!object.is_object()) return members;
    for (const json::Member& m : object.members()) members.emplace_back(m.key.view(), &m.value);
    // std::string_view compares as unsigned bytes (char_traits<char>), which
    // is the bytewise order. The stable sort keeps repeats in input order, so
    // the last of each run is the value that counts.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string_view, const json::Value*>> distinct;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
        distinct.push_back(members[i]);
    }
    return distinct;
}

std::string canonical_json(const json::Value& value) {
    std::string text;
    json::Writer out(text);
    write_canonical(out, value);
    return text;
}

}  // namespace ombrevale::server_auth
