// The send binding's reader and canonical JSON on arbitrary input. Whatever
// reads must have a canonical form that reads back to an equal value and is
// its own canonical form, so the binding hash of a text and of its canonical
// form agree. The member readers and the intent readers and texts run on the
// same value and must not crash.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bitcoin/intent_text.h"
#include "bitcoin/signing_request.h"
#include "server_auth/canonical_json.h"
#include "server_auth/rfc3339.h"
#include "server_auth/send_binding.h"

namespace {

class FixedClock final : public ombrevale::Clock {
  public:
    std::chrono::system_clock::time_point wall_now() const override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    }
    std::chrono::steady_clock::time_point monotonic_now() const override { return {}; }
};

void check_intents(const ombrevale::json::Value& value) {
    using namespace ombrevale::btc;
    if (const auto t = TransactionIntent::deserialize(value)) {
        if (const auto text = transaction_intent_text(*t)) {
            if (text->find('\r') != std::string::npos) std::abort();
        }
    }
    if (const auto w = BitcoinWithdrawalIntent::deserialize(value)) {
        if (const auto text = withdrawal_intent_text(*w)) {
            if (text->find('\r') != std::string::npos) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ombrevale::server_auth;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    (void)rfc3339_to_unix_ms(text);

    const auto value = read_binding_json(text);
    const auto hash = binding_hash(text);
    if (value.has_value() != hash.has_value()) std::abort();
    if (!value) return 0;

    const std::string canonical = canonical_json(*value);
    const auto reread = read_binding_json(canonical);
    if (!reread) std::abort();
    if (canonical_json(*reread) != canonical) std::abort();
    if (!same_json_value(*value, *reread)) std::abort();
    if (*binding_hash(canonical) != *hash) std::abort();

    (void)parse_binding_expiry(*value);
    (void)json_decimal_u64(*value, "amountSats");
    (void)validate_send_binding(text, *value, ombrevale::crypto::Ed25519PublicKey{}, FixedClock());
    check_intents(*value);
    return 0;
}
