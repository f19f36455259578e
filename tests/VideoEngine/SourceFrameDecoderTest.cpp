/*
 * Checks how one source frame is sized, given a pixel format and decoded. The size and format
 * rules are tested directly with tables of values; depth, orientation, scaling and time limits are
 * tested by writing a small movie, decoding a frame and, where pixels matter, rendering the image
 * to read them. Refusals are compared by their exact message, so a change of wording in the
 * decoder has to be made here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "Platform/AV/MovieWriter.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"
#include "VideoEngine/SourceFrameDecoder.hpp"
#include "support/MovieAssetFixture.hpp"

namespace kavri {
namespace {

// Runs f and hands back the text of what it threw, or a default string if it finished, so that one
// comparison can cover accepted and refused cases. It catches only exceptions derived from
// std::exception; anything else goes on to the test framework.
std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

constexpr const char* kSizeMessage = "원본 프레임은 한 변 8192픽셀, 6400만 화소까지 사용할 수 있습니다.";

TEST(SourceFrameDecoder, FramesAreLimitedBySideAndPixelCount) {
    struct Case { double w, h; bool accepted; };
    // 8000 × 8000 is exactly 64,000,000 pixels and passes, as does 8192 × 7812 = 63,995,904. 8192
    // × 8192 = 67,108,864 has allowed sides but too many pixels, and 8193 × 1 has few pixels but
    // too long a side. NAN needs its own case because every ordered comparison with it is false,
    // so a plain "greater than the limit" check would let it through.
    for (const Case& c : {Case{8000, 8000, true}, Case{8192, 7812, true}, Case{8192, 8192, false}, Case{8193, 1, false},
                          Case{0, 10, false}, Case{10, -1, false}, Case{NAN, 10, false}, Case{1, 1, true}}) {
        EXPECT_EQ(refusal([&] { validateSourceFrameSize(c.w, c.h); }), c.accepted ? "" : kSizeMessage) << c.w << "×" << c.h;
    }
}

TEST(SourceFrameDecoder, TheDecoderDepthFollowsTheFirstDescriptionThatDecides) {
    using F = SourceFramePixelFormat;
    using T = av::TransferFunction;
    struct Case { std::vector<SourceFormatDescription> descriptions; F format; };
    // The avc1 rows differ from the plain bgra8 one in a single field: the flag leads to argb64,
    // the pq transfer to the 10-bit format. In the last two rows order matters: a plain avc1
    // decides nothing, so the ap4h after it does, whereas the hlg dvh1 decides at once and the
    // ap4h after it is ignored.
    for (const Case& c : {Case{{}, F::bgra8}, Case{{{"avc1", false, 24, T::bt709}}, F::bgra8},
                          Case{{{"avc1", true, 24, T::bt709}}, F::argb64}, Case{{{"png ", false, 32, T::srgb}}, F::argb64},
                          Case{{{"apch", false, 24, T::bt709}}, F::argb64}, Case{{{"avc1", false, 24, T::pq}}, F::yuv420Biplanar10},
                          Case{{{"hvc1", false, 24, T::bt709}}, F::yuv420Biplanar10},
                          Case{{{"avc1", false, 24, T::bt709}, {"ap4h", false, 24, T::bt709}}, F::argb64},
                          Case{{{"dvh1", false, 24, T::hlg}, {"ap4h", true, 32, T::bt709}}, F::yuv420Biplanar10}}) {
        EXPECT_EQ(sourceFramePixelFormat(c.descriptions), c.format) << c.descriptions.size();
    }
}

// A grey ramp across 1024 columns, stored as 10-bit ProRes or as 8-bit H.264: the 10-bit file
// decodes with far more than the 256 steps an 8-bit picture can hold, the 8-bit one with fewer.
TEST(SourceFrameDecoder, DeepSourcesKeepTheirDepthAndEightBitOnesDecodeAsBefore) {
    struct Case { const char* name; av::MovieContainer container; av::VideoCodec codec; bool deep; };
    for (const Case& c : {Case{"ramp.mov", av::MovieContainer::mov, av::VideoCodec::proRes422, true},
                          Case{"ramp.mp4", av::MovieContainer::mp4, av::VideoCodec::h264, false}}) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        av::MovieWriterSettings settings;
        settings.container = c.container;
        settings.codec = c.codec;
        settings.width = 1024;
        settings.height = 16;
        av::MovieSource source;
        source.frameCount = 3;
        // The index is ignored, so all three frames are the same ramp and the result does not
        // hinge on which of them is decoded.
        source.frameAt = [](std::int64_t) {
            av::PixelBuffer frame(1024, 16, av::PixelFormat::rgbaHalf);
            for (int y = 0; y < 16; ++y) {
                auto* px = reinterpret_cast<std::uint16_t*>(frame.row(0, y));
                for (int x = 0; x < 1024; ++x) {
                    // Dividing by 1023 spreads the columns over 0 to 1 inclusive. Half floats just
                    // below 1 lie 1/2048 apart, finer than the ramp's 1/1023 step, so the source
                    // itself loses no column.
                    const std::uint16_t v = av::floatToHalf(static_cast<float>(x) / 1023);
                    px[4 * x] = px[4 * x + 1] = px[4 * x + 2] = v;
                    px[4 * x + 3] = av::floatToHalf(1);
                }
            }
            return frame;
        };
        av::writeMovie(folder.file(c.name), settings, source);
        MediaAsset movie;
        movie.kind = MediaKind::video;
        movie.path = folder.file(c.name);
        // The side limit of 8192 is well above 1024, so the frame is not scaled down; blending
        // neighbouring columns would change the number of levels counted below.
        const imaging::Image frame = decodeSourceFrame(movie, 1.0 / 30, VideoColorMode::rec709, 8192);
        const imaging::WorkingPixels px = imaging::renderPixels(frame, {0, 0, 1024, 16});
        std::set<float> levels;
        // One row is enough, as every row holds the same ramp. The set keeps each distinct green
        // value once, so its size is the number of steps that survived.
        for (int x = 0; x < 1024; ++x) levels.insert(px.at(x, 8).g);
        if (c.deep) EXPECT_GT(levels.size(), 400u);
        else EXPECT_LE(levels.size(), 256u);
    }
}

TEST(SourceFrameDecoder, OneFrameIsReadAtItsTimeUprightAndWithinTheLargestSide) {
    testing::TempFolder folder;
    const MediaAsset movie = testing::writeMovieAsset(folder, "index.mov", 64, 32, 30, false);
    // Frame 5 sets bits 0 and 2: the first block of the top row is bright, the second dark.
    const imaging::Image frame = decodeSourceFrame(movie, 5.0 / 30, VideoColorMode::rec709, 8192);
    EXPECT_EQ(frame.extent(), (imaging::Rect{0, 0, 64, 32}));
    const imaging::WorkingPixels px = imaging::renderPixels(frame, {0, 0, 64, 32});
    // Sample points 3, 11 and 19 are 8 pixels apart, one in each of the first three blocks. They
    // read bits 0, 1 and 2 of the frame number: 5 is 101 in binary, so bright, dark, bright.
    EXPECT_GT(px.at(3, 4).g, 0.7f);
    EXPECT_LT(px.at(11, 4).g, 0.1f);
    EXPECT_GT(px.at(19, 4).g, 0.7f);

    // The longer side goes from 64 to 16, a quarter, and the shorter follows from 32 to 8.
    EXPECT_EQ(decodeSourceFrame(movie, 0, VideoColorMode::rec709, 16).extent(), (imaging::Rect{0, 0, 16, 8}));
    // The movie ends at 1 s. Half a microsecond beyond is still accepted, while the table below
    // has ten microseconds beyond refused.
    EXPECT_EQ(decodeSourceFrame(movie, 1.0000005, VideoColorMode::rec709, 64).extent().width, 64) << "a hair past the end";

    struct Refused { double time; int side; const char* message; };
    // A negative or NAN time and a side outside 1 to 8192 share one message; a well-formed time
    // beyond the end has its own. 8193 is just one more than the side used successfully above.
    for (const Refused& r : {Refused{-0.001, 64, "영상 프레임의 시간과 크기를 확인하세요."},
                             Refused{NAN, 64, "영상 프레임의 시간과 크기를 확인하세요."},
                             Refused{0, 0, "영상 프레임의 시간과 크기를 확인하세요."},
                             Refused{0, 8193, "영상 프레임의 시간과 크기를 확인하세요."},
                             Refused{1.00001, 64, "선택한 위치가 원본 영상의 범위를 벗어납니다."}})
        EXPECT_EQ(refusal([&] { decodeSourceFrame(movie, r.time, VideoColorMode::rec709, r.side); }), r.message) << r.time;
    MediaAsset picture = movie;
    // Only the kind changes and the path still leads to a readable movie, so the refusal rests on
    // the asset's kind and not on its file.
    picture.kind = MediaKind::image;
    EXPECT_EQ(refusal([&] { decodeSourceFrame(picture, 0, VideoColorMode::rec709, 64); }), "영상 프레임의 시간과 크기를 확인하세요.");

    dispatch::CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(decodeSourceFrame(movie, 0, VideoColorMode::rec709, 64, cancelled.token()), dispatch::Cancelled);
}

}  // namespace
}  // namespace kavri
