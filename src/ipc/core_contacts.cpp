// The unlocked wallet's contact book: the core checks that a request names
// exactly the session's wallet, server wallet and device key, then hands it
// to the contact-book store. Every refusal is "unavailable", so the answer
// does not tell a locked wallet from a mismatched identifier.
#include "ipc/core_contacts.h"

#include "contacts/contact_store.h"
#include "ipc/core_state.h"

namespace ombrevale {

namespace {

auto unavailable() {
    return unexpected(contacts::ContactError::Unavailable);
}

}  // namespace

Expected<const UnlockedWallet*, contacts::ContactError> check_contacts_access(
    SecurityCore& core, std::string_view local_wallet_id, std::string_view server_wallet_id,
    std::string_view device_public_key) {
    if (lockout_active(core)) return unavailable();
    // Locked, on hold, or idle past the limit (which the guard marks locked).
    if (!guard(core)) return unavailable();
    if (!core.unlocked_wallet) return unavailable();
    const PublicWalletInfo& session = core.unlocked_wallet->info;
    if (core.active_wallet_id != local_wallet_id ||
        core.bound_server_wallet_id != server_wallet_id || session.wallet_id != local_wallet_id ||
        session.device_public_key != device_public_key || session.wallet_kind != WalletKind::Full ||
        !session.capabilities.can_bind_server) {
        return unavailable();
    }
    return &*core.unlocked_wallet;
}

Expected<SecureString, contacts::ContactError> read_contacts_v2(
    SecurityCore& core, std::string_view local_wallet_id, std::string_view server_wallet_id,
    std::string_view device_public_key) {
    OV_TRY(const UnlockedWallet* session,
           check_contacts_access(core, local_wallet_id, server_wallet_id, device_public_key));
    return contacts::read_contact_book(core.vault, *session, server_wallet_id);
}

Expected<SecureString, contacts::ContactError> write_contacts_v2(
    SecurityCore& core, std::string_view local_wallet_id, std::string_view server_wallet_id,
    std::string_view device_public_key, std::optional<std::string_view> expected,
    SecureString contacts) {
    // A refused write drops `contacts` here, which wipes it.
    OV_TRY(const UnlockedWallet* session,
           check_contacts_access(core, local_wallet_id, server_wallet_id, device_public_key));
    return contacts::write_contact_book(core.vault, *session, server_wallet_id, expected,
                                        std::move(contacts), *core.services.random);
}

}  // namespace ombrevale
