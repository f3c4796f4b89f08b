// The send chain: the one-use capability after the user re-entered the
// password, the check of the wallet service's send authorisation that
// spends it, and the four signing operations that need both.
#include <utility>

#include "bitcoin/approved_send_binding.h"
#include "bitcoin/approved_send_stage.h"
#include "bitcoin/intent_binding.h"
#include "bitcoin/intent_text.h"
#include "bitcoin/psbt_signer.h"
#include "bitcoin/public_account.h"
#include "ipc/security_core.h"
#include "ipc/send_challenge.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/utf8.h"
#include "server_auth/send_authorization.h"
#include "server_auth/send_binding.h"

namespace ombrevale {
bool challenge_matches(const PendingSendChallenge& challenge, std::string_view capability,
                       std::string_view binding_hash,
                       const std::optional<std::string>& active_wallet_id, MonotonicInstant now) {
    return ct_equal(challenge.nonce.view(), capability) && challenge.binding_hash == binding_hash &&
           active_wallet_id.has_value() && *active_wallet_id == challenge.wallet_id &&
           now < challenge.expires_at;
}

Result<SecureString> SecurityCore::authorize_send(std::string_view binding, SecureString password) {
    if (encoding::utf8_trim(binding).empty()) return unexpected(invalid_signing_request());
    {
        // Only the password's proof is wanted; the second copy is wiped here.
        OV_TRY_VOID(verify_active_password(std::move(password)));
    }
    std::string wallet_id = *active_wallet_id_;

    SecureString nonce = SecureString::take(encoding::base64_encode(random_32_bytes()));

    OV_TRY(std::string hash, server_auth::binding_hash(binding));
    pending_send_challenge_.emplace(PendingSendChallenge{
        nonce, std::move(hash), std::move(wallet_id), now() + kSendChallengeLifetime});
    return nonce;
}

Result<void> SecurityCore::verify_send_authorization(std::string_view capability,
                                                     std::string_view binding,
                                                     std::string_view authorization,
                                                     std::string_view expected_kind) {
    namespace stage = server_auth::send_stage;
    send_failure_stage_ = stage::kNone;
    if (auto refused = guard(); !refused) {
        purge_unlocked_state();
        send_failure_stage_ = stage::kWalletLocked;
        return refused;
    }

    std::optional<std::string_view> bound;
    if (bound_server_wallet_id_) bound = *bound_server_wallet_id_;
    const server_auth::SendAuthorizationRequest request{binding, authorization, expected_kind,
                                                        bound, services_.server_keys.key_c_hex};
    auto checked = server_auth::check_send_authorization(request, [this] { return unix_now_ms(); });
    if (!checked) {
        send_failure_stage_ = checked.error().stage;
        return unexpected(std::move(checked).error().error);
    }

    // The capability is spent here whatever follows, and so is the
    // auto-lock nonce: one authorised step per password proof.
    const std::optional<PendingSendChallenge> challenge =
        std::exchange(pending_send_challenge_, {});
    auto_lock_sync_nonce_.reset();
    if (!challenge ||
        !challenge_matches(*challenge, capability, *checked, active_wallet_id_, now())) {
        send_failure_stage_ = stage::kCapabilityInvalid;
        return unexpected(invalid_signing_request());
    }
    return {};
}

Result<std::string> SecurityCore::sign_authorized_transaction(const btc::TransactionIntent& intent,
                                                              std::string_view binding,
                                                              std::string_view capability,
                                                              std::string_view authorization) {
    OV_TRY(const std::string text, btc::transaction_intent_text(intent));
    const std::string digest = btc::intent_digest(text);
    const auto total = bitcoin::total_debit_text(intent.amount_sats, intent.service_fee_sats);
    if (!total) return unexpected(invalid_signing_request());
    OV_TRY(const json::Value parsed, server_auth::read_binding_json(binding));
    if (!bitcoin::private_binding_matches(parsed, intent, digest, *total)) {
        return unexpected(invalid_signing_request());
    }

    OV_TRY_VOID(verify_send_authorization(capability, binding, authorization, "private"));
    if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!unlocked_wallet_->info.capabilities.can_sign || !bound_server_wallet_id_ ||
        *bound_server_wallet_id_ != intent.sender_wallet_id) {
        return unexpected(invalid_signing_request());
    }
    return btc::sign_transaction_intent(unlocked_wallet_->keys.transaction_key(), intent);
}

