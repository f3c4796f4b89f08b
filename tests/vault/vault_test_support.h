// Helpers shared by the vault tests: wallets to seal, and the vault file's
// bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/random.h"
#include "primitives/bytes.h"
#include "wallet/public_wallet_info.h"
#include "wallet/wallet_keys.h"
#include "wallet/watch_only.h"

namespace ombrevale::test {

// 12-word phrases of the published BIP39 vectors.
inline constexpr std::string_view kPhraseA =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";
inline constexpr std::string_view kPhraseB =
    "ozone drill grab fiber curtain grace pudding thank cruise elder eight picnic";
inline constexpr std::string_view kPhraseC =
    "cat swing flag economy stadium alone churn speed unique patch report train";
inline constexpr std::string_view kPhraseD =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
// A signet (test-network segwit) address of BIP173.
inline constexpr std::string_view kSignetAddress = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";

inline UnlockedWallet full_wallet(std::string_view phrase, std::string_view passphrase,
                                  bool backup_verified) {
    OsRandom random;
    auto derived = derive_wallet(phrase, passphrase, random);
    if (!derived) ADD_FAILURE() << derived.error().to_string();
    UnlockedWallet wallet = std::move(*derived);
    wallet.info.backup_verified = backup_verified;
    return wallet;
}

inline PublicWalletInfo watch_only_info(std::string_view address = kSignetAddress) {
    OsRandom random;
    auto info = build_watch_only_wallet(address, "address", "signet", "Watched", random);
    if (!info) ADD_FAILURE() << info.error().to_string();
    return std::move(*info);
}

// The file's bytes, or nullopt when it does not exist.
inline std::optional<std::string> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The names in a folder, sorted.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What a folder holds after saves, failed ones included: the vault and the
// lock file beside it, no temporary file.
inline const std::vector<std::string> kVaultAndLock = {"ombrevale-vault.json",
                                                       "ombrevale-vault.json.lock"};

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ombrevale::test
