/*
 * Decodes one command's arguments from its JSON payload into key and value pairs, in the order its
 * row lists them. decode_arguments walks the row: the application and window arguments take no
 * payload, and every other key is found through Payload, which parses the text only when the first
 * such key is read. read_argument picks a JSON reader by kind. On a failure the same read is
 * repeated on a copy without places, so the message carries no line or column. The command body
 * later pulls each value out once through a take_ method, which aborts on any mismatch.
 */
#include "main/commands/arguments.h"

#include <cstdlib>

#include "primitives/json/reader.h"
#include "primitives/json/record.h"
#include "primitives/json/value.h"

namespace ombrevale::shell {

namespace {

using json::JsonError;

// Every failure text passes through here. It stays in wiping storage because the fault may quote
// the refused value.
SecureString invalid_args(std::string_view key, std::string_view command, std::string_view fault) {
    SecureString text;
    text.append("invalid args `");
    text.append(key);
    text.append("` for command `");
    text.append(command);
    text.append("`: ");
    text.append(fault);
    return text;
}

SecureString missing_key(std::string_view key, std::string_view command) {
    SecureString fault;
    fault.append("command ");
    fault.append(command);
    fault.append(" missing required key ");
    fault.append(key);
    return invalid_args(key, command, fault);
}

SecureString bytes_payload_fault(std::string_view key, std::string_view command) {
    SecureString fault;
    fault.append("command ");
    fault.append(command);
    fault.append(" expected a value for key ");
    fault.append(key);
    fault.append(" but the IPC call used a bytes payload");
    return invalid_args(key, command, fault);
}

// A copy of `value` that knows no place in a text, so that the readers'
// messages end without " at line L column C". Texts stay in wiping storage.
json::Value without_places(const json::Value& value) {
    // Each value is rebuilt through the factories that take no place, recursing through arrays and
    // objects.
    switch (value.kind()) {
        case json::Value::Kind::Null:
            return json::Value::null();
        case json::Value::Kind::Bool:
            return json::Value::boolean(value.as_bool());
        case json::Value::Kind::String:
            return json::Value::string(value.as_string());
        case json::Value::Kind::Number: {
            const auto kind = value.number_kind();
            // as_u64 and as_i64 are asked only for the matching number kind, and the other slot
            // gets 0. The token and the double are copied for every number.
            return json::Value::number(SecureString(value.number_token()), kind,
                                       kind == json::Value::NumberKind::U64 ? value.as_u64() : 0,
                                       kind == json::Value::NumberKind::I64 ? value.as_i64() : 0,
                                       value.as_double());
        }
        case json::Value::Kind::Array: {
            json::Array elements;
            elements.reserve(value.elements().size());
            for (const json::Value& element : value.elements())
                elements.push_back(without_places(element));
            return json::Value::array(std::move(elements));
        }
        case json::Value::Kind::Object: {
            json::Object members;
            members.reserve(value.members().size());
            for (const json::Member& member : value.members())
                members.push_back(json::Member{member.key, {}, {}, without_places(member.value)});
            return json::Value::object(std::move(members));
        }
    }
    // Each of the six kinds returns above, so control gets here only for a kind outside the
    // enumeration.
    std::abort();
}

template <class T>
Expected<Arguments::Value, JsonError> as_argument(Expected<T, JsonError> read) {
    // The reader's error is passed on unchanged, message and place included, so decode_arguments
    // can compare it with the retry.
    if (!read) return unexpected(std::move(read).error());
    return Arguments::Value(std::move(*read));
}

Expected<Arguments::Value, JsonError> read_u64_list(const json::Value& value) {
    std::vector<std::uint64_t> list;
    // The element callback returns the first failing u64 read, and OV_TRY_VOID hands that error
    // back, so a list such as [1,"x"] fails instead of giving a shorter list.
    OV_TRY_VOID(json::read_seq(value, [&](const json::Value& element) -> Expected<void, JsonError> {
        OV_TRY(const std::uint64_t n, json::read_u64(element));
        list.push_back(n);
        return {};
    }));
    return Arguments::Value(std::move(list));
}

Expected<Arguments::Value, JsonError> read_text_list(const json::Value& value) {
    std::vector<SecureString> list;
    OV_TRY_VOID(json::read_seq(value, [&](const json::Value& element) -> Expected<void, JsonError> {
        OV_TRY(SecureString text, json::read_secure_string(element));
        list.push_back(std::move(text));
        return {};
    }));
    return Arguments::Value(std::move(list));
}

Expected<Arguments::Value, JsonError> read_optional_text(const json::Value& value) {
    // An explicit JSON null is none, the same as an absent key, while a number or any other
    // non-string fails as text.
    if (value.is_null()) return Arguments::Value(std::optional<SecureString>());
    OV_TRY(SecureString text, json::read_secure_string(value));
    return Arguments::Value(std::optional<SecureString>(std::move(text)));
}

// Reads a present value as `kind` (not App or Window).
Expected<Arguments::Value, JsonError> read_argument(ArgumentKind kind, const json::Value& value) {
    switch (kind) {
        case ArgumentKind::Text:
            return as_argument(json::read_secure_string(value));
        case ArgumentKind::OptionalText:
            return read_optional_text(value);
        case ArgumentKind::U64List:
            return read_u64_list(value);
        case ArgumentKind::TextList:
            return read_text_list(value);
        case ArgumentKind::U16:
            return as_argument(json::read_u16(value));
        case ArgumentKind::Policy:
            return as_argument(read_auto_lock_policy(value));
        case ArgumentKind::TransactionIntent:
            return as_argument(btc::TransactionIntent::deserialize(value));
        case ArgumentKind::WithdrawalIntent:
            return as_argument(btc::BitcoinWithdrawalIntent::deserialize(value));
        case ArgumentKind::ApprovalEnvelope:
            return as_argument(bitcoin::ApprovalEnvelope::deserialize(value));
        // decode_arguments adds these two kinds before it reaches read_argument, so arriving here
        // means the row and the decoder disagree.
        case ArgumentKind::App:
        case ArgumentKind::Window:
            break;
    }
    std::abort();
}

// The argument object, parsed when the first key is read from it.
class Payload {
  public:
    explicit Payload(std::string_view text) : text_(text) {}