Result<std::string> SecurityCore::sign_authorized_bitcoin_withdrawal(
    const btc::BitcoinWithdrawalIntent& intent, std::string_view binding,
    std::string_view capability, std::string_view authorization) {
    OV_TRY(const std::string text, btc::withdrawal_intent_text(intent));
    const std::string digest = btc::intent_digest(text);
    OV_TRY(const json::Value parsed, server_auth::read_binding_json(binding));
    if (!bitcoin::pooled_binding_matches(parsed, intent, digest))
        return unexpected(invalid_signing_request());

    OV_TRY_VOID(verify_send_authorization(capability, binding, authorization, "pooled"));
    if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!unlocked_wallet_->info.capabilities.can_withdraw || !bound_server_wallet_id_ ||
        *bound_server_wallet_id_ != intent.sender_wallet_id) {
        return unexpected(invalid_signing_request());
    }
    return btc::sign_withdrawal_intent(unlocked_wallet_->keys.transaction_key(), intent);
}

Result<std::string> SecurityCore::sign_authorized_canonical_authorization(
    std::string_view canonical_payload, std::string_view binding, std::string_view capability,
    std::string_view authorization) {
    if (canonical_payload.empty() ||
        canonical_payload.size() > bitcoin::kMaxCanonicalPayloadBytes) {
        return unexpected(invalid_signing_request());
    }
    OV_TRY(const json::Value parsed, server_auth::read_binding_json(binding));
    const json::Value* kind = parsed.find("kind");
    if (kind == nullptr || !kind->is_string() || kind->as_string() != "balance_route") {
        return unexpected(invalid_signing_request());
    }
    std::optional<std::string_view> bound;
    if (bound_server_wallet_id_) bound = *bound_server_wallet_id_;
    if (!bitcoin::binding_wallet_matches_bound(parsed, bound))
        return unexpected(invalid_signing_request());
    const auto expiry = server_auth::parse_binding_expiry(parsed);
    if (!expiry) return unexpected(invalid_signing_request());
    OV_TRY(const std::int64_t now_ms, unix_now_ms());
    if (*expiry <= now_ms) return unexpected(invalid_signing_request());

    OV_TRY_VOID(verify_send_authorization(capability, binding, authorization, "balance_route"));
    if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    const WalletKeys& keys = unlocked_wallet_->keys;
    if (!unlocked_wallet_->info.capabilities.can_withdraw)
        return unexpected(invalid_signing_request());
    OV_TRY_VOID(server_auth::validate_send_binding(canonical_payload, parsed,
                                                   keys.device_public_key(), *services_.clock));
    // The payload's bytes as received: the service verifies exactly those.
    return keys.sign_with_device_key(canonical_payload);
}

Result<std::string> SecurityCore::sign_authorized_approved_bitcoin(
    const bitcoin::ApprovalEnvelope& envelope, std::string_view psbt, std::string_view binding,
    std::string_view capability, std::string_view authorization) {
    send_failure_stage_ = server_auth::send_stage::kNone;
    const auto send = [&]() -> Result<std::string> {
        // Compared before the approval's signature is verified: a request
        // that cannot match is refused before it spends the capability.
        OV_TRY(const std::string kind, bitcoin::match_binding_to_approval(binding, envelope));
        OV_TRY_VOID(verify_send_authorization(capability, binding, authorization, kind));
        if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
        if (!unlocked_wallet_->info.capabilities.can_sign) {
            return unexpected(SecurityError(ErrorKind::WatchOnlyNotAllowed));
        }
        if (!bound_server_wallet_id_) return unexpected(invalid_signing_request());
        const WalletKeys& keys = unlocked_wallet_->keys;
        return bitcoin::sign_approved_psbt(
            keys.mnemonic(), keys.bip39_passphrase(), envelope, psbt, *bound_server_wallet_id_,
            services_.server_keys.key_c_hex, *services_.clock, *services_.random);
    };
    auto signed_psbt = send();
    if (!signed_psbt && send_failure_stage_ == server_auth::send_stage::kNone) {
        send_failure_stage_ = bitcoin::approved_send_failure_stage(signed_psbt.error());
    }
    return signed_psbt;
}

std::uint8_t SecurityCore::take_send_failure_stage() {
    return std::exchange(send_failure_stage_, server_auth::send_stage::kNone);
}

Result<bitcoin::PublicBitcoinAccount> SecurityCore::get_public_bitcoin_account(
    std::string_view network) {
    OV_TRY_VOID(guard());
    if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    const WalletKeys& keys = unlocked_wallet_->keys;
    if (keys.passphrase_migration_required()) {
        return unexpected(SecurityError(ErrorKind::PassphraseMigrationRequired));
    }
    return bitcoin::export_public_bitcoin_account(keys.mnemonic(), keys.bip39_passphrase(), network,
                                                  *services_.random);
}

}  // namespace ombrevale
