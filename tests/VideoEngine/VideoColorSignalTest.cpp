/*
 * Checks that each colour mode gives the same tags on a frame and in the output properties, along
 * with its matching colour space, and that the HDR encoder probe gives a steady answer.
 */
#include <gtest/gtest.h>

#include "Platform/AV/MovieWriter.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri::videoengine {
namespace {

TEST(VideoColorSignal, TagsFramesAndWritersForEachSignal) {
    struct Case {
        VideoColorMode mode;
        av::ColorPrimaries primaries;
        av::TransferFunction transfer;
        av::YCbCrMatrix matrix;
        imaging::ColorSpace space;
    };
    // HLG and PQ share their primaries and matrix, so only the transfer function and the colour
    // space tell them apart.
    const Case cases[] = {
        {VideoColorMode::rec709, av::ColorPrimaries::bt709, av::TransferFunction::bt709, av::YCbCrMatrix::bt709,
         imaging::ColorSpace::bt709},
        {VideoColorMode::hlg, av::ColorPrimaries::bt2020, av::TransferFunction::hlg, av::YCbCrMatrix::bt2020,
         imaging::ColorSpace::bt2100HLG},
        {VideoColorMode::pq, av::ColorPrimaries::bt2020, av::TransferFunction::pq, av::YCbCrMatrix::bt2020,
         imaging::ColorSpace::bt2100PQ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(json::encode(c.mode).dump());
        // A tiny frame will do, since only its tags are read and never its pixels.
        av::PixelBuffer frame(4, 4, av::PixelFormat::bgra8);
        applyColorModeAttachments(frame, c.mode);
        EXPECT_EQ(frame.colorTags.primaries, c.primaries);
        EXPECT_EQ(frame.colorTags.transfer, c.transfer);
        EXPECT_EQ(frame.colorTags.matrix, c.matrix);
        EXPECT_EQ(outputColorProperties(c.mode), frame.colorTags);
        EXPECT_EQ(videoColorSpace(c.mode), c.space);
    }
}

TEST(VideoColorSignal, AnswersTheHDREncoderProbeTheSameEveryTime) {
    // Whether the encoder exists depends on the machine, so no fixed answer is expected: the
    // result is compared with a second call and with a direct query.
    const bool first = isHEVCMain10Available();
    EXPECT_EQ(isHEVCMain10Available(), first);
    EXPECT_EQ(first, av::canEncode(av::VideoCodec::hevcMain10));
}

}  // namespace
}  // namespace kavri::videoengine
