/*
 * Validates a private transfer or a withdrawal intent and renders it as the canonical key=value
 * text that is hashed into the intent digest and signed with the transaction key. Each text
 * builder first runs its checks in a fixed order and returns the same invalid_signing_request
 * error for any failure. Only after all checks pass does it append lines through the Lines
 * builder, so a refused intent yields no partial text. The sign functions rebuild the text through
 * the same builders and Base64-encode the Ed25519 signature, so the signature covers exactly the
 * text the builder returns for that intent.
 */
#include "bitcoin/intent_text.h"

#include <array>
#include <initializer_list>
#include <optional>

#include "primitives/bitcoin/address.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"

namespace ombrevale::btc {
namespace {

// The only network word a private transfer accepts, compared byte for byte.
constexpr std::string_view kTransactionNetwork = "ombrevale-test";
// Upper bound for a private transfer's fee_bps, where 0 is allowed. Withdrawals use the lower
// kMaxWithdrawalFeeBps and also require at least 1.
constexpr std::uint16_t kMaxTransactionFeeBps = 10000;
constexpr std::uint32_t kMaxCompletionDelaySeconds = 2592000;  // 30 days
// Byte limits, not character limits: each byte of a multi-byte UTF-8 character counts.
constexpr std::size_t kMaxTierIdBytes = 120;
constexpr std::size_t kMaxTimingTextBytes = 120;
constexpr std::uint16_t kMaxWithdrawalFeeBps = 1000;

// Empty text is rejected, which lets is_positive_decimal read text.front() safely after this
// returns true.
bool is_ascii_digits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Both bounds are inclusive (1 to max bytes), so an empty text fails.
bool within_bytes(std::string_view text, std::size_t max) {
    return !text.empty() && text.size() <= max;
}

// Everything a reader of the signed text may take as the end of a line: LF,
// CR, VT, FF and, in UTF-8, NEL (U+0085), LS (U+2028) and PS (U+2029).
constexpr std::array<std::string_view, 7> kLineBreaks = {
    "\n", "\r", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9",
};

// A line break inside a copied value would let it forge or move lines.
bool free_of_line_breaks(std::initializer_list<std::string_view> values) {
    // Each value is searched for every break sequence as a whole byte string. The multi-byte
    // breaks match only when their complete UTF-8 sequence is present.
    for (const std::string_view v : values) {
        for (const std::string_view line_break : kLineBreaks) {
            if (v.find(line_break) != std::string_view::npos) return false;
        }
    }
    return true;
}

// The text form of a boolean in the signed lines.
const char* flag(bool b) {
    return b ? "true" : "false";
}

// Builds "key=value" lines joined by line feeds.
class Lines {
  public:
    // The separator goes before every line except the first, so the text never ends with a line
    // feed.
    Lines& line(std::string_view text) {
        if (!out_.empty()) out_ += '\n';
        out_ += text;
        return *this;
    }
    Lines& line(std::string_view key, std::string_view value) {
        if (!out_.empty()) out_ += '\n';
        out_ += key;
        out_ += '=';
        out_ += value;
        return *this;
    }
    // std::to_string writes plain decimal with no sign or padding. The temporary string lives
    // until the whole call returns, so the view passed on stays valid while it is appended.
    Lines& line(std::string_view key, std::uint64_t value) {
        return line(key, std::string_view(std::to_string(value)));
    }
    // Moves the accumulated text out rather than copying it.
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
};

// Ties a withdrawal network word to the tag used in the text's first line and to the Bitcoin
// network that the recipient is parsed against.
struct WithdrawalNetwork {
    std::string_view word;
    std::string_view tag;
    Network network;
};

constexpr std::array<WithdrawalNetwork, 3> kWithdrawalNetworks{{
    {"ombrevale-signet", "SIGNET", Network::Signet},
    {"ombrevale-regtest", "REGTEST", Network::Regtest},
    {"ombrevale-mainnet", "MAINNET", Network::Mainnet},
}};

// Exact byte match over the three entries. Any other word, including one differing only in case,
// gives nullopt.
std::optional<WithdrawalNetwork> withdrawal_network(std::string_view word) {
    for (const auto& n : kWithdrawalNetworks) {
        if (n.word == word) return n;
    }
    return std::nullopt;
}

bool is_standard_kind(const Address& address) {
    // Non-segwit addresses pass without further checks.
    if (address.type() != AddressType::Segwit) return true;  // P2PKH, P2SH
    const std::size_t size = address.program().size();
    // Witness version 0 accepts 20- or 32-byte programs and version 1 only 32-byte ones. Every
    // other witness version is refused.
    if (address.witness_version() == 0) return size == 20 || size == 32;
    return address.witness_version() == 1 && size == 32;
}

// The recipient is an address of the network, of a standard kind, written
// exactly as its canonical text.
bool is_canonical_recipient(std::string_view text, Network network) {
    // Parsing alone accepts other spellings of an address. Requiring the re-encoded text to equal
    // the input pins the signed recipient to one form.
    const auto address = parse_address(text, network);
    return address && is_standard_kind(*address) && address_text(*address) == text;
}

// Signs the raw bytes of the text as given, with no hashing or framing added here, and returns the
// signature Base64-encoded.
std::string sign_text(const crypto::Ed25519KeyPair& key, std::string_view text) {
    const auto signature =
        key.sign({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return encoding::base64_encode(signature);
}

}  // namespace

// Example: "0" and "42" pass, while "042", "", "+1" and "-0" fail.
bool is_canonical_decimal(std::string_view text) {
    return text == "0" || is_positive_decimal(text);
}

bool is_positive_decimal(std::string_view text) {
    return is_ascii_digits(text) && text.front() != '0';
}

Result<std::string> transaction_intent_text(const TransactionIntent& t) {
    if (t.protocol_version != 1) return unexpected(invalid_signing_request());
    if (t.network != kTransactionNetwork) return unexpected(invalid_signing_request());
    if (t.fee_bps > kMaxTransactionFeeBps) return unexpected(invalid_signing_request());
    if (!within_bytes(t.tier_id, kMaxTierIdBytes)) return unexpected(invalid_signing_request());
    if (t.completion_delay_seconds > kMaxCompletionDelaySeconds)
        return unexpected(invalid_signing_request());
    if (!within_bytes(t.timing_text, kMaxTimingTextBytes))
        return unexpected(invalid_signing_request());
    if (!is_positive_decimal(t.fee_policy_version)) return unexpected(invalid_signing_request());
    if (!is_positive_decimal(t.amount_sats)) return unexpected(invalid_signing_request());
    if (!is_canonical_decimal(t.service_fee_sats)) return unexpected(invalid_signing_request());
    if (!is_positive_decimal(t.fee_rate_gbp_minor_per_btc))
        return unexpected(invalid_signing_request());
    // The two must agree so the exemption lines are emitted together or not at all. The emission
    // below dereferences fee_exempt on this basis.
    if (t.fee_exemption_revision.has_value() != t.fee_exempt.has_value()) {
        return unexpected(invalid_signing_request());
    }
    if (t.fee_exemption_revision && !is_positive_decimal(*t.fee_exemption_revision)) {
        return unexpected(invalid_signing_request());
    }
    // Members that passed a decimal or exact-match check cannot hold a break, so only the
    // free-form texts are scanned here.
    if (!free_of_line_breaks({t.sender_wallet_id, t.recipient, t.tier_id, t.timing_text,
                              t.payment_intent_id, t.nonce, t.issued_at, t.expires_at})) {
        return unexpected(invalid_signing_request());
    }

    Lines text;
    // The line order is fixed. Changing it changes the text, its digest and every signature over
    // it.
    text.line("protocol", t.protocol_version)
        .line("network", t.network)
        .line("sender", t.sender_wallet_id)
        .line("recipient", t.recipient)
        .line("amount_sats", t.amount_sats)
        .line("fee_bps", t.fee_bps);
    // Only a present revision adds the two exemption lines.
    if (t.fee_exemption_revision) {
        text.line("fee_exemption_revision", *t.fee_exemption_revision)
            .line("fee_exempt", flag(*t.fee_exempt));
    }
    text.line("service_fee_sats", t.service_fee_sats)
        .line("fee_rate_gbp_minor_per_btc", t.fee_rate_gbp_minor_per_btc)
        .line("tier_id", t.tier_id)
        .line("completion_delay_seconds", t.completion_delay_seconds)
        .line("timing_text", t.timing_text)
        .line("internal_fee_enabled", flag(t.internal_fee_enabled))
        .line("fee_policy_version", t.fee_policy_version)
        .line("payment_intent", t.payment_intent_id)
        .line("nonce", t.nonce)
        .line("issued_at", t.issued_at)
        .line("expires_at", t.expires_at);
    return text.take();
}

Result<std::string> withdrawal_intent_text(const BitcoinWithdrawalIntent& w) {
    const auto network = withdrawal_network(w.network);
    if (!network) return unexpected(invalid_signing_request());
    // The recipient is parsed against the network chosen by the word, so a valid address of
    // another network is refused.
    if (!is_canonical_recipient(w.recipient, network->network))
        return unexpected(invalid_signing_request());
    if (w.protocol_version != 1) return unexpected(invalid_signing_request());
    // A withdrawal needs at least 1 basis point, unlike a private transfer.
    if (w.fee_bps < 1 || w.fee_bps > kMaxWithdrawalFeeBps)
        return unexpected(invalid_signing_request());
    if (!is_positive_decimal(w.amount_sats)) return unexpected(invalid_signing_request());
    // The remaining text members are otherwise unexamined, so they are only scanned for breaks.
    // Recipient and network already passed exact checks, and amount_sats passed a decimal check.
    if (!free_of_line_breaks({w.sender_wallet_id, w.payment_intent_id, w.nonce, w.issued_at,
                              w.expires_at, w.quote_id, w.tier_id, w.policy_version,
                              w.service_fee_sats, w.network_fee_sats, w.service_fee_cap_gbp_minor,
                              w.fee_rate_gbp_minor_per_btc})) {
        return unexpected(invalid_signing_request());
    }

    Lines text;
    // A bare tag line without '=', for example "OMBREVALE-BITCOIN-SIGNET-WITHDRAWAL-v1" for the
    // word "ombrevale-signet".
    text.line("OMBREVALE-BITCOIN-" + std::string(network->tag) + "-WITHDRAWAL-v1")
        .line("protocol", w.protocol_version)
        .line("network", w.network)
        .line("sender", w.sender_wallet_id)
        .line("recipient", w.recipient)
        .line("amount_sats", w.amount_sats)
        .line("fee_bps", w.fee_bps)
        .line("payment_intent", w.payment_intent_id)
        .line("nonce", w.nonce)
        .line("issued_at", w.issued_at)
        .line("expires_at", w.expires_at)
        .line("quote_id", w.quote_id)
        .line("tier_id", w.tier_id)
        .line("policy_version", w.policy_version)
        .line("service_fee_sats", w.service_fee_sats)
        .line("network_fee_sats", w.network_fee_sats)
        .line("service_fee_cap_gbp_minor", w.service_fee_cap_gbp_minor)
        .line("fee_rate_gbp_minor_per_btc", w.fee_rate_gbp_minor_per_btc);
    return text.take();
}

std::string intent_digest(std::string_view intent_text) {
    // Hashes the text's bytes exactly, so any change to a value or to the line order yields a
    // different digest.
    return encoding::hex_lower(crypto::sha256(intent_text));
}

Result<std::string> sign_transaction_intent(const crypto::Ed25519KeyPair& transaction_key,
                                            const TransactionIntent& intent) {
    // A refused intent returns its error here, before anything is signed.
    OV_TRY(const std::string text, transaction_intent_text(intent));
    return sign_text(transaction_key, text);
}

Result<std::string> sign_withdrawal_intent(const crypto::Ed25519KeyPair& transaction_key,
                                           const BitcoinWithdrawalIntent& intent) {
    OV_TRY(const std::string text, withdrawal_intent_text(intent));
    return sign_text(transaction_key, text);
}

}  // namespace ombrevale::btc
