#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

// A 128-bit identifier; text form is upper-case and hyphenated (8-4-4-4-12).
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;  // the nil identifier
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A random version-4 identifier from the kernel's random source.
    static Uuid random();
    // Accepts upper- or lower-case hyphenated text; nothing else.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    const Bytes& bytes() const { return bytes_; }

    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

}  // namespace kavri

template <>
struct std::hash<kavri::Uuid> {
    std::size_t operator()(const kavri::Uuid& id) const noexcept;
};
