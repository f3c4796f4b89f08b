// Test double of the wallet service's send authorisation: tokens signed with
// the development seed of server key C, written as the JSON object (or
// array) the service sends and as the URL-safe token text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bitcoin/approval.h"
#include "server_auth/send_authorization.h"

namespace ombrevale::testing {

// A token for `binding_hash`, issued at `issued_at_unix_ms` with the exact
// lifetime, the other members filled with plain values, and signed.
server_auth::SendAuthorizationToken make_token(std::string_view wallet_id, std::string_view kind,
                                               std::string_view binding_hash,
                                               std::int64_t issued_at_unix_ms);

// Sets `signature` to the development key C's signature over the token's
// signed text, as padded standard Base64.
void sign_token(server_auth::SendAuthorizationToken& token);

// The token as a JSON object with the nine members in order, or as an array.
std::string token_json(const server_auth::SendAuthorizationToken& token);
std::string token_json_array(const server_auth::SendAuthorizationToken& token);

// URL-safe Base64 without padding of `json_text`: the `authorization` text.
std::string token_text(std::string_view json_text);
// token_text(token_json(token)).
std::string token_text(const server_auth::SendAuthorizationToken& token);

// The binding of an ordinary payment that agrees with `payload` in every
// member the approved send compares (the digest taken as written), with
// `network` and `expiresAt` (whole seconds) added.
std::string noncustodial_binding(const bitcoin::ApprovalPayload& payload,
                                 std::int64_t expires_at_seconds);

}  // namespace ombrevale::testing
