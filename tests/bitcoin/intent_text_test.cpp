/*
 * Checks the signing text built from transaction and withdrawal intents, its hex digest and its
 * Ed25519 signature under a fixed test key. Fixture builders return intents that must be accepted,
 * and the golden tests compare their output byte for byte. The table-driven tests edit one or two
 * members of a fresh fixture and expect the text builder and the signer to accept or refuse
 * together, with refusals carrying InvalidSigningRequest. The last tests check that signatures
 * repeat and verify over the text itself, and they pin the two decimal predicates.
 */
#include "bitcoin/intent_text.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "primitives/bytes.h"
#include "primitives/encoding/base64.h"

namespace ombrevale::btc {
namespace {

// Returns the transaction intent that kTransactionText17 describes. The exemption members stay
// unset, which is why its text has 17 lines. Every boundary case starts from a fresh copy and
// changes only what it names, so any refusal comes from that edit.
TransactionIntent transaction() {
    TransactionIntent t;
    t.protocol_version = 1;
    t.network = "ombrevale-test";
    t.sender_wallet_id = "wallet-7f3a";
    t.recipient = "umbra1qexample";
    t.amount_sats = "1000";
    t.fee_bps = 25;
    t.service_fee_sats = "25";
    t.fee_rate_gbp_minor_per_btc = "5234100";
    t.tier_id = "standard";
    t.completion_delay_seconds = 86400;
    t.timing_text = "Within 24 hours";
    t.internal_fee_enabled = true;
    t.fee_policy_version = "3";
    t.payment_intent_id = "pi_0192";
    t.nonce = "n-5a1c";
    t.issued_at = "2026-03-01T10:00:00Z";
    t.expires_at = "2026-03-01T10:10:00Z";
    return t;
}

// Sets the revision and the flag together, as the boundary cases require. A flag of false still
// counts as present, so the text gains both lines, with fee_exempt=false.
TransactionIntent exempt_transaction() {
    TransactionIntent t = transaction();
    t.fee_exemption_revision = "3";
    t.fee_exempt = false;
    return t;
}

// Returns the withdrawal intent behind kWithdrawalText18: a signet network with a tb1 address that
// matches it, and a fee_bps inside the 1 to 1000 range the withdrawal cases accept.
BitcoinWithdrawalIntent withdrawal() {
    BitcoinWithdrawalIntent w;
    w.protocol_version = 1;
    w.network = "ombrevale-signet";
    w.sender_wallet_id = "wallet-7f3a";
    w.recipient = "tb1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5r7fxez";
    w.amount_sats = "250000";
    w.fee_bps = 50;
    w.payment_intent_id = "pi_0193";
    w.nonce = "n-77e0";
    w.issued_at = "2026-03-01T10:00:00Z";
    w.expires_at = "2026-03-01T10:10:00Z";
    w.quote_id = "q-31";
    w.tier_id = "express";
    w.policy_version = "4";
    w.service_fee_sats = "1250";
    w.network_fee_sats = "420";
    w.service_fee_cap_gbp_minor = "500";
    w.fee_rate_gbp_minor_per_btc = "5234100";
    return w;
}

// Golden texts, digests and signatures (seed 0x07 * 32), computed
// independently of this code.
constexpr std::string_view kTransactionText17 =
    "protocol=1\n"
    "network=ombrevale-test\n"
    "sender=wallet-7f3a\n"
    "recipient=umbra1qexample\n"
    "amount_sats=1000\n"
    "fee_bps=25\n"
    "service_fee_sats=25\n"
    "fee_rate_gbp_minor_per_btc=5234100\n"
    "tier_id=standard\n"
    "completion_delay_seconds=86400\n"
    "timing_text=Within 24 hours\n"
    "internal_fee_enabled=true\n"
    "fee_policy_version=3\n"
    "payment_intent=pi_0192\n"
    "nonce=n-5a1c\n"
    "issued_at=2026-03-01T10:00:00Z\n"
    "expires_at=2026-03-01T10:10:00Z";

// Same as the 17-line text, with fee_exemption_revision and fee_exempt inserted right after
// fee_bps and ahead of service_fee_sats.
constexpr std::string_view kTransactionText19 =
    "protocol=1\n"
    "network=ombrevale-test\n"
    "sender=wallet-7f3a\n"
    "recipient=umbra1qexample\n"
    "amount_sats=1000\n"
    "fee_bps=25\n"
    "fee_exemption_revision=3\n"
    "fee_exempt=false\n"
    "service_fee_sats=25\n"
    "fee_rate_gbp_minor_per_btc=5234100\n"
    "tier_id=standard\n"
    "completion_delay_seconds=86400\n"
    "timing_text=Within 24 hours\n"
    "internal_fee_enabled=true\n"
    "fee_policy_version=3\n"
    "payment_intent=pi_0192\n"
    "nonce=n-5a1c\n"
    "issued_at=2026-03-01T10:00:00Z\n"
    "expires_at=2026-03-01T10:10:00Z";

// Unlike the transaction text, this one opens with a tag line naming the network in capitals. It
// puts the payment intent, nonce and times before the quote and fee members. Neither golden text
// ends in a line break.
constexpr std::string_view kWithdrawalText18 =
    "OMBREVALE-BITCOIN-SIGNET-WITHDRAWAL-v1\n"
    "protocol=1\n"
    "network=ombrevale-signet\n"
    "sender=wallet-7f3a\n"
    "recipient=tb1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5r7fxez\n"
    "amount_sats=250000\n"
    "fee_bps=50\n"
    "payment_intent=pi_0193\n"
    "nonce=n-77e0\n"
    "issued_at=2026-03-01T10:00:00Z\n"
    "expires_at=2026-03-01T10:10:00Z\n"
    "quote_id=q-31\n"
    "tier_id=express\n"
    "policy_version=4\n"
    "service_fee_sats=1250\n"
    "network_fee_sats=420\n"
    "service_fee_cap_gbp_minor=500\n"
    "fee_rate_gbp_minor_per_btc=5234100";

// Rebuilds the same key on each call, so the golden signatures and the ones the tests make come
// from one key.
crypto::Ed25519KeyPair test_key() {
    // An immediately invoked lambda lets the filled seed be const.
    const std::array<std::uint8_t, 32> seed = [] {
        std::array<std::uint8_t, 32> s{};
        s.fill(0x07);
        return s;
    }();
    return crypto::Ed25519KeyPair::from_seed(seed);
}

// The digest and the signature are checked on top of the text, so a change to any of the three
// breaks this test.
TEST(IntentText, TransactionWithoutExemptionHas17Lines) {
    const auto text = transaction_intent_text(transaction());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, kTransactionText17);
    EXPECT_EQ(intent_digest(*text),
              "d22e20913c5b79d147fe5fec5ad750984cbdbf943675573c377437a5fde68a07");
    // The signer is handed the intent, not the text, so a match also shows that it builds and
    // signs exactly the golden text.
    EXPECT_EQ(*sign_transaction_intent(test_key(), transaction()),
              "fisIO7Y5EwcS5oIeAuhzzC5dVzB0hIrR6GFaLSAHS1CRAo1eLsshjlYI9S9z4mD4gRHRrK7butQgCUem6UtB"
              "CQ==");
}

// Covers the 19-line form. The digest and signature differ from the 17-line case only through the
// two inserted lines.
TEST(IntentText, TransactionWithExemptionHas19LinesAfterTheFeeRate) {
    const auto text = transaction_intent_text(exempt_transaction());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, kTransactionText19);
    EXPECT_EQ(intent_digest(*text),
              "f752d267b34bb7468c00a37a48a517d42758d6ad88aa9b2b39b761775f151e72");
    EXPECT_EQ(*sign_transaction_intent(test_key(), exempt_transaction()),
              "W8iMQmRZEd/YzK0+D1V2KVdRrE5SWswrsX06+qkMnoVuayWfedaCbIvysEruWY0Vg5wLjRXytXhSB7M1Wext"
              "Ag==");
}

