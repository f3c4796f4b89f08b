/*
 * Turns each wallet operation's result record into its compact JSON answer by driving a
 * json::Writer over a fresh buffer. Answers that carry recovery words or the recovery key are
 * built in a SecureString; the others use a plain std::string.
 */
#include "ipc/wallet_results.h"

namespace ombrevale {

SecureString created_wallet_json(const CreatedWallet& created) {
    SecureString out;
    json::Writer writer(out);
    // The key opens the member, and write_public_wallet_info writes its nested object as the
    // value.
    writer.begin_object().key("wallet");
    write_public_wallet_info(writer, created.wallet);
    writer.key("recovery_words").begin_array();
    for (const SecureString& word : created.recovery_words) writer.string(word.view());
    writer.end_array().key("verification_indices").begin_array();
    for (std::uint64_t index : created.verification_indices) writer.integer(index);
    writer.end_array().end_object();
    return out;
}

std::string restore_preparation_json(const RestorePreparation& preparation) {
    std::string out;
    json::Writer writer(out);
    writer.begin_object()
        .key("attemptId")
        .string(preparation.attempt_id)
        .key("request")
        .string(preparation.request)
        .key("proof")
        .string(preparation.proof)
        .key("expiresAtUnixMs")
        .integer(preparation.expires_at_unix_ms)
        .end_object();
    return out;
}

SecureString recovery_package_export_json(const RecoveryPackageExport& exported) {
    SecureString out;
    json::Writer writer(out);
    // The recovery key is the password that unseals the package, so the whole answer is built in a
    // SecureString.
    writer.begin_object()
        .key("package")
        .string(exported.package)
        .key("recoveryKey")
        .string(exported.recovery_key.view())
        .end_object();
    return out;
}

std::string signature_result_json(const SignatureResult& result) {
    std::string out;
    json::Writer writer(out);
    writer.begin_object().key("signature").string(result.signature).end_object();
    return out;
}

}  // namespace ombrevale
