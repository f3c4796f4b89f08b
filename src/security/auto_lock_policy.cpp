/*
 * Maps each AutoLockPolicy to its text and idle seconds through two tables indexed by the
 * enumerator's position. It converts text or JSON back to a policy by finding a position in the
 * text table.
 */
#include "security/auto_lock_policy.h"

#include "primitives/json/record.h"

namespace ombrevale {
namespace {

// Texts in the order of the enumeration.
constexpr std::string_view kTexts[] = {"never", "15m", "30m", "1h"};
// Same order as kTexts. The 0 for "never" is what auto_lock_seconds reports, while
// auto_lock_idle_limit turns "never" into no limit.
constexpr std::uint64_t kSeconds[] = {0, 900, 1800, 3600};

std::size_t index_of(AutoLockPolicy policy) {
    // Valid only for the four enumerators, whose values 0 to 3 index both tables.
    return static_cast<std::size_t>(policy);
}

}  // namespace

std::string_view auto_lock_policy_text(AutoLockPolicy policy) {
    return kTexts[index_of(policy)];
}

std::optional<AutoLockPolicy> auto_lock_policy_from_text(std::string_view text) {
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        if (kTexts[i] == text) return static_cast<AutoLockPolicy>(i);
    }
    return std::nullopt;
}

std::uint64_t auto_lock_seconds(AutoLockPolicy policy) {
    return kSeconds[index_of(policy)];
}

std::optional<std::chrono::seconds> auto_lock_idle_limit(AutoLockPolicy policy) {
    if (policy == AutoLockPolicy::Never) return std::nullopt;
    return std::chrono::seconds(kSeconds[index_of(policy)]);
}

void write_auto_lock_policy(json::Writer& writer, AutoLockPolicy policy) {
    writer.string(auto_lock_policy_text(policy));
}

Expected<AutoLockPolicy, json::JsonError> read_auto_lock_policy(const json::Value& value) {
    OV_TRY(const std::size_t index, json::read_unit_variant(value, kTexts));
    // The index is a position in kTexts and becomes the enumerator at that same position, so both
    // orders must match.
    return static_cast<AutoLockPolicy>(index);
}

}  // namespace ombrevale
