// The commands' replies as the page receives them: each record's members in
// their order, texts escaped, a unit as null.
#include "main/commands/replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/activity_state.h"
#include "security/auto_lock_policy.h"

namespace ombrevale::shell {
namespace {

// Records a failure but keeps going when nothing was written, and returns an empty string so that
// the comparison with the expected JSON fails instead of dereferencing an empty result.
std::string text_of(const Written& written) {
    EXPECT_TRUE(written.has_value());
    return written ? std::string(written->view()) : std::string();
}

// One fixed wallet serves as input to the replies and, through public_wallet_info_json, as the
// expected text, so cases that embed a wallet check only the members around it.
PublicWalletInfo some_wallet() {
    PublicWalletInfo info;
    info.wallet_id = "0123456789abcdef0123456789abcdef";
    info.wallet_name = "Savings";
    return info;
}

TEST(Replies, RecordsAreWrittenMembersInOrder) {
    const std::string wallet = public_wallet_info_json(some_wallet());
    CreatedWallet created;
    created.wallet = some_wallet();
    // The words sit at positions 1 and 2, while the indices reach 24: the reply writes both lists
    // as given, with no check that they agree.
    created.recovery_words.emplace_back("abandon");
    created.recovery_words.emplace_back("zoo");
    created.verification_indices = {1, 12, 24};
    RecoveryPackageExport exported;
    exported.package = R"({"version":1})";
    exported.recovery_key = SecureString("a2V5");
    bitcoin::PublicBitcoinAccount account{"signet",  "tpubX", "wpkh(r)",
                                          "wpkh(c)", "tb1qr", "tb1qc"};

    struct Case {
        const char* what;
        Written written;
        std::string json;
    };
    const std::vector<Case> cases{
        {"unit", null_reply(), "null"},
        {"text", text_reply("a\"b\\c\n\x01/"), R"("a\"b\\c\n\u0001/")"},
        {"backup", backup_reply(R"({"v":1})"), R"("{\"v\":1}")"},
        {"signature", signature_reply({"c2ln"}), R"({"signature":"c2ln"})"},
        {"created wallet", created_wallet_reply(std::move(created)),
         R"({"wallet":)" + wallet +
             R"(,"recovery_words":["abandon","zoo"],"verification_indices":[1,12,24]})"},
        {"restore preparation",
         restore_preparation_reply(
             {"ab12", "OMBREVALE-WALLET-RESTORE-REQUEST-v1\n[]", "cHJvb2Y=", -5}),
         R"({"attemptId":"ab12","request":"OMBREVALE-WALLET-RESTORE-REQUEST-v1\n[]",)"
         R"("proof":"cHJvb2Y=","expiresAtUnixMs":-5})"},
        {"recovery package", recovery_package_reply(std::move(exported)),
         R"({"package":"{\"version\":1}","recoveryKey":"a2V5"})"},
        {"profile-name proof", profile_name_proof_reply({"6e6f6e6365", "c2ln"}),
         R"({"nativeNonce":"6e6f6e6365","signature":"c2ln"})"},
        {"no wallets", wallet_list_reply({}), "[]"},
        {"two wallets", wallet_list_reply({some_wallet(), some_wallet()}),
         "[" + wallet + "," + wallet + "]"},
        {"wallet", wallet_info_reply(some_wallet()), wallet},
        {"bitcoin account", bitcoin_account_reply(account),
         R"j({"network":"signet","account_xpub":"tpubX","receive_descriptor":"wpkh(r)",)j"
         R"j("change_descriptor":"wpkh(c)","first_receive_address":"tb1qr",)j"
         R"j("first_change_address":"tb1qc"})j"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, since all cases share one assertion.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text_of(c.written), c.json);
    }
}

TEST(Replies, TheStatusAlwaysHasAllSixMembersAndNeverIsZeroSeconds) {
    struct Case {
        LockState state;
        AutoLockPolicy policy;
        std::string json;
    };
    // The four members between state and policy are identical in every status; only the
    // auto_lock_seconds value differs, so it ends the shared head.
    const std::string head =
        R"(,"native_boundary":true,"vault_protection":"Argon2id + AES-256-GCM",)"
        R"("os_secure_storage":"LABEL","auto_lock_seconds":)";
    // Seconds follow from the policy: Never gives 0, 15m gives 15 × 60 = 900, 30m gives 1800 and
    // 1h gives 3600. Each state's name appears upper-case with underscores.
    const std::vector<Case> cases{
        {LockState::Unlocked, AutoLockPolicy::Never,
         R"({"state":"UNLOCKED")" + head + R"(0,"auto_lock_policy":"never"})"},
        {LockState::Locked, AutoLockPolicy::Minutes15,
         R"({"state":"LOCKED")" + head + R"(900,"auto_lock_policy":"15m"})"},
        {LockState::SecurityHold, AutoLockPolicy::Minutes30,
         R"({"state":"SECURITY_HOLD")" + head + R"(1800,"auto_lock_policy":"30m"})"},
        {LockState::Unlocked, AutoLockPolicy::Hour1,
         R"({"state":"UNLOCKED")" + head + R"(3600,"auto_lock_policy":"1h"})"},
    };
    for (const Case& c : cases) {
        // These cases have no name, so the expected JSON itself identifies the failing one.
        SCOPED_TRACE(c.json);
        // The label passed here reappears as the os_secure_storage value, which the shared head
        // expects as "LABEL".
        EXPECT_EQ(text_of(security_status_reply(SecurityStatus::of(c.state, c.policy, "LABEL"))),
                  c.json);
    }
}

}  // namespace
}  // namespace ombrevale::shell
