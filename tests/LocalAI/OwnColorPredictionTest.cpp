#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnColorPrediction.hpp"

namespace kavri {
namespace {

double decode(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double encode(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// A straight RGBA picture whose every pixel is `colour(x, y)` (gamma-encoded 0…1 per channel).
imaging::Bitmap picture(int w, int h, const std::function<std::array<double, 3>(int, int)>& colour) {
    imaging::Bitmap b;
    b.width = w, b.height = h, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::sRGB;
    b.premultiplied = false;
    b.data.resize(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<double, 3> c = colour(x, y);
            std::uint8_t* p = &b.data[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(std::lround(std::clamp(c[std::size_t(k)], 0.0, 1.0) * 255));
            p[3] = 255;
        }
    return b;
}

// A scene of grey-ish surfaces (a neutral world) with gentle hue variation, each channel's linear
// value then multiplied by the given gains.
imaging::Bitmap scene(int w, int h, std::array<double, 3> gains) {
    return picture(w, h, [=](int x, int y) {
        const double base = 0.05 + 0.6 * double(x) / w * (0.5 + 0.5 * double(y) / h);
        const double wobble = 0.04 * std::sin(x * 0.3) * std::cos(y * 0.2);
        const double linear[3] = {base * (1 + wobble), base, base * (1 - wobble)};
        return std::array<double, 3>{encode(linear[0] * gains[0]), encode(linear[1] * gains[1]), encode(linear[2] * gains[2])};
    });
}

// The renderer's gains for a recipe's warmth and tint (relative to green) and exposure.
std::array<double, 3> renderGains(const OwnColorRecipe& r) {
    const double base = std::exp2(r.controls[0]), w = r.controls[1], t = r.controls[2];
    return {base * (1 + w + t / 2), base * (1 - t), base * (1 - w + t / 2)};
}

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const OwnAIError& e) {
        return e.what();
    }
    return "no error";
}

std::map<std::string, vision::Tensor> outputs(std::vector<float> controls, std::vector<int> controlShape = {1, 5}, float gate = 1) {
    return {{"controls", vision::Tensor{std::move(controlShape), std::move(controls)}},
            {"curves", vision::Tensor{{1, 3, 33}, std::vector<float>(99, 0.0f)}},
            {"gate", vision::Tensor{{1}, {gate}}}};
}

TEST(OwnColorFeatures, PreparedSizeKeepsTheAspectAndRefusesThinPictures) {
    struct Case { int w, h, preparedW, preparedH; };
    for (const Case& c : {Case{4000, 3000, 512, 384}, Case{3000, 4000, 384, 512}, Case{10000, 100, 512, 5}, Case{300, 200, 300, 200},
                          Case{1000, 333, 512, 170}, Case{100000, 1, 512, 1}}) {
        const auto [w, h] = ownColorPreparedSize(c.w, c.h);
        EXPECT_EQ(w, c.preparedW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.preparedH) << c.w << "x" << c.h;
    }
    const imaging::Bitmap thin = picture(10000, 100, [](int, int) { return std::array<double, 3>{0.5, 0.5, 0.5}; });
    EXPECT_EQ(failure([&] { ownColorFeatures(thin); }), "사진의 크기 또는 색상 정보를 읽을 수 없습니다.");
    const imaging::Bitmap small = picture(15, 40, [](int, int) { return std::array<double, 3>{0.5, 0.5, 0.5}; });
    EXPECT_EQ(failure([&] { ownColorFeatures(small); }), "사진의 크기 또는 색상 정보를 읽을 수 없습니다.");
}

TEST(OwnColorFeatures, QuantilesInterpolateBetweenSortedValues) {
    EXPECT_EQ(ownQuantiles({4, 1, 3, 2}, {0, 0.5, 1, 0.25}), (std::vector<float>{1, 2.5f, 4, 1.75f}));
    EXPECT_EQ(ownQuantiles({}, {0.1, 0.9}), (std::vector<float>{0, 0}));
    EXPECT_EQ(ownQuantiles({7}, {0.3}), (std::vector<float>{7}));
}

// One clipped pixel spoils one sample: a single pixel below 128 pixels on the shorter side, a
// 2 × 2 block from 128 on.
TEST(OwnColorFeatures, SmallPicturesSampleEveryPixelLargerOnesBlocks) {
    auto oneClipped = [](int side) {
        return picture(side, side, [](int x, int y) { return x == 5 && y == 5 ? std::array<double, 3>{1, 1, 1} : std::array<double, 3>{0.4, 0.5, 0.6}; });
    };
    const OwnColorFeatures small = ownColorFeatures(oneClipped(100));
    EXPECT_FLOAT_EQ(small.statistics[OwnColorFeatures::kValidFraction], 9999.0f / 10000.0f);
    const OwnColorFeatures large = ownColorFeatures(oneClipped(128));
    EXPECT_FLOAT_EQ(large.statistics[OwnColorFeatures::kValidFraction], 4095.0f / 4096.0f);
    EXPECT_EQ(large.thumbnail.size(), OwnColorFeatures::kThumbnailCount);
    EXPECT_EQ(large.statistics.size(), OwnColorFeatures::kStatisticsCount);
    // Plane 0 is red of the picture (0.4), plane 2 blue (0.6).
    EXPECT_NEAR(large.thumbnail[0], 102.0f / 255, 1e-6);
    EXPECT_NEAR(large.thumbnail[2 * 4096 + 4095], 153.0f / 255, 1e-6);
    // Gamma medians of r, g, b and their decoded values.
    EXPECT_NEAR(large.statistics[7], 102.0f / 255, 1e-6);
    EXPECT_NEAR(large.statistics[15 + 7], 128.0f / 255, 1e-6);
    EXPECT_NEAR(large.statistics[90 + 7], decode(102.0 / 255), 1e-6);
}

TEST(OwnColorFeatures, PureWhiteHasNoValidSamplesAndStillPredicts) {
    const imaging::Bitmap white = picture(64, 48, [](int, int) { return std::array<double, 3>{1, 1, 1}; });
    const OwnColorFeatures f = ownColorFeatures(white);
    for (std::size_t i = 244; i <= 424; ++i) EXPECT_EQ(f.statistics[i], 0.0f) << i;
    for (std::size_t i = 432; i <= 440; ++i) EXPECT_EQ(f.statistics[i], 0.0f) << i;
    // Every pixel is in the high tails and none in the low ones.
    EXPECT_NEAR(f.statistics[180 + 6], std::log10(1.0001), 1e-6);
    EXPECT_NEAR(f.statistics[180], std::log10(0.0001), 1e-6);
    OwnColorEstimator estimator;
    EXPECT_NO_THROW(ownPredictColorRecipe(white, estimator).validate());
}

TEST(OwnColorEstimator, MovesAColourCastTowardNeutral) {
    struct Case { const char* what; std::array<double, 3> cast; };
    for (const Case& c : {Case{"warm", {1.3, 1.0, 0.75}}, Case{"cool", {0.8, 1.0, 1.25}}, Case{"green", {0.9, 1.12, 0.9}},
                          Case{"magenta", {1.1, 0.88, 1.1}}}) {
        OwnColorEstimator estimator;
        const OwnColorRecipe recipe = ownPredictColorRecipe(scene(200, 150, c.cast), estimator);
        const std::array<double, 3> g = renderGains(recipe);
        const double before = std::hypot(std::log2(c.cast[0] / c.cast[1]), std::log2(c.cast[2] / c.cast[1]));
        const double after = std::hypot(std::log2(c.cast[0] * g[0] / (c.cast[1] * g[1])), std::log2(c.cast[2] * g[2] / (c.cast[1] * g[1])));
        EXPECT_LT(after, 0.6 * before) << c.what;
    }
    OwnColorEstimator estimator;
    const OwnColorRecipe neutral = ownPredictColorRecipe(scene(200, 150, {1, 1, 1}), estimator);
    EXPECT_NEAR(neutral.controls[1], 0, 0.01);
    EXPECT_NEAR(neutral.controls[2], 0, 0.01);
}

TEST(OwnColorEstimator, BrightensADarkPictureAndHoldsBackABrightOne) {
    OwnColorEstimator estimator;
    const OwnColorRecipe dark = ownPredictColorRecipe(scene(200, 150, {0.12, 0.12, 0.12}), estimator);
    EXPECT_GT(dark.controls[0], 0.5f);
    const OwnColorRecipe bright = ownPredictColorRecipe(scene(200, 150, {1.6, 1.6, 1.6}), estimator);
    EXPECT_LE(bright.controls[0], 0.0f);
    // A dark picture with a white sky is not pushed past white.
    const imaging::Bitmap sky = picture(200, 150, [](int x, int y) {
        const double v = y < 5 ? 0.97 : encode(0.02 + 0.03 * double(x) / 200);
        return std::array<double, 3>{v, v, v};
    });
    EXPECT_LE(decode(247.0 / 255) * std::exp2(ownPredictColorRecipe(sky, estimator).controls[0]), 0.971);
}

TEST(OwnColorEstimator, CurvesStayInsideTheSlopeLimits) {
    struct Case { const char* what; imaging::Bitmap image; bool stretched; };
    const Case cases[] = {
        {"flat", picture(120, 90, [](int x, int) { double v = 0.3 + 0.3 * double(x) / 120; return std::array<double, 3>{v, v, v}; }), true},
        {"full range", picture(120, 90, [](int x, int) { double v = double(x) / 119; return std::array<double, 3>{v, v, v}; }), false},
        {"dark cast", scene(160, 120, {0.2, 0.15, 0.1}), true},
        {"random", picture(100, 100, [](int x, int y) { return std::array<double, 3>{(x * 37 % 100) / 99.0, (y * 53 % 100) / 99.0, ((x + y) * 11 % 100) / 99.0}; }), false},
    };
    OwnColorEstimator estimator;
    for (const Case& c : cases) {
        const OwnColorRecipe recipe = ownPredictColorRecipe(c.image, estimator);
        ASSERT_EQ(recipe.curves.size(), 3u) << c.what;
        double largest = 0;
        for (const std::vector<float>& curve : recipe.curves) {
            EXPECT_EQ(curve.front(), 0.0f) << c.what;
            EXPECT_EQ(curve.back(), 0.0f) << c.what;
            for (std::size_t i = 0; i + 1 < curve.size(); ++i) {
                const float slope = (curve[i + 1] - curve[i]) * 32 + 1;
                EXPECT_GE(slope, 2.0f / 3) << c.what << " step " << i;
                EXPECT_LE(slope, 1.5f) << c.what << " step " << i;
                largest = std::max(largest, double(std::abs(curve[i])));
            }
        }
        EXPECT_EQ(largest > 0.005, c.stretched) << c.what;
        for (std::size_t k = 0; k < 5; ++k) EXPECT_LE(std::abs(recipe.controls[k]), OwnColorRecipe::kControlLimits[k]) << c.what;
        EXPECT_EQ(recipe.strength, 1.0);
        EXPECT_EQ(recipe.modelID.str(), OwnColorRecipe::kModelID);
    }
}

TEST(OwnColorRecipeOutputs, RefusesMalformedOrOutOfLimitOutputs) {
    const std::string model = "카브리 AI 모델 형식을 읽을 수 없습니다.", recipe = "AI 색감 설정을 읽을 수 없습니다.";
    auto withoutGate = outputs({0, 0, 0, 0, 0});
    withoutGate.erase("gate");
    auto twoGates = outputs({0, 0, 0, 0, 0});
    twoGates["gate"] = vision::Tensor{{2}, {1, 1}};
    auto shortCurves = outputs({0, 0, 0, 0, 0});
    shortCurves["curves"] = vision::Tensor{{1, 3, 32}, std::vector<float>(96, 0.0f)};
    auto steepCurve = outputs({0, 0, 0, 0, 0});
    steepCurve["curves"].values[1] = 0.05f;  // a first step of slope 2.6
    struct Case { const char* what; std::map<std::string, vision::Tensor> outputs; std::string error; };
    const Case cases[] = {
        {"controls of shape 5", outputs({0, 0, 0, 0, 0}, {5}), model},
        {"no gate", withoutGate, model},
        {"two gate values", twoGates, model},
        {"curves of 32 points", shortCurves, model},
        {"exposure 1.1", outputs({1.1f, 0, 0, 0, 0}), recipe},
        {"warmth past its limit", outputs({0, -0.2f, 0, 0, 0}), recipe},
        {"curve too steep", steepCurve, recipe},
        {"not a number", outputs({NAN, 0, 0, 0, 0}), recipe},
    };
    for (const Case& c : cases) EXPECT_EQ(failure([&] { ownColorRecipeFromOutputs(c.outputs); }), c.error) << c.what;
}

TEST(OwnColorRecipeOutputs, AClosedGateGivesTheNeutralRecipe) {
    for (float gate : {0.0f, 0.7f, -0.4f}) {
        // Values the gate discards are not checked against the limits.
        const OwnColorRecipe r = ownColorRecipeFromOutputs(outputs({5, 5, 5, 5, 5}, {1, 5}, gate));
        EXPECT_EQ(r.controls, std::vector<float>(5, 0.0f)) << gate;
        EXPECT_EQ(r.curves, std::vector<std::vector<float>>(3, std::vector<float>(33, 0.0f))) << gate;
        EXPECT_EQ(r.strength, 1.0);
    }
    const OwnColorRecipe open = ownColorRecipeFromOutputs(outputs({0.5f, 0.1f, -0.1f, 0.2f, 0.3f}, {1, 5}, 1.9f));
    EXPECT_EQ(open.controls, (std::vector<float>{0.5f, 0.1f, -0.1f, 0.2f, 0.3f}));
}

TEST(OwnColorPrediction, ACancelledRequestNeverReachesThePredictor) {
    struct Counting : OwnColorPredictor {
        int calls = 0;
        std::map<std::string, vision::Tensor> predict(const vision::Tensor& t, const vision::Tensor& s) override {
            ++calls;
            EXPECT_EQ(t.shape, (std::vector<int>{1, 9, 64, 64}));
            EXPECT_EQ(s.shape, (std::vector<int>{1, 441}));
            return outputs({0, 0, 0, 0, 0});
        }
    } counting;
    const imaging::Bitmap image = scene(40, 30, {1, 1, 1});
    dispatch::CancellationSource source;
    source.cancel();
    EXPECT_THROW(ownPredictColorRecipe(image, counting, source.token()), dispatch::Cancelled);
    EXPECT_EQ(counting.calls, 0);
    EXPECT_NO_THROW(ownPredictColorRecipe(image, counting));
    EXPECT_EQ(counting.calls, 1);
}

}  // namespace
}  // namespace kavri
