#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Captions/CaptionStyle.hpp"

namespace kavri {

// The numbers the typography controls show: each row's label, slider range and unit, and how the
// shown number maps to the stored field. Percent rows of fractions ("불투명도", "가로 위치",
// "높이") show the fraction × 100 and store the typed number ÷ 100, so that 50 is the middle.
// Writing a typography field stores a complete typography (the defaults with that field set when
// the style had none). Typed numbers are stored as typed, also outside the range.
struct CaptionStyleField {
    enum class Section { font, outline, shadow, background, panel };

    Section section;
    std::string label;
    double lower = 0;
    double upper = 0;
    std::string unit;  // empty: none
    std::function<double(const CaptionStyle&)> shown;
    std::function<void(CaptionStyle&, double)> write;
};

// The rows in the order the panel shows them; text layers and titles get the text-layer ranges
// of size and height.
std::vector<CaptionStyleField> captionStyleFields(bool forTextLayer);
// The row with that label; throws std::out_of_range for an unknown one.
const CaptionStyleField& captionStyleField(const std::vector<CaptionStyleField>& fields, const std::string& label);

// The horizontal position in percent: the stored fraction × 100, else the alignment's own place
// (left 6, right 94, otherwise 50).
double captionHorizontalPercent(const CaptionStyle& style);

// The font picker's families after "시스템": the installed names holding the search text (any
// case, any place; as typed), with the stored family first when the search leaves it out or it
// is not installed.
std::vector<std::string> filteredFontFamilies(const std::vector<std::string>& installed, const std::string& search,
                                              const std::string& current);
// The installed families as the picker lists them: file-manager order (case-insensitive, digits
// by value), asked of the font system once per process.
const std::vector<std::string>& sortedFontFamilies();
// A stored family that no installed family matches (ignoring case): the system font draws it.
bool isFontFamilyUnavailable(const std::string& family);

// The canvas size a style preview draws at: the longer side at most 640 pixels, never enlarged,
// each side at least 1.
struct CaptionPreviewSize {
    int width = 1;
    int height = 1;
    friend bool operator==(const CaptionPreviewSize&, const CaptionPreviewSize&) = default;
};
CaptionPreviewSize captionPreviewSize(std::int64_t canvasWidth, std::int64_t canvasHeight);

}  // namespace kavri
