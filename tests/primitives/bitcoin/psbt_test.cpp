/*
 * Tests the PSBT container against the BIP174 vector file and against PSBTs built by hand around a
 * one-input, one-output transaction. Published cases are parsed from hex and base64 and must
 * serialise back byte for byte. The workflow is replayed by copying the signers' partial
 * signatures into the updater's PSBT and comparing with the signer and combiner results. A BIP143
 * digest built from the combined PSBT is checked against its signatures, and the hand-built cases
 * fix which WireError each malformed layout yields.
 */
#include "primitives/bitcoin/psbt.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/random.h"
#include "primitives/bitcoin/bip143.h"
#include "primitives/bitcoin/hashes.h"
#include "primitives/encoding/hex.h"
#include "support/vectors.h"

namespace ombrevale::btc {
namespace {

using testing::unhex;
using testing::VectorValue;
using Bytes = std::vector<std::uint8_t>;

const VectorValue& bip174() {
    // The function-local static is loaded on the first call and shared by every test, so
    // references into it stay valid for the whole run.
    static const VectorValue vectors = testing::load_vectors("bip174-vectors.json");
    return vectors;
}

Psbt parse_hex(const std::string& hex) {
    auto psbt = Psbt::parse(unhex(hex));
    // Throwing lets helpers be used in initialisers; gtest reports the error name as a test
    // failure.
    if (!psbt)
        throw std::runtime_error(std::string("parse failed: ") + wire_error_name(psbt.error()));
    return std::move(*psbt);
}

std::string hex(std::span<const std::uint8_t> bytes) {
    return encoding::hex_lower(bytes);
}

// "m/0'/0'/4'" as child indices.
std::vector<std::uint32_t> path_of(const std::string& text) {
    std::vector<std::uint32_t> path;
    // Parsing starts at index 2 to skip "m/". A trailing ' sets bit 31, so "m/0'/0'/4'" gives
    // {0x80000000, 0x80000000, 0x80000004}. "m" alone gives an empty path.
    std::size_t at = 2;
    while (at < text.size()) {
        std::size_t end = text.find('/', at);
        if (end == std::string::npos) end = text.size();
        std::string step = text.substr(at, end - at);
        std::uint32_t hardened = 0;
        if (step.back() == '\'') {
            hardened = 0x80000000u;
            step.pop_back();
        }
        path.push_back(static_cast<std::uint32_t>(std::stoul(step)) | hardened);
        at = end + 1;
    }
    return path;
}

TEST(PsbtVectors, EveryInvalidCaseIsRefusedForItsReason) {
    // The reason each published case is invalid, in this layer's terms.
    const std::map<std::string, WireError> reasons = {
        {"Network transaction, not PSBT format", WireError::BadMagic},
        {"PSBT missing outputs", WireError::Truncated},
        {"PSBT where one input has a filled scriptSig in the unsigned tx",
         WireError::UnsignedTxNotEmpty},
        {"PSBT where inputs and outputs are provided but without an unsigned tx",
         WireError::MissingUnsignedTx},
        {"PSBT with duplicate keys in an input", WireError::DuplicateKey},
        {"PSBT with invalid global transaction typed key", WireError::BadKeyLength},
        {"PSBT with invalid input witness utxo typed key", WireError::BadKeyLength},
        {"PSBT with invalid pubkey length for input partial signature typed key",
         WireError::BadKeyLength},
        {"PSBT with invalid redeemscript typed key", WireError::BadKeyLength},
        {"PSBT with invalid witnessscript typed key", WireError::BadKeyLength},
        {"PSBT with invalid pubkey in input BIP 32 derivation paths typed key",
         WireError::BadKeyLength},
        {"PSBT with invalid non-witness utxo typed key", WireError::BadKeyLength},
        {"PSBT with invalid final scriptsig typed key", WireError::BadKeyLength},
        {"PSBT with invalid final script witness typed key", WireError::BadKeyLength},
        {"PSBT with invalid pubkey in output BIP 32 derivation paths typed key",
         WireError::BadKeyLength},
        {"PSBT with invalid input sighash type typed key", WireError::BadKeyLength},
        {"PSBT with invalid output redeemScript typed key", WireError::BadKeyLength},
        {"PSBT with invalid output witnessScript typed key", WireError::BadKeyLength},
        {"PSBT with unsigned tx serialized with witness serialization format", WireError::BadValue},
        {"PSBT with an invalid value data due to its size being not the stated size",
         WireError::BadValue},
    };
    const auto& cases = bip174()["invalid"].items();
    // Equal sizes, plus each case's name being found in the map, mean every published case has an
    // expected reason.
    ASSERT_EQ(cases.size(), reasons.size());
    for (const auto& c : cases) {
        const std::string& name = c["case"].str();
        ASSERT_EQ(reasons.count(name), 1u) << name;
        const auto from_hex = Psbt::parse(unhex(c["hex"].str()));
        ASSERT_FALSE(from_hex) << name;
        EXPECT_EQ(from_hex.error(), reasons.at(name))
            << name << ": got " << wire_error_name(from_hex.error());
        // The base64 form must fail with the same error as the hex form, so decoding does not
        // change how the bytes are judged.
        const auto from_base64 = Psbt::parse_base64(c["base64"].str());
        ASSERT_FALSE(from_base64) << name;
        EXPECT_EQ(from_base64.error(), reasons.at(name)) << name;
    }
}

TEST(PsbtVectors, EveryPublishedPsbtRoundTripsByteForByte) {
    std::vector<const VectorValue*> psbts;
    for (const char* section : {"valid", "fails_signer_checks"}) {
        // Pointers into the static vector stay valid, so collecting them here is enough.
        for (const auto& c : bip174()[section].items()) psbts.push_back(&c);
    }
    const auto& workflow = bip174()["workflow"];
    for (const char* step : {"creator", "updater", "updater_sighash_all", "signer_1", "signer_2",
                             "combiner", "finalizer"}) {
        psbts.push_back(&workflow[step]["result_psbt"]);
    }
    const auto& unknown = bip174()["combiner_unknown_kv"];
    for (const auto& input : unknown["inputs"].items()) psbts.push_back(&input);
    psbts.push_back(&unknown["result_psbt"]);

    for (const auto* c : psbts) {
        const std::string& hex_text = (*c)["hex"].str();
        const auto psbt = Psbt::parse(unhex(hex_text));
        ASSERT_TRUE(psbt) << hex_text << ": " << wire_error_name(psbt.error());
        // The exact text must come back, so the parser keeps pair order and value bytes as
        // published.
        EXPECT_EQ(hex(psbt->serialize()), hex_text);
        const auto from_base64 = Psbt::parse_base64((*c)["base64"].str());
        ASSERT_TRUE(from_base64);
        EXPECT_EQ(from_base64->serialize_base64(), (*c)["base64"].str());
    }
}

TEST(PsbtWorkflow, UpdatedPsbtExposesUtxosAndDerivations) {
    const auto& workflow = bip174()["workflow"];
    const Psbt psbt = parse_hex(workflow["updater"]["result_psbt"]["hex"].str());
    ASSERT_EQ(psbt.input_count(), 2u);
    ASSERT_EQ(psbt.output_count(), 2u);

    // Input 0 carries its previous transaction, input 1 only the spent output.
    const auto previous = psbt.non_witness_utxo(0);
    ASSERT_TRUE(previous);
    // Input 0 carries its whole previous transaction, and its txid must be the one that the
    // unsigned transaction's first input spends.
    EXPECT_EQ(txid(*previous), psbt.unsigned_tx().inputs[0].prevout.txid);
    EXPECT_FALSE(psbt.witness_utxo(0));
    EXPECT_FALSE(psbt.non_witness_utxo(1));
    const auto spent = psbt.witness_utxo(1);
    ASSERT_TRUE(spent);
    const OutPoint& outpoint = psbt.unsigned_tx().inputs[1].prevout;
    bool found = false;
    // The previous transactions are searched for the txid of input 1's outpoint, and the output at
    // its index must equal the witness UTXO. found makes a missing match fail.
    for (const auto& tx_hex : workflow["updater"]["previous_transactions_hex"].items()) {
        const auto tx = parse_transaction(unhex(tx_hex.str()), WitnessMode::Allow);
        ASSERT_TRUE(tx);
        if (txid(*tx) != outpoint.txid) continue;
        found = true;
        EXPECT_EQ(*spent, tx->outputs.at(outpoint.index));
    }
    EXPECT_TRUE(found);

    // Every listed key shows up once, with its path and the master fingerprint.
    std::map<std::string, std::vector<std::uint32_t>> expected;
    for (const auto& key : workflow["updater"]["public_keys"].items()) {
        expected[key["pubkey"].str()] = path_of(key["path"].str());
    }
    std::map<std::string, std::vector<std::uint32_t>> seen;
    auto collect = [&](const std::vector<Bip32Derivation>& records) {
        // Derivation lists come back sorted by public key. seen maps key hex to path, so the
        // comparison below needs each expected key and path exactly.
        EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                                   [](auto& a, auto& b) { return a.public_key < b.public_key; }));
        for (const auto& record : records) {
            EXPECT_EQ(hex(record.fingerprint), "d90c6a4f");
            seen[hex(record.public_key)] = record.path;
        }
    };
    for (std::size_t i = 0; i < 2; ++i) collect(psbt.input_bip32_derivations(i));
    for (std::size_t k = 0; k < 2; ++k) collect(psbt.output_bip32_derivations(k));
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(psbt.output_bip32_derivations(0).size(), 1u);

