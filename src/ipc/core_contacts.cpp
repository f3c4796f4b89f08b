// The unlocked wallet's contact book: the core checks that a request names
// exactly the session's wallet, server wallet and device key, then hands it
// to the contact-book store. Every refusal is "unavailable", so the answer
// does not tell a locked wallet from a mismatched identifier.
#include "contacts/contact_store.h"
#include "ipc/security_core.h"

namespace ombrevale {

namespace {

auto unavailable() {
    return unexpected(contacts::ContactError::Unavailable);
}

}  // namespace

Expected<const UnlockedWallet*, contacts::ContactError> SecurityCore::check_contacts_access(
    std::string_view local_wallet_id, std::string_view server_wallet_id,
    std::string_view device_public_key) {
    if (lockout_active()) return unavailable();
    // Locked, on hold, or idle past the limit (which the guard marks locked).
    if (!guard()) return unavailable();
    if (!unlocked_wallet_) return unavailable();
    const PublicWalletInfo& session = unlocked_wallet_->info;
    if (active_wallet_id_ != local_wallet_id || bound_server_wallet_id_ != server_wallet_id ||
        session.wallet_id != local_wallet_id || session.device_public_key != device_public_key ||
        session.wallet_kind != WalletKind::Full || !session.capabilities.can_bind_server) {
        return unavailable();
    }
    return &*unlocked_wallet_;
}

Expected<SecureString, contacts::ContactError> SecurityCore::read_contacts_v2(
    std::string_view local_wallet_id, std::string_view server_wallet_id,
    std::string_view device_public_key) {
    OV_TRY(const UnlockedWallet* session,
           check_contacts_access(local_wallet_id, server_wallet_id, device_public_key));
    return contacts::read_contact_book(vault_, *session, server_wallet_id);
}

Expected<SecureString, contacts::ContactError> SecurityCore::write_contacts_v2(
    std::string_view local_wallet_id, std::string_view server_wallet_id,
    std::string_view device_public_key, std::optional<std::string_view> expected,
    SecureString contacts) {
    // A refused write drops `contacts` here, which wipes it.
    OV_TRY(const UnlockedWallet* session,
           check_contacts_access(local_wallet_id, server_wallet_id, device_public_key));
    return contacts::write_contact_book(vault_, *session, server_wallet_id, expected,
                                        std::move(contacts), *services_.random);
}

}  // namespace ombrevale