// The withdrawal text, tag line included, is what the signature covers.
TEST(IntentText, WithdrawalHas18LinesUnderItsTag) {
    const auto text = withdrawal_intent_text(withdrawal());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, kWithdrawalText18);
    EXPECT_EQ(intent_digest(*text),
              "c0f8409ebe684a8765b49c6028ba6172a96b7d99c47171213bd04371fb94ab69");
    EXPECT_EQ(*sign_withdrawal_intent(test_key(), withdrawal()),
              "kMFn59q09+3cpnxoBM3iV/J+1SOi+gnTAmu2Vfpa32rPN2JnxVLfznSYyzfZChFkLDV4bX+VJADaSsewu0//"
              "DA==");
}

// Each network is paired with an address of its own family: test base58 for signet, bcrt1 for
// regtest and bc1 for mainnet. This way only the network decides the tag.
TEST(IntentText, WithdrawalTagFollowsTheNetwork) {
    const struct {
        const char* network;
        const char* recipient;
        const char* first_line;
    } cases[] = {
        {"ombrevale-signet", "mfcHP2WMCVLsVZA8yrovmhMgxNFW9r98xw",
         "OMBREVALE-BITCOIN-SIGNET-WITHDRAWAL-v1"},
        {"ombrevale-regtest", "bcrt1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5phstwt",
         "OMBREVALE-BITCOIN-REGTEST-WITHDRAWAL-v1"},
        {"ombrevale-mainnet", "bc1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5fcj4z3",
         "OMBREVALE-BITCOIN-MAINNET-WITHDRAWAL-v1"},
    };
    for (const auto& c : cases) {
        BitcoinWithdrawalIntent w = withdrawal();
        w.network = c.network;
        w.recipient = c.recipient;
        const auto text = withdrawal_intent_text(w);
        ASSERT_TRUE(text.has_value()) << c.network;
        // find returns npos when there is no line break, and substr then takes the whole text, so
        // a text without one still fails the comparison.
        EXPECT_EQ(text->substr(0, text->find('\n')), c.first_line);
        // Requiring a line break on both sides makes this match a whole network line rather than a
        // prefix of another value.
        EXPECT_NE(text->find(std::string("\nnetwork=") + c.network + "\n"), std::string::npos);
    }
}

