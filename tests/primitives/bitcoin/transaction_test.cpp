/*
 * Tests transaction parsing and serialization against published BIP143 and BIP174 data. Legacy and
 * segwit forms must parse to the expected fields and serialize back to identical bytes.
 * WitnessMode::Forbid must write and read only the legacy form, and txid must reproduce the ids
 * that spending transactions cite. Malformed encodings must be refused with a specific WireError.
 */
#include "primitives/bitcoin/transaction.h"

#include <gtest/gtest.h>

#include "primitives/bitcoin/bip143_vector.h"
#include "primitives/encoding/hex.h"
#include "support/vectors.h"

namespace ombrevale::btc {
namespace {

using testing::unhex;

TEST(Transaction, ParsesTheLegacyFormFieldByField) {
    const auto example = testing::load_bip143_example();
    // Allow mode still accepts a legacy encoding, and has_witness at the end confirms no witness
    // was invented.
    const auto tx = parse_transaction(example.unsigned_tx, WitnessMode::Allow);
    ASSERT_TRUE(tx);
    EXPECT_EQ(tx->version, 1u);
    ASSERT_EQ(tx->inputs.size(), 2u);
    EXPECT_EQ(display_hex(tx->inputs[0].prevout.txid),
              "9f96ade4b41d5433f4eda31e1738ec2b36f6e7d1420d94a6af99801a88f7f7ff");
    EXPECT_EQ(tx->inputs[0].prevout.index, 0u);
    EXPECT_EQ(tx->inputs[0].sequence, 0xffffffeeu);
    EXPECT_EQ(tx->inputs[1].prevout.index, 1u);
    EXPECT_TRUE(tx->inputs[1].script_sig.empty());
    ASSERT_EQ(tx->outputs.size(), 2u);
    EXPECT_EQ(tx->outputs[0].amount, 112340000u);
    EXPECT_EQ(tx->outputs[1].script_pubkey,
              unhex("76a9143bde42dbee7e4dbe6a21b2d50ce2f0167faa815988ac"));
    EXPECT_EQ(tx->lock_time, 17u);
    EXPECT_FALSE(tx->has_witness());
    EXPECT_EQ(serialize_transaction(*tx, WitnessMode::Allow), example.unsigned_tx);
}

TEST(Transaction, RoundTripsTheSegwitFormAndStripsItForTheTxid) {
    const auto example = testing::load_bip143_example();
    const auto tx = parse_transaction(example.signed_tx, WitnessMode::Allow);
    ASSERT_TRUE(tx);
    // The first input keeps an empty witness while the second carries two items, so witness lists
    // are held per input even when empty.
    EXPECT_TRUE(tx->inputs[0].witness.empty());
    ASSERT_EQ(tx->inputs[1].witness.size(), 2u);
    EXPECT_EQ(tx->inputs[1].witness[1], example.input1_public_key);
    EXPECT_EQ(serialize_transaction(*tx, WitnessMode::Allow), example.signed_tx);
    // Without the witness, the signed transaction is the unsigned one plus
    // the first input's scriptSig.
    auto stripped = *tx;
    stripped.inputs[0].script_sig.clear();
    // Forbid serialization leaves out the marker, flag and witnesses, giving the form that
    // BIP143's unsigned transaction uses.
    EXPECT_EQ(serialize_transaction(stripped, WitnessMode::Forbid), example.unsigned_tx);
    // Without segwit, the marker byte 00 sits where the input count is read, so parsing ends
    // before the data does and the leftover bytes are reported.
    EXPECT_EQ(parse_transaction(example.signed_tx, WitnessMode::Forbid).error(),
              WireError::TrailingBytes);
}

TEST(Transaction, TxidsOfPublishedPreviousTransactionsMatchTheirSpenders) {
    // The BIP174 workflow spends one output of each listed previous
    // transaction (one of them segwit); their txids are the creator's inputs.
    const auto vectors = testing::load_vectors("bip174-vectors.json");
    const auto& workflow = vectors["workflow"];
    std::vector<std::string> spent;
    for (const auto& input : workflow["creator"]["inputs"].items()) {
        spent.push_back(input["txid"].str());
    }
    std::vector<std::string> computed;
    for (const auto& hex : workflow["updater"]["previous_transactions_hex"].items()) {
        const auto bytes = unhex(hex.str());
        const auto tx = parse_transaction(bytes, WitnessMode::Allow);
        ASSERT_TRUE(tx);
        // The exact round trip matters because txid is computed from the parsed structure, not
        // from these bytes.
        EXPECT_EQ(serialize_transaction(*tx, WitnessMode::Allow), bytes);
        computed.push_back(display_hex(txid(*tx)));
    }
    // Sorting makes the comparison independent of the order in which the two lists name the
    // transactions.
    std::sort(spent.begin(), spent.end());
    std::sort(computed.begin(), computed.end());
    EXPECT_EQ(computed, spent);
}

TEST(Transaction, EmptyInputListIsLegacyWhenNoFlagFollows) {
    // version, no inputs, no outputs, lock time: the same in both modes.
    const auto bytes = unhex("02000000000000000000");
    for (auto mode : {WitnessMode::Allow, WitnessMode::Forbid}) {
        const auto tx = parse_transaction(bytes, mode);
        ASSERT_TRUE(tx);
        EXPECT_TRUE(tx->inputs.empty());
        EXPECT_TRUE(tx->outputs.empty());
        EXPECT_EQ(serialize_transaction(*tx, mode), bytes);
    }
}

TEST(Transaction, RefusesMalformedEncodings) {
    const auto example = testing::load_bip143_example();
    const std::string signed_hex = encoding::hex_lower(example.signed_tx);
    // Outpoint (32-byte txid, index), empty scriptSig, sequence.
    const std::string one_input = std::string(74, '0') + "ffffffff";
    struct Case {
        const char* name;
        std::string hex;
        WireError error;
    };
    // The first ten hex digits are version and marker, so the flag is the byte replaced. The
    // empty-witness case has marker 00 and flag 01, one input, no outputs and a zero-item witness.
    // fd0001 claims 256 inputs with none following. The last case keeps the 36-byte outpoint and
    // writes a zero script length as fd0000.
    const Case cases[] = {
        {"flag 0x02", signed_hex.substr(0, 10) + "02" + signed_hex.substr(12),
         WireError::UnknownTxFlags},
        {"segwit form with empty witnesses",
         "020000000001"
         "01" +
             one_input + "00" + "00" + "00000000",
         WireError::SuperfluousWitness},
        {"trailing byte", signed_hex + "00", WireError::TrailingBytes},
        {"truncated lock time", signed_hex.substr(0, signed_hex.size() - 2), WireError::Truncated},
        {"input count past the end",
         "02000000"
         "fd0001",
         WireError::Truncated},
        {"non-canonical script length",
         "02000000"
         "01" +
             one_input.substr(0, 72) + "fd0000" + "ffffffff" + "00" + "00000000",
         WireError::NonCanonicalSize},
    };
    for (const auto& c : cases) {
        const auto tx = parse_transaction(unhex(c.hex), WitnessMode::Allow);
        ASSERT_FALSE(tx) << c.name;
        // Every case runs under Allow, so the errors come from segwit-aware parsing.
        EXPECT_EQ(tx.error(), c.error) << c.name;
    }
}

}  // namespace
}  // namespace ombrevale::btc
