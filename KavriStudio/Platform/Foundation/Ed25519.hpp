#pragma once

#include <cstddef>
#include <string_view>

#include "Platform/Foundation/Bytes.hpp"

namespace kavri {

inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;

// True when `publicKey` has the raw 32-byte form of an Ed25519 public key.
bool isEd25519PublicKey(const Bytes& publicKey);

// True when `signature` (64 bytes) is a valid Ed25519 signature by `publicKey` (raw 32 bytes)
// over exactly the bytes of `message`; false for any malformed input.
bool verifyEd25519(std::string_view message, const Bytes& signature, const Bytes& publicKey);

}  // namespace kavri
