/*
 * Parses, checks, queries and re-serialises BIP174 version-0 PSBTs, keeping every map entry as raw
 * bytes. parse() reads the magic, then the global map, then one input map per unsigned-transaction
 * input and one output map per output. Each map passes through read_map, which refuses repeated
 * keys and runs a checker that decodes every entry type it knows. The typed accessors decode the
 * kept bytes again through checked(), which aborts instead of returning an error because parse()
 * or set_partial_signature() already proved those bytes decode. serialize() writes the maps back
 * in stored order.
 */
#include "primitives/bitcoin/psbt.h"

#include <algorithm>
#include <cstdlib>

#include "primitives/encoding/base64.h"

namespace ombrevale::btc {

namespace {

constexpr std::array<std::uint8_t, 5> kMagic{0x70, 0x73, 0x62, 0x74, 0xff};  // "psbt\xff"
// A BIP32 extended key is version (4), depth (1), parent fingerprint (4), child number (4), chain
// code (32) and a 33-byte key, so the key starts at 4+1+4+4+32 = 45 and runs to byte 78.
constexpr std::size_t kExtendedKeySize = 78;
constexpr std::size_t kExtendedKeyPublicKeyOffset = 45;

using Check = Expected<void, WireError>;

// Keys are never empty: read_map stops at an empty key and set_partial_signature always writes the
// type byte first, so subspan(1) stays in range.
std::span<const std::uint8_t> key_data(const PsbtEntry& entry) {
    return std::span<const std::uint8_t>(entry.key).subspan(1);
}

// The size includes the type byte, so a keyless type needs size 1 and a 33-byte public key needs
// 34.
Check require_key_size(const PsbtEntry& entry, std::size_t size) {
    if (entry.key.size() != size) return unexpected(WireError::BadKeyLength);
    return {};
}

Check require_keyless(const PsbtEntry& entry) {
    return require_key_size(entry, 1);
}

// Length is checked before libsecp256k1 is asked, so a wrong length reports BadKeyLength and an
// off-curve point reports InvalidPublicKey; the result is always the compressed form.
WireResult<CompressedPublicKey> decode_public_key(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 33 && bytes.size() != 65) return unexpected(WireError::BadKeyLength);
    const auto key = parse_public_key(bytes);
    if (!key) return unexpected(WireError::InvalidPublicKey);
    return *key;
}

// Master key fingerprint, then one little-endian u32 per derivation step.
WireResult<Bip32Derivation> decode_key_origin(std::span<const std::uint8_t> value) {
    // Needs the fingerprint plus a whole number of 4-byte steps: 4 bytes gives an empty path, 12
    // bytes gives a two-step path, and 10 bytes is refused.
    if (value.size() < 4 || value.size() % 4 != 0) return unexpected(WireError::BadValue);
    ByteReader reader(value);
    Bip32Derivation origin;
    OV_TRY(auto fingerprint, reader.read_bytes(4));
    std::copy(fingerprint.begin(), fingerprint.end(), origin.fingerprint.begin());
    // Because the size is a multiple of four, each read here takes a full step and the loop ends
    // exactly at the end of the value.
    while (!reader.empty()) {
        OV_TRY(const std::uint32_t step, reader.read_u32_le());
        origin.path.push_back(step);
    }
    return origin;
}

WireResult<Bip32Derivation> decode_derivation(const PsbtEntry& entry) {
    // The key is decoded before the value, so a PSBT with both a bad key and a bad origin reports
    // the key error.
    OV_TRY(const auto public_key, decode_public_key(key_data(entry)));
    OV_TRY(auto origin, decode_key_origin(entry.value));
    origin.public_key = public_key;
    return origin;
}

WireResult<PartialSignature> decode_partial_signature(const PsbtEntry& entry) {
    OV_TRY(const auto public_key, decode_public_key(key_data(entry)));
    // Only the key is validated; the signature bytes are stored as they came.
    return PartialSignature{public_key, entry.value};
}

WireResult<std::uint32_t> decode_u32(std::span<const std::uint8_t> value) {
    // Exactly four bytes, so the read below cannot fail and nothing is left over.
    if (value.size() != 4) return unexpected(WireError::BadValue);
    ByteReader reader(value);
    return reader.read_u32_le();
}

// Any failure inside a value is the value's fault, whatever the reader said.
template <class T>
WireResult<T> as_bad_value(WireResult<T> decoded) {
    if (!decoded) return unexpected(WireError::BadValue);
    return decoded;
}

WireResult<Transaction> decode_unsigned_tx(const PsbtEntry& entry) {
    OV_TRY_VOID(require_keyless(entry));
    // Always the legacy form: a PSBT's unsigned transaction has no witness,
    // and reading it so keeps an empty input list unambiguous.
    OV_TRY(auto tx, as_bad_value(parse_transaction(entry.value, WitnessMode::Forbid)));
    // A single non-empty scriptSig on any input refuses the whole PSBT.
    for (const auto& input : tx.inputs) {
        if (!input.script_sig.empty()) return unexpected(WireError::UnsignedTxNotEmpty);
    }
    return tx;
}

WireResult<std::vector<std::vector<std::uint8_t>>> decode_witness_stack(
    std::span<const std::uint8_t> value) {
    ByteReader reader(value);
    OV_TRY(auto stack, as_bad_value(read_witness_stack(reader)));
    // read_witness_stack stops after one stack, so leftover bytes mean the value holds more than
    // that and are refused.
    if (!reader.empty()) return unexpected(WireError::BadValue);
    return stack;
}

// Validates one global entry by its type byte; unknown and proprietary types pass unchecked so
// they survive a round trip.
Check check_global_entry(const PsbtEntry& entry) {
    switch (entry.type()) {
        case kPsbtGlobalUnsignedTx:
            OV_TRY_VOID(decode_unsigned_tx(entry));
            return {};
        case kPsbtGlobalXpub: {
            OV_TRY_VOID(require_key_size(entry, 1 + kExtendedKeySize));
            // The key data is the 78-byte extended key; only its embedded public key, the last 33
            // bytes from offset 45, is checked.
            OV_TRY_VOID(decode_public_key(key_data(entry).subspan(kExtendedKeyPublicKeyOffset)));
            OV_TRY_VOID(decode_key_origin(entry.value));
            return {};
        }
        case kPsbtGlobalVersion: {
            OV_TRY_VOID(require_keyless(entry));
            OV_TRY(const std::uint32_t version, decode_u32(entry.value));
            // Only version 0 is accepted; an absent version entry is not an error.
            if (version != 0) return unexpected(WireError::UnsupportedVersion);
            return {};
        }
        default:
            return {};
    }
}

// Interpreted input types are fully decoded, other known types only have their key length checked,
// and anything else passes.
Check check_input_entry(const PsbtEntry& entry) {
    switch (entry.type()) {
        case kPsbtInNonWitnessUtxo:
            OV_TRY_VOID(require_keyless(entry));
            // The previous transaction may carry witness data, so it is read with Allow, unlike
            // the unsigned transaction.
            OV_TRY_VOID(as_bad_value(parse_transaction(entry.value, WitnessMode::Allow)));
            return {};
        case kPsbtInWitnessUtxo:
            OV_TRY_VOID(require_keyless(entry));
            OV_TRY_VOID(as_bad_value(parse_tx_out(entry.value)));
            return {};
        case kPsbtInPartialSig:
            OV_TRY_VOID(decode_partial_signature(entry));
            return {};
        case kPsbtInSighashType:
            OV_TRY_VOID(require_keyless(entry));
            OV_TRY_VOID(decode_u32(entry.value));
            return {};
        case kPsbtInBip32Derivation:
            OV_TRY_VOID(decode_derivation(entry));
            return {};
        case kPsbtInFinalScriptWitness:
            OV_TRY_VOID(require_keyless(entry));
            OV_TRY_VOID(decode_witness_stack(entry.value));
            return {};
        case 0x04:  // redeem script
        case 0x05:  // witness script
        case 0x07:  // final scriptSig
        case 0x13:  // taproot key signature
        case 0x17:  // taproot internal key
        case 0x18:  // taproot merkle root
            return require_keyless(entry);
        case 0x0a:  // RIPEMD-160 preimage, keyed by the hash
        case 0x0c:  // HASH160 preimage
            return require_key_size(entry, 1 + 20);
        case 0x0b:  // SHA-256 preimage
        case 0x0d:  // HASH256 preimage
        case 0x16:  // taproot derivation, keyed by the x-only key
            return require_key_size(entry, 1 + 32);
        case 0x14:  // taproot script signature: x-only key and leaf hash
            return require_key_size(entry, 1 + 32 + 32);
        case 0x15:  // taproot leaf script, keyed by a control block
            // A control block is one byte, a 32-byte internal key and zero or more 32-byte path
            // hashes, so the key is 1 + 33 + 32k bytes: 34, 66 and 98 are accepted, while 50 is
            // refused.
            if (entry.key.size() < 1 + 33 || (entry.key.size() - 1 - 33) % 32 != 0) {
                return unexpected(WireError::BadKeyLength);
            }
            return {};
        default:
            return {};
    }
}

// Output maps only have their derivation records decoded; other known types get key-length checks.
Check check_output_entry(const PsbtEntry& entry) {
    switch (entry.type()) {
        case kPsbtOutBip32Derivation:
            OV_TRY_VOID(decode_derivation(entry));
            return {};
        case 0x00:  // redeem script
        case 0x01:  // witness script
        case 0x05:  // taproot internal key
        case 0x06:  // taproot tree
            return require_keyless(entry);
        case 0x07:  // taproot derivation, keyed by the x-only key
            return require_key_size(entry, 1 + 32);
        default:
            return {};
    }
}

// Reads pairs up to the 0x00 separator and refuses a repeated key.
WireResult<PsbtMap> read_map(ByteReader& reader, Check (*check)(const PsbtEntry&)) {
    PsbtMap map;
    for (;;) {
        // A zero-length key is the map's 0x00 separator, so the loop ends there without reading a
        // value.
        OV_TRY(const auto key, reader.read_sized_bytes());
        if (key.empty()) break;
        OV_TRY(const auto value, reader.read_sized_bytes());
        // The bytes are copied because the spans point into the caller's buffer, which the Psbt
        // does not own.
        map.push_back({{key.begin(), key.end()}, {value.begin(), value.end()}});
    }
    // Pointers to the keys are sorted instead of the entries, so the map keeps its wire order for
    // serialize(); equal keys end up adjacent. Example: keys 02aa, 0601, 02aa sort to 02aa, 02aa,
    // 0601, and adjacent_find reports DuplicateKey.
    std::vector<const std::vector<std::uint8_t>*> keys;
    for (const auto& entry : map) keys.push_back(&entry.key);
    std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return *a < *b; });
    const bool repeated = std::adjacent_find(keys.begin(), keys.end(), [](auto* a, auto* b) {
                              return *a == *b;
                          }) != keys.end();
    if (repeated) return unexpected(WireError::DuplicateKey);
    // Entry checks run only after the duplicate test, so a map with both a repeated key and a bad
    // value reports DuplicateKey.
    for (const auto& entry : map) OV_TRY_VOID(check(entry));
    return map;
}