// One edit applied to a fresh transaction fixture; accepted means both the text builder and the
// signer must succeed.
struct TransactionCase {
    const char* name;
    std::function<void(TransactionIntent&)> edit;
    bool accepted;
};

// Probes each rule from both sides. The protocol must be 1, the network must equal the fixture's
// exactly, and fee_bps runs 0 to 10000. The tier and timing text are non-empty and at most 120
// bytes, and the delay is at most 30 days, 2592000 being 30 times 86400. Amounts, policy versions
// and fee rates must be positive canonical decimals; a service fee may be 0 but still takes no
// leading zero.
TEST(IntentText, TransactionChecksAtTheirBoundaries) {
    const std::string three_byte_char = "\xe2\x82\xac";  // U+20AC, 3 bytes
    // Concatenates n copies of s, used to build multi-byte text of a known byte length.
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    // 40 three-byte characters make 120 bytes and 41 make 123, so the UTF-8 cases sit on either
    // side of the 120-byte limit. An amount of 40 digits is accepted, so amounts are not held to a
    // 64-bit range here.
    const TransactionCase cases[] = {
        {"protocol 2", [](auto& t) { t.protocol_version = 2; }, false},
        {"protocol 0", [](auto& t) { t.protocol_version = 0; }, false},
        {"signet network", [](auto& t) { t.network = "ombrevale-signet"; }, false},
        {"network in capitals", [](auto& t) { t.network = "Ombrevale-test"; }, false},
        {"network with a space", [](auto& t) { t.network = "ombrevale-test "; }, false},
        {"fee 0 bps", [](auto& t) { t.fee_bps = 0; }, true},
        {"fee 10000 bps", [](auto& t) { t.fee_bps = 10000; }, true},
        {"fee 10001 bps", [](auto& t) { t.fee_bps = 10001; }, false},
        {"tier of 120 bytes", [](auto& t) { t.tier_id = std::string(120, 't'); }, true},
        {"tier of 121 bytes", [](auto& t) { t.tier_id = std::string(121, 't'); }, false},
        {"empty tier", [](auto& t) { t.tier_id = ""; }, false},
        {"tier of 40 three-byte characters",
         [&](auto& t) { t.tier_id = repeat(three_byte_char, 40); }, true},
        {"tier of 41 three-byte characters",
         [&](auto& t) { t.tier_id = repeat(three_byte_char, 41); }, false},
        {"delay of 30 days", [](auto& t) { t.completion_delay_seconds = 2592000; }, true},
        {"delay a second longer", [](auto& t) { t.completion_delay_seconds = 2592001; }, false},
        {"delay at the u32 limit", [](auto& t) { t.completion_delay_seconds = 4294967295u; },
         false},
        {"timing of 120 bytes", [](auto& t) { t.timing_text = std::string(120, 'x'); }, true},
        {"timing of 121 bytes", [](auto& t) { t.timing_text = std::string(121, 'x'); }, false},
        {"empty timing", [](auto& t) { t.timing_text = ""; }, false},
        {"timing of 41 three-byte characters",
         [&](auto& t) { t.timing_text = repeat(three_byte_char, 41); }, false},
        {"service fee 0", [](auto& t) { t.service_fee_sats = "0"; }, true},
        {"service fee 00", [](auto& t) { t.service_fee_sats = "00"; }, false},
        {"service fee 01", [](auto& t) { t.service_fee_sats = "01"; }, false},
        {"empty service fee", [](auto& t) { t.service_fee_sats = ""; }, false},
        {"service fee with a space", [](auto& t) { t.service_fee_sats = " 1"; }, false},
        {"service fee with a sign", [](auto& t) { t.service_fee_sats = "+1"; }, false},
        {"amount 0", [](auto& t) { t.amount_sats = "0"; }, false},
        {"amount of 40 digits", [](auto& t) { t.amount_sats = "1" + std::string(39, '0'); }, true},
        {"amount with a leading zero", [](auto& t) { t.amount_sats = "01000"; }, false},
        {"amount -1", [](auto& t) { t.amount_sats = "-1"; }, false},
        {"amount with a fraction", [](auto& t) { t.amount_sats = "1.5"; }, false},
        {"policy version 0", [](auto& t) { t.fee_policy_version = "0"; }, false},
        {"empty policy version", [](auto& t) { t.fee_policy_version = ""; }, false},
        {"fee rate 0", [](auto& t) { t.fee_rate_gbp_minor_per_btc = "0"; }, false},
        {"fee rate with a letter", [](auto& t) { t.fee_rate_gbp_minor_per_btc = "5e6"; }, false},
        {"revision without flag", [](auto& t) { t.fee_exemption_revision = "3"; }, false},
        {"flag without revision", [](auto& t) { t.fee_exempt = true; }, false},
        {"both exemption members",
         [](auto& t) {
             // With both exemption members present, the intent is accepted even when the flag is
             // true.
             t.fee_exemption_revision = "3";
             t.fee_exempt = true;
         },
         true},
        {"revision 0",
         [](auto& t) {
             // A revision of "0" is refused even with the flag set, like a policy version of "0".
             t.fee_exemption_revision = "0";
             t.fee_exempt = true;
         },
         false},
        {"empty revision",
         [](auto& t) {
             // An empty revision is refused the same way, so a present revision must also be a
             // positive decimal.
             t.fee_exemption_revision = "";
             t.fee_exempt = true;
         },
         false},
        // Members copied unexamined may hold anything but a line break.
        {"empty sender, recipient and nonce",
         [](auto& t) {
             // Clearing these three still yields an accepted intent, so none of them is required
             // to be non-empty.
             t.sender_wallet_id = "";
             t.recipient = "";
             t.nonce = "";
         },
         true},
        {"values holding = and spaces",
         [](auto& t) {
             // An equals sign or spaces inside a value are allowed; only line breaks could make
             // the text read as different key lines.
             t.nonce = "a=b c";
             t.recipient = " x ";
         },
         true},
        {"line feed in the nonce", [](auto& t) { t.nonce = "n\nfee_bps=0"; }, false},
        {"carriage return in the nonce", [](auto& t) { t.nonce = "n\r"; }, false},
        {"line feed in the sender", [](auto& t) { t.sender_wallet_id = "w\n"; }, false},
        {"line feed in the recipient", [](auto& t) { t.recipient = "\nr"; }, false},
        {"line feed in the payment intent", [](auto& t) { t.payment_intent_id = "p\n"; }, false},
        {"line feed in the issue time", [](auto& t) { t.issued_at = "\n"; }, false},
        {"line feed in the expiry", [](auto& t) { t.expires_at = "e\n"; }, false},
        {"line feed in the tier", [](auto& t) { t.tier_id = "a\nb"; }, false},
        {"carriage return in the timing", [](auto& t) { t.timing_text = "a\rb"; }, false},
    };
    // Every case runs against a fresh fixture, so edits never leak from one case into the next.
    for (const auto& c : cases) {
        TransactionIntent t = transaction();
        c.edit(t);
        const auto text = transaction_intent_text(t);
        EXPECT_EQ(text.has_value(), c.accepted) << c.name;
        // The signer must reach the same verdict as the text builder on every case.
        const auto signature = sign_transaction_intent(test_key(), t);
        EXPECT_EQ(signature.has_value(), c.accepted) << c.name;
        // Refusals must carry ErrorKind::InvalidSigningRequest from both calls. The ASSERTs stop
        // the test before error() is read on a result that holds a value.
        if (!c.accepted) {
            ASSERT_FALSE(text.has_value());
            EXPECT_EQ(text.error().kind(), ErrorKind::InvalidSigningRequest) << c.name;
            ASSERT_FALSE(signature.has_value());
            EXPECT_EQ(signature.error().kind(), ErrorKind::InvalidSigningRequest) << c.name;
        } else {
            // Lines are joined, not terminated, so an accepted text never ends in a line break.
            EXPECT_EQ(text->back() == '\n', false) << c.name;
        }
    }
}

