/*
 * Helpers the proof-text readers share: read_tagged_json strips an exact tag prefix and parses the
 * rest, i64_member and string_member read one typed member, and proof_expiry_acceptable bounds an
 * expiry using saturating_add.
 */
#include "server_auth/statement_terms.h"

#include <limits>

#include "primitives/json/reader.h"

namespace ombrevale::server_auth {

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // Overflow needs a and b of one sign, so b's sign chooses the limit: max + 1 gives max, min -
    // 1 gives min.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

std::optional<json::Value> read_tagged_json(std::string_view text, std::string_view tag_line) {
    if (!text.starts_with(tag_line)) return std::nullopt;
    auto value = json::parse(text.substr(tag_line.size()));
    if (!value) return std::nullopt;
    return std::move(*value);
}

std::optional<std::int64_t> i64_member(const json::Value& object, std::string_view key) {
    const json::Value* member = object.find(key);
    if (member == nullptr || !member->is_number()) return std::nullopt;
    switch (member->number_kind()) {
        case json::Value::NumberKind::I64:
            return member->as_i64();
        case json::Value::NumberKind::U64:
            // Values of 2^63 and above would turn negative if cast, so they are refused.
            if (member->as_u64() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return std::nullopt;
            }
            return static_cast<std::int64_t>(member->as_u64());
        case json::Value::NumberKind::F64:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> string_member(const json::Value& object, std::string_view key) {
    const json::Value* member = object.find(key);
    if (member == nullptr || !member->is_string()) return std::nullopt;
    return std::string(member->as_string());
}

bool proof_expiry_acceptable(std::int64_t expires_at, std::int64_t now_unix_ms) {
    // With now 1000 the accepted expiries are 1001 to 126000; near the int64 maximum the upper
    // bound saturates instead of wrapping.
    return now_unix_ms < expires_at &&
           expires_at <= saturating_add(now_unix_ms, kMaxProofLifetimeMs);
}

}  // namespace ombrevale::server_auth
