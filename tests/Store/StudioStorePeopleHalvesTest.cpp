#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "PictureStoreHarness.hpp"
#include "support/PeopleHalvesTable.hpp"

namespace kavri::test {
namespace {

using testing::HalfTally;
using testing::HalvesRow;
using testing::TableHalf;

// A judged row as it stands or mirrored: its name, picture and boxes.
struct JudgedPicture {
    std::string why;
    OwnRGBA8 picture;
    std::vector<PersonBox> people;
    bool mirrored = false;
};

// The judging half's rows of one kind, each as it stands and mirrored.
std::vector<JudgedPicture> judgingRows(bool withPeople) {
    std::vector<JudgedPicture> rows;
    for (const HalvesRow& row : testing::peopleHalvesTable()) {
        if (row.half != TableHalf::judging || row.people.empty() == withPeople) continue;
        const std::optional<OwnRGBA8> picture = testing::readHalvesPicture(row);
        if (!picture) {
            ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << testing::halvesPicturePath(row.path);
            continue;
        }
        rows.push_back({row.why, *picture, row.people, false});
        rows.push_back({std::string(row.why) + ", mirrored", testing::mirroredPicture(*picture),
                        testing::mirroredBoxes(row.people, picture->width), true});
    }
    return rows;
}

void expectShare(const HalfTally& tally, double least, const char* what) {
    std::printf("people halves | %s: %d of %d\n", what, tally.passed, tally.judged);
    EXPECT_GE(tally.share(), least) << what << ": " << tally.passed << " of " << tally.judged << "; missed: " << tally.missedList();
}

// The video entry "인물 자동" on a movie of the picture: whether it added the mask (it refuses a
// frame in which it finds nobody).
bool peopleEntryAccepts(const OwnRGBA8& picture, const std::filesystem::path& models) {
    const std::optional<std::string> failure = peopleEntryFailure(picture, models);
    if (failure) {
        EXPECT_EQ(*failure, "현재 프레임에서 인물을 찾지 못했습니다.") << "the refusal";
    }
    return !failure;
}

}  // namespace

// The subject entry on the judging half of the second people table: in at least the rule's floor of
// its rows with people everyone at least a tenth of the picture's height and half in view is
// selected (40 % of their box) with at most a tenth of the mask outside everyone marked, counted as
// the pictures stand and mirrored apart; and the
// mask of each mirrored picture is the mirror image of the picture's own (overlap 98 % or more).
TEST(StudioStorePeopleHalves, TheSubjectEntrySelectsEveryoneInTheJudgingHalfBothWaysRound) {
    const std::filesystem::path models = testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    HalfTally standing, mirrored, mirrorExact;
    std::optional<imaging::GreyscalePngPixels> unmirrored;
    for (const JudgedPicture& row : judgingRows(true)) {
        SCOPED_TRACE(row.why);
        PictureStore t(row.picture, models);
        // A refusal ("피사체를 찾지 못했습니다") is a miss of the row like any other.
        const auto result = t.run([&](auto done) { createSubjectMask(t.s(), SubjectMaskSelection::subject, MaskOperation::add, true, {}, done); });
        const std::optional<imaging::GreyscalePngPixels> matte = result && !*result ? t.newestMatte() : std::nullopt;
        const bool known = testing::knownJudgingMiss("subject", row.why);
        const testing::PeopleScore score =
            matte ? scoredMatte(*matte, row.people, row.picture.width, row.picture.height) : testing::PeopleScore{};
        const bool passes = matte && score.passes();
        const std::string refusal = !result ? "never reported back" : *result ? "refused: " + **result : "";
        std::printf("people halves | subject | %-46s | %s%s%s%s\n", row.why.c_str(), testing::scoreLine(score).c_str(), refusal.c_str(),
                    passes ? "" : " MISS", known ? " (known)" : "");
        (row.mirrored ? mirrored : standing).add(row.why, passes);
        if (!row.mirrored) {
            unmirrored = matte;
            continue;
        }
        // The overlap of this mask with the mirror image of the row's own, in the rows' order; a
        // picture refused both ways round is refused as its mirror image is.
        double overlap = !matte && !unmirrored ? 1 : 0;
        if (matte && unmirrored && unmirrored->width == matte->width && unmirrored->height == matte->height)
            overlap = testing::mirroredOverlap(
                matte->width, matte->height, [&](int x, int y) { return matte->pixels[std::size_t(y) * matte->width + x] >= 128; },
                [&](int x, int y) { return unmirrored->pixels[std::size_t(y) * unmirrored->width + x] >= 128; });
        std::printf("people halves | subject | %-46s | mirrored overlap %5.1f %%\n", row.why.c_str(), 100 * overlap);
        mirrorExact.add(row.why, overlap >= testing::kLeastMirroredOverlap);
    }
    expectShare(standing, testing::kHalfPeopleRowsFloor, "rows with people passing, as they stand");
    expectShare(mirrored, testing::kHalfPeopleRowsFloor, "rows with people passing, mirrored");
    expectShare(mirrorExact, 1.0, "rows whose mirrored mask is the mirror image");
}

// The video entry "인물 자동" on a short movie of each picture of the judging half, as it stands
// and mirrored: at least the rule's floor of the rows without anyone are refused ("현재 프레임에서
// 인물을 찾지 못했습니다."), so no mask is added where nobody is, and of the rows with people get
// their mask.
TEST(StudioStorePeopleHalves, ThePeopleEntryRefusesTheJudgingHalfsPicturesWithoutAnyone) {
    const std::filesystem::path models = testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    for (const bool withPeople : {false, true}) {
        HalfTally standing, mirrored;
        for (const JudgedPicture& row : judgingRows(withPeople)) {
            SCOPED_TRACE(row.why);
            const bool accepted = peopleEntryAccepts(row.picture, models);
            const bool passes = accepted == withPeople;
            const bool known = testing::knownJudgingMiss("people", row.why);
            std::printf("people halves | people | %-46s | %s%s%s\n", row.why.c_str(), accepted ? "mask added" : "refused",
                        passes ? "" : " MISS", known ? " (known)" : "");
            (row.mirrored ? mirrored : standing).add(row.why, passes);
        }
        const double least = withPeople ? testing::kHalfPeopleRowsFloor : testing::kHalfEmptyRowsFloor;
        expectShare(standing, least, withPeople ? "rows with people given a mask, as they stand" : "rows without anyone refused, as they stand");
        expectShare(mirrored, least, withPeople ? "rows with people given a mask, mirrored" : "rows without anyone refused, mirrored");
    }
}

}  // namespace kavri::test