    // sighash_type is empty until the updater_sighash_all step adds it to both inputs.
    EXPECT_FALSE(psbt.sighash_type(0));
    const Psbt with_sighash =
        parse_hex(workflow["updater_sighash_all"]["result_psbt"]["hex"].str());
    EXPECT_EQ(with_sighash.sighash_type(0), kSighashAll);
    EXPECT_EQ(with_sighash.sighash_type(1), kSighashAll);
}

TEST(PsbtWorkflow, AddingTheSignersSignaturesGivesTheirPsbtsAndTheCombinersPairs) {
    const auto& workflow = bip174()["workflow"];
    const Psbt updated = parse_hex(workflow["updater_sighash_all"]["result_psbt"]["hex"].str());
    Psbt combined = updated;
    for (const char* signer : {"signer_1", "signer_2"}) {
        const Psbt signed_psbt = parse_hex(workflow[signer]["result_psbt"]["hex"].str());
        // rebuilt starts again from the updated PSBT for each signer, so it should equal that
        // signer's own result, while combined collects both signers' signatures.
        Psbt rebuilt = updated;
        for (std::size_t i = 0; i < signed_psbt.input_count(); ++i) {
            const auto signatures = signed_psbt.partial_signatures(i);
            EXPECT_EQ(signatures.size(), 1u);
            for (const auto& sig : signatures) {
                rebuilt.set_partial_signature(i, sig.public_key, sig.signature);
                combined.set_partial_signature(i, sig.public_key, sig.signature);
            }
        }
        // The bytes match only if set_partial_signature places each new pair where the signer's
        // PSBT has it.
        EXPECT_EQ(hex(rebuilt.serialize()), workflow[signer]["result_psbt"]["hex"].str()) << signer;
    }
    // The published combiner keeps its inputs' order rather than key order,
    // so compare the pairs of each map, not the bytes.
    const Psbt combiner = parse_hex(workflow["combiner"]["result_psbt"]["hex"].str());
    // The map is taken by value, so sorting changes only this copy.
    auto sorted = [](PsbtMap map) {
        std::sort(map.begin(), map.end(), [](auto& a, auto& b) { return a.key < b.key; });
        return map;
    };
    for (std::size_t i = 0; i < combiner.input_count(); ++i) {
        EXPECT_EQ(sorted(combined.input_map(i)), sorted(combiner.input_map(i))) << i;
    }
}