// Matches only a key that is exactly the type byte; entries of that type that carry key data are
// skipped. Duplicates were refused, so at most one entry matches.
const PsbtEntry* find_keyless(const PsbtMap& map, std::uint8_t type) {
    const auto it = std::find_if(map.begin(), map.end(), [type](const PsbtEntry& entry) {
        return entry.key.size() == 1 && entry.key[0] == type;
    });
    return it == map.end() ? nullptr : &*it;
}

// Entries were checked by parse() or set_partial_signature(); one that no
// longer decodes is a broken invariant, not bad input.
template <class T>
T checked(WireResult<T> decoded) {
    if (!decoded) std::abort();
    return std::move(decoded).value();
}

// A derivation entry that parse() accepted. Its key is a point already and a
// 33-byte key is its own compressed form, so only a 65-byte one goes through
// libsecp256k1 again; the signer reads every input's records more than once.
Bip32Derivation checked_derivation(const PsbtEntry& entry) {
    Bip32Derivation origin = checked(decode_key_origin(entry.value));
    const auto key = key_data(entry);
    // origin.public_key holds 33 bytes, so a 33-byte key is copied as it stands; parse() has
    // already confirmed it is a point.
    if (key.size() == origin.public_key.size()) {
        std::copy(key.begin(), key.end(), origin.public_key.begin());
    } else {
        origin.public_key = checked(decode_public_key(key));
    }
    return origin;
}

