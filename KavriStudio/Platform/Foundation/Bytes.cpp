/*
 * Converts bytes to padded Base64 text and back, sharing one alphabet and a reverse table built
 * from it at compile time. Encoding takes three bytes at a time and pads the remainder; decoding
 * takes four characters at a time and accepts padding only in the last group. Decoding is strict,
 * so each byte sequence has exactly one accepted text.
 */
#include "Platform/Foundation/Bytes.hpp"

#include <array>

namespace kavri {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> makeReverse() {
    std::array<int, 256> r{};
    // -1 marks characters outside the alphabet, "=" among them, so misplaced padding fails the
    // same test as any other bad character.
    for (auto& v : r) v = -1;
    for (int i = 0; i < 64; ++i) r[static_cast<unsigned char>(kAlphabet[i])] = i;
    return r;
}
constexpr auto kReverse = makeReverse();
}  // namespace

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        std::uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out.push_back(kAlphabet[v >> 18 & 63]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(kAlphabet[v >> 6 & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    if (std::size_t rest = size - i; rest > 0) {
        // Absent bytes count as zero bits: the single byte 0x4D gives indices 19 and 16, hence
        // "TQ==".
        std::uint32_t v = data[i] << 16 | (rest == 2 ? data[i + 1] << 8 : 0);
        out.push_back(kAlphabet[v >> 18 & 63]);
        out.push_back(kAlphabet[v >> 12 & 63]);
        out.push_back(rest == 2 ? kAlphabet[v >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    Bytes out;
    out.data.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int a = kReverse[static_cast<unsigned char>(text[i])];
        int b = kReverse[static_cast<unsigned char>(text[i + 1])];
        if (a < 0 || b < 0) return std::nullopt;
        char c3 = text[i + 2], c4 = text[i + 3];
        if (last && c3 == '=' && c4 == '=') {
            // The four low bits of `b` belong to no byte and must be zero: "TQ==" decodes to 0x4D,
            // while "TR==" is refused.
            if (b & 15) return std::nullopt;
            out.data.push_back(static_cast<std::uint8_t>(a << 2 | b >> 4));
            break;
        }
        int c = kReverse[static_cast<unsigned char>(c3)];
        if (c < 0) return std::nullopt;
        if (last && c4 == '=') {
            // Here two bits are left over: "TWE=" is accepted, "TWF=" is not.
            if (c & 3) return std::nullopt;
            out.data.push_back(static_cast<std::uint8_t>(a << 2 | b >> 4));
            out.data.push_back(static_cast<std::uint8_t>((b & 15) << 4 | c >> 2));
            break;
        }
        int d = kReverse[static_cast<unsigned char>(c4)];
        if (d < 0) return std::nullopt;
        std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        out.data.push_back(static_cast<std::uint8_t>(v >> 16));
        out.data.push_back(static_cast<std::uint8_t>(v >> 8));
        out.data.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

}  // namespace kavri