// Same shape as TransactionCase, applied to a fresh withdrawal fixture.
struct WithdrawalCase {
    const char* name;
    std::function<void(BitcoinWithdrawalIntent&)> edit;
    bool accepted;
};

// Sets the network and recipient together, since each address is judged against the network it is
// paired with. The lambda captures pointers to string literals, which live for the whole program.
WithdrawalCase on(const char* name, const char* network, const char* recipient, bool accepted) {
    return {name,
            [network, recipient](BitcoinWithdrawalIntent& w) {
                w.network = network;
                w.recipient = recipient;
            },
            accepted};
}

// The network must be one of the three withdrawal networks, spelled exactly, and each accepts only
// its own address families: test base58 is shared by signet and regtest, and tb1 is refused under
// regtest. Only witness versions 0 and 1 of the right length pass, in lower-case bech32 with no
// stray spaces and a valid checksum. fee_bps runs 1 to 1000, and the amount is a positive
// canonical decimal.
TEST(IntentText, WithdrawalChecksAtTheirBoundaries) {
    constexpr const char* kTestP2pkh = "mfcHP2WMCVLsVZA8yrovmhMgxNFW9r98xw";
    constexpr const char* kTestP2sh = "2MsLZ5FqqYpjM1Q1W4X81zMVZTF9gdbhVwd";
    constexpr const char* kMainP2pkh = "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu";
    constexpr const char* kTbP2wpkh = "tb1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5r7fxez";
    constexpr const char* kBcrtP2wpkh = "bcrt1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5phstwt";
    constexpr const char* kBcP2wpkh = "bc1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5fcj4z3";
    constexpr const char* kTbP2wsh =
        "tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7";
    constexpr const char* kTbP2tr =
        "tb1pqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5z5tpwxqergd3c8g7rusqe7ea7u";
    constexpr const char* kBcP2tr =
        "bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqzk5jj0";
    // Witness version 2, which the cases expect to be refused.
    constexpr const char* kTbV2 = "tb1zqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5z5tpwxqergd3c8g7rusq3rqjsh";
    // Witness version 1 with a 20-byte program, which the cases expect to be refused.
    constexpr const char* kTbV1Short = "tb1pqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5auwp3t";
    const WithdrawalCase cases[] = {
        {"transaction network", [](auto& w) { w.network = "ombrevale-test"; }, false},
        {"network in capitals", [](auto& w) { w.network = "OMBREVALE-SIGNET"; }, false},
        {"bare network name", [](auto& w) { w.network = "signet"; }, false},
        on("mainnet address under signet", "ombrevale-signet", kBcP2wpkh, false),
        on("tb address under regtest", "ombrevale-regtest", kTbP2wpkh, false),
        on("bcrt address under regtest", "ombrevale-regtest", kBcrtP2wpkh, true),
        on("bcrt address under signet", "ombrevale-signet", kBcrtP2wpkh, false),
        on("test base58 under signet", "ombrevale-signet", kTestP2pkh, true),
        on("test base58 under regtest", "ombrevale-regtest", kTestP2pkh, true),
        on("test P2SH under regtest", "ombrevale-regtest", kTestP2sh, true),
        on("test base58 under mainnet", "ombrevale-mainnet", kTestP2pkh, false),
        on("main base58 under mainnet", "ombrevale-mainnet", kMainP2pkh, true),
        on("main base58 under signet", "ombrevale-signet", kMainP2pkh, false),
        on("P2WSH", "ombrevale-signet", kTbP2wsh, true),
        on("P2TR", "ombrevale-signet", kTbP2tr, true),
        on("mainnet P2TR", "ombrevale-mainnet", kBcP2tr, true),
        on("witness version 2", "ombrevale-signet", kTbV2, false),
        on("witness version 1 of 20 bytes", "ombrevale-signet", kTbV1Short, false),
        on("upper-case bech32", "ombrevale-mainnet", "BC1QQYPQXPQ9QCRSSZG2PVXQ6RS0ZQG3YYC5FCJ4Z3",
           false),
        on("address with a space", "ombrevale-signet",
           " tb1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5r7fxez", false),
        on("bad checksum", "ombrevale-signet", "tb1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5r7fxey", false),
        on("not an address", "ombrevale-signet", "umbra1qexample", false),
        {"protocol 2", [](auto& w) { w.protocol_version = 2; }, false},
        {"fee 0 bps", [](auto& w) { w.fee_bps = 0; }, false},
        {"fee 1 bps", [](auto& w) { w.fee_bps = 1; }, true},
        {"fee 1000 bps", [](auto& w) { w.fee_bps = 1000; }, true},
        {"fee 1001 bps", [](auto& w) { w.fee_bps = 1001; }, false},
        {"amount 0", [](auto& w) { w.amount_sats = "0"; }, false},
        {"amount with a leading zero", [](auto& w) { w.amount_sats = "0250000"; }, false},
        // The members copied unexamined.
        {"free-form fees",
         [](auto& w) {
             w.service_fee_sats = "not a number";
             w.network_fee_sats = "";
         },
         true},
        {"line feed in the nonce", [](auto& w) { w.nonce = "n\nquote_id=x"; }, false},
        {"line feed in the sender", [](auto& w) { w.sender_wallet_id = "\n"; }, false},
        {"carriage return in the quote", [](auto& w) { w.quote_id = "q\r"; }, false},
        {"line feed in the fee rate", [](auto& w) { w.fee_rate_gbp_minor_per_btc = "1\n"; }, false},
        {"line feed in the fee cap", [](auto& w) { w.service_fee_cap_gbp_minor = "\n1"; }, false},
        {"line feed in the policy version", [](auto& w) { w.policy_version = "4\n"; }, false},
        {"line feed in the network fee", [](auto& w) { w.network_fee_sats = "4\n"; }, false},
        {"line feed in the expiry", [](auto& w) { w.expires_at = "\n"; }, false},
    };
    // Fresh fixture per case. Text and signature must agree, and any refusal from the text builder
    // must be InvalidSigningRequest.
    for (const auto& c : cases) {
        BitcoinWithdrawalIntent w = withdrawal();
        c.edit(w);
        const auto text = withdrawal_intent_text(w);
        EXPECT_EQ(text.has_value(), c.accepted) << c.name;
        EXPECT_EQ(sign_withdrawal_intent(test_key(), w).has_value(), c.accepted) << c.name;
        if (!text) {
            EXPECT_EQ(text.error().kind(), ErrorKind::InvalidSigningRequest) << c.name;
        }
    }
}