// Collects every record of one type and orders them by compressed key. stable_sort keeps map order
// when two distinct entries compress to the same point, such as the 33- and 65-byte forms of one
// key.
std::vector<Bip32Derivation> derivations(const PsbtMap& map, std::uint8_t type) {
    std::vector<Bip32Derivation> out;
    for (const auto& entry : map) {
        if (entry.type() == type) out.push_back(checked_derivation(entry));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.public_key < b.public_key; });
    return out;
}

// Each entry is written length-prefixed in stored order, and the trailing 0x00 is the zero-length
// key that read_map stops at.
void write_map(std::vector<std::uint8_t>& out, const PsbtMap& map) {
    for (const auto& entry : map) {
        write_sized_bytes(out, entry.key);
        write_sized_bytes(out, entry.value);
    }
    write_u8(out, 0x00);
}

}  // namespace

// Order matters: the input and output map counts come from the unsigned transaction, so the global
// map and its transaction must be read before any input map.
WireResult<Psbt> Psbt::parse(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    // A buffer shorter than the magic also reports BadMagic rather than Truncated.
    const auto magic = reader.read_bytes(kMagic.size());
    if (!magic || !std::equal(magic->begin(), magic->end(), kMagic.begin())) {
        return unexpected(WireError::BadMagic);
    }
    Psbt psbt;
    OV_TRY(psbt.global_, read_map(reader, check_global_entry));
    const PsbtEntry* tx_entry = find_keyless(psbt.global_, kPsbtGlobalUnsignedTx);
    if (tx_entry == nullptr) return unexpected(WireError::MissingUnsignedTx);
    // check_global_entry already decoded this entry, so checked() cannot fail here.
    psbt.unsigned_tx_ = checked(decode_unsigned_tx(*tx_entry));
    // When the buffer runs out before every input map is read, read_sized_bytes fails with
    // Truncated.
    for (std::size_t i = 0; i < psbt.unsigned_tx_.inputs.size(); ++i) {
        OV_TRY(auto map, read_map(reader, check_input_entry));
        psbt.inputs_.push_back(std::move(map));
    }
    for (std::size_t i = 0; i < psbt.unsigned_tx_.outputs.size(); ++i) {
        OV_TRY(auto map, read_map(reader, check_output_entry));
        psbt.outputs_.push_back(std::move(map));
    }
    OV_TRY_VOID(reader.expect_end());
    return psbt;
}

