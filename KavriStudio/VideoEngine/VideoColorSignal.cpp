/*
 * Turns a colour mode into the tags written on output frames and the colour space their pixels
 * hold. The two mappings are separate switches over the same modes, so a new mode needs a case in
 * both, or tags and pixels would disagree.
 */
#include "VideoEngine/VideoColorSignal.hpp"

#include "Platform/AV/MovieWriter.hpp"

namespace kavri::videoengine {

av::ColorTags outputColorProperties(VideoColorMode mode) {
    switch (mode) {
        case VideoColorMode::hlg: return av::ColorTags::hlg();
        case VideoColorMode::pq: return av::ColorTags::pq();
        case VideoColorMode::rec709: break;
    }
    // Both rec709 and a value outside the enumerators end here, so the function has a result for
    // any input.
    return av::ColorTags::rec709();
}

imaging::ColorSpace videoColorSpace(VideoColorMode mode) {
    switch (mode) {
        case VideoColorMode::hlg: return imaging::ColorSpace::bt2100HLG;
        case VideoColorMode::pq: return imaging::ColorSpace::bt2100PQ;
        case VideoColorMode::rec709: break;
    }
    return imaging::ColorSpace::bt709;
}

void applyColorModeAttachments(av::PixelBuffer& buffer, VideoColorMode mode) {
    buffer.colorTags = outputColorProperties(mode);
}

bool isHEVCMain10Available() {
    // The writer's own probe opens a 64 × 64 libx265 Main10 encoder once per process.
    return av::canEncode(av::VideoCodec::hevcMain10);
}

}  // namespace kavri::videoengine
