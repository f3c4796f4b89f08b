// The command arguments' decoders: one request's argument object read by the
// keys and kinds of its row of the command table (command_table.h), in the
// row's order, stopping at the first failure.
//
// Every text is decoded straight into wiping storage, whichever key it comes
// from: passwords, recovery phrases and words, passphrases and contact lists
// are texts like any other, and a decoder that does not know which is which
// cannot put one in the wrong storage. Failure texts may quote the refused
// value (the JSON reader does), so they are wiping texts as well.
//
// Failure texts, each "invalid args `<key>` for command `<name>`: " and the
// fault:
//   key absent:          "command <name> missing required key <key>"
//   raw bytes payload:   "command <name> expected a value for key <key> but
//                         the IPC call used a bytes payload"
//   value of wrong kind: the JSON reader's description of the mismatch, as
//                        it reads a value that carries no place in a text
//                        (the argument object's text is the framework's,
//                        not the page's, so its lines and columns would
//                        mean nothing to the page)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bitcoin/approval.h"
#include "bitcoin/signing_request.h"
#include "main/commands/command_table.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"
#include "security/auto_lock_policy.h"

namespace ombrevale::shell {

// The decoded arguments of one request. Each take_ hands over the value
// decoded for `key` once. Asking for a key the row does not list, a second
// time, or as another kind aborts: the body and the table disagree, which
// is a programming error the tests of every body would show.
class Arguments {
  public:
    [[nodiscard]] SecureString take_text(std::string_view key);
    [[nodiscard]] std::optional<SecureString> take_optional_text(std::string_view key);
    [[nodiscard]] std::vector<std::uint64_t> take_u64_list(std::string_view key);
    [[nodiscard]] std::vector<SecureString> take_text_list(std::string_view key);
    [[nodiscard]] std::uint16_t take_u16(std::string_view key);
    [[nodiscard]] AutoLockPolicy take_policy(std::string_view key);
    [[nodiscard]] btc::TransactionIntent take_transaction_intent(std::string_view key);
    [[nodiscard]] btc::BitcoinWithdrawalIntent take_withdrawal_intent(std::string_view key);
    [[nodiscard]] bitcoin::ApprovalEnvelope take_approval_envelope(std::string_view key);

    // One decoded value; monostate for the framework's own arguments (the
    // application and the window) and for a value already taken.
    using Value = std::variant<std::monostate, SecureString, std::optional<SecureString>,
                               std::vector<std::uint64_t>, std::vector<SecureString>, std::uint16_t,
                               AutoLockPolicy, btc::TransactionIntent, btc::BitcoinWithdrawalIntent,
                               bitcoin::ApprovalEnvelope>;

    // For the decoder: appends the value of the row's next key.
    void add(std::string_view key, Value value) { values_.emplace_back(key, std::move(value)); }

  private:
    template <class T>
    T take(std::string_view key);
    std::vector<std::pair<std::string_view, Value>> values_;
};

// Decodes the arguments `command` lists, in its order, from the request's
// payload: `args_json` is the argument object as JSON text, or, when
// `bytes_payload` is set, raw bytes the page sent instead (never read).
// The application and window arguments always succeed. An optional text
// whose key is absent is none. A payload that is not an object has no keys;
// one that is not JSON at all fails at the first key read with the reader's
// error. Of a key given twice the last counts; keys the row does not list
// are ignored. The first failure ends the decoding with its text (header
// comment); what was decoded before it is wiped as it is released.
[[nodiscard]] Expected<Arguments, SecureString> decode_arguments(const CommandSpec& command,
                                                                 std::string_view args_json,
                                                                 bool bytes_payload);

// The failure of a synchronous command whose managed core is not registered
// (set-up has not run), decoded after every listed argument: "state not
// managed for field `state` on command `<name>`. You must call `.manage()`
// before using this command".
[[nodiscard]] SecureString missing_state_text(std::string_view command);

}  // namespace ombrevale::shell
