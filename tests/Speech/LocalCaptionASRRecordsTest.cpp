/*
 * Checks the records behind local captions: recognised segments and their mapping to subtitle
 * cues, the options, the identity of a file and the stored configuration. Segment times count
 * seconds of source sound, while cues lie on the timeline, so a clip's start and speed convert
 * between them. Refusals are compared as the text a user would read, with an empty string standing
 * for acceptance. Files are needed for the identity test alone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "Speech/LocalCaptionASRRecords.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

// Leaving the rate out keeps playbackRate empty, which the mapping treats as normal speed.
TimelineClip clipAt(double start, double duration, std::optional<double> rate = std::nullopt) {
    TimelineClip clip;
    clip.start = start;
    clip.duration = duration;
    clip.playbackRate = rate;
    return clip;
}

// Sets the segments and nothing else, so the schema keeps its default, which is the accepted one.
LocalCaptionASRResult resultOf(std::vector<LocalCaptionASRSegment> segments) {
    LocalCaptionASRResult result;
    result.segments = std::move(segments);
    return result;
}

// The cues themselves are dropped here. An empty string means that the whole result was accepted.
std::string cueError(const LocalCaptionASRResult& result, const TimelineClip& clip) {
    return testing::userFacingErrorText([&] { result.subtitleCues(clip); });
}

// A cue time is the clip's start plus the segment time divided by the speed. At speed 2 from
// second 5, the segment 0 to 2 becomes 5 to 6, and 19 to 20 becomes 14.5 to 15. White space around
// the text is trimmed.
TEST(LocalCaptionASRResult, MapsSegmentsByTheClipsStartAndSpeedAndCutsAtItsEnd) {
    const TimelineClip clip = clipAt(5, 10, 2);
    const auto cues = resultOf({{0, 2, "  첫 문장\n"}, {19, 20, "끝"}, {20, 20.00006, "넘침"}}).subtitleCues(clip);
    ASSERT_EQ(cues.size(), 2u);  // the last maps onto the clip's end and yields no cue
    EXPECT_EQ(cues[0], (SubtitleCue{5, 6, "첫 문장"}));
    EXPECT_DOUBLE_EQ(cues[1].start, 14.5);
    EXPECT_DOUBLE_EQ(cues[1].end, 15);
    EXPECT_TRUE(resultOf({}).subtitleCues(clip).empty());
}

TEST(LocalCaptionASRResult, RefusesResultsAndSegmentsOutsideTheRules) {
    const TimelineClip clip = clipAt(0, 10, 2);
    std::vector<LocalCaptionASRSegment> many(501, LocalCaptionASRSegment{0, 0.01, "a"});
    // The segments neither overlap nor pass the end, as the last one stops at 500 * 0.02 + 0.01 =
    // 10.01 s. Their number is the only thing left to refuse.
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = {i * 0.02, i * 0.02 + 0.01, "a"};
    LocalCaptionASRResult otherSchema = resultOf({{0, 1, "a"}});
    otherSchema.schema = 2;
    struct Case {
        LocalCaptionASRResult result;
        TimelineClip clip;
        std::string expected;
        const char* why;
    };
    const std::string range = kSpeechResultRangeMessage, segment = kSpeechSegmentMessage;
    for (const Case& c : {
             Case{resultOf({{0, 1, "a"}, {1, 2, "b"}}), clip, "", "a segment may start at the previous end"},
             Case{resultOf({{0, 2, "a"}, {1, 3, "b"}}), clip, segment, "overlapping segments"},
             Case{resultOf({{19, 20.00006, "a"}}), clip, "", "one sample past the end is tolerated"},
             Case{resultOf({{19, 20.0001, "a"}}), clip, segment, "further past the end"},
             Case{resultOf(many), clip, range, "501 segments"},
             Case{otherSchema, clip, range, "another schema"},
             Case{resultOf({{0, 1, "a"}}), clipAt(0, 10, 12), range, "a speed beyond 10"},
             Case{resultOf({{0, 1, "   "}}), clip, segment, "only spaces"},
             Case{resultOf({{0, 1, "a\n\nb"}}), clip, segment, "an empty line"},
             Case{resultOf({{0, 1, "a\tb"}}), clip, "", "a tab inside a line"},
             Case{resultOf({{0, 1, "a\rb"}}), clip, segment, "a carriage return"},
             Case{resultOf({{0, 1, "1\n2\n3\n4\n5\n6"}}), clip, "", "six lines"},
             Case{resultOf({{0, 1, "1\n2\n3\n4\n5\n6\n7"}}), clip, segment, "seven lines"},
             Case{resultOf({{0, 1, std::string("a\x01")}}), clip, segment, "a control character"},
             Case{resultOf({{0, 1, std::string(2001, 'x')}}), clip, segment, "2001 characters"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(cueError(c.result, c.clip), c.expected);
    }
}

// Order is checked against the segments as given, not against the cues produced. The first segment
// starts at the clip's end and gives no cue, yet a second one starting at 5, before 5.00005, still
// counts as overlapping.
TEST(LocalCaptionASRResult, ASegmentDroppedAtTheClipsEndStillMovesThePreviousEnd) {
    const TimelineClip clip = clipAt(0, 5);
    EXPECT_TRUE(resultOf({{5, 5.00005, "a"}, {5.00005, 5.00006, "b"}}).subtitleCues(clip).empty());
    EXPECT_EQ(cueError(resultOf({{5, 5.00005, "a"}, {5, 5.00006, "b"}}), clip), kSpeechSegmentMessage);
}

// Both ends of the range, 1 and 30 minutes, are allowed, and 0 and 31 are not. French comes with a
// valid 10 minutes, so its language is what gets refused.
TEST(LocalCaptionASROptions, AcceptsTheFiveLanguagesAndOneToThirtyMinutes) {
    struct Case {
        LocalCaptionASROptions options;
        bool valid;
    };
    for (const Case& c : {Case{{"auto", 30}, true}, Case{{"ko", 1}, true}, Case{{"fr", 10}, false}, Case{{"en", 0}, false},
                          Case{{"zh", 31}, false}}) {
        SCOPED_TRACE(c.options.language + " " + std::to_string(c.options.maximumMinutes));
        EXPECT_EQ(testing::userFacingErrorText([&] { c.options.validate(); }), c.valid ? "" : kSpeechOptionsMessage);
    }
}

// An identity names the real file, so asking through a link gives the same path as asking
// directly. The optional second argument is a size limit, and 6 refuses the seven bytes of
// "weights". A missing file raises a system error instead of the message for unsuitable files.
TEST(LocalCaptionFileIdentity, FollowsLinksRefusesEmptyFilesAndChangesWhenTouched) {
    testing::TemporaryFolder folder;
    const auto file = folder.write("model.bin", "weights");
    std::filesystem::create_symlink(file, folder / "link");
    const LocalCaptionFileIdentity identity = LocalCaptionFileIdentity::of(folder / "link");
    EXPECT_EQ(identity.path, std::filesystem::canonical(file).string());
    EXPECT_EQ(identity.bytes, 7u);
    EXPECT_EQ(testing::userFacingErrorText([&] { LocalCaptionFileIdentity::of(folder.write("empty", "")); }), kSpeechFileMessage);
    EXPECT_EQ(testing::userFacingErrorText([&] { LocalCaptionFileIdentity::of(file, 6); }), kSpeechFileMessage);
    EXPECT_THROW(LocalCaptionFileIdentity::of(folder / "missing"), PosixError);
    // Path and content stay the same. The shifted modification time alone must make the identity
    // differ.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(3));
    EXPECT_NE(LocalCaptionFileIdentity::of(file), identity);
}

// Trust and model selection may be absent altogether, but a trust that is present has to be
// complete. Decoding does not ask whether the paths exist, so made-up ones will do.
TEST(LocalCaptionASRConfiguration, DecodesWithoutOptionalPartsButATrustNeedsItsVolumes) {
    const auto plain = json::decodeText<LocalCaptionASRConfiguration>(R"({"pythonPath":"/e/bin/python3","modelPath":"/m"})");
    EXPECT_EQ(plain.pythonPath, "/e/bin/python3");
    EXPECT_FALSE(plain.trust);
    EXPECT_FALSE(plain.modelSelection);

    LocalCaptionASRConfiguration full = plain;
    LocalCaptionFileIdentity file{"/m/model.bin", 1, 2, 3, 4.25};
    full.trust = LocalCaptionASRTrust{file, file, file, file, file, file, file, file, std::nullopt,
                                      "/e/lib/python3.11/site-packages", {{"/media/me/SSD", "1234-ABCD"}}};
    full.modelSelection = LocalCaptionModelSelection{"/m", "/m", false, Bytes(std::string_view("1:2")), false};
    const Json encoded = json::encode(full);
    EXPECT_EQ(json::decode<LocalCaptionASRConfiguration>(encoded), full);

    // Works on a copy with a single key removed, so the exception can only come from the absent
    // volumes.
    Json withoutVolumes = encoded;
    withoutVolumes["trust"].erase("volumeUUIDs");
    EXPECT_THROW(json::decode<LocalCaptionASRConfiguration>(withoutVolumes), JsonDecodingError);
}

}  // namespace
}  // namespace kavri
