/*
 * Checks the JSON text that carries a media asset towards the timeline. Encoding is held to an
 * exact string, and decoding has to return an equal payload. Because the text can come from
 * outside, the decoder passes over unknown keys but refuses malformed, oversized or too deeply
 * nested input with a single message.
 */
#include <gtest/gtest.h>

#include <string>

#include "Media/MediaTimelinePayload.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

// Fixed ids let the expected JSON be written out literally, with the letters in upper case.
const Uuid kProject = Uuid::parse("11111111-2222-3333-4444-555555555555").value();
const Uuid kAsset = Uuid::parse("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE").value();
const Uuid kSession = Uuid::parse("99999999-8888-7777-6666-555555555555").value();

TEST(MediaTimelinePayload, WritesItsKeysInFieldOrderAndOnlyThePresentOptionals) {
    // The payload's own keys follow field order, but inside sourceRange "end" is written before
    // "start". The whole number 2 is written as 2.0 since the bounds are floating point.
    MediaTimelinePayload full{kProject, kAsset, kSession, Workspace::motion, "/media/클립 1.mov", SourceMediaRange{2, 3.5}};
    EXPECT_EQ(encodeMediaTimelinePayload(full),
              R"({"projectID":"11111111-2222-3333-4444-555555555555","assetID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE",)"
              R"("documentSessionID":"99999999-8888-7777-6666-555555555555","workspace":"motion",)"
              R"("assetPath":"/media/클립 1.mov","sourceRange":{"end":3.5,"start":2.0}})");
    // An empty optional leaves its key out altogether and is not written as null.
    MediaTimelinePayload bare{kProject, kAsset, {}, {}, {}, {}};
    EXPECT_EQ(encodeMediaTimelinePayload(bare),
              R"({"projectID":"11111111-2222-3333-4444-555555555555","assetID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"})");
    for (const MediaTimelinePayload& p : {full, bare}) {
        SCOPED_TRACE(encodeMediaTimelinePayload(p));
        EXPECT_EQ(decodeMediaTimelinePayload(encodeMediaTimelinePayload(p)), p);
    }
}

TEST(MediaTimelinePayload, ReadsAbsentAndNullOptionalsAsAbsentAndIgnoresUnknownKeys) {
    // The keys come in a different order from the encoder's, workspace is null and the others are
    // absent; none of that may matter. The unknown object nests one level, which is still within
    // the depth limit.
    const MediaTimelinePayload read = decodeMediaTimelinePayload(
        R"({"assetID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","projectID":"11111111-2222-3333-4444-555555555555",)"
        R"("workspace":null,"extra":{"nested":1}})");
    EXPECT_EQ(read, (MediaTimelinePayload{kProject, kAsset, {}, {}, {}, {}}));
}

TEST(MediaTimelinePayload, RefusesTextFromOutsideThatIsNotAPayload) {
    // Both required ids are valid here, so each case built on this text fails for the one thing it
    // adds.
    const std::string ids = R"("projectID":"11111111-2222-3333-4444-555555555555","assetID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE")";
    struct Case {
        const char* why;
        std::string text;
    };
    // The last two cases are well-formed JSON with valid ids and are refused for their shape
    // alone. Three nested arrays under an unknown key go too deep, although unknown keys are
    // otherwise ignored, and a path of 40000 letters makes the text too long.
    for (const Case& c : {
             Case{"empty", ""},
             Case{"not JSON", "{"},
             Case{"an array", "[]"},
             Case{"no asset", R"({"projectID":"11111111-2222-3333-4444-555555555555"})"},
             Case{"a null project", R"({"projectID":null,"assetID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"})"},
             Case{"a malformed identifier", R"({"projectID":"nope","assetID":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"})"},
             Case{"an unknown workspace", "{" + ids + R"(,"workspace":"cinema"})"},
             Case{"a range without an end", "{" + ids + R"(,"sourceRange":{"start":1}})"},
             Case{"a path that is a number", "{" + ids + R"(,"assetPath":7})"},
             Case{"nesting deeper than a payload has", "{" + ids + R"(,"extra":[[[]]]})"},
             Case{"longer than any payload", "{" + ids + R"(,"assetPath":")" + std::string(40000, 'a') + "\"}"},
         }) {
        SCOPED_TRACE(c.why);
        // Every case has to end in the same message, so a parser's own error must not leak through
        // to the user.
        EXPECT_EQ(testing::studioErrorText([&] { decodeMediaTimelinePayload(c.text); }), kUnreadablePayloadMessage);
    }
}

}  // namespace
}  // namespace kavri
