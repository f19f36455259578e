/*
 * Checks the start and end range that selects a part of a timed source. Decoding and validation
 * are separate steps: JSON decoding only needs two numbers, and validated then judges them against
 * a particular asset's kind and duration. A decoded range can therefore still be unusable until it
 * has been validated.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Media/SourceMediaRange.hpp"

namespace kavri {
namespace {

// Only the kind and duration vary between cases; the name and path are filler.
MediaAsset assetOf(MediaKind kind, double duration) {
    MediaAsset asset;
    asset.name = "a";
    asset.path = "/media/a";
    asset.kind = kind;
    asset.duration = duration;
    return asset;
}

TEST(SourceMediaRange, AcceptsRangesInsideTimedMediaAndRefusesEverythingElse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        MediaKind kind;
        double duration;
        SourceMediaRange range;
        bool accepted;
        const char* why;
    };
    // The tolerance applies to the end: 10.0000005 is over by half a microsecond and passes, while
    // 10.00001 is over by ten and fails. NaN needs its own cases because comparisons such as
    // less-than are false for it, so a plain bounds check could let it through. Negative zero
    // equals zero in floating point and is accepted. The photo cases have a good duration and
    // range, so the kind alone refuses them.
    const Case cases[] = {
        {MediaKind::video, 10, {0, 10}, true, "the whole video"},
        {MediaKind::audio, 10, {2.5, 3}, true, "a slice of a sound file"},
        {MediaKind::video, 10, {0, 10.0000005}, true, "an end within one microsecond of the duration"},
        {MediaKind::video, 10, {0, 10.00001}, false, "an end past the tolerance"},
        {MediaKind::video, 10, {3, 3}, false, "an empty range"},
        {MediaKind::video, 10, {2, 1}, false, "a reversed range"},
        {MediaKind::video, 10, {-0.1, 1}, false, "a start before the file"},
        {MediaKind::video, 10, {-0.0, 1}, true, "negative zero counts as zero"},
        {MediaKind::image, 5, {0, 1}, false, "a photo has no source time"},
        {MediaKind::raw, 5, {0, 1}, false, "a raw photo has no source time"},
        {MediaKind::video, inf, {0, 1}, false, "a duration that is not finite"},
        {MediaKind::video, nan, {0, 1}, false, "a duration that is not a number"},
        {MediaKind::video, 10, {nan, 1}, false, "a start that is not a number"},
        {MediaKind::video, 10, {0, inf}, false, "an end that is not finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const MediaAsset asset = assetOf(c.kind, c.duration);
        if (c.accepted) {
            EXPECT_NO_THROW(c.range.validated(asset));
        } else {
            try {
                c.range.validated(asset);
                // This records a failure without leaving the test, so the remaining cases still
                // run.
                ADD_FAILURE() << "accepted";
            } catch (const StudioError& e) {
                EXPECT_STREQ(e.what(), "원본의 시작·끝 범위를 확인하세요.");
            }
        }
    }
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

TEST(SourceMediaRange, DecodesWithoutARangeCheckAndNeedsBothKeys) {
    // The start lies after the end and decoding still succeeds, since no asset is at hand to judge
    // it by. The extra key is ignored.
    const SourceMediaRange backwards = json::decodeText<SourceMediaRange>(R"({"start": 5, "end": 1, "extra": true})");
    EXPECT_EQ(backwards, (SourceMediaRange{5, 1}));
    EXPECT_EQ(json::decode<SourceMediaRange>(json::encode(SourceMediaRange{0.5, 2.25})), (SourceMediaRange{0.5, 2.25}));
    // Each bound is required and must be a number: null counts as missing, and an array is not
    // read as a start and end pair.
    for (const char* text : {R"({"start": 1})", R"({"end": 1})", R"({"start": null, "end": 1})", "[1, 2]"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(json::decodeText<SourceMediaRange>(text), JsonDecodingError);
    }
}

}  // namespace
}  // namespace kavri
