// The shell's command table: the 41 names the page may invoke, whether each
// runs on the main thread or leaves it, and the arguments each one decodes,
// in decode order, with the JSON each argument accepts. Fixed at build time;
// the dispatcher, the decoders and the tests all read it from here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ombrevale::shell {

// Sync: decoded and answered on the main thread before the next request is
// looked at. Async: handed whole to a worker, which decodes and answers.
enum class CommandMode : std::uint8_t { Sync, Async };

// What an argument accepts. Everything else is refused with the JSON
// reader's description of the mismatch.
enum class ArgumentKind : std::uint8_t {
    Text,          // a string (null refused)
    OptionalText,  // a string; null or an absent key mean none
    U64List,       // an array of integers 0 to 2^64-1 (no sign, fraction or exponent)
    TextList,      // an array of strings
    U16,           // an integer 0 to 65535
    Policy,        // "never", "15m", "30m" or "1h"
    TransactionIntent,
    WithdrawalIntent,
    ApprovalEnvelope,
    App,     // the application handle: supplied by the framework, never read
    Window,  // the calling window: supplied by the framework, never read
};

struct ArgumentSpec {
    std::string_view key;  // camelCase, as the page sends it
    ArgumentKind kind;
};

struct CommandSpec {
    std::string_view name;
    CommandMode mode;
    // In decode order. A synchronous command decodes the managed core after
    // all of them; it is not listed.
    std::span<const ArgumentSpec> arguments;
};

// The 41 rows, in the table's fixed order.
[[nodiscard]] std::span<const CommandSpec> command_table();

// The row whose name is `name` byte for byte (case-sensitive, whole name),
// or nullptr.
[[nodiscard]] const CommandSpec* find_command(std::string_view name);

}  // namespace ombrevale::shell
