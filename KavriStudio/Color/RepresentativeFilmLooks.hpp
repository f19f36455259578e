#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// The built-in film looks. A look is a recipe of a tone curve in OKLab lightness and hue-dependent
// chroma changes; `Adjustments::look` holds a recipe's id ("none": no look). The presets panel
// lists them with their names, subtitles and swatches; the image engine renders them through a
// 33-point cube in linear Display P3, with the colour outside 0…1 that a cube cannot hold added
// back afterwards so that extended-range values survive.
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

    static constexpr int kCubeSize = 33;
    // The cube of a recipe: kCubeSize³ entries of red, green, blue, 1 (red index fastest, then
    // green, then blue), each the look of the linear Display P3 colour (i, j, k) / 32. Computed
    // once per recipe and shared. Null for an unknown id.
    static std::shared_ptr<const std::vector<std::array<float, 4>>> cubeData(std::string_view id);
    // The look of one linear Display P3 colour within 0…1 (what a cube entry holds).
    static std::array<double, 3> mappedColor(const Recipe& recipe, std::array<double, 3> p3);
    // The look rendered onto `image` (linear values of `workingSpace`) over its extent; the input
    // itself when no recipe has the id. Alpha is kept.
    static imaging::Image apply(std::string_view id, const imaging::Image& image,
                                imaging::ColorSpace workingSpace = imaging::ColorSpace::extendedLinearDisplayP3);
};

}  // namespace kavri
