// The send-authorisation token's readers and the comparison of a binding
// with an approval, on arbitrary input. The input is read as the token's
// JSON, as the URL-safe token text and as a binding; the full check runs
// against a fixed clock and server key. Nothing may crash, and a token that
// reads must give a signed text of at least nine lines that begins with the
// tag.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "bitcoin/approved_send_binding.h"
#include "server_auth/send_authorization.h"

namespace {

// An approval payload with a recipient, a service fee and change, in
// standard Base64 (the signature is never looked at by the comparison).
constexpr std::string_view kPayloadBase64 =
    "eyJhcHByb3ZhbFZlcnNpb24iOjEsImFwcHJvdmFsSWQiOiJhIiwid2FsbGV0SWQiOiJ3IiwibmV0d29yayI6InNp"
    "Z25ldCIsImV4cGlyZXNBdCI6MSwicHNidFNoYTI1NiI6ImFhIiwiaW5wdXRzIjpbeyJ0eGlkIjoidCIsInZvdXQi"
    "OjAsImFtb3VudFNhdHMiOjUwMDAsInNjcmlwdFB1YmtleSI6IiIsInBhdGgiOiIifV0sIm91dHB1dHMiOlt7InJv"
    "bGUiOiJyZWNpcGllbnQiLCJhZGRyZXNzIjoieCIsImFtb3VudFNhdHMiOjMwMDB9LHsicm9sZSI6InNlcnZpY2Vf"
    "ZmVlIiwiYWRkcmVzcyI6InkiLCJhbW91bnRTYXRzIjoxMDB9XSwiY2hhbmdlIjp7ImFkZHJlc3MiOiJ6IiwiYW1v"
    "dW50U2F0cyI6MTgwMCwicGF0aCI6IiIsInNjcmlwdFB1YmtleSI6IiJ9LCJtaW5lckZlZVNhdHMiOjEwMCwicG9s"
    "aWN5VmVyc2lvbiI6MSwibWF4aW11bSI6MCwibm9uY2UiOiJuIn0=";

constexpr std::string_view kKeyC =
    "6c7c43ea7e8010ec82381a33945b7faaae0b539582c5e9ac468264796145b139";

void check_token(const ombrevale::server_auth::SendAuthorizationToken& token) {
    using namespace ombrevale::server_auth;
    const std::string text = send_authorization_signed_text(token);
    if (!text.starts_with(kSendAuthorizationTag)) std::abort();
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    if (lines < 9) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ombrevale;
    using namespace ombrevale::server_auth;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto token = SendAuthorizationToken::deserialize(std::span(data, size))) {
        check_token(*token);
    }
    if (const auto token = decode_send_authorization(text)) check_token(*token);

    const SendAuthorizationRequest request{text, text, "noncustodial", std::string_view("w"),
                                           kKeyC};
    const auto checked = check_send_authorization(
        request, [] { return Result<std::int64_t>(std::int64_t{1'800'000'000'000}); });
    if (!checked && checked.error().stage > SendFailureStage::WatchOnly) std::abort();

    const bitcoin::ApprovalEnvelope envelope{std::string(kPayloadBase64), ""};
    (void)bitcoin::match_binding_to_approval(text, envelope);
    return 0;
}
