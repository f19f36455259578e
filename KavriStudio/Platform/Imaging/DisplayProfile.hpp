#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kavri::imaging {

// What an ICC profile of a display tells the colour settings: its description and whether the
// display covers the Display P3 gamut (the P3 primaries land inside its own, within a small
// tolerance).
struct DisplayProfileSummary {
    std::string description;  // UTF-8; empty when the profile has none
    bool coversDisplayP3 = false;
    friend bool operator==(const DisplayProfileSummary&, const DisplayProfileSummary&) = default;
};

// Profiles larger than this are refused before they are parsed.
inline constexpr std::size_t kMaximumDisplayProfileBytes = 4 * 1024 * 1024;

// None for data that is not an RGB display profile lcms2 can read.
std::optional<DisplayProfileSummary> summarizeDisplayProfile(std::span<const std::uint8_t> profile);

}  // namespace kavri::imaging
