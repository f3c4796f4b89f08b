// Contacts, addresses and wallets shared by the contact-book tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/contact_book.h"
#include "contacts/contact_envelope.h"
#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/bech32.h"

namespace ombrevale::contacts::test {

// A private address: bech32m with the prefix "umbra" over `data_bytes` bytes
// (more than 40 bytes make it longer than BIP173's 90 characters).
inline std::string private_address(std::size_t data_bytes = 32,
                                   btc::Bech32Encoding encoding = btc::Bech32Encoding::Bech32m) {
    const std::vector<std::uint8_t> data(data_bytes, 0x5a);
    const auto values = *btc::convert_bits(data, 8, 5, true);
    return *btc::bech32_encode(encoding, "umbra", values, 1000);
}

inline std::string segwit_address(btc::Network network) {
    btc::KeyHash hash{};
    hash.fill(0x42);
    return btc::address_text(btc::p2wpkh_address(network, hash));
}

inline std::string base58_address(btc::Network network) {
    btc::KeyHash hash{};
    hash.fill(0x17);
    return btc::address_text(btc::base58_address(network, btc::AddressType::P2pkh, hash));
}

// A UUID-shaped identifier that differs for each n.
inline std::string contact_id(unsigned n) {
    char buffer[37];
    std::snprintf(buffer, sizeof buffer, "%08x-e89b-42d3-a456-426614174000", n);
    return buffer;
}

inline Contact make_contact(std::string_view id, std::string_view name,
                            std::string_view private_address, std::string_view bitcoin_address,
                            std::string_view network) {
    return Contact{SecureString(id), SecureString(name), SecureString(private_address),
                   SecureString(bitcoin_address), SecureString(network)};
}

// A valid mainnet contact with only a private address.
inline Contact sample_contact(unsigned n) {
    return make_contact(contact_id(n), "Person " + std::to_string(n), private_address(), "",
                        "mainnet");
}

// A wallet whose keys are fixed bytes: the contact book only hashes and
// prints them, so they need not be a real Ed25519 pair.
struct SampleWallet {
    std::string wallet_id = "0123456789abcdef0123456789abcdef";
    std::array<std::uint8_t, 32> public_key = filled(0x22);
    std::array<std::uint8_t, 32> seed = filled(0x11);

    ContactWallet view() const { return ContactWallet{wallet_id, public_key, seed}; }

    static std::array<std::uint8_t, 32> filled(std::uint8_t byte) {
        std::array<std::uint8_t, 32> out{};
        out.fill(byte);
        return out;
    }
};

inline constexpr std::string_view kServerWalletId = "5f0c8a2e-1b3d-4c5e-8f90-a1b2c3d4e5f6";

}  // namespace ombrevale::contacts::test
