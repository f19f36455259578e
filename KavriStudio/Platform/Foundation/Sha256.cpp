/*
 * Computes SHA-256 with libsodium, over one buffer or in pieces, and writes the digest as
 * hexadecimal text. Both ways start the library first and share the same conversion, so equal
 * bytes give equal text however they were split. A hasher serves one digest: all updates come
 * first, then a single finish, which uses up the state.
 */
#include "Platform/Foundation/Sha256.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace kavri {
namespace {

void startSodium() {
    // The static is set once, also when threads race here, and a failure is remembered, so later
    // calls throw too.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not start");
}

std::string hexOf(const std::array<unsigned char, crypto_hash_sha256_BYTES>& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        // High half first: 0xA7 gives "a", then "7".
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    return text;
}

}  // namespace

std::string sha256Hex(const std::uint8_t* data, std::size_t size) {
    startSodium();
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), data, size);
    return hexOf(digest);
}

struct Sha256Hasher::State {
    crypto_hash_sha256_state sodium;
};

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {
    startSodium();
    crypto_hash_sha256_init(&state_->sodium);
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::update(const std::uint8_t* data, std::size_t size) { crypto_hash_sha256_update(&state_->sodium, data, size); }

std::string Sha256Hasher::finishHex() {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state_->sodium, digest.data());
    return hexOf(digest);
}

}  // namespace kavri
