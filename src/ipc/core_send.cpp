// The send chain: the one-use capability after the user re-entered the
// password, the check of the wallet service's send authorisation that
// spends it, and the four signing operations that need both.
#include "ipc/core_send.h"

#include <utility>

#include "bitcoin/approved_send_binding.h"
#include "bitcoin/approved_send_stage.h"
#include "bitcoin/intent_binding.h"
#include "bitcoin/intent_text.h"
#include "bitcoin/psbt_signer.h"
#include "bitcoin/public_account.h"
#include "ipc/core_state.h"
#include "ipc/send_challenge.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/utf8.h"
#include "server_auth/send_authorization.h"
#include "server_auth/send_binding.h"

namespace ombrevale {
namespace {

// The unlocked wallet's BIP39 seed: derived by the first signing call and
// kept with the wallet's keys (in wiping memory, dropped with them at lock),
// so the next calls pay only for their inputs.
class HeldWalletSeed final : public bitcoin::Bip39SeedSource {
  public:
    // Holds only a reference to the unlocked wallet's keys, so the object is built and used inside
    // one signing call while core.unlocked_wallet stays in place.
    explicit HeldWalletSeed(WalletKeys& keys) : keys_(keys) {}
    Result<std::span<const std::uint8_t>> bip39_seed() override {
        // An empty remembered seed means none has been derived yet. A derivation error returns
        // before remember_seed, so nothing is stored and the next signing call tries again.
        if (keys_.remembered_seed().empty()) {
            OV_TRY(SecureBytes seed,
                   bitcoin::derive_bip39_seed(keys_.mnemonic(), keys_.bip39_passphrase()));
            keys_.remember_seed(std::move(seed));
        }
        return keys_.remembered_seed();
    }

