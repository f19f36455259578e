#pragma once

#include <array>

#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri {

// The working space (linear Display P3) to linear sRGB and back, as single-precision row-major
// matrices for the per-pixel steps that work on sRGB values (LUTs, the own-colour recipe).
struct WorkingSRGBMatrices {
    std::array<float, 9> toSRGB{};
    std::array<float, 9> fromSRGB{};

    static WorkingSRGBMatrices make() {
        const auto to = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearDisplayP3, imaging::ColorSpace::extendedLinearSRGB);
        const auto from = to.inverted();
        WorkingSRGBMatrices m;
        for (int i = 0; i < 9; ++i) {
            m.toSRGB[std::size_t(i)] = float(to.m[std::size_t(i)]);
            m.fromSRGB[std::size_t(i)] = float(from.m[std::size_t(i)]);
        }
        return m;
    }
};

}  // namespace kavri
