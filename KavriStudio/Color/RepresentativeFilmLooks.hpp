#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavri {

// The built-in film looks. A look is a recipe of a tone curve in OKLab lightness and hue-dependent
// chroma changes; `Adjustments::look` holds a recipe's id ("none": no look). The presets panel
// lists them with their names, subtitles and swatches.
struct RepresentativeFilmLooks {
    struct Recipe {
        std::string_view id;
        std::string_view name;
        std::string_view subtitle;
        std::vector<std::uint32_t> swatches;  // 0xRRGGBB, dark to light
        std::vector<double> lightness;        // output lightness at input 0, 0.25, 0.5, 0.75, 0.9, 1
        double chroma = 1;                    // overall chroma scale
        double orangeChroma = 0;              // relative chroma change of orange hues
        double greenChroma = 0;
        double blueChroma = 0;
        double greenRotation = 0;             // degrees
        double blueRotation = 0;
        double shadowA = 0;                   // OKLab offsets added in shadows and highlights
        double shadowB = 0;
        double highlightA = 0;
        double highlightB = 0;
        bool monochrome = false;
    };

    // The ten recipes, in the order the presets panel shows them.
    static const std::vector<Recipe>& recipes();
    // The recipe with the id, or null.
    static const Recipe* recipe(std::string_view id);
};

}  // namespace kavri