  private:
    WalletKeys& keys_;
};

}  // namespace

// All four conditions must hold. The capability is compared with ct_equal, and the binding hash
// and wallet identifier byte for byte. With no active wallet it never matches. The deadline is
// exclusive: when now equals expires_at the challenge has already lapsed.
bool challenge_matches(const PendingSendChallenge& challenge, std::string_view capability,
                       std::string_view binding_hash,
                       const std::optional<std::string>& active_wallet_id, MonotonicInstant now) {
    return ct_equal(challenge.nonce.view(), capability) && challenge.binding_hash == binding_hash &&
           active_wallet_id.has_value() && *active_wallet_id == challenge.wallet_id &&
           now < challenge.expires_at;
}

Result<SecureString> authorize_send(SecurityCore& core, std::string_view binding,
                                    SecureString password) {
    // The binding is checked before the password, so a blank binding never costs a password
    // attempt or touches the back-off.
    if (encoding::utf8_trim(binding).empty()) return unexpected(invalid_signing_request());
    {
        // Only the password's proof is wanted; the second copy is wiped here.
        OV_TRY_VOID(verify_active_password(core, std::move(password)));
    }
    // The dereference holds because verify_active_password fails with WalletLocked when no wallet
    // is active.
    std::string wallet_id = *core.active_wallet_id;

    SecureString nonce = SecureString::take(encoding::base64_encode(random_32_bytes(core)));

    // The hash is computed before the emplace, so a binding that cannot be hashed returns its
    // error with any earlier challenge still stored.
    OV_TRY(std::string hash, server_auth::binding_hash(binding));
    // emplace replaces any earlier challenge, so only the latest capability can be spent. The
    // deadline is on the monotonic clock, and challenge_matches compares it with now(core) on that
    // same clock. nonce is copied here, not moved, because the same value is returned below.
    core.pending_send_challenge.emplace(PendingSendChallenge{
        nonce, std::move(hash), std::move(wallet_id), now(core) + kSendChallengeLifetime});
    return nonce;
}

Result<void> verify_send_authorization(SecurityCore& core, std::string_view capability,
                                       std::string_view binding, std::string_view authorization,
                                       std::string_view expected_kind) {
    // Reset first so that a stage left by an earlier call is never read as this call's result.
    core.send_failure_stage = SendFailureStage::None;
    // A refused guard both purges the unlocked state and reports WalletLocked. The capability is
    // not examined.
    if (auto refused = guard(core); !refused) {
        purge_unlocked_state(core);
        core.send_failure_stage = SendFailureStage::WalletLocked;
        return refused;
    }

    std::optional<std::string_view> bound;
    if (core.bound_server_wallet_id) bound = *core.bound_server_wallet_id;
    const server_auth::SendAuthorizationRequest request{binding, authorization, expected_kind,
                                                        bound, core.services.server_keys.key_c_hex};
    auto checked =
        server_auth::check_send_authorization(request, [&core] { return unix_now_ms(core); });
    if (!checked) {
        // The failure carries both a stage and an error: the stage is recorded and only the error
        // is returned. The capability stays stored for a corrected request.
        core.send_failure_stage = checked.error().stage;
        return unexpected(std::move(checked).error().error);
    }

    // The capability is spent here whatever follows, and so is the
    // auto-lock nonce: one authorised step per password proof.
    const std::optional<PendingSendChallenge> challenge =
        std::exchange(core.pending_send_challenge, {});
    core.auto_lock_sync_nonce.reset();
    // *checked is the binding hash that check_send_authorization returns. It must equal the hash
    // stored by authorize_send, which ties the token and the capability to the same binding.
    if (!challenge ||
        !challenge_matches(*challenge, capability, *checked, core.active_wallet_id, now(core))) {
        core.send_failure_stage = SendFailureStage::CapabilityInvalid;
        return unexpected(invalid_signing_request());
    }
    return {};
}

Result<std::string> sign_authorized_transaction(SecurityCore& core,
                                                const btc::TransactionIntent& intent,
                                                std::string_view binding,
                                                std::string_view capability,
                                                std::string_view authorization) {
    // The intent is tied to the binding before verify_send_authorization, so a mismatched request
    // returns without spending the capability.
    OV_TRY(const std::string text, btc::transaction_intent_text(intent));
    const std::string digest = btc::intent_digest(text);
    const auto total = bitcoin::total_debit_text(intent.amount_sats, intent.service_fee_sats);
    // When total_debit_text cannot form the total of amount and service fee, the request is
    // invalid before the binding is even read.
    if (!total) return unexpected(invalid_signing_request());
    OV_TRY(const json::Value parsed, server_auth::read_binding_json(binding));
    if (!bitcoin::private_binding_matches(parsed, intent, digest, *total)) {
        return unexpected(invalid_signing_request());
    }

    OV_TRY_VOID(verify_send_authorization(core, capability, binding, authorization, "private"));
    // A passed guard does not prove that a wallet is unlocked, so this is checked after the
    // capability was spent.
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    // The bound server wallet must be the intent's sender. A mismatch here is refused after the
    // capability is gone, so the user must re-enter the password.
    if (!core.unlocked_wallet->info.capabilities.can_sign || !core.bound_server_wallet_id ||
        *core.bound_server_wallet_id != intent.sender_wallet_id) {
        return unexpected(invalid_signing_request());
    }
    return btc::sign_transaction_intent(core.unlocked_wallet->keys.transaction_key(), intent);
}

Result<std::string> sign_authorized_bitcoin_withdrawal(SecurityCore& core,
                                                       const btc::BitcoinWithdrawalIntent& intent,
                                                       std::string_view binding,
                                                       std::string_view capability,
                                                       std::string_view authorization) {
    OV_TRY(const std::string text, btc::withdrawal_intent_text(intent));
    const std::string digest = btc::intent_digest(text);
    OV_TRY(const json::Value parsed, server_auth::read_binding_json(binding));
    // Same order as the private transfer: the binding is compared with the intent and its digest
    // before anything is spent.
    if (!bitcoin::pooled_binding_matches(parsed, intent, digest))
        return unexpected(invalid_signing_request());

    OV_TRY_VOID(verify_send_authorization(core, capability, binding, authorization, "pooled"));
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!core.unlocked_wallet->info.capabilities.can_withdraw || !core.bound_server_wallet_id ||
        *core.bound_server_wallet_id != intent.sender_wallet_id) {
        return unexpected(invalid_signing_request());
    }
    return btc::sign_withdrawal_intent(core.unlocked_wallet->keys.transaction_key(), intent);
}

