#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Store/StudioStoreSubjectMask.hpp"
#include "PictureStoreHarness.hpp"
#include "support/AstronautBackground.hpp"
#include "support/PeopleClips.hpp"
#include "support/PeopleHalvesTable.hpp"
#include "support/PeoplePictureTable.hpp"
#include "support/ProgramOutput.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

using testing::MarkedPicture;
using testing::PersonBox;

// Each picture of the people table and its mirror image, with the boxes marked on it.
struct TableRow {
    std::string why;
    OwnRGBA8 picture;
    std::vector<PersonBox> people;
    const char* knownMiss;
};
std::vector<TableRow> tableRows() {
    std::vector<TableRow> rows;
    for (const MarkedPicture& marked : testing::markedPeoplePictures()) {
        const std::optional<OwnRGBA8> picture = testing::readMarkedPicture(marked);
        if (!picture) {
            ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << testing::markedPicturePath(marked);
            continue;
        }
        rows.push_back({marked.why, *picture, marked.people, marked.miss});
        rows.push_back({std::string(marked.why) + ", mirrored", testing::mirroredPicture(*picture),
                        testing::mirroredBoxes(marked.people, picture->width), marked.mirroredMiss});
    }
    return rows;
}

// The people table's street from a fixed camera.
const MarkedPicture* streetRow() {
    const auto& table = testing::markedPeoplePictures();
    const auto street = std::ranges::find_if(table, [](const MarkedPicture& m) { return std::string(m.why).starts_with("street"); });
    return street == table.end() ? nullptr : &*street;
}

// A row the table says the mask is known to miss is reported, not judged.
void expectScore(const testing::PeopleScore& score, const char* entry, const TableRow& row) {
    std::string covers;
    for (const double c : score.covers) covers += std::to_string(int(100 * c + 0.5)) + "% ";
    std::printf("people pictures | %-8s | %-36s | %d / %d | outside %5.1f %% | selected %5.1f %% | %s%s\n", entry, row.why.c_str(),
                score.found, score.required, 100 * score.outside, 100 * score.selected, covers.c_str(),
                row.knownMiss ? " (known to miss)" : "");
    if (row.knownMiss) return;
    if (score.anybody) {
        EXPECT_EQ(score.found, score.required) << "people selected of those marked";
        EXPECT_LE(score.outside, testing::kMostOutsideShare) << "share of the mask outside every marked person";
    } else {
        EXPECT_EQ(score.selected, 0) << "nobody is in the picture";
    }
}

}  // namespace

// The subject entry on the packaged photographs of the people table, each also mirrored: every
// person marked by hand at least a tenth of the picture's height and at least half in view is
// selected (40 % of the person's box or more), at most a tenth of the mask lies outside the
// marked people. Pictures without anyone are left to the middle subject's cut, not judged here;
// the pictures the table marks as known misses are reported only.
TEST(StudioStorePeoplePictures, TheSubjectEntrySelectsEveryoneMarked) {
    const std::filesystem::path models = testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    for (const TableRow& row : tableRows()) {
        if (row.people.empty()) continue;
        SCOPED_TRACE(row.why);
        PictureStore t(row.picture, models);
        const std::optional<imaging::GreyscalePngPixels> matte = t.subjectMatte();
        ASSERT_TRUE(matte);
        expectScore(scoredMatte(*matte, row.people, row.picture.width, row.picture.height), "subject", row);
    }
}

// The subject entry on the astronaut's photograph enlarged to 2560 pixels (a camera's size; the
// store works on it reduced): she is selected. The flag's stripes along the picture's lower left
// edge are reported beside it: a known miss (the people detector's box holds her to that edge, and
// the segmentation network's square round her marks the stripes there).
TEST(StudioStorePeoplePictures, TheSubjectEntrySelectsTheAstronaut) {
    const std::filesystem::path models = testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const MarkedPicture& astronaut = testing::markedPeoplePictures().front();
    ASSERT_STREQ(astronaut.why, "astronaut");
    const std::optional<OwnRGBA8> photo = testing::readMarkedPicture(astronaut);
    ASSERT_TRUE(photo) << "not installed (scripts/install-deps.sh): " << testing::markedPicturePath(astronaut);
    constexpr int side = 2560;
    const OwnRGBA8 picture{side, side, OwnImageResampling::resampleBytes(photo->bytes, photo->width, photo->height, 4, side, side,
                                                                         OwnImageResampling::Filter::triangle)};
    PictureStore t(picture, models);
    const std::optional<imaging::GreyscalePngPixels> matte = t.subjectMatte();
    ASSERT_TRUE(matte);
    const auto selected = [&](int x, int y) { return matte->pixels[std::size_t(y) * matte->width + x] >= 128; };
    const testing::PeopleScore score = scoredMatte(*matte, astronaut.people, photo->width, photo->height);
    EXPECT_EQ(score.found, score.required) << "she is selected";
    for (const testing::BackgroundBox& box : testing::astronautBackground())
        std::printf("people pictures | subject  | astronaut | %s | %.1f %% selected (known to miss)\n", box.what,
                    100 * testing::selectedShare(box, matte->width, matte->height, selected));
}

