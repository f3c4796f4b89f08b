// Turning an unlocked wallet into a sealed vault entry, and the private
// payload that entries and portable backups share.
#pragma once

#include <string_view>

#include "platform/protection_provider.h"
#include "primitives/random.h"
#include "security/security_error.h"
#include "vault/vault_records.h"
#include "wallet/wallet_keys.h"

namespace ombrevale {

// The wallet's secret half as sealed: the phrase, the passphrase (left out
// while passphrase_migration_required is set, so that a reseal keeps the
// wallet flagged; an empty passphrase is kept as ""), and the identity,
// transaction and device seeds in standard Base64.
PrivatePayload private_payload_of(const UnlockedWallet& wallet);

// Seals a full wallet into a new entry under the password, with a fresh
// salt, nonce and keys from `random` (see seal_entry_secret for the key
// layers and the provider mark): `wallet_id` and `public` copied from the
// wallet's description. Errors: PasswordTooShort (5), CryptoFailure (19), the
// provider's protect error. Touches no file; the plaintext is wiped.
Result<VaultEntry> seal_wallet_entry(const UnlockedWallet& wallet, std::string_view password,
                                     const ProtectionProvider& provider, RandomSource& random);

}  // namespace ombrevale