Result<std::string> sign_authorized_canonical_authorization(SecurityCore& core,
                                                            std::string_view canonical_payload,
                                                            std::string_view binding,
                                                            std::string_view capability,
                                                            std::string_view authorization) {
    // The payload's size is bounded before any parsing. An empty payload and one over
    // kMaxCanonicalPayloadBytes are both refused.
    if (canonical_payload.empty() ||
        canonical_payload.size() > bitcoin::kMaxCanonicalPayloadBytes) {
        return unexpected(invalid_signing_request());
    }
    OV_TRY(const json::Value parsed, server_auth::read_binding_json(binding));
    const json::Value* kind = parsed.find("kind");
    // The kind is checked here as well as by the token check, so a binding for another kind is
    // refused before the capability is spent.
    if (kind == nullptr || !kind->is_string() || kind->as_string() != "balance_route") {
        return unexpected(invalid_signing_request());
    }
    std::optional<std::string_view> bound;
    if (core.bound_server_wallet_id) bound = *core.bound_server_wallet_id;
    if (!bitcoin::binding_wallet_matches_bound(parsed, bound))
        return unexpected(invalid_signing_request());
    const auto expiry = server_auth::parse_binding_expiry(parsed);
    if (!expiry) return unexpected(invalid_signing_request());
    OV_TRY(const std::int64_t now_ms, unix_now_ms(core));
    // An expiry equal to now counts as expired. With an expiry of 1000 ms and a now of 1000 ms,
    // the request is refused.
    if (*expiry <= now_ms) return unexpected(invalid_signing_request());

    OV_TRY_VOID(
        verify_send_authorization(core, capability, binding, authorization, "balance_route"));
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    const WalletKeys& keys = core.unlocked_wallet->keys;
    if (!core.unlocked_wallet->info.capabilities.can_withdraw)
        return unexpected(invalid_signing_request());
    // The payload is checked against the parsed binding and the device's public key only after the
    // capability is spent. Its errors pass unchanged.
    OV_TRY_VOID(server_auth::validate_send_binding(canonical_payload, parsed,
                                                   keys.device_public_key(), *core.services.clock));
    // The payload's bytes as received: the service verifies exactly those.
    return keys.sign_with_device_key(canonical_payload);
}

Result<std::string> sign_authorized_approved_bitcoin(
    SecurityCore& core, const bitcoin::ApprovalEnvelope& envelope, std::string_view psbt,
    std::string_view binding, std::string_view capability, std::string_view authorization) {
    core.send_failure_stage = SendFailureStage::None;
    // Every step runs inside the lambda so that each exit reaches the stage fallback below.
    const auto send = [&]() -> Result<std::string> {
        // Compared before the approval's signature is verified: a request
        // that cannot match is refused before it spends the capability.
        OV_TRY(const std::string kind, bitcoin::match_binding_to_approval(binding, envelope));
        // The kind comes from match_binding_to_approval, not from the caller, so the token is
        // checked against the kind the approval allows.
        OV_TRY_VOID(verify_send_authorization(core, capability, binding, authorization, kind));
        if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
        if (!core.unlocked_wallet->info.capabilities.can_sign) {
            return unexpected(SecurityError(ErrorKind::WatchOnlyNotAllowed));
        }
        if (!core.bound_server_wallet_id) return unexpected(invalid_signing_request());
        // The seed is derived at most once per unlocked wallet and reused by later calls through
        // the wallet's keys.
        HeldWalletSeed seed(core.unlocked_wallet->keys);
        return bitcoin::sign_approved_psbt(seed, envelope, psbt, *core.bound_server_wallet_id,
                                           core.services.server_keys.key_c_hex,
                                           *core.services.clock, *core.services.random);
    };
    auto signed_psbt = send();
    // Only fills in a stage when no step recorded one. A CapabilityInvalid recorded by
    // verify_send_authorization is kept, not replaced by the mapping of the error.
    if (!signed_psbt && core.send_failure_stage == SendFailureStage::None) {
        core.send_failure_stage = bitcoin::approved_send_failure_stage(signed_psbt.error());
    }
    return signed_psbt;
}

SendFailureStage take_send_failure_stage(SecurityCore& core) {
    // Resetting on read means each recorded stage is reported once.
    return std::exchange(core.send_failure_stage, SendFailureStage::None);
}

Result<bitcoin::PublicBitcoinAccount> get_public_bitcoin_account(SecurityCore& core,
                                                                 std::string_view network) {
    OV_TRY_VOID(guard(core));
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    const WalletKeys& keys = core.unlocked_wallet->keys;
    // The migration flag is refused before the phrase and passphrase are read, so a flagged wallet
    // exports no account.
    if (keys.passphrase_migration_required()) {
        return unexpected(SecurityError(ErrorKind::PassphraseMigrationRequired));
    }
    return bitcoin::export_public_bitcoin_account(keys.mnemonic(), keys.bip39_passphrase(), network,
                                                  *core.services.random);
}

}  // namespace ombrevale