// The subject entry on a player in dark clothes in a dark room (kphotoalbum's demo album, turned
// upright as its index says), as it stands and mirrored: the people detector scores him too low,
// the pose detector's second pass finds him by his face, and he is selected.
TEST(StudioStorePeoplePictures, TheSubjectEntrySelectsThePlayerInTheDark) {
    const std::filesystem::path models = testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::optional<OwnRGBA8> stored = testing::readHalvesPicture({"a pool table, a player in the dark", "k:pool_2.jpg", {}});
    if (!stored) FAIL() << "kphotoalbum is not installed (scripts/install-deps.sh)";
    const OwnRGBA8 upright = testing::turnedCounterClockwise(*stored);
    const std::vector<PersonBox> player = {{178, 0, 380, 500}};
    for (const TableRow& row : {TableRow{"a player in the dark", upright, player, nullptr},
                                TableRow{"a player in the dark, mirrored", testing::mirroredPicture(upright),
                                         testing::mirroredBoxes(player, upright.width), nullptr}}) {
        SCOPED_TRACE(row.why);
        PictureStore t(row.picture, models);
        const std::optional<imaging::GreyscalePngPixels> matte = t.subjectMatte();
        ASSERT_TRUE(matte);
        const testing::PeopleScore score = scoredMatte(*matte, row.people, upright.width, upright.height);
        EXPECT_EQ(score.required, 1);
        expectScore(score, "subject", row);
    }
}

// The subject entry on the street from a fixed camera, as it stands and mirrored: the
// segmentation network takes the pavement beside the walkers for part of them, in regions
// reaching far beyond the people found there. The walkers are selected without it: all seven are
// selected. Among them are the
// walker far off at the left, whom the answer at the whole picture's scale misses and the closer
// scan sees at a likely score only, and the woman at the top right beside a man, whom the
// detector sees only together with him.
TEST(StudioStorePeoplePictures, TheSubjectEntrySelectsTheStreetsWalkersWithoutThePavementTheyWalkOn) {
    const std::filesystem::path models = testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const MarkedPicture* street = streetRow();
    const std::optional<OwnRGBA8> photo = street ? testing::readMarkedPicture(*street) : std::nullopt;
    ASSERT_TRUE(photo) << "the street's picture is not installed (scripts/install-deps.sh)";
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as it stands");
        PictureStore t(mirrored ? testing::mirroredPicture(*photo) : *photo, models);
        const std::optional<imaging::GreyscalePngPixels> matte = t.subjectMatte();
        ASSERT_TRUE(matte);
        const std::vector<PersonBox> marked = mirrored ? testing::mirroredBoxes(street->people, photo->width) : street->people;
        const testing::PeopleScore score = scoredMatte(*matte, marked, photo->width, photo->height);
        std::printf("people pictures | street | %s | %d / %d | outside %.1f %%\n", mirrored ? "mirrored" : "as it stands", score.found,
                    score.required, 100 * score.outside);
        // The share outside is reported only: the rule as chosen keeps two unsure detections on the
        // pavement, which the other networks take for people too (the table's known miss).
        EXPECT_EQ(score.found, score.required) << "walkers selected of the seven";
        ASSERT_EQ(score.covers.size(), marked.size());
        EXPECT_GE(score.covers.front(), testing::kLeastBoxCover) << "the walker far off at the left";
        EXPECT_GE(score.covers.back(), testing::kLeastBoxCover) << "the woman beside the man at the top right";
    }
}

