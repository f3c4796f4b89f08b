// The records the core's wallet operations return: a created wallet with
// its words to confirm, a prepared restore, a recovery package, and a
// signature. Each has one writer of its compact JSON answer, members in
// the order declared here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ipc/recovery_words.h"
#include "primitives/json/writer.h"
#include "primitives/secure_memory.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale {

// The answer of create_wallet: the new wallet, its recovery words to show
// and the three positions the user must type back.
struct CreatedWallet {
    PublicWalletInfo wallet;
    // The recovery phrase's words in phrase order (24).
    std::vector<SecureString> recovery_words;
    // Three distinct 1-based positions, ascending.
    std::array<std::uint64_t, kConfirmedWordCount> verification_indices{};
};

// The answer of prepare_wallet_restore: what the web interface sends to the
// wallet service to obtain a restore grant.
struct RestorePreparation {
    // 64 lowercase hexadecimal digits.
    std::string attempt_id;
    // The restore request text.
    std::string request;
    // The identity key's signature over the request, padded standard Base64.
    std::string proof;
    // The request's expiry in wall-clock Unix milliseconds.
    std::int64_t expires_at_unix_ms = 0;
};

// The answer of export_recovery_package.
struct RecoveryPackageExport {
    // A portable backup sealed with the recovery key text as its password.
    std::string package;
    // Padded standard Base64 of 32 random bytes (44 characters).
    SecureString recovery_key;
};

// The answer of every signing operation: padded standard Base64 of a
// 64-byte Ed25519 signature (88 characters).
struct SignatureResult {
    std::string signature;
};

// {"wallet":{...},"recovery_words":[...],"verification_indices":[a,b,c]}
SecureString created_wallet_json(const CreatedWallet& created);
// {"attemptId":...,"request":...,"proof":...,"expiresAtUnixMs":n}
std::string restore_preparation_json(const RestorePreparation& preparation);
// {"package":...,"recoveryKey":...}
SecureString recovery_package_export_json(const RecoveryPackageExport& exported);
// {"signature":...}
std::string signature_result_json(const SignatureResult& result);

}  // namespace ombrevale