// A reader that splits the signed text on any of these would see a value
// end a line, so none may stand in a copied member; look-alike characters
// whose UTF-8 shares leading bytes with them stay allowed.
TEST(IntentText, CopiedMembersHoldNoLineBreakOfAnyReader) {
    // U+0084 and U+2027 sit one code point below NEL and LS, and U+00A0 shares NEL's lead byte. A
    // check on lead bytes or nearby values alone would therefore fail the accepted rows.
    const struct {
        const char* name;
        std::string character;
        bool line_break;
    } cases[] = {
        {"LF", "\n", true},
        {"CR", "\r", true},
        {"VT", "\v", true},
        {"FF", "\f", true},
        {"NEL U+0085", "\xc2\x85", true},
        {"LS U+2028", "\xe2\x80\xa8", true},
        {"PS U+2029", "\xe2\x80\xa9", true},
        {"tab", "\t", false},
        {"U+0084", "\xc2\x84", false},
        {"no-break space U+00A0", "\xc2\xa0", false},
        {"U+2027", "\xe2\x80\xa7", false},
        {"narrow no-break space U+202F", "\xe2\x80\xaf", false},
    };
    for (const auto& c : cases) {
        // If a reader split at the character, the value would end there and a forged fee_bps=0
        // line would follow.
        const std::string forged = "n" + c.character + "fee_bps=0";
        // The nonce and recipient are copied unexamined, and the timing text is also
        // length-checked, though the forged value stays well under 120 bytes. The expiry gets the
        // bare character, so an accepted look-alike shows that no other check refused it.
        const std::function<void(TransactionIntent&)> transaction_edits[] = {
            [&](TransactionIntent& t) { t.nonce = forged; },
            [&](TransactionIntent& t) { t.recipient = forged; },
            [&](TransactionIntent& t) { t.timing_text = forged; },
            [&](TransactionIntent& t) { t.expires_at = c.character; },
        };
        for (const auto& edit : transaction_edits) {
            TransactionIntent t = transaction();
            edit(t);
            EXPECT_EQ(transaction_intent_text(t).has_value(), !c.line_break) << c.name;
            EXPECT_EQ(sign_transaction_intent(test_key(), t).has_value(), !c.line_break) << c.name;
        }
        // In the withdrawal intent the fee rate is one of the members copied unexamined, so it
        // takes the bare character as well.
        const std::function<void(BitcoinWithdrawalIntent&)> withdrawal_edits[] = {
            [&](BitcoinWithdrawalIntent& w) { w.nonce = forged; },
            [&](BitcoinWithdrawalIntent& w) { w.quote_id = forged; },
            [&](BitcoinWithdrawalIntent& w) { w.fee_rate_gbp_minor_per_btc = c.character; },
        };
        for (const auto& edit : withdrawal_edits) {
            BitcoinWithdrawalIntent w = withdrawal();
            edit(w);
            EXPECT_EQ(withdrawal_intent_text(w).has_value(), !c.line_break) << c.name;
            EXPECT_EQ(sign_withdrawal_intent(test_key(), w).has_value(), !c.line_break) << c.name;
        }
    }
}