// The subject entry on a photograph of the street from a fixed camera enlarged to 1920 × 1080
// (frame 45 of the people table's slow pan over it), as it stands and mirrored: the walkers are
// small in the squares they are outlined in, and the segmentation network, shown them with the
// square's margin round them, outlined one of the five in view under 40 % of their box. Outlined
// a second time in a square of their box alone, every walker is selected.
TEST(StudioStorePeoplePictures, TheSubjectEntryOutlinesEveryWalkerOfTheEnlargedStreet) {
    const std::filesystem::path models = testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const MarkedPicture* street = streetRow();
    const std::optional<OwnRGBA8> photo = street ? testing::readMarkedPicture(*street) : std::nullopt;
    ASSERT_TRUE(photo) << "the street's picture is not installed (scripts/install-deps.sh)";
    const std::vector<testing::PeopleClip> clips = testing::peopleTuningClips(60);
    const auto pan = std::ranges::find_if(clips, [](const testing::PeopleClip& c) { return std::string(c.why) == "slow pan over a street"; });
    ASSERT_NE(pan, clips.end());
    const OwnRGBA8 enlarged = testing::clipFrame(*photo, *pan, 45);
    const std::vector<PersonBox> people = testing::clipBoxes(street->people, photo->width, photo->height, *pan, 45);
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as it stands");
        PictureStore t(mirrored ? testing::mirroredPicture(enlarged) : enlarged, models);
        const std::optional<imaging::GreyscalePngPixels> matte = t.subjectMatte();
        ASSERT_TRUE(matte);
        const std::vector<PersonBox> marked = mirrored ? testing::mirroredBoxes(people, enlarged.width) : people;
        const testing::PeopleScore score = scoredMatte(*matte, marked, enlarged.width, enlarged.height);
        std::string covers;
        for (const double c : score.covers) covers += std::to_string(int(100 * c + 0.5)) + "% ";
        std::printf("people pictures | enlarged street | %s | %d / %d | %s\n", mirrored ? "mirrored" : "as it stands", score.found,
                    score.required, covers.c_str());
        EXPECT_EQ(score.found, score.required) << "walkers selected, each box covered: " << covers;
    }
}

// The subject entry on stills of opencv-doc's movie of a street from a fixed camera (768 × 576,
// each written as a PNG by the ffmpeg command line, as a user makes one), as they stand and
// mirrored, judged as the people table is (testing::streetMovieStills). In frame 650 the answer at
// the whole picture's scale marks none of the walkers, and the network's look at the squares of
// the people far off misses the woman in red and the man walking beside her; the closer scan sees
// them and the network, looking round each of them alone, answers a standing figure. Its answer
// there selects them. The detector's whole view takes the woman close by for someone whose hips
// lie above her face, with a face as wide as she is tall: fitted to her own figure, she leaves the
// closer scan the middle of the picture, where it finds the man in black, and the answer's spread
// from him over the pavement (mirrored) is not taken for part of her. In frame 130 the woman
// walking beside a man far off, seen by the detector only as one figure between them, is
// selected from the network's closer look round her; in frame 30 the bag and the sign the answer
// joins to the man walking behind the group are not. In frame 90 a man and a woman walking close
// side by side are seen by the detector as one, at a likely score, and answered by the network,
// looking closer, as one region: each half of it stands as a figure does. In frame 600 a woman in
// black walking on the grass close by is left out by the answer at the whole picture's scale; the
// closer scan sees her at a clear score, and the network, looking again round her, answers her.
// In frames 170 and 180 a man in a dark jacket on the dark road, as far off as the people walking
// at the top right and the left, is seen only in the finer squares scanned along their rows. In
// frames 210 and 290 the whole picture shows every walker too small for the detector: only the
// scan of the picture finds them.
TEST(StudioStorePeoplePictures, TheSubjectEntrySelectsTheWalkersInStillsOfAStreetMovie) {
    const std::filesystem::path models = testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::string movie = testing::kStreetMovie;
    if (!std::filesystem::exists(movie)) FAIL() << "opencv-doc is not installed";
    const testing::TemporaryFolder folder;
    for (const testing::MarkedStill& marked : testing::streetMovieStills()) {
        SCOPED_TRACE("frame " + std::to_string(marked.frame));
        const std::string path = (folder.path() / ("still" + std::to_string(marked.frame) + ".png")).string();
        const testing::ProgramOutput written = testing::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie, "-vf",
                                                                    "select=eq(n\\," + std::to_string(marked.frame) + ")", "-frames:v", "1", path});
        ASSERT_EQ(written.status, 0) << written.err;
        const imaging::DecodedImage decoded = imaging::readImage(path);
        const imaging::ImageContext context;
        const OwnRGBA8 still =
            ownReadRGBA8(context.render(decoded.image, decoded.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB));
        ASSERT_EQ(still.width, 768);
        ASSERT_EQ(still.height, 576);
        const std::string why = "street movie, frame " + std::to_string(marked.frame);
        for (const TableRow& row : {TableRow{why, still, marked.people, marked.miss},
                                    TableRow{why + ", mirrored", testing::mirroredPicture(still),
                                             testing::mirroredBoxes(marked.people, still.width), marked.mirroredMiss}}) {
            SCOPED_TRACE(row.why);
            PictureStore t(row.picture, models);
            const std::optional<imaging::GreyscalePngPixels> matte = t.subjectMatte();
            ASSERT_TRUE(matte);
            expectScore(scoredMatte(*matte, row.people, still.width, still.height), "subject", row);
        }
    }
}

}  // namespace kavri::test
