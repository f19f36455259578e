/*
 * Checks which content types the subtitle chooser offers and whether a dropped file counts as a
 * subtitle. Both functions take a lookup from extension to content type, so the tests can supply a
 * fixed table and don't depend on the types installed on the machine. Only one test uses the
 * system's own lookup, and it claims no more than holds anywhere.
 */
#include <gtest/gtest.h>

#include <map>

#include "Media/SubtitleFileTypes.hpp"

namespace kavri {
namespace {

TEST(SubtitleFileTypes, ListsTheKnownSubtitleTypesBeforePlainText) {
    using Types = std::vector<std::string>;
    // std::less<> lets the map be searched with a string_view directly, without first building a
    // string.
    struct Case { std::map<std::string, std::string, std::less<>> known; Types expected; const char* why; };
    for (const Case& c : {
             Case{{{"srt", "application/x-subrip"}, {"vtt", "text/vtt"}},
                  Types{"application/x-subrip", "text/vtt", "text/plain"}, "both known"},
             Case{{{"vtt", "text/vtt"}}, Types{"text/vtt", "text/plain"}, "only WebVTT known"},
             Case{{}, Types{"text/plain"}, "neither known"},
         }) {
        SCOPED_TRACE(c.why);
        const auto lookup = [&](std::string_view extension) -> std::optional<std::string> {
            auto found = c.known.find(extension);
            // An unknown extension gives no type, and the list then simply goes without it.
            return found == c.known.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        EXPECT_EQ(subtitleImportContentTypes(lookup), c.expected);
    }
}

TEST(SubtitleFileTypes, EndsWithPlainTextOnThisSystem) {
    // Which subtitle types are known differs between systems, so only the fixed parts are checked:
    // plain text comes last, with at most the two subtitle types before it.
    const auto types = subtitleImportContentTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), "text/plain");
    EXPECT_LE(types.size(), 3u);
}

TEST(SubtitleFileTypes, ADroppedFileCountsByTheContentTypeOfItsName) {
    const std::map<std::string, std::string, std::less<>> known = {
        {"srt", "application/x-subrip"}, {"vtt", "text/vtt"}, {"txt", "text/plain"}, {"mov", "video/quicktime"}};
    const auto lookup = [&](std::string_view extension) -> std::optional<std::string> {
        std::string lower(extension);
        // The lookup ignores case, which is how clip.VTT is recognised. The cast matters because
        // std::tolower is undefined for negative values other than EOF, which a signed char can
        // hold.
        for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        auto found = known.find(lower);
        return found == known.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    struct Case { const char* name; bool taken; };
    // Only the extension of the last path part counts, so the ".srt" in a folder name doesn't help
    // README. A name ending in a dot has no usable extension. The movie's type is known but is not
    // a subtitle type, while ".ass" is missing from the table and has no type at all.
    for (const Case& c : {Case{"/home/a/인터뷰.srt", true}, Case{"/home/a/clip.VTT", true}, Case{"notes.txt", true},
                          Case{"/home/a/movie.mov", false}, Case{"/home/a.srt/README", false}, Case{"자막.", false},
                          Case{"자막.ass", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSubtitleImportFile(c.name, lookup), c.taken);
    }
}

}  // namespace
}  // namespace kavri
