#include "main/commands/replies.h"

#include <exception>
#include <utility>

#include "primitives/json/writer.h"

namespace ombrevale::shell {

namespace {

// Wipes a plain text that held a secret when the scope ends, on every path.
class WipeOnExit {
  public:
    explicit WipeOnExit(std::string& text) : text_(text) {}
    ~WipeOnExit() { secure_wipe(text_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

  private:
    std::string& text_;
};

SecureString secure(SecureString text) {
    return text;
}
SecureString secure(std::string text) {
    return SecureString::take(std::move(text));
}

// Runs `make`, which answers the JSON text; an exception while writing
// (memory exhausted) becomes the failure's text.
template <class Make>
Written write_reply(Make&& make) {
    try {
        return secure(make());
    } catch (const std::exception& error) {
        SecureString text("serialization error: ");
        text.append(error.what());
        return unexpected(std::move(text));
    }
}

// The same for a value written through a json::Writer.
template <class Write>
Written write_with(Write&& write) {
    return write_reply([&] {
        SecureString out;
        json::Writer writer(out);
        write(writer);
        return out;
    });
}

}  // namespace

Written null_reply() {
    return write_with([](json::Writer& writer) { writer.null(); });
}

Written text_reply(std::string_view text) {
    return write_with([&](json::Writer& writer) { writer.string(text); });
}

Written backup_reply(std::string backup) {
    const WipeOnExit wipe(backup);
    return text_reply(backup);
}

Written wallet_info_reply(const PublicWalletInfo& info) {
    return write_with([&](json::Writer& writer) { write_public_wallet_info(writer, info); });
}

Written wallet_list_reply(const std::vector<PublicWalletInfo>& wallets) {
    return write_with([&](json::Writer& writer) {
        writer.begin_array();
        for (const PublicWalletInfo& info : wallets) write_public_wallet_info(writer, info);
        writer.end_array();
    });
}

Written security_status_reply(const SecurityStatus& status) {
    return write_with([&](json::Writer& writer) { write_security_status(writer, status); });
}

Written created_wallet_reply(CreatedWallet created) {
    // The words are wiping texts: they go with `created` when this returns.
    return write_reply([&] { return created_wallet_json(created); });
}

Written restore_preparation_reply(const RestorePreparation& preparation) {
    return write_reply([&] { return restore_preparation_json(preparation); });
}

Written recovery_package_reply(RecoveryPackageExport exported) {
    const WipeOnExit wipe(exported.package);  // the key is a wiping text already
    return write_reply([&] { return recovery_package_export_json(exported); });
}

Written signature_reply(const SignatureResult& signature) {
    return write_reply([&] { return signature_result_json(signature); });
}

Written bitcoin_account_reply(const bitcoin::PublicBitcoinAccount& account) {
    return write_reply([&] { return account.serialize(); });
}

Written profile_name_proof_reply(const ProfileNameProof& proof) {
    return write_with([&](json::Writer& writer) { write_profile_name_proof(writer, proof); });
}

}  // namespace ombrevale::shell
