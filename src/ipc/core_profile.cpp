// The profile-name exchange: the desktop's password proof for a display-name
// change, the wallet service's grant that completes it, its cancellation,
// and the name shown for the unlocked wallet.
#include "ipc/core_profile.h"

#include <algorithm>
#include <chrono>

#include "ipc/core_state.h"
#include "primitives/encoding/hex.h"
#include "server_auth/display_name_store.h"
#include "server_auth/profile_name.h"
#include "server_auth/profile_name_proof.h"
#include "server_auth/statement_terms.h"

namespace ombrevale {

// All checks run inside the lambda, which returns an ordinary Result; only its error kind leaves
// the function, reduced by proof_refusal to one of the three refusal codes.
Expected<ProfileNameProof, ProofRefusal> prove_profile_name(
    SecurityCore& core, std::uint64_t generation_snapshot, std::string_view proof,
    std::string_view challenge_signature, std::string_view name, std::string_view salt,
    SecureString password) {
    // Server key A is decoded before the lambda, so a bad configured key is refused without
    // touching the generation check or the pending request.
    const auto key_a = decode_server_key(core.services.server_keys.key_a_hex);
    if (!key_a) return unexpected(ProofRefusal::Rejected);
    // Every error below becomes one of three codes, so the caller learns only
    // whether the password was wrong or a hold is in force.
    auto proved = [&]() -> Result<ProfileNameProof> {
        // The core changed since the caller looked (page load, lock, another
        // wallet or server binding, cancel): whatever that left stays as is.
        if (generation_snapshot != core.generation) return unexpected(invalid_signing_request());
        // This runs only after the generation matched, so a stale caller never drops a newer
        // request. From here on, any refusal leaves no pending request.
        core.pending_profile_name.reset();
        OV_TRY_VOID(guard(core));
        OV_TRY(const json::Value challenge,
               server_auth::verify_profile_name_challenge(proof, challenge_signature, *key_a));
        OV_TRY(std::string commitment, server_auth::name_commitment(name, salt));
        OV_TRY(const std::int64_t now_ms, unix_now_ms(core));
        OV_TRY(const server_auth::ProfileNameProofTerms terms,
               server_auth::check_profile_name_proof(challenge, now_ms, core.bound_server_wallet_id,
                                                     commitment));
        // The keys that sign below come from this freshly reopened copy, not from the held
        // session. A wrong password counts towards the back-off.
        OV_TRY(const UnlockedWallet reopened, verify_active_password(core, std::move(password)));
        // The guard is checked a second time after the vault reopen, so the signature is made only
        // if it still passes then.
        OV_TRY_VOID(guard(core));
        const PublicWalletInfo& info = reopened.info;
        // The device key is compared three ways: in the proof terms, in the reopened wallet and in
        // the held session. A session switched to another wallet while the password was checked is
        // refused.
        if (info.wallet_kind != WalletKind::Full || !info.capabilities.can_authenticate ||
            core.active_wallet_id != info.wallet_id ||
            terms.device_public_key != info.device_public_key || !core.unlocked_wallet ||
            core.unlocked_wallet->info.device_public_key != info.device_public_key) {
            return unexpected(invalid_signing_request());
        }
        OV_TRY(const std::int64_t later_ms, unix_now_ms(core));
        std::int64_t remaining_ms = 0;
        // The wall clock is read a second time because the password check takes time. For example,
        // expires_at 1000 and later_ms 900 leave 100 ms. A difference that overflows or is not
        // positive is refused.
        if (__builtin_sub_overflow(terms.expires_at, later_ms, &remaining_ms) ||
            remaining_ms <= 0) {
            return unexpected(invalid_signing_request());
        }
        // A wall clock stepped back between the two readings must not stretch
        // the request past the longest life a proof may have.
        remaining_ms = std::min(remaining_ms, server_auth::kMaxProofLifetimeMs);

        ProfileNameProof answer;
        // The nonce is 32 random bytes written as 64 lower-case hex characters. It is part of the
        // signed text, so each proof's signature differs.
        answer.nativeNonce = encoding::hex_lower(random_32_bytes(core));
        const std::string signed_text =
            server_auth::profile_name_signed_text(proof, answer.nativeNonce);
        answer.signature = reopened.keys.sign_with_device_key(signed_text);
        // apply_profile_name later matches the grant's proof hash and name commitment against
        // these stored values. The deadline uses the monotonic clock, so a wall-clock change
        // cannot lengthen it.
        core.pending_profile_name = PendingProfileName{
            server_auth::profile_name_proof_hash(signed_text), std::move(commitment),
            now(core) + std::chrono::milliseconds(remaining_ms)};
        return answer;
    }();
    if (!proved) return unexpected(proof_refusal(proved.error()));
    return std::move(*proved);
}

Result<std::string> apply_profile_name(SecurityCore& core, std::string_view name,
                                       std::string_view salt, std::string_view payload,
                                       std::string_view signature) {
    const auto key_a = decode_server_key(core.services.server_keys.key_a_hex);
    if (!key_a) return unexpected(invalid_signing_request());
    OV_TRY_VOID(guard(core));
    // The guard alone lets a grant through during the back-off, so the back-off is checked here as
    // well.
    if (lockout_active(core)) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    if (!core.pending_profile_name) return unexpected(invalid_signing_request());
    // One grant per proof: the request is gone whatever follows.
    const PendingProfileName pending = std::move(*core.pending_profile_name);
    core.pending_profile_name.reset();
    // The deadline set by prove_profile_name is compared on the same monotonic clock.
    if (now(core) >= pending.expires_at) return unexpected(invalid_signing_request());

    auto grant = server_auth::verify_profile_name_grant(payload, signature, *key_a);
    if (!grant) return unexpected(invalid_signing_request());
    const auto now_ms = unix_now_ms(core);
    if (!now_ms) return unexpected(invalid_signing_request());
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    const PublicWalletInfo& session = core.unlocked_wallet->info;
    if (session.wallet_kind != WalletKind::Full || core.active_wallet_id != session.wallet_id ||
        !core.bound_server_wallet_id || *core.bound_server_wallet_id != grant->walletId ||
        session.device_public_key != grant->devicePublicKey ||
        !server_auth::profile_name_grant_in_time(*grant, *now_ms) ||
        grant->proofHash != pending.proof_hash ||
        grant->nameCommitment != pending.name_commitment) {
        return unexpected(invalid_signing_request());
    }
    // The commitment is recomputed from the exact name and salt about to be stored. A grant made
    // for another name is therefore refused even though its signature verifies.
    const auto commitment = server_auth::name_commitment(name, salt);
    if (!commitment || *commitment != grant->nameCommitment)
        return unexpected(invalid_signing_request());
    OV_TRY_VOID(server_auth::DisplayNameStore(core.vault, *core.services.random)
                    .write(session, *key_a, name, salt, payload, signature));
    return std::string(name);
}

void cancel_profile_name(SecurityCore& core) {
    advance_generation(core);  // also drops the pending request
}

Result<std::string> profile_display_name(SecurityCore& core) {
    OV_TRY_VOID(guard(core));
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    const auto key_a = decode_server_key(core.services.server_keys.key_a_hex);
    if (!key_a) return unexpected(invalid_signing_request());
    OV_TRY(auto stored, server_auth::DisplayNameStore(core.vault, *core.services.random)
                            .read(core.unlocked_wallet->info, *key_a));
    // The store answers an empty optional when no verified display name is held, and the wallet's
    // own name is then shown.
    if (stored) return std::move(*stored);
    return core.unlocked_wallet->info.wallet_name;
}

}  // namespace ombrevale