TEST(PsbtWorkflow, SegwitInputSignaturesVerifyUnderBip143) {
    // Input 1 is P2SH-P2WSH; its scriptCode is the witness script.
    const auto& workflow = bip174()["workflow"];
    const Psbt psbt = parse_hex(workflow["combiner"]["result_psbt"]["hex"].str());
    const auto& tx = psbt.unsigned_tx();
    const auto spent = psbt.witness_utxo(1);
    ASSERT_TRUE(spent);
    const auto& map = psbt.input_map(1);
    const auto witness_script =
        std::find_if(map.begin(), map.end(), [](auto& e) { return e.key == Bytes{0x05}; });
    ASSERT_NE(witness_script, map.end());
    // The preimage for input 1 uses the witness script as scriptCode and the amount of the spent
    // output, and double SHA-256 gives the signed digest.
    const auto preimage =
        bip143_preimage_all(tx, bip143_hashes(tx), 1, witness_script->value, spent->amount);
    ASSERT_TRUE(preimage);
    const Hash256 digest = double_sha256(*preimage);

    OsRandom random;
    const Secp256k1Context ctx(random);
    const auto signatures = psbt.partial_signatures(1);
    ASSERT_EQ(signatures.size(), 2u);
    for (const auto& sig : signatures) {
        // The last signature byte is the sighash type. The span drops it to leave the DER part
        // that ecdsa_verify_der takes.
        ASSERT_EQ(sig.signature.back(), kSighashAll);
        const std::span<const std::uint8_t> der(sig.signature.data(), sig.signature.size() - 1);
        EXPECT_TRUE(ecdsa_verify_der(ctx, digest, der, sig.public_key)) << hex(sig.public_key);
    }
}

