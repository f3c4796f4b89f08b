// The replies of the commands as JSON: every answer is one compact JSON value
// written by the one JSON writer into wiping storage, which the framework
// wipes again once the page has it.
//
// Writing into memory cannot fail for these values, short of memory running
// out. Should it fail all the same, the failure is answered as a rejection
// with its text; a value that was not written is never resolved.
//
// Records that carry a secret (recovery words, a backup, a recovery package
// and its key) are taken by value and wiped once written, so that nothing is
// left of them but the reply, which the framework owns from then on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/public_account.h"
#include "ipc/protected_settings.h"
#include "ipc/security_status.h"
#include "ipc/wallet_results.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale::shell {

// A reply's JSON text, or the text of the failure to write it.
using Written = Expected<SecureString, SecureString>;

// null: the answer of every command without a result.
[[nodiscard]] Written null_reply();
// One JSON string (a nonce, a name, a signed PSBT).
[[nodiscard]] Written text_reply(std::string_view text);
// The backup as one JSON string; the backup is wiped.
[[nodiscard]] Written backup_reply(std::string backup);
[[nodiscard]] Written wallet_info_reply(const PublicWalletInfo& info);
// An array of descriptions, in the given order.
[[nodiscard]] Written wallet_list_reply(const std::vector<PublicWalletInfo>& wallets);
[[nodiscard]] Written security_status_reply(const SecurityStatus& status);
// The words are wiped with the record.
[[nodiscard]] Written created_wallet_reply(CreatedWallet created);
[[nodiscard]] Written restore_preparation_reply(const RestorePreparation& preparation);
// The package and its key are wiped.
[[nodiscard]] Written recovery_package_reply(RecoveryPackageExport exported);
[[nodiscard]] Written signature_reply(const SignatureResult& signature);
[[nodiscard]] Written bitcoin_account_reply(const bitcoin::PublicBitcoinAccount& account);
[[nodiscard]] Written profile_name_proof_reply(const ProfileNameProof& proof);

}  // namespace ombrevale::shell
