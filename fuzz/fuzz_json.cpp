// Parses arbitrary bytes under two depth limits; whatever parses is written
// back out, parsed again and must be the same value, and writing it again
// must give the same text. The record readers also run over the parsed
// value: they must refuse or read, never crash, and a wallet description
// that reads must survive writing and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "primitives/json/json.h"
#include "security/auto_lock_policy.h"
#include "wallet/public_wallet_info.h"

namespace {

using namespace ombrevale::json;

void check(bool condition) {
    if (!condition) std::abort();
}

void exercise_readers(const Value& value) {
    constexpr std::string_view kNames[] = {"never", "15m", "30m", "1h"};
    (void)read_unit_variant(value, kNames);
    (void)read_u8(value);
    (void)read_i64(value);
    (void)describe(value);
    (void)ombrevale::read_auto_lock_policy(value);
    if (auto info = ombrevale::read_public_wallet_info(value)) {
        // What reads must write and read back to the same description.
        auto back = parse(ombrevale::public_wallet_info_json(*info));
        check(back.has_value());
        auto again = ombrevale::read_public_wallet_info(*back);
        check(again.has_value() && *again == *info);
    }
    std::string text;
    bool flag = false;
    std::uint32_t count = 0;
    std::optional<std::string> note;
    for (const RecordPolicy& policy : {stored_record("Fuzz"), value_record("Fuzz")}) {
        (void)read_record(value, policy,
                          {
                              {"text", kRequired, into(text)},
                              {"flag", kDefaulted, into(flag)},
                              {"count", kRequired, into(count)},
                              {"note", kDefaulted, into(note)},
                          });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::size_t depth : {std::size_t{127}, std::size_t{4}}) {
        auto parsed = parse(std::span<const std::uint8_t>(data, size), ParseOptions{depth});
        if (!parsed) {
            check(!parsed.error().message.empty());
            continue;
        }
        const std::string text = to_json(*parsed);
        auto again = parse(text, ParseOptions{depth});
        check(again.has_value());
        check(*again == *parsed);
        check(to_json(*again) == text);
        check(to_secure_json(*again).view() == text);
        exercise_readers(*parsed);
    }
    return 0;
}