TEST(PsbtUnknownPairs, AreKeptInTheirMaps) {
    const auto& unknown = bip174()["combiner_unknown_kv"];
    const Psbt result = parse_hex(unknown["result_psbt"]["hex"].str());
    for (const auto& input : unknown["inputs"].items()) {
        const Psbt part = parse_hex(input["hex"].str());
        auto contains = [](const PsbtMap& whole, const PsbtMap& piece) {
            // Containment is checked entry by entry with no regard to order, so the result may add
            // pairs from other inputs.
            return std::all_of(piece.begin(), piece.end(), [&](const PsbtEntry& entry) {
                return std::find(whole.begin(), whole.end(), entry) != whole.end();
            });
        };
        EXPECT_TRUE(contains(result.global_map(), part.global_map()));
        EXPECT_TRUE(contains(result.input_map(0), part.input_map(0)));
        EXPECT_TRUE(contains(result.output_map(0), part.output_map(0)));
        EXPECT_EQ(part.global_map().size(), 2u);  // unsigned tx + one unknown pair
    }
}

// Hand-built PSBTs around a one-input, one-output transaction.
struct Pair {
    std::string key;
    std::string value;
};

Bytes one_in_one_out_tx() {
    Transaction tx;
    tx.inputs.push_back(TxIn{});
    tx.inputs[0].prevout.txid.fill(0x11);
    // The single output pays 1000 to the script bytes 00 14 followed by twenty 0xaa bytes. The
    // transaction is serialised without witness data, as the global unsigned transaction must be.
    tx.outputs.push_back(TxOut{1000, unhex("0014" + std::string(40, 'a'))});
    return serialize_transaction(tx, WitnessMode::Forbid);
}