// The same intent and key, signed twice, must give the same Base64 text.
TEST(IntentText, SignaturesAreDeterministicAndVerify) {
    const auto key = test_key();
    const auto first = sign_withdrawal_intent(key, withdrawal());
    const auto second = sign_withdrawal_intent(key, withdrawal());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, *second);
    // 64 signature bytes take 22 Base64 groups of four characters, 88 in all with padding.
    EXPECT_EQ(first->size(), 88u);
    const auto signature = encoding::base64_decode(*first);
    ASSERT_TRUE(signature.has_value());
    // Verification runs over the raw golden text, so the signature covers the text itself and not
    // its digest.
    EXPECT_TRUE(
        crypto::ed25519_verify_plain(key.public_key(), bytes_of(kWithdrawalText18), *signature));
}

// Canonical means ASCII digits with no sign, space, point, exponent or leading zero, with "0"
// alone as the only text that may start with 0. Positive means canonical and not "0". The 40-digit
// row shows that length alone fails neither check.
TEST(DecimalText, CanonicalAndPositive) {
    const struct {
        const char* text;
        bool canonical;
        bool positive;
    } cases[] = {
        {"0", true, false},    {"1", true, true},
        {"10", true, true},    {"1234567890123456789012345678901234567890", true, true},
        {"00", false, false},  {"01", false, false},
        {"", false, false},    {" 1", false, false},
        {"1 ", false, false},  {"+1", false, false},
        {"-1", false, false},  {"1.0", false, false},
        {"1e3", false, false}, {"\xd9\xa1", false, false},  // Arabic-Indic digit one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_canonical_decimal(c.text), c.canonical) << c.text;
        EXPECT_EQ(is_positive_decimal(c.text), c.positive) << c.text;
    }
}

}  // namespace
}  // namespace ombrevale::btc
