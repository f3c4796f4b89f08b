/*
 * Builds the public registration record of the wallet's BIP84 account from its recovery phrase and
 * passphrase. export_public_bitcoin_account parses the network word first, makes one randomised
 * secp256k1 context, derives the master key and then the hardened account key m/84'/coin'/0', and
 * passes that context and account key to first_address for each branch. The record's xpub,
 * descriptors and addresses all come from that one account key. serialize emits the six fields in
 * a fixed order. A derivation that yields no key becomes SecurityError CryptoFailure, and every
 * other error passes through OV_TRY unchanged.
 */
#include "bitcoin/public_account.h"

#include "bitcoin/bip84_keys.h"
#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/bip32.h"
#include "primitives/bitcoin/hashes.h"
#include "primitives/bitcoin/secp256k1_context.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/writer.h"

namespace ombrevale::bitcoin {

namespace {

// The P2WPKH address of the key at branch/0 below the account key.
Result<std::string> first_address(const btc::Secp256k1Context& ctx,
                                  const btc::ExtendedPrivateKey& account, std::uint32_t branch,
                                  btc::Network network) {
    const std::uint32_t path[] = {branch, 0};
    const auto key = account.derive_path(ctx, path);
    // A derivation that yields no key carries no reason, so it is reported only as CryptoFailure.
    if (!key) return unexpected(SecurityError(ErrorKind::CryptoFailure));
    const btc::CompressedPublicKey public_key = key->public_key(ctx);
    // hash160 of the compressed public key is the 20-byte witness program of the P2WPKH address.
    return btc::address_text(btc::p2wpkh_address(network, btc::hash160(public_key)));
}

}  // namespace

std::string PublicBitcoinAccount::serialize() const {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("network").string(network);
    w.key("account_xpub").string(account_xpub);
    w.key("receive_descriptor").string(receive_descriptor);
    w.key("change_descriptor").string(change_descriptor);
    w.key("first_receive_address").string(first_receive_address);
    w.key("first_change_address").string(first_change_address);
    w.end_object();
    return out;
}

Result<PublicBitcoinAccount> export_public_bitcoin_account(std::string_view recovery_phrase,
                                                           std::string_view passphrase,
                                                           std::string_view network_word,
                                                           RandomSource& random) {
    // The network word is parsed first, so an unknown word fails before any context or seed is
    // made.
    OV_TRY(const btc::Network network, parse_bitcoin_network(network_word));
    const btc::Secp256k1Context ctx(random);
    OV_TRY(const btc::ExtendedPrivateKey master,
           derive_master_key(recovery_phrase, passphrase, network, ctx));
    // The same coin value goes into the hardened path and into the origin text below, so the
    // descriptors name the path that was actually derived.
    const std::uint32_t coin = bip84_coin_type(network);
    const std::uint32_t account_path[] = {84 | btc::kHardened, coin | btc::kHardened,
                                          0 | btc::kHardened};
    const auto account = master.derive_path(ctx, account_path);
    if (!account) return unexpected(SecurityError(ErrorKind::CryptoFailure));

    PublicBitcoinAccount result;
    result.network = std::string(network_word);
    // neuter keeps only the public half, so no private material reaches the exported text.
    result.account_xpub = btc::encode_extended_public_key(account->neuter(ctx));
    // Appended piece by piece: g++ 12 at -O3 wrongly warns (-Wrestrict) on a
    // string literal + std::string chain.
    std::string origin = "[";
    // With coin c, origin reads "[<master fingerprint as lowercase hex>/84'/c'/0']".
    origin += encoding::hex_lower(btc::key_fingerprint(master.public_key(ctx)));
    origin += "/84'/";
    origin += std::to_string(coin);
    origin += "'/0']";
    // Both descriptors share the origin and xpub and differ only in branch, 0 for receive and 1
    // for change.
    result.receive_descriptor = "wpkh(" + origin + result.account_xpub + "/0/*)";
    result.change_descriptor = "wpkh(" + origin + result.account_xpub + "/1/*)";
    OV_TRY(result.first_receive_address, first_address(ctx, *account, 0, network));
    OV_TRY(result.first_change_address, first_address(ctx, *account, 1, network));
    return result;
}

}  // namespace ombrevale::bitcoin