    // The value of `key`: nullptr when absent (also when the payload is not
    // an object); the reader's error when the text is not JSON.
    Expected<const json::Value*, JsonError> find(std::string_view key) {
        // A failed parse leaves parsed_ empty. decode_arguments returns on that failure, so the
        // text is not parsed twice within one decoding.
        if (!parsed_) {
            auto parsed = json::parse(text_);
            if (!parsed) return unexpected(std::move(parsed).error());
            parsed_.emplace(std::move(*parsed));
        }
        return parsed_->find(key);  // the last of a repeated key; nullptr for a non-object
    }

  private:
    // This is a view of args_json, so the Payload must not outlive the caller's text; it is a
    // local of decode_arguments.
    std::string_view text_;
    std::optional<json::Value> parsed_;
};

}  // namespace

template <class T>
T Arguments::take(std::string_view key) {
    // This is a linear search in row order, and it stops at the first entry whose key matches.
    for (auto& [name, value] : values_) {
        if (name != key) continue;
        T* held = std::get_if<T>(&value);
        // A value already taken holds monostate, so get_if fails and a second take aborts here,
        // just like a take of the wrong kind or of a framework argument.
        if (held == nullptr) std::abort();
        T taken = std::move(*held);
        // The moved-from slot is reset to monostate so that the next take of this key is caught by
        // the check above.
        value = std::monostate{};
        return taken;
    }
    // The key is not in the row at all.
    std::abort();
}

SecureString Arguments::take_text(std::string_view key) {
    return take<SecureString>(key);
}
std::optional<SecureString> Arguments::take_optional_text(std::string_view key) {
    return take<std::optional<SecureString>>(key);
}
std::vector<std::uint64_t> Arguments::take_u64_list(std::string_view key) {
    return take<std::vector<std::uint64_t>>(key);
}
std::vector<SecureString> Arguments::take_text_list(std::string_view key) {
    return take<std::vector<SecureString>>(key);
}
std::uint16_t Arguments::take_u16(std::string_view key) {
    return take<std::uint16_t>(key);
}
AutoLockPolicy Arguments::take_policy(std::string_view key) {
    return take<AutoLockPolicy>(key);
}
btc::TransactionIntent Arguments::take_transaction_intent(std::string_view key) {
    return take<btc::TransactionIntent>(key);
}
btc::BitcoinWithdrawalIntent Arguments::take_withdrawal_intent(std::string_view key) {
    return take<btc::BitcoinWithdrawalIntent>(key);
}
bitcoin::ApprovalEnvelope Arguments::take_approval_envelope(std::string_view key) {
    return take<bitcoin::ApprovalEnvelope>(key);
}

Expected<Arguments, SecureString> decode_arguments(const CommandSpec& command,
                                                   std::string_view args_json, bool bytes_payload) {
    Arguments arguments;
    Payload payload(args_json);
    // Arguments are decoded in row order, so the failure reported is the earliest failing key in
    // the row, and values_ keeps that order.
    for (const ArgumentSpec& argument : command.arguments) {
        // Framework arguments are added before the bytes-payload check, so a row that lists only
        // them succeeds even with a bytes payload.
        if (argument.kind == ArgumentKind::App || argument.kind == ArgumentKind::Window) {
            arguments.add(argument.key, std::monostate{});
            continue;
        }
        // The check comes before Payload is used, so a bytes payload is never parsed.
        if (bytes_payload) return unexpected(bytes_payload_fault(argument.key, command.name));
        auto found = payload.find(argument.key);
        // Text that is not JSON is reported under the first key that needed the payload, with the
        // parser's own message.
        if (!found)
            return unexpected(invalid_args(argument.key, command.name, found.error().message));
        const json::Value* value = *found;
        if (value == nullptr) {
            // Of all the kinds, only an optional text may be absent; any other absent key is a
            // missing required key.
            if (argument.kind == ArgumentKind::OptionalText) {
                arguments.add(argument.key, std::optional<SecureString>());
                continue;
            }
            return unexpected(missing_key(argument.key, command.name));
        }
        auto read = read_argument(argument.kind, *value);
        if (!read) {
            // The same reading of a copy without places gives the same
            // failure, described as the page would read it.
            auto again = read_argument(argument.kind, without_places(*value));
            // If the retry unexpectedly succeeds, the original error is reported, so a failure
            // always ends with a message. For example, a percent given as the string "80" fails
            // both reads, and the retry's message lacks " at line L column C".
            const JsonError& error = again ? read.error() : again.error();
            return unexpected(invalid_args(argument.key, command.name, error.message));
        }
        // A value is added only after it has been read successfully. On any early return the
        // Arguments built so far is destroyed, and its texts are wiped with it.
        arguments.add(argument.key, std::move(*read));
    }
    return arguments;
}

SecureString missing_state_text(std::string_view command) {
    SecureString text;
    text.append("state not managed for field `state` on command `");
    text.append(command);
    text.append("`. You must call `.manage()` before using this command");
    return text;
}

}  // namespace ombrevale::shell