WireResult<Psbt> Psbt::parse_base64(std::string_view text) {
    const auto bytes = encoding::base64_decode(text);
    // Any Base64 failure becomes NotBase64; every later error comes from parse().
    if (!bytes) return unexpected(WireError::NotBase64);
    return parse(*bytes);
}

std::vector<std::uint8_t> Psbt::serialize() const {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    write_map(out, global_);
    for (const auto& map : inputs_) write_map(out, map);
    for (const auto& map : outputs_) write_map(out, map);
    return out;
}

std::string Psbt::serialize_base64() const {
    return encoding::base64_encode(serialize());
}

const PsbtMap& Psbt::input_map(std::size_t input) const {
    if (input >= inputs_.size()) std::abort();
    return inputs_[input];
}

const PsbtMap& Psbt::output_map(std::size_t output) const {
    if (output >= outputs_.size()) std::abort();
    return outputs_[output];
}

std::optional<TxOut> Psbt::witness_utxo(std::size_t input) const {
    // parse() validated this value with parse_tx_out, so parsing it again cannot fail; a missing
    // entry gives nullopt, not an error.
    const PsbtEntry* entry = find_keyless(input_map(input), kPsbtInWitnessUtxo);
    if (entry == nullptr) return std::nullopt;
    return checked(parse_tx_out(entry->value));
}

std::optional<Transaction> Psbt::non_witness_utxo(std::size_t input) const {
    const PsbtEntry* entry = find_keyless(input_map(input), kPsbtInNonWitnessUtxo);
    if (entry == nullptr) return std::nullopt;
    return checked(parse_transaction(entry->value, WitnessMode::Allow));
}

std::optional<std::uint32_t> Psbt::sighash_type(std::size_t input) const {
    const PsbtEntry* entry = find_keyless(input_map(input), kPsbtInSighashType);
    if (entry == nullptr) return std::nullopt;
    return checked(decode_u32(entry->value));
}

std::vector<PartialSignature> Psbt::partial_signatures(std::size_t input) const {
    // Each call decodes the entries again; nothing decoded is cached in the Psbt.
    std::vector<PartialSignature> out;
    for (const auto& entry : input_map(input)) {
        if (entry.type() == kPsbtInPartialSig)
            out.push_back(checked(decode_partial_signature(entry)));
    }
    return out;
}

std::vector<Bip32Derivation> Psbt::input_bip32_derivations(std::size_t input) const {
    return derivations(input_map(input), kPsbtInBip32Derivation);
}

std::vector<Bip32Derivation> Psbt::output_bip32_derivations(std::size_t output) const {
    return derivations(output_map(output), kPsbtOutBip32Derivation);
}

void Psbt::set_partial_signature(std::size_t input, const CompressedPublicKey& public_key,
                                 std::span<const std::uint8_t> signature) {
    if (input >= inputs_.size()) std::abort();
    if (!parse_public_key(public_key)) std::abort();  // a caller bug: keys come from libsecp256k1
    PsbtMap& map = inputs_[input];
    // The key becomes type byte 0x02 plus the 33 key bytes, 34 bytes in all, which
    // decode_partial_signature accepts, so partial_signatures() will not abort on it.
    PsbtEntry added{{kPsbtInPartialSig}, {signature.begin(), signature.end()}};
    added.key.insert(added.key.end(), public_key.begin(), public_key.end());
    // Only a byte-equal key is replaced; a 65-byte entry for the same point stays, and the new
    // 34-byte entry is added beside it.
    const auto same = std::find_if(map.begin(), map.end(),
                                   [&](const PsbtEntry& entry) { return entry.key == added.key; });
    if (same != map.end()) {
        same->value = std::move(added.value);
        return;
    }
    // Inserts before the first larger key. With keys 00 and 06aa, a new 02bb lands at index 1; in
    // an unsorted map this simply takes the first larger key found.
    const auto after = std::find_if(map.begin(), map.end(),
                                    [&](const PsbtEntry& entry) { return added.key < entry.key; });
    map.insert(after, std::move(added));
}

}  // namespace ombrevale::btc
