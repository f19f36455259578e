/*
 * Checks which colour recipes are accepted, how their controls are clamped and scaled, and how
 * they pass through JSON. The tests start from a neutral recipe and change a few fields, so a
 * failure points at the changed values. Validation is reached directly through isValid and
 * validate, and again through json::decode, which has to refuse bad values too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnColorRecipe.hpp"

namespace kavri {
namespace {

OwnColorRecipe neutralRecipe() {
    OwnColorRecipe r;
    r.controls.assign(5, 0.0f);
    r.curves.assign(3, std::vector<float>(33, 0.0f));
    return r;
}

// A gentle S-curve offset that keeps every step's slope within 2/3…3/2.
std::vector<float> sCurve() {
    std::vector<float> c(33, 0.0f);
    // The two ends are skipped so that they stay exactly 0, as validation demands; a float sine at
    // a full turn would leave a tiny remainder at index 32. Neighbours differ by at most about
    // 0.0039 over 1/32, so slopes stay near 0.87 to 1.13.
    for (int i = 1; i < 32; ++i) c[i] = 0.02f * std::sin(static_cast<float>(i) / 32.0f * 6.2831853f);
    return c;
}

// A curve whose first step reaches `first` and which then returns evenly to 0 at the end.
std::vector<float> firstStep(float first) {
    std::vector<float> c(33, 0.0f);
    // The points are 1/32 apart, so a step's slope is 1 plus 32 times the change in offset. With
    // first = 1/64 the first step has slope 1.5 and the 31 steps back about 0.98, so the first
    // step alone decides the verdict.
    for (int i = 1; i < 32; ++i) c[i] = first * static_cast<float>(32 - i) / 31.0f;
    return c;
}

TEST(OwnColorRecipe, ValidationRulesInOrder) {
    using Edit = std::function<void(OwnColorRecipe&)>;
    struct Case { Edit edit; bool valid; const char* why; };
    const Case cases[] = {
        {[](auto&) {}, true, "neutral recipe"},
        {[](auto& r) { r.curves[1] = sCurve(); r.controls = {-1, 0.18f, -0.12f, 0.3f, -0.35f}; }, true, "limits"},
        {[](auto& r) { r.controls[0] = 1.000002f; }, true, "exposure within the slack"},
        {[](auto& r) { r.controls[0] = 1.00001f; }, false, "exposure past the slack"},
        {[](auto& r) { r.controls[4] = 0.36f; }, false, "saturation past its limit"},
        {[](auto& r) { r.controls[2] = std::numeric_limits<float>::quiet_NaN(); }, false, "NaN control"},
        {[](auto& r) { r.controls.resize(4); }, false, "four controls"},
        {[](auto& r) { r.curves.resize(2); }, false, "two curves"},
        {[](auto& r) { r.curves[0].resize(32); }, false, "short curve"},
        {[](auto& r) { r.strength = 1.5; }, false, "strength above 1"},
        {[](auto& r) { r.strength = -0.0; }, true, "minus zero strength"},
        {[](auto& r) { r.strength = std::nan(""); }, false, "NaN strength"},
        {[](auto& r) { r.modelID = Text("kavri-color-v2"); }, false, "other model"},
        {[](auto& r) { r.curves[2][32] = 0.000001f; }, false, "last value not 0"},
        {[](auto& r) { r.curves[2][0] = -0.000001f; }, false, "first value not 0"},
        {[](auto& r) { r.curves[0] = firstStep(1.0f / 64.0f); }, true, "a step of slope 1.5"},
        {[](auto& r) { r.curves[0] = firstStep(0.0157f); }, false, "a step of slope 1.5024"},
        {[](auto& r) { r.curves[0] = firstStep(-1.0f / 96.0f); }, true, "a step of slope 2/3"},
        {[](auto& r) { r.curves[0] = firstStep(-0.0105f); }, false, "a step flatter than 2/3"},
        {[](auto& r) { r.curves[1][16] = INFINITY; }, false, "infinite curve value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A fresh recipe per case keeps one edit from hiding or causing the result of the next.
        OwnColorRecipe r = neutralRecipe();
        c.edit(r);
        EXPECT_EQ(r.isValid(), c.valid);
        // isValid and validate must give the same verdict, one as a bool and the other by
        // throwing.
        if (c.valid) {
            EXPECT_NO_THROW(r.validate());
        } else {
            try {
                r.validate();
                ADD_FAILURE() << "accepted";
            } catch (const OwnAIError& e) {
                EXPECT_EQ(e.errorCase(), OwnAIError::Case::invalidRecipe);
                EXPECT_STREQ(e.what(), "AI 색감 설정을 읽을 수 없습니다.");
            }
        }
    }
}

TEST(OwnColorRecipe, ScaledControlsClampThenScaleByStrength) {
    OwnColorRecipe r = neutralRecipe();
    // The third value lies past its limit, yet scaledControls answers without throwing. Scaling
    // first would give 0.1, which is under 0.12 and would escape the clamp.
    r.controls = {1.000002f, -0.1f, 0.2f, -0.3f, 0.1f};
    r.strength = 0.5;
    const auto scaled = r.scaledControls();
    // Without the clamp this would be 0.500001, further off than EXPECT_FLOAT_EQ tolerates.
    EXPECT_FLOAT_EQ(scaled[0], 0.5f);
    EXPECT_FLOAT_EQ(scaled[1], -0.05f);
    EXPECT_FLOAT_EQ(scaled[2], 0.06f);  // clamped to 0.12 first
    EXPECT_FLOAT_EQ(scaled[3], -0.15f);
    EXPECT_FLOAT_EQ(scaled[4], 0.05f);
}

TEST(OwnColorRecipe, CodingRoundTripsSinglePrecisionValues) {
    OwnColorRecipe r = neutralRecipe();
    r.controls = {0.1f, -0.07f, 0.033f, 0.29f, -0.2f};
    r.curves[0] = sCurve();
    r.strength = 0.8;
    const Json j = json::encode(r);
    EXPECT_EQ(j.size(), 4u);
    EXPECT_EQ(j["modelID"], OwnColorRecipe::kModelID);
    // The trip goes through text, so the writer must keep enough digits for values such as 0.1f to
    // come back as the same float.
    EXPECT_EQ(json::decode<OwnColorRecipe>(json::parse(json::writeCompact(j))), r);
}

TEST(OwnColorRecipe, DecodingFillsStrengthAndModelThenValidates) {
    Json j = json::encode(neutralRecipe());
    j.erase("strength");
    j.erase("modelID");
    const auto r = json::decode<OwnColorRecipe>(j);
    EXPECT_EQ(r.strength, 1.0);
    EXPECT_EQ(r.modelID, OwnColorRecipe::kModelID);

    // The copies below start from j, which already decodes without strength and modelID, so the
    // one edit is what fails. A missing key or wrong type gives JsonDecodingError; well-formed
    // values that break a rule give OwnAIError.
    Json noCurves = j;
    noCurves.erase("curves");
    EXPECT_THROW(json::decode<OwnColorRecipe>(noCurves), JsonDecodingError);

    Json tooStrong = j;
    tooStrong["strength"] = 2;
    EXPECT_THROW(json::decode<OwnColorRecipe>(tooStrong), OwnAIError);

    Json shortControls = j;
    shortControls["controls"] = Json::array({0, 0, 0});
    EXPECT_THROW(json::decode<OwnColorRecipe>(shortControls), OwnAIError);

    Json textControl = j;
    textControl["controls"][0] = "0";
    EXPECT_THROW(json::decode<OwnColorRecipe>(textControl), JsonDecodingError);
}

}  // namespace
}  // namespace kavri
