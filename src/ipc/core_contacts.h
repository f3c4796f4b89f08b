// The unlocked wallet's contact book: the core checks that a request names
// exactly the session's wallet, server wallet and device key, then hands it
// to the contact-book store.
#pragma once

#include <optional>
#include <string_view>

#include "contacts/contact_book.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"
#include "wallet/wallet_keys.h"

namespace ombrevale {

class SecurityCore;

// The contact-book commands reach the store only for exactly the
// session's wallet, server wallet and device key. Answers are texts:
// every refusal of the access check is Unavailable ("unavailable"), so
// it does not tell a locked wallet from a mismatched identifier; the
// store's own answers pass unchanged. Neither refreshes the activity time.

// The session, when all hold (identifiers compared byte for byte): no
// back-off in force; the guard passes (Unlocked within the idle limit; a
// passed limit marks the core locked as the guard does); a session; the
// active and bound identifiers are `local_wallet_id` and
// `server_wallet_id`; the session's wallet_id and device_public_key are
// `local_wallet_id` and `device_public_key`; a full wallet with
// can_bind_server. Otherwise Unavailable, with nothing else changed. The
// pointer is valid while the lock is held and the session unchanged.
Expected<const UnlockedWallet*, contacts::ContactError> check_contacts_access(
    SecurityCore& core, std::string_view local_wallet_id, std::string_view server_wallet_id,
    std::string_view device_public_key);

// The session's book as compact JSON text (contacts::read_contact_book),
// after check_contacts_access.
Expected<SecureString, contacts::ContactError> read_contacts_v2(SecurityCore& core,
                                                                std::string_view local_wallet_id,
                                                                std::string_view server_wallet_id,
                                                                std::string_view device_public_key);

// Replaces the session's book (contacts::write_contact_book) after
// check_contacts_access and answers the book as stored. `contacts` is
// wiped on every path, a refused access included.
Expected<SecureString, contacts::ContactError> write_contacts_v2(
    SecurityCore& core, std::string_view local_wallet_id, std::string_view server_wallet_id,
    std::string_view device_public_key, std::optional<std::string_view> expected,
    SecureString contacts);

}  // namespace ombrevale
