#pragma once

#include "Model/ProjectColorSettings.hpp"
#include "Platform/AV/ColorTags.hpp"
#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri::videoengine {

// Frames of the timeline are rendered in linear BT.2020 light with values beyond 0…1 kept, so
// SDR and HDR output come from the same working pixels.
inline constexpr imaging::ColorSpace kVideoWorkingColorSpace = imaging::ColorSpace::extendedLinearBT2020;

// The tags a video writer, a video composition and every rendered frame carry for the mode:
// BT.709 throughout for rec709; BT.2020 primaries and matrix with the HLG or PQ transfer for HDR.
av::ColorTags outputColorProperties(VideoColorMode mode);

// The colour space output pixels of the mode hold.
imaging::ColorSpace videoColorSpace(VideoColorMode mode);

// Tags a frame for the mode; a clone made afterwards carries the same tags.
void applyColorModeAttachments(av::PixelBuffer& buffer, VideoColorMode mode);

// Whether this machine can encode HEVC Main10 (10-bit libx265), which HDR output needs. Probed
// once per process on first use; later calls answer from memory.
bool isHEVCMain10Available();

}  // namespace kavri::videoengine
