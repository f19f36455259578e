/*
 * Pins down which source ranges AudioProcessingRange accepts and how it is stored as JSON.
 * Decoding and validation are separate steps: decode checks keys and types, then isValid() or
 * validate() judges the numbers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Model/AudioProcessingRange.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(AudioProcessingRange, WellFormedRangesStartAtZeroOrLaterAndLastUpToTwoHours) {
    struct Case { double sourceIn, sourceDuration; bool wellFormed; const char* why; };
    // The length must be above zero and at most 7200 s, while the start may be zero. The last case
    // adds 7200 to 1.7e308, which stays below the largest double, about 1.8e308.
    const Case cases[] = {
        {0, 7200, true, "exactly two hours"},
        {-0.0, 1, true, "minus zero start"},
        {12.5, 0.001, true, "short"},
        {0, 7200.001, false, "over two hours"},
        {-0.001, 1, false, "negative start"},
        {0, 0, false, "empty"},
        {0, -1, false, "negative length"},
        {kNaN, 1, false, "NaN start"},
        {0, kInf, false, "infinite length"},
        {kInf, 1, false, "infinite start"},
        {1.7e308, 7200, true, "end still finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const AudioProcessingRange range{Uuid::random(), c.sourceIn, c.sourceDuration};
        // isValid() and validate() must agree in each case.
        EXPECT_EQ(range.isValid(), c.wellFormed);
        if (c.wellFormed) {
            EXPECT_NO_THROW(range.validate());
        } else {
            // A plain try block lets the message be compared as well; ADD_FAILURE covers a
            // validate() that returns normally.
            try {
                range.validate();
                ADD_FAILURE() << "accepted";
            } catch (const StudioError& e) {
                EXPECT_STREQ(e.what(), kAudioProcessingRangeMessage);
            }
        }
    }
}

TEST(AudioProcessingRange, CodesThreeRequiredKeysAndComparesExactly) {
    const AudioProcessingRange range{Uuid::random(), 10, 20};
    const Json j = json::encode(range);
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(j["assetID"], range.assetID.toString());
    EXPECT_EQ(json::decode<AudioProcessingRange>(j), range);

    AudioProcessingRange nudged = range;
    // Only 1e-9 s longer, so equality has no tolerance.
    nudged.sourceDuration = 20.000000001;
    EXPECT_NE(nudged, range);

    for (const char* key : {"assetID", "sourceIn", "sourceDuration"}) {
        SCOPED_TRACE(key);
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(json::decode<AudioProcessingRange>(missing), JsonDecodingError);
        // Null is refused just like a missing key and does not stand for zero or absent.
        Json null = j;
        null[key] = nullptr;
        EXPECT_THROW(json::decode<AudioProcessingRange>(null), JsonDecodingError);
    }
    // Decoding checks forms only: a malformed range reads back and is refused by validation.
    Json negative = j;
    negative["sourceDuration"] = -5;
    EXPECT_FALSE(json::decode<AudioProcessingRange>(negative).isValid());
}

}  // namespace
}  // namespace kavri
