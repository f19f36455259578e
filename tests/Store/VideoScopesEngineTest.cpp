/*
 * Checks the video scopes from picture to plotted cells. VideoScopesEngine::snapshot reduces a
 * picture to a sample grid and encodes it for the chosen signal; analyze turns RGBA samples into
 * waveform and vector density maps with luma statistics and range counts; makeDensityMap and
 * makeVectorColorImage paint such counts as pixels. Most tests call analyze directly with a few
 * hand-made samples, so the expected cell can be worked out by hand, and snapshot is used where
 * the picture's size or colour conversion matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Platform/Imaging/ColorSpace.hpp"
#include "Store/VideoScopesEngine.hpp"

namespace kavri::test {
namespace {

using imaging::Color;
using imaging::Image;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A grid of one sample per column; every sample (r, g, b, 1).
std::vector<float> samplesOf(const std::vector<std::array<float, 3>>& colours) {
    // Four floats per sample in R, G, B, A order, the layout analyze reads.
    std::vector<float> out;
    for (const auto& c : colours) out.insert(out.end(), {c[0], c[1], c[2], 1.0f});
    return out;
}

// The row of the single filled cell in a column of a waveform map.
int filledRow(const ScopeDensityMap& map, int column) {
    // Counts are stored row by row from the top. The first hit from above is returned, and −1
    // means that the column is empty, as it is for an invalid sample.
    for (int row = 0; row < map.height; ++row)
        if (map.counts[static_cast<std::size_t>(row) * map.width + column] > 0) return row;
    return -1;
}

// Returns the kind so that callers can compare it; an exception of another type passes through and
// fails the test.
ScopeAnalysisErrorKind failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const ScopeAnalysisError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no ScopeAnalysisError";
    // Reached only after the failure is recorded. No caller expects this kind, so the comparison
    // fails as well.
    return ScopeAnalysisErrorKind::colorSpaceUnavailable;
}

TEST(VideoScopesEngine, PicturesAreReducedToAtMost512By288AndNeverEnlarged) {
    struct Case {
        double width, height;
        int columns, rows;
    };
    // The smaller of 512 / width and 288 / height scales both sides and never exceeds 1. For 1080
    // × 1920 that is 288 / 1920 = 0.15, giving 162 × 288; for 4000 × 1000 it is 0.128, giving 512
    // × 128.
    for (const Case& c : {Case{1920, 1080, 512, 288}, Case{3840, 2160, 512, 288}, Case{1080, 1920, 162, 288},
                          Case{4000, 1000, 512, 128}, Case{100, 50, 100, 50}, Case{1, 1, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const VideoScopesEngine::Grid grid = VideoScopesEngine::sampleGrid(c.width, c.height);
        EXPECT_EQ(grid.width, c.columns);
        EXPECT_EQ(grid.height, c.rows);
    }
    // The snapshot of a real picture uses that grid and counts every sample.
    VideoScopesEngine engine;
    // The crop gives the constant colour a finite size, without which snapshot refuses it. Its
    // origin is off zero to show that only the size decides the grid.
    const Image grey = Image::constant({0.2f, 0.2f, 0.2f, 1}).cropped({10, 20, 1080, 1920});
    const VideoScopeSnapshot s = engine.snapshot(grey, ScopeSignal::rec709);
    EXPECT_EQ(s.sampleWidth, 162);
    EXPECT_EQ(s.sampleHeight, 288);
    EXPECT_EQ(s.sampleCount, 162 * 288);
    // A waveform has one column per sample column but a fixed 512 rows, while the vector map is
    // 512 × 512 for any picture.
    EXPECT_EQ(s.luma.width, 162);
    EXPECT_EQ(s.luma.height, 512);
    EXPECT_EQ(s.vectors.width, 512);
    EXPECT_EQ(s.vectors.height, 512);
}

TEST(VideoScopesEngine, CodeValuesLandInTheirWaveformRowsAndGreyInTheVectorCentre) {
    struct Case {
        float value;
        int row;
    };
    // The plot spans −0.125 to 1.125 from bottom to top, so the row is (1.125 − value) / 1.25 ·
    // 511. For 1.0 that is 51.1, row 51; for 0 it is 459.9, row 460; 0.5 gives 255.5 and rounds up
    // to 256. Values beyond the span are held at the edge rows.
    const std::vector<Case> cases{{1.0f, 51}, {0.0f, 460}, {1.125f, 0}, {3.0f, 0}, {-0.125f, 511}, {-2.0f, 511}, {0.5f, 256}};
    std::vector<std::array<float, 3>> colours;
    for (const Case& c : cases) colours.push_back({c.value, c.value, c.value});
    const VideoScopeSnapshot s =
        VideoScopesEngine::analyze(samplesOf(colours), static_cast<int>(colours.size()), 1, ScopeSignal::rec709);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "value " << cases[i].value);
        const int column = static_cast<int>(i);
        // Luma weights add up to 1, so a grey's luma equals its channels and all four maps agree.
        EXPECT_EQ(filledRow(s.luma, column), cases[i].row);
        EXPECT_EQ(filledRow(s.red, column), cases[i].row);
        EXPECT_EQ(filledRow(s.green, column), cases[i].row);
        EXPECT_EQ(filledRow(s.blue, column), cases[i].row);
    }
    // Every one of them is neutral: Cb = Cr = 0 is cell (256, 256), 255.5 rounding up.
    EXPECT_EQ(s.vectors.counts[256 * 512 + 256], static_cast<std::uint32_t>(cases.size()));
    // The statistics keep the real values although the plot held them at its edges.
    EXPECT_DOUBLE_EQ(s.minimumLuma, -2.0);
    EXPECT_DOUBLE_EQ(s.maximumLuma, 3.0);
}

TEST(VideoScopesEngine, PrimariesSitWhereTheirWeightsPutThem) {
    // Pure red in Rec.709: Y′ = 0.2126, Cb = −0.2126 / 1.8556, Cr = 0.7874 / 1.5748 = 0.5.
    const VideoScopeSnapshot s = VideoScopesEngine::analyze(samplesOf({{1, 0, 0}}), 1, 1, ScopeSignal::rec709);
    EXPECT_NEAR(s.averageLuma, 0.2126, 1e-6);
    // Both chroma axes span ±0.65 over 512 cells. Here the column is 0.4119 · 511 = 210.5, just
    // under the half, so 210; the row is 0.1154 · 511 = 59, counted from the top because Cr grows
    // upwards.
    const int column = static_cast<int>(std::lround(((-0.2126 / 1.8556) + 0.65) / 1.3 * 511));
    const int row = static_cast<int>(std::lround((1 - (0.5 + 0.65) / 1.3) * 511));
    EXPECT_EQ(s.vectors.counts[static_cast<std::size_t>(row) * 512 + column], 1u);
    // The same code values read with the BT.2020 weights give another luma.
    const VideoScopeSnapshot wide = VideoScopesEngine::analyze(samplesOf({{1, 0, 0}}), 1, 1, ScopeSignal::rec2020);
    EXPECT_NEAR(wide.averageLuma, 0.2627, 1e-6);

    const std::array<ScopeHueTarget, 6> targets = scopeHueTargets(ScopeSignal::rec709);
    EXPECT_EQ(targets[0].label, "R");
    EXPECT_NEAR(targets[0].cb, -0.2126 / 1.8556, 1e-9);
    EXPECT_NEAR(targets[0].cr, 0.5, 1e-9);
    EXPECT_EQ(targets[5].label, "M");
    // The hue targets depend on the signal's weights too, so a graticule has to be built for the
    // same signal as the plot.
    EXPECT_NE(scopeHueTargets(ScopeSignal::hlg2020)[0].cb, targets[0].cb);
}

TEST(VideoScopesEngine, OutOfRangeAndInvalidSamplesAreCountedByTheirThresholds) {
    struct Case {
        const char* name;
        std::array<float, 3> colour;
        int below, above, outside, invalid;
    };
    // Nominal range is 0 to 1 and plot range −0.125 to 1.125, so 1.10 is above nominal yet still
    // plotted, while 1.15 counts as both above and outside. The red case has two channels below 0
    // but adds just 1 to that counter: samples are counted, not channels.
    const std::vector<Case> cases{
        {"exactly 100 %", {1.0f, 0.5f, 0.5f}, 0, 0, 0, 0},
        {"just below 0 %", {-0.00002f, 0.5f, 0.5f}, 1, 0, 0, 0},
        {"110 % grey", {1.10f, 1.10f, 1.10f}, 0, 1, 0, 0},
        {"115 % grey", {1.15f, 1.15f, 1.15f}, 0, 1, 1, 0},
        {"−20 % grey", {-0.2f, -0.2f, -0.2f}, 1, 0, 1, 0},
        {"red far beyond 100 %", {1.3f, -0.1f, -0.1f}, 1, 1, 1, 0},
        {"green not a number", {0.5f, kNaN, 0.5f}, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain grey sample keeps the analysis valid when the case itself is not.
        const VideoScopeSnapshot s = VideoScopesEngine::analyze(samplesOf({c.colour, {0.5f, 0.5f, 0.5f}}), 2, 1, ScopeSignal::rec709);
        EXPECT_EQ(s.belowNominalCount, c.below);
        EXPECT_EQ(s.aboveNominalCount, c.above);
        EXPECT_EQ(s.outsidePlotCount, c.outside);
        EXPECT_EQ(s.invalidSampleCount, c.invalid);
        // An invalid sample leaves the total as well, so the valid and invalid counts add up to
        // the grid size.
        EXPECT_EQ(s.sampleCount, 2 - c.invalid);
    }
    // The invalid sample is left out of every map and of the statistics.
    const VideoScopeSnapshot s = VideoScopesEngine::analyze(samplesOf({{0.5f, kNaN, 0.5f}, {0.2f, 0.2f, 0.2f}}), 2, 1, ScopeSignal::rec709);
    EXPECT_EQ(filledRow(s.luma, 0), -1);
    // The average is taken over the one valid sample; dividing by both would give 0.1.
    EXPECT_NEAR(s.averageLuma, 0.2, 1e-6);
}

TEST(VideoScopesEngine, BadGridsBuffersAndPicturesFailWithTheirMessages) {
    const std::vector<float> one = samplesOf({{0.5f, 0.5f, 0.5f}});
    EXPECT_EQ(failureOf([&] { VideoScopesEngine::analyze(one, 0, 1, ScopeSignal::rec709); }), ScopeAnalysisErrorKind::invalidBuffer);
    // A 2 × 1 grid needs 8 floats, and the buffer holds 4.
    EXPECT_EQ(failureOf([&] { VideoScopesEngine::analyze(one, 2, 1, ScopeSignal::rec709); }), ScopeAnalysisErrorKind::invalidBuffer);
    // These buffers match their grids exactly, so only the limits of 512 columns and 288 rows can
    // refuse them.
    const std::vector<float> wide(513 * 4, 0.5f), tall(289 * 4, 0.5f);
    EXPECT_EQ(failureOf([&] { VideoScopesEngine::analyze(wide, 513, 1, ScopeSignal::rec709); }), ScopeAnalysisErrorKind::invalidBuffer);
    EXPECT_EQ(failureOf([&] { VideoScopesEngine::analyze(tall, 1, 289, ScopeSignal::rec709); }), ScopeAnalysisErrorKind::invalidBuffer);
    // One bad channel spoils a sample, and with no valid sample left there is nothing to average.
    const std::vector<float> noneValid = samplesOf({{kNaN, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}});
    EXPECT_EQ(failureOf([&] { VideoScopesEngine::analyze(noneValid, 2, 1, ScopeSignal::rec709); }),
              ScopeAnalysisErrorKind::invalidBuffer);

    VideoScopesEngine engine;
    // An uncropped constant has no finite size from which to derive a grid.
    EXPECT_EQ(failureOf([&] { engine.snapshot(Image::constant({0.5f, 0.5f, 0.5f, 1}), ScopeSignal::rec709); }),
              ScopeAnalysisErrorKind::invalidImage);
    EXPECT_EQ(failureOf([&] { engine.snapshot(Image::empty(), ScopeSignal::rec709); }), ScopeAnalysisErrorKind::invalidImage);

    EXPECT_STREQ(ScopeAnalysisError(ScopeAnalysisErrorKind::invalidImage).what(), "스코프로 분석할 프레임이 없습니다.");
    EXPECT_STREQ(ScopeAnalysisError(ScopeAnalysisErrorKind::invalidBuffer).what(),
                 "스코프 픽셀 배열의 크기 또는 값이 올바르지 않습니다.");
    EXPECT_STREQ(ScopeAnalysisError(ScopeAnalysisErrorKind::colorSpaceUnavailable).what(), "스코프 색공간을 만들 수 없습니다.");
}

TEST(VideoScopesEngine, DensityPicturesDrawSingleHitsAtNoLessThan38PercentAndThePeakInFull) {
    // One filled cell with one hit is the peak.
    const ScopeDensityMap single = VideoScopesEngine::makeDensityMap({0, 1, 0, 0}, 2, 2, VideoScopesEngine::kRedTint);
    ASSERT_TRUE(single.image);
    const std::uint8_t* p = single.image->data.data();
    // Compared as ints, so that a mismatch prints numbers and not characters.
    EXPECT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ((std::array<int, 4>{p[4], p[5], p[6], p[7]}), (std::array<int, 4>{255, 104, 100, 255}));
    EXPECT_FALSE(single.colorImage);

    // Next to a peak of 99 one hit is drawn at 0.38 + 0.62 · ln 2 / ln 100.
    const ScopeDensityMap busy = VideoScopesEngine::makeDensityMap({99, 1}, 2, 1, VideoScopesEngine::kLumaTint);
    // About 0.4733. Colour and alpha are both scaled by it and rounded down: 230 gives 108 and 255
    // gives 120.
    const double t = 0.38 + 0.62 * std::log(2.0) / std::log(100.0);
    const std::uint8_t* q = busy.image->data.data() + 4;
    EXPECT_EQ(q[0], static_cast<int>(std::floor(t * 230)));
    EXPECT_EQ(q[3], static_cast<int>(std::floor(t * 255)));
    EXPECT_EQ(busy.counts, (std::vector<std::uint32_t>{99, 1}));
}

TEST(VideoScopesEngine, TheVectorHuePictureColoursCellsByTheChromaTheyStandFor) {
    std::vector<std::uint32_t> counts(512 * 512, 0);
    // The same mapping from chroma to cell as analyze uses, flattened to an index; (−0.1, 0.45)
    // becomes column 216, row 79.
    const auto cell = [](double cb, double cr) {
        const int column = static_cast<int>(std::lround((cb + 0.65) / 1.3 * 511));
        const int row = static_cast<int>(std::lround((1 - (cr + 0.65) / 1.3) * 511));
        return static_cast<std::size_t>(row) * 512 + column;
    };
    const std::size_t reddish = cell(-0.1, 0.45), bluish = cell(0.45, -0.05);
    counts[reddish] = 1;
    counts[bluish] = 1;
    const auto picture = VideoScopesEngine::makeVectorColorImage(counts, 512, 512, ScopeSignal::rec709);
    ASSERT_TRUE(picture);
    const std::uint8_t* r = picture->data.data() + reddish * 4;
    const std::uint8_t* b = picture->data.data() + bluish * 4;
    // Only the order of the channels is checked: high Cr must look more red than blue, high Cb the
    // reverse.
    EXPECT_GT(r[0], r[2]);
    EXPECT_GT(b[2], b[0]);
    // Both cells hold one hit, which is also the peak, so they are opaque.
    EXPECT_EQ(r[3], 255);
    EXPECT_EQ(picture->data[0 + 3], 0) << "empty cells stay transparent";

    // The snapshot's vector map carries both pictures.
    const VideoScopeSnapshot s = VideoScopesEngine::analyze(samplesOf({{1, 0, 0}}), 1, 1, ScopeSignal::rec709);
    EXPECT_TRUE(s.vectors.image);
    EXPECT_TRUE(s.vectors.colorImage);
    EXPECT_FALSE(s.luma.colorImage);
}

TEST(VideoScopesEngine, TheSignalDecidesTheCodeValuesOfThePicture) {
    VideoScopesEngine engine;
    // Linear light in the video working space (BT.2020): a mid grey and a saturated green.
    const imaging::Rect frame{0, 0, 64, 36};
    const Image grey = Image::constant({0.18f, 0.18f, 0.18f, 1}).cropped(frame);
    const VideoScopeSnapshot sdr = engine.snapshot(grey, ScopeSignal::rec709);
    // A neutral colour stays neutral when the primaries change, so its luma is just the BT.709
    // curve at 0.18, about 0.409.
    EXPECT_NEAR(sdr.averageLuma, imaging::encodeTransfer(imaging::TransferFunction::bt709, 0.18f), 1e-3);
    EXPECT_NEAR(sdr.minimumLuma, sdr.maximumLuma, 1e-6);
    // Each snapshot has its own id, even for the same picture and signal.
    EXPECT_NE(sdr.id, engine.snapshot(grey, ScopeSignal::rec709).id);

    const Image green = Image::constant({0.1f, 0.6f, 0.1f, 1}).cropped(frame);
    // Sized for four signals, as is the pair loop below; both have to grow together with
    // kAllScopeSignals.
    double lumas[4];
    for (std::size_t i = 0; i < kAllScopeSignals.size(); ++i) lumas[i] = engine.snapshot(green, kAllScopeSignals[i]).averageLuma;
    // Compares each of the six pairs once, so no two signals may share an encoding.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_GT(std::abs(lumas[i] - lumas[j]), 0.005) << i << " against " << j;

    // Beyond the BT.709 gamut the values leave 0…1 and are counted, not clipped.
    const VideoScopeSnapshot outside = engine.snapshot(green, ScopeSignal::rec709);
    // In BT.709 the red of this green is about 1.6605 · 0.1 − 0.5876 · 0.6 − 0.0728 · 0.1 = −0.19
    // in linear light, which stays negative after encoding.
    EXPECT_GT(outside.belowNominalCount, 0);
}

TEST(VideoScopesEngine, SignalNamesAndScales) {
    struct Case {
        ScopeSignal signal;
        const char* label;
        bool hdr;
    };
    for (const Case& c : {Case{ScopeSignal::rec709, "Rec.709", false}, Case{ScopeSignal::rec2020, "Rec.2020 SDR", false},
                          Case{ScopeSignal::pq2020, "Rec.2020 PQ", true}, Case{ScopeSignal::hlg2020, "Rec.2020 HLG", true}}) {
        EXPECT_EQ(scopeSignalLabel(c.signal), c.label);
        EXPECT_EQ(scopeSignalIsHDR(c.signal), c.hdr);
        // The two HDR signals share the label saying that percentages are code values and not
        // nits; the SDR ones use the IRE scale.
        EXPECT_EQ(scopeScaleLabel(c.signal), c.hdr ? "코드값 % · 니트 아님" : "IRE · 0–100 기준");
    }
    // The divisors are 2 · (1 − blue weight) and 2 · (1 − red weight), which bring Cb and Cr to
    // ±0.5: 2 · (1 − 0.0722) = 1.8556 and 2 · (1 − 0.2627) = 1.4746.
    EXPECT_NEAR(scopeSignalWeights(ScopeSignal::rec709).cbDivisor(), 1.8556, 1e-12);
    EXPECT_NEAR(scopeSignalWeights(ScopeSignal::pq2020).crDivisor(), 1.4746, 1e-12);
}

}  // namespace
}  // namespace kavri::test