// Writes the magic, then the global map with the unsigned transaction first, then one input map
// and one output map, to match the transaction's one input and one output. Each key and each value
// is written with write_sized_bytes. tail is appended raw after the last map.
Bytes build(const std::vector<Pair>& global, const std::vector<Pair>& input,
            const std::vector<Pair>& output, const std::string& tail = "") {
    // The magic prefix the parser checks; changing its last byte gives BadMagic above.
    Bytes out = unhex("70736274ff");
    auto map = [&](const std::vector<Pair>& pairs) {
        for (const auto& pair : pairs) {
            write_sized_bytes(out, unhex(pair.key));
            write_sized_bytes(out, unhex(pair.value));
        }
        // A zero byte ends each map, so a map given no pairs is written as that one byte.
        out.push_back(0x00);
    };
    // The unsigned transaction pair always comes first, so a global "00" pair from the caller
    // makes a duplicate key.
    std::vector<Pair> with_tx{{"00", hex(one_in_one_out_tx())}};
    with_tx.insert(with_tx.end(), global.begin(), global.end());
    map(with_tx);
    map(input);
    map(output);
    const auto extra = unhex(tail);
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

const std::string kG = "0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const std::string kGFull =
    "0479be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
    "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";
// Prefix 02 with x = 0, which the ECDSA tests show is no curve point.
const std::string kOffCurve = "02" + std::string(64, '0');
const std::string kOrigin = "d90c6a4f00000080";  // fingerprint, m/0'

TEST(PsbtParse, RefusesMalformedHandBuiltPsbts) {
    const std::string xpub_key = "01" + std::string(2 * 45, '0') + kG.substr(0, 64);  // 77 bytes
    struct Case {
        const char* name;
        Bytes bytes;
        WireError error;
    };
    const Case cases[] = {
        {"empty", {}, WireError::BadMagic},
        {"other magic", unhex("70736274fe00"), WireError::BadMagic},
        {"duplicate unsigned tx", build({{"00", hex(one_in_one_out_tx())}}, {}, {}),
         WireError::DuplicateKey},
        {"duplicate unknown output pair", build({}, {}, {{"f001", "00"}, {"f001", "01"}}),
         WireError::DuplicateKey},
        {"version 1", build({{"fb", "01000000"}}, {}, {}), WireError::UnsupportedVersion},
        {"version of 3 bytes", build({{"fb", "000000"}}, {}, {}), WireError::BadValue},
        {"xpub key of 77 bytes", build({{xpub_key, kOrigin}}, {}, {}), WireError::BadKeyLength},
        {"witness utxo with a trailing byte",
         build({},
               {{"01",
                 "e803000000000000"
                 "00"
                 "00"}},
               {}),
         WireError::BadValue},
        {"witness utxo cut short", build({}, {{"01", "e8030000"}}, {}), WireError::BadValue},
        {"non-witness utxo that is no transaction", build({}, {{"00", "0102"}}, {}),
         WireError::BadValue},
        {"sighash of 5 bytes", build({}, {{"03", "0100000000"}}, {}), WireError::BadValue},
        {"final witness with a trailing byte",
         build({},
               {{"08",
                 "0100"
                 "00"}},
               {}),
         WireError::BadValue},
        {"derivation value of 6 bytes", build({}, {{"06" + kG, "d90c6a4f0000"}}, {}),
         WireError::BadValue},
        {"derivation value empty", build({}, {{"06" + kG, ""}}, {}), WireError::BadValue},
        {"derivation key off the curve", build({}, {{"06" + kOffCurve, kOrigin}}, {}),
         WireError::InvalidPublicKey},
        {"output derivation key off the curve", build({}, {}, {{"02" + kOffCurve, kOrigin}}),
         WireError::InvalidPublicKey},
        {"partial signature key off the curve", build({}, {{"02" + kOffCurve, "3000"}}, {}),
         WireError::InvalidPublicKey},
        {"hash160 preimage keyed by 19 bytes", build({}, {{"0c" + std::string(38, '0'), "00"}}, {}),
         WireError::BadKeyLength},
        {"output taproot derivation keyed by 31 bytes",
         build({}, {}, {{"07" + std::string(62, '0'), "00"}}), WireError::BadKeyLength},
        {"one map too many", build({}, {}, {}, "00"), WireError::TrailingBytes},
        {"stray byte after the last map", build({}, {}, {}, "ff"), WireError::TrailingBytes},
        {"output map missing",
         [] {
             // Dropping the output map's closing zero leaves the input ending inside that map, so
             // the parser reports Truncated.
             auto b = build({}, {}, {});
             b.pop_back();
             return b;
         }(),
         WireError::Truncated},
        {"non-canonical key length",
         [] {
             auto b = build({}, {}, {});
             b.pop_back();  // the output map goes on with a badly sized key
             // The key length fd 02 00 writes the value 2 in three bytes, where one byte would do,
             // so the size is non-canonical.
             const auto pair = unhex("fd0200f0aa00");
             b.insert(b.end(), pair.begin(), pair.end());
             b.push_back(0x00);
             return b;
         }(),
         WireError::NonCanonicalSize},
        {"value length above the maximum",
         [] {
             auto b = build({}, {}, {});
             b.pop_back();
             // After a one-byte key f0, the value length uses the fe four-byte form, giving
             // 0x02000001 little-endian, which the parser refuses as too large before reading the
             // value.
             const auto pair = unhex("01f0fe01000002");
             b.insert(b.end(), pair.begin(), pair.end());
             return b;
         }(),
         WireError::SizeTooLarge},
    };
    for (const auto& c : cases) {
        const auto psbt = Psbt::parse(c.bytes);
        ASSERT_FALSE(psbt) << c.name;
        EXPECT_EQ(psbt.error(), c.error) << c.name << ": got " << wire_error_name(psbt.error());
    }
    // A trailing newline after valid base64 is refused, so no white space is tolerated.
    EXPECT_EQ(Psbt::parse_base64("cHNidP8=\n").error(), WireError::NotBase64);
}

TEST(PsbtParse, KeepsUnknownProprietaryAndVersionPairsAndReadsUncompressedKeys) {
    // Version 0, a proprietary fc pair and an unknown input pair with an empty value must all
    // survive parsing unchanged. The input holds G in both forms with paths m/0'/1 and m/0'.
    const Bytes bytes =
        build({{"fb", "00000000"}, {"fc0561626364650001", "cafe"}},
              {{"06" + kGFull, kOrigin + "01000000"}, {"06" + kG, kOrigin}, {"99ffee", ""}},
              {{"f0", "01"}});
    const auto psbt = Psbt::parse(bytes);
    ASSERT_TRUE(psbt) << wire_error_name(psbt.error());
    EXPECT_EQ(psbt->serialize(), bytes);
    const auto records = psbt->input_bip32_derivations(0);
    ASSERT_EQ(records.size(), 2u);
    // Both name the point G; the uncompressed one reads in compressed form.
    EXPECT_EQ(hex(records[0].public_key), kG);
    EXPECT_EQ(hex(records[1].public_key), kG);
    EXPECT_EQ(records[0].path, (std::vector<std::uint32_t>{0x80000000u, 1}));
    EXPECT_EQ(records[1].path, (std::vector<std::uint32_t>{0x80000000u}));
    EXPECT_TRUE(psbt->output_bip32_derivations(0).empty());
}

TEST(PsbtParse, DerivationsReadInKeyOrderWhateverTheMapOrder) {
    // Swapping the prefix to 03 keeps x, giving the point with the other y.
    const std::string k3 = "03" + kG.substr(2);  // -G
    const auto psbt =
        Psbt::parse(build({}, {{"06" + k3, kOrigin}, {"06" + kG, "d90c6a4f01000000"}}, {}));
    ASSERT_TRUE(psbt);
    const auto records = psbt->input_bip32_derivations(0);
    ASSERT_EQ(records.size(), 2u);
    // Records are ordered by compressed key bytes, so G (02...) comes first although its pair is
    // second in the map.
    EXPECT_EQ(hex(records[0].public_key), kG);
    EXPECT_EQ(records[0].path, std::vector<std::uint32_t>{1});
    EXPECT_EQ(hex(records[1].public_key), k3);
}

TEST(PsbtSetPartialSignature, ReplacesUnderTheSameKeyAndInsertsInKeyOrder) {
    // The input holds a witness UTXO of 1000 with an empty script and a sighash pair under key 03.
    auto psbt = Psbt::parse(build({},
                                  {{"01",
                                    "e803000000000000"
                                    "00"},
                                   {"03", "01000000"}},
                                  {}));
    ASSERT_TRUE(psbt);
    const auto key = parse_public_key(unhex(kG));
    ASSERT_TRUE(key);
    psbt->set_partial_signature(0, *key, unhex("300601010201010001"));
    // The second call replaces the value under the same key rather than adding a pair, so the map
    // keeps three entries.
    psbt->set_partial_signature(0, *key, unhex("300601010201020001"));
    const auto& map = psbt->input_map(0);
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(hex(map[1].key), "02" + kG);  // between 0x01 and 0x03
    EXPECT_EQ(hex(map[1].value), "300601010201020001");
    const auto signatures = psbt->partial_signatures(0);
    ASSERT_EQ(signatures.size(), 1u);
    EXPECT_EQ(signatures[0].public_key, *key);
    // The result is a PSBT that parses back to itself.
    const auto reparsed = Psbt::parse(psbt->serialize());
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(reparsed->serialize(), psbt->serialize());
}

}  // namespace
}  // namespace ombrevale::btc
