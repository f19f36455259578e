/*
 * Reads and writes the two colour settings of a project as JSON text and checks the tables and
 * titles behind their enums. Reading is lenient about absent, null and unknown keys but strict
 * about the values themselves. Writing puts out both keys even when they hold defaults, so a
 * written text does not depend on the reader's defaults.
 */
#include <gtest/gtest.h>

#include "Model/ProjectColorSettings.hpp"

namespace kavri {
namespace {

// Goes from text through the parser and the decoder, so malformed text and wrong values both
// surface as exceptions to the caller.
ProjectColorSettings decodeSettings(const char* text) { return json::decodeText<ProjectColorSettings>(text); }

TEST(ProjectColorSettings, MissingOrNullKeysReadAsTheirDefaults) {
    struct Case { const char* json; ProjectColorSettings expected; };
    // The cases leave out one key at a time, then use null, then add an unknown key. For example,
    // a text with just pq for the video mode must still give displayP3 for the preview.
    for (const Case& c : {
             Case{"{}", {VideoColorMode::rec709, ImagePreviewProfile::displayP3}},
             Case{R"({"videoColorMode": "pq"})", {VideoColorMode::pq, ImagePreviewProfile::displayP3}},
             Case{R"({"imagePreviewProfile": "sRGB"})", {VideoColorMode::rec709, ImagePreviewProfile::sRGB}},
             Case{R"({"videoColorMode": null, "imagePreviewProfile": "rec709"})",
                  {VideoColorMode::rec709, ImagePreviewProfile::rec709}},
             Case{R"({"videoColorMode": "hlg", "future": 1})", {VideoColorMode::hlg, ImagePreviewProfile::displayP3}},
         }) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(decodeSettings(c.json), c.expected);
    }
}

TEST(ProjectColorSettings, RawValuesMatchExactly) {
    // Spelling is case-sensitive: PQ and srgb are refused although pq and sRGB exist. A number is
    // not taken as an enum index, and an array is not an object with defaults.
    for (const char* text : {R"({"videoColorMode": "PQ"})", R"({"imagePreviewProfile": "srgb"})",
                             R"({"videoColorMode": 2})", "[]"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(decodeSettings(text), JsonDecodingError);
    }
    // The lookup itself reports an unknown text as an empty optional; turning that into an
    // exception is left to decoding.
    EXPECT_EQ(fromString<VideoColorMode>("Rec709"), std::nullopt);
    EXPECT_EQ(fromString<ImagePreviewProfile>("sRGB"), ImagePreviewProfile::sRGB);
}

TEST(ProjectColorSettings, WritesBothKeysAlsoForDefaults) {
    EXPECT_EQ(json::writeCompact(json::encode(ProjectColorSettings{})),
              R"({"imagePreviewProfile":"displayP3","videoColorMode":"rec709"})");
    // Neither value is a default, so the round trip would fail if reading quietly replaced one of
    // them.
    ProjectColorSettings hlgSRGB{VideoColorMode::hlg, ImagePreviewProfile::sRGB};
    std::string text = json::writeCompact(json::encode(hlgSRGB));
    EXPECT_EQ(text, R"({"imagePreviewProfile":"sRGB","videoColorMode":"hlg"})");
    EXPECT_EQ(decodeSettings(text.c_str()), hlgSRGB);
}

TEST(ProjectColorSettings, CasesListInDeclarationOrderWithTheirDerivedValues) {
    // The size is asserted first because the lines below index into the table; a shorter table
    // must stop the test before they run.
    ASSERT_EQ(std::size(kVideoColorModeRawValues), 3u);
    EXPECT_EQ(kVideoColorModeRawValues[0].second, "rec709");
    EXPECT_EQ(kVideoColorModeRawValues[1].second, "hlg");
    EXPECT_EQ(kVideoColorModeRawValues[2].second, "pq");
    ASSERT_EQ(std::size(kImagePreviewProfileRawValues), 3u);
    EXPECT_EQ(kImagePreviewProfileRawValues[0].second, "displayP3");
    EXPECT_EQ(kImagePreviewProfileRawValues[2].second, "sRGB");

    struct Case { VideoColorMode mode; const char* title; bool hdr; };
    for (const Case& c : {Case{VideoColorMode::rec709, "SDR · Rec.709", false},
                          Case{VideoColorMode::hlg, "HDR · Rec.2100 HLG", true},
                          Case{VideoColorMode::pq, "HDR · Rec.2100 PQ", true}}) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(title(c.mode), c.title);
        EXPECT_EQ(isHDR(c.mode), c.hdr);
    }
    struct ProfileCase { ImagePreviewProfile profile; const char* title; };
    for (const ProfileCase& c : {ProfileCase{ImagePreviewProfile::displayP3, "SDR · Display P3"},
                                 ProfileCase{ImagePreviewProfile::rec709, "SDR · Rec.709"},
                                 ProfileCase{ImagePreviewProfile::sRGB, "SDR · sRGB"}}) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(title(c.profile), c.title);
    }
}

// A project without any settings must behave like one with the defaults, while given settings pass
// through unchanged.
TEST(ProjectColorSettings, AbsentSettingsReadAsTheDefaults) {
    ProjectColorSettings effective = effectiveColorSettings(std::nullopt);
    EXPECT_EQ(effective, (ProjectColorSettings{VideoColorMode::rec709, ImagePreviewProfile::displayP3}));
    EXPECT_EQ(title(effective.videoColorMode), "SDR · Rec.709");
    EXPECT_EQ(title(effective.imagePreviewProfile), "SDR · Display P3");
    EXPECT_EQ(effectiveColorSettings(ProjectColorSettings{VideoColorMode::pq, ImagePreviewProfile::sRGB}).videoColorMode,
              VideoColorMode::pq);
}

}  // namespace
}  // namespace kavri
