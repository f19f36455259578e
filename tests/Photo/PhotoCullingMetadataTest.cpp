/*
 * Checks the culling data of a photo, which is a rating and a flag, and the rules built on it: its
 * JSON form, filtering, pairing of RAW and JPEG files, edits, selection and keyboard commands. A
 * key with its modifiers becomes a command; a rating or flag is then merged into the photo's
 * optional data. An absent value stands for rating 0 and undecided, so edits that arrive at that
 * state return nothing instead of an explicit record. The functions are called directly with plain
 * values, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Photo/PhotoCullingMetadata.hpp"

namespace kavri {
namespace {

using Rating = PhotoCullingKeyCommand::Rating;

TEST(PhotoCullingMetadata, CodesRatingAndFlagAndRequiresBoth) {
    PhotoCullingMetadata m{4, PhotoCullingFlag::pick};
    Json j = json::encode(m);
    EXPECT_EQ(j, Json::parse(R"({"flag":"pick","rating":4})"));
    EXPECT_EQ(json::decode<PhotoCullingMetadata>(j), m);
    // Decoding checks forms only: the range belongs to project validation.
    EXPECT_EQ(json::decode<PhotoCullingMetadata>(Json::parse(R"({"flag":"reject","rating":9})")).rating, 9);
    // Neither a missing flag nor an unknown flag name falls back to undecided, and a rating with a
    // fraction is not rounded.
    EXPECT_THROW(json::decode<PhotoCullingMetadata>(Json::parse(R"({"rating":1})")), JsonDecodingError);
    EXPECT_THROW(json::decode<PhotoCullingMetadata>(Json::parse(R"({"flag":"maybe","rating":1})")), JsonDecodingError);
    EXPECT_THROW(json::decode<PhotoCullingMetadata>(Json::parse(R"({"flag":"pick","rating":1.5})")), JsonDecodingError);
}

// Ratings are 64-bit like the project's other integers: one beyond 32 bits decodes and is left to
// validation's message instead of failing as a wrong type.
TEST(PhotoCullingMetadata, DecodesRatingsBeyondThirtyTwoBits) {
    struct Case {
        const char* text;
        std::int64_t rating;
    };
    // 4294967301 is 2^32 + 5, so cutting it to 32 bits would leave 5, a rating that looks valid.
    // It is also written with .0: a number with no fractional part counts as an integer, unlike
    // 1.5 above.
    for (const Case& c : {Case{R"({"flag":"pick","rating":5000000000})", 5'000'000'000},
                          Case{R"({"flag":"pick","rating":-5000000000})", -5'000'000'000},
                          Case{R"({"flag":"pick","rating":9223372036854775807})", INT64_MAX},
                          Case{R"({"flag":"pick","rating":4294967301.0})", 4'294'967'301}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json::decode<PhotoCullingMetadata>(Json::parse(c.text)).rating, c.rating);
    }
    // This is 2^63, one more than the largest value above. Both become the same double, so reading
    // integers through floating point could not accept one and refuse the other.
    EXPECT_THROW(json::decode<PhotoCullingMetadata>(Json::parse(R"({"flag":"pick","rating":9223372036854775808})")),
                 JsonDecodingError);
}

TEST(PhotoCullingFilter, KeepsPhotosByFlagCountingNoDataAsUndecided) {
    const std::optional<PhotoCullingMetadata> none;
    const std::optional<PhotoCullingMetadata> picked = PhotoCullingMetadata{0, PhotoCullingFlag::pick};
    const std::optional<PhotoCullingMetadata> rejected = PhotoCullingMetadata{3, PhotoCullingFlag::reject};
    EXPECT_TRUE(keeps(PhotoCullingFilter::all, rejected));
    EXPECT_TRUE(keeps(PhotoCullingFilter::picked, picked));
    EXPECT_FALSE(keeps(PhotoCullingFilter::picked, none));
    EXPECT_TRUE(keeps(PhotoCullingFilter::rejected, rejected));
    EXPECT_TRUE(keeps(PhotoCullingFilter::undecided, none));
    EXPECT_FALSE(keeps(PhotoCullingFilter::undecided, picked));
    EXPECT_EQ(title(PhotoCullingFilter::all), "전체 사진");
    EXPECT_EQ(title(PhotoCullingFilter::undecided), "미정");
}

TEST(PhotoCulling, OnlyImportedPhotosAreCullable) {
    // An absent purpose is treated as ordinary media, while images produced for captions and text
    // are left out although their kind is image.
    EXPECT_TRUE(isCullable(MediaKind::image, std::nullopt));
    EXPECT_TRUE(isCullable(MediaKind::raw, MediaAssetPurpose::media));
    EXPECT_FALSE(isCullable(MediaKind::image, MediaAssetPurpose::captionRender));
    EXPECT_FALSE(isCullable(MediaKind::image, MediaAssetPurpose::textRender));
    EXPECT_FALSE(isCullable(MediaKind::video, std::nullopt));
    EXPECT_FALSE(isCullable(MediaKind::audio, std::nullopt));
}

TEST(PhotoCulling, PairKeysMatchRawAndJpegOfOneNameInOneFolder) {
    auto key = [](MediaKind kind, const char* path, std::optional<std::string> original = std::nullopt) {
        return cullingPairKey(kind, std::nullopt, path, original);
    };
    const auto raw = key(MediaKind::raw, "/photos/day/IMG_1.CR3");
    ASSERT_TRUE(raw);
    EXPECT_EQ(*raw, (PhotoCullingPairKey{"/photos/day", "IMG_1"}));
    // The extension is checked without regard to case and then left out of the key, which is what
    // lets CR3, JPG and jpeg meet.
    EXPECT_EQ(key(MediaKind::image, "/photos/day/IMG_1.JPG"), raw);
    EXPECT_EQ(key(MediaKind::image, "/photos/day/./sub/../IMG_1.jpeg"), raw) << "dot components resolved";
    EXPECT_NE(key(MediaKind::image, "/photos/day/img_1.jpg"), raw) << "base names are case-sensitive";
    EXPECT_NE(key(MediaKind::image, "/photos/other/IMG_1.jpg"), raw);
    // No key at all is returned for formats outside the pairing, so callers have to test for it
    // before comparing: two absent keys are equal.
    EXPECT_FALSE(key(MediaKind::image, "/photos/day/IMG_1.png"));
    EXPECT_FALSE(key(MediaKind::video, "/photos/day/IMG_1.mov"));
    EXPECT_EQ(key(MediaKind::image, "/library/copy/X.jpg", std::string("/photos/day/IMG_1.jpg")), raw)
        << "an absolute original path wins over the managed copy";
    // A relative original path is passed over: the key comes from the managed path and is IMG_1,
    // not IMG_2.
    EXPECT_EQ(key(MediaKind::image, "/photos/day/IMG_1.jpg", std::string("relative/IMG_2.jpg")), raw);
    // Decomposed and composed spellings of one Korean name pair.
    EXPECT_EQ(key(MediaKind::image, "/p/\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB.jpg"),
              key(MediaKind::raw, "/p/\xED\x95\x9C.dng"));
}

TEST(PhotoCulling, ChangesTouchOnlyTheirOwnFieldAndDropTheEmptyState) {
    const std::optional<PhotoCullingMetadata> rejectedOne = PhotoCullingMetadata{1, PhotoCullingFlag::reject};
    EXPECT_EQ(applyingCullingChange(rejectedOne, Rating{3}), (PhotoCullingMetadata{3, PhotoCullingFlag::reject}));
    EXPECT_EQ(applyingCullingChange(rejectedOne, PhotoCullingFlag::pick), (PhotoCullingMetadata{1, PhotoCullingFlag::pick}));
    EXPECT_EQ(applyingCullingChange(std::nullopt, Rating{2}), (PhotoCullingMetadata{2, PhotoCullingFlag::undecided}));
    // The merged result decides, not the edit: here a rating of 0 meets an undecided flag, and in
    // the next check the flag edit meets a rating of 0. With either field still set the record
    // would stay.
    EXPECT_EQ(applyingCullingChange(PhotoCullingMetadata{2, PhotoCullingFlag::undecided}, Rating{0}), std::nullopt);
    EXPECT_EQ(applyingCullingChange(PhotoCullingMetadata{0, PhotoCullingFlag::pick}, PhotoCullingFlag::undecided),
              std::nullopt);
}

TEST(PhotoCulling, SelectionFollowsTheVisibleList) {
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), d = Uuid::random();
    struct Case {
        std::optional<Uuid> current;
        std::vector<Uuid> visible, previous;
        bool advance;
        std::unordered_set<Uuid> skipped;
        std::optional<Uuid> expected;
        const char* why;
    };
    // A current photo that is still visible stays unless advancing. Otherwise the search goes
    // forward from its place in the previous list to the first visible photo not skipped, then
    // backward: with b gone from a, b, c, d it lands on c, and with the last c gone it lands on b.
    // When advancing finds nothing further on, a visible current photo stays even if it is in the
    // skipped set.
    const Case cases[] = {
        {a, {}, {a, b}, false, {}, std::nullopt, "nothing visible"},
        {std::nullopt, {b, c}, {a, b, c}, false, {}, b, "no current photo"},
        {b, {a, b, c}, {a, b, c}, false, {}, b, "stays while visible"},
        {b, {a, c, d}, {a, b, c, d}, false, {}, c, "next photo of the old list"},
        {c, {a, b}, {a, b, c}, false, {}, b, "the last one falls back to the previous"},
        {a, {a, b, c}, {a, b, c}, true, {a, b}, c, "advancing skips the pair partner"},
        {a, {b, a}, {b, a}, true, {a}, a, "last visible photo stays when advancing"},
        {d, {a, b}, {c}, false, {}, a, "unknown photo goes to the first candidate"},
        {a, {b, c}, {a, b, c}, true, {b, c}, std::nullopt, "every candidate skipped"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(resolveCullingSelection(k.current, k.visible, k.previous, k.advance, k.skipped), k.expected);
    }
}

// A filter change in a large shoot: the rejected current photo hands the selection on to the next
// photo still shown, far down the old list.
TEST(PhotoCulling, SelectionInALargeShootMovesToTheNextVisiblePhoto) {
    // Photos 100 to 18999 are hidden. From 150 the search passes 18849 hidden photos before 19000;
    // comparing each with all 1100 visible ones would take over 20 million comparisons.
    std::vector<Uuid> previous(20000);
    for (Uuid& id : previous) id = Uuid::random();
    std::vector<Uuid> visible(previous.begin(), previous.begin() + 100);
    visible.insert(visible.end(), previous.begin() + 19000, previous.end());
    EXPECT_EQ(resolveCullingSelection(previous[150], visible, previous, false, {}), previous[19000]);
    // Nothing follows the last photo, so the search turns back and stops at 99, the nearest one
    // shown.
    EXPECT_EQ(resolveCullingSelection(previous[19999], std::vector<Uuid>(previous.begin(), previous.begin() + 100),
                                      previous, false, {}),
              previous[99]);
}

TEST(PhotoCullingKeyCommand, ComparesCaseAndPayload) {
    EXPECT_EQ((PhotoCullingKeyCommand{Rating{5}}), (PhotoCullingKeyCommand{Rating{5}}));
    EXPECT_NE((PhotoCullingKeyCommand{Rating{5}}), (PhotoCullingKeyCommand{Rating{4}}));
    // Undo and Redo carry no data, so the kind of command alone has to tell them apart.
    EXPECT_NE((PhotoCullingKeyCommand{PhotoCullingKeyCommand::Undo{}}),
              (PhotoCullingKeyCommand{PhotoCullingKeyCommand::Redo{}}));
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

TEST(PhotoCullingKeyCommand, MapsKeysWithExactModifiers) {
    using K = PhotoCullingKey;
    using C = PhotoCullingKeyCommand;
    const PhotoCullingModifiers none;
    // The four values are shift, control, option and command, in that order.
    const PhotoCullingModifiers command{false, false, false, true};
    const PhotoCullingModifiers control{false, true, false, false};
    const PhotoCullingModifiers shiftCommand{true, false, false, true};
    const PhotoCullingModifiers shiftControl{true, true, false, false};
    const PhotoCullingModifiers shift{true, false, false, false};
    const PhotoCullingModifiers option{false, false, true, false};
    struct Case {
        K key;
        PhotoCullingModifiers modifiers;
        std::optional<C> expected;
        const char* why;
    };
    // Undo needs command or control but not both, and adding shift turns it into redo. The digits,
    // letters and arrows work bare; with a modifier, as in shift-3 or option-P, they give no
    // command.
    const Case cases[] = {
        {K::z, command, C{C::Undo{}}, "command-Z"},
        {K::z, control, C{C::Undo{}}, "control-Z"},
        {K::z, shiftCommand, C{C::Redo{}}, "shift-command-Z"},
        {K::z, shiftControl, C{C::Redo{}}, "shift-control-Z"},
        {K::z, none, std::nullopt, "Z alone"},
        {K::z, {false, true, false, true}, std::nullopt, "control and command"},
        {K::z, {false, false, true, true}, std::nullopt, "option-command-Z"},
        {K::digit0, none, C{C::Rating{0}}, "0"},
        {K::keypad5, none, C{C::Rating{5}}, "keypad 5"},
        {K::digit3, shift, std::nullopt, "shift with a digit"},
        {K::p, none, C{C::Flag{PhotoCullingFlag::pick}}, "P"},
        {K::p, option, std::nullopt, "option-P"},
        {K::x, none, C{C::Flag{PhotoCullingFlag::reject}}, "X"},
        {K::u, none, C{C::Flag{PhotoCullingFlag::undecided}}, "U"},
        {K::leftArrow, none, C{C::Previous{}}, "left"},
        {K::rightArrow, none, C{C::Next{}}, "right"},
        {K::rightArrow, shift, std::nullopt, "shift-right"},
        {K::other, none, std::nullopt, "another key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(photoCullingKeyCommand(c.key, c.modifiers), c.expected);
    }
}

}  // namespace
}  // namespace kavri
