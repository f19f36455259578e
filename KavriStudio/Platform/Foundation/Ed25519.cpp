/*
 * Checks detached Ed25519 signatures with libsodium, refusing keys and signatures of the wrong
 * length beforehand.
 */
#include "Platform/Foundation/Ed25519.hpp"

#include <sodium.h>

namespace kavri {

bool isEd25519PublicKey(const Bytes& publicKey) { return publicKey.size() == crypto_sign_PUBLICKEYBYTES; }

bool verifyEd25519(std::string_view message, const Bytes& signature, const Bytes& publicKey) {
    static_assert(kEd25519PublicKeyBytes == crypto_sign_PUBLICKEYBYTES && kEd25519SignatureBytes == crypto_sign_BYTES);
    // Initialised once, on first use; sodium_init returns 1 when the library was already set up,
    // so only negative values are failures.
    static const bool ready = sodium_init() >= 0;
    // libsodium takes no lengths for the key and signature, so a shorter buffer would be read past
    // its end.
    if (!ready || !isEd25519PublicKey(publicKey) || signature.size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(signature.data.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(), publicKey.data.data()) == 0;
}

}  // namespace kavri
