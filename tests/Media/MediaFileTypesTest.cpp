/*
 * Checks that the import chooser's groups, the per-kind extension lists and the media probe agree
 * on which file extensions belong to which kind. Group 0 gathers all extensions and groups 1 to 4
 * mirror the movie, picture, raw and sound lists, so the tests address groups by position.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Media/MediaAssetProbe.hpp"
#include "Media/MediaFileTypes.hpp"

namespace kavri {
namespace {

// The comparison is exact, letter case included, which fits lists that hold lowercase extensions
// without a dot.
bool holds(const std::vector<std::string>& list, const std::string& extension) {
    return std::find(list.begin(), list.end(), extension) != list.end();
}

TEST(MediaFileTypes, TheImportChooserOffersEveryKindByNameAndAllOfThemFirst) {
    const std::vector<FileTypeGroup> groups = mediaImportFileTypeGroups();
    ASSERT_EQ(groups.size(), 5u);
    struct Case { std::size_t index; const char* name; const std::vector<std::string>* extensions; std::vector<std::string> samples; };
    // The table starts at index 1 because group 0 is the combined one. Each row points at the list
    // itself, so a whole group is compared, while the samples pin a few common extensions that
    // must not vanish from both sides at once.
    for (const Case& c : {Case{1, "영상", &movieFileExtensions(), {"mov", "mp4", "mkv", "webm", "mxf"}},
                          Case{2, "사진", &pictureFileExtensions(), {"jpg", "png", "heic", "tiff"}},
                          Case{3, "RAW", &rawFileExtensions(), {"dng", "cr3", "nef", "arw"}},
                          Case{4, "오디오", &soundFileExtensions(), {"wav", "mp3", "m4a", "flac", "aiff"}}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(groups[c.index].name, c.name);
        EXPECT_EQ(groups[c.index].extensions, *c.extensions);
        for (const std::string& sample : c.samples) {
            EXPECT_TRUE(holds(groups[c.index].extensions, sample)) << sample;
            EXPECT_TRUE(holds(groups[0].extensions, sample)) << sample << " among all media";
        }
    }
    EXPECT_EQ(groups[0].name, "지원하는 모든 미디어");
    // Comparing sizes catches extra or lost entries that the samples would miss. An extension
    // added to two kinds would still have to be counted twice here.
    EXPECT_EQ(groups[0].extensions.size(), movieFileExtensions().size() + pictureFileExtensions().size() +
                                               rawFileExtensions().size() + soundFileExtensions().size());
    for (const FileTypeGroup& group : groups)
        for (const std::string& e : group.extensions) {
            SCOPED_TRACE(group.name + " " + e);
            EXPECT_FALSE(e.empty());
            EXPECT_TRUE(std::none_of(e.begin(), e.end(), [](char ch) { return ch == '.' || (ch >= 'A' && ch <= 'Z'); }));
        }
}

TEST(MediaFileTypes, TheProbeTellsRawFilesByTheSameList) {
    for (const std::string& e : rawFileExtensions()) EXPECT_TRUE(isRawExtension(e)) << e;
    // The lists must not overlap with the raw one: a raw extension added to the pictures, for
    // example, fails here.
    for (const auto* list : {&movieFileExtensions(), &pictureFileExtensions(), &soundFileExtensions()})
        for (const std::string& e : *list) EXPECT_FALSE(isRawExtension(e)) << e;
}

}  // namespace
}  // namespace kavri
