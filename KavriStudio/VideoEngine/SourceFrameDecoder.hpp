#pragma once

#include <string>
#include <vector>

#include "Model/MediaAsset.hpp"
#include "Model/ProjectColorSettings.hpp"
#include "Platform/AV/ColorTags.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// The largest source frame a single-frame decode accepts: 8192 a side, 64,000,000 pixels.
inline constexpr int kSourceFrameMaximumSide = 8192;
inline constexpr double kSourceFrameMaximumPixels = 64'000'000;

// Throws StudioError unless both sides are finite, above 0, at most 8192, and their product at
// most 64,000,000.
void validateSourceFrameSize(double width, double height);

// What a video track's stored format says, as far as choosing the decoder's output depth goes.
struct SourceFormatDescription {
    std::string codec;  // four-character code ("avc1", "hvc1", "apch")
    bool hasAlpha = false;
    int depth = 24;  // bits per pixel as stored
    av::TransferFunction transfer = av::TransferFunction::unspecified;
};

enum class SourceFramePixelFormat { bgra8, argb64, yuv420Biplanar10 };

// 16 bits a channel for alpha, 32-bit and ProRes material, 10-bit 4:2:0 for PQ, HLG and HEVC,
// 8-bit BGRA otherwise: the first description a rule holds for decides.
SourceFramePixelFormat sourceFramePixelFormat(const std::vector<SourceFormatDescription>& descriptions);

// One frame of a movie asset at a source time (seconds), exactly as stored, upright, with its
// extent at the origin and reduced to at most `largestSide` pixels on its longer side. The
// picture holds linear values of the video working space; an HDR frame is tone-mapped to SDR
// for a Rec. 709 project and kept for HLG and PQ projects. Throws StudioError (Korean),
// the media layer's errors, or dispatch::Cancelled.
imaging::Image decodeSourceFrame(const MediaAsset& asset, double time, VideoColorMode colorMode, int largestSide,
                                 const dispatch::CancellationToken& token = {});

}  // namespace kavri
