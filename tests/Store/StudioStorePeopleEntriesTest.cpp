#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "PictureStoreHarness.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "support/PeopleClips.hpp"
#include "support/PeopleHalvesTable.hpp"
#include "support/InstalledTestPicture.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

using testing::HalvesRow;

// The row of the people table of that name, its picture read; fails the test when either is missing.
std::optional<OwnRGBA8> rowPicture(const std::string& name, const HalvesRow** row) {
    *row = testing::halvesRowNamed(name);
    if (!*row) {
        ADD_FAILURE() << "no row " << name;
        return std::nullopt;
    }
    std::optional<OwnRGBA8> picture = testing::readHalvesPicture(**row);
    if (!picture) ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << testing::halvesPicturePath((*row)->path);
    return picture;
}

OwnRGBA8 resized(const OwnRGBA8& p, int w, int h) {
    return OwnRGBA8{w, h, OwnImageResampling::resampleBytes(p.bytes, p.width, p.height, 4, w, h, OwnImageResampling::Filter::triangle)};
}

// The picture as a 1080-row video frame (its width in proportion).
OwnRGBA8 frameOf(const OwnRGBA8& picture) { return resized(picture, int(std::lround(double(picture.width) * 1080 / picture.height)), 1080); }

// The "인물 자동" matte of a frame reached by a jump (an engine of its own), the frame handed in as
// a decoded movie frame is.
VideoAutomaticMaskEngine::Matte peopleMatteOf(const OwnRGBA8& frame, const std::shared_ptr<OwnAIEngine>& models) {
    VideoAutomaticMaskEngine::FrameCache cache;
    VideoAutomaticMaskEngine engine(imaging::ColorSpace::extendedLinearBT2020, models, cache);
    VideoAutomaticMaskCancellation token;
    const imaging::ImageContext frames{imaging::ColorSpace::extendedLinearBT2020};
    imaging::Bitmap b;
    b.width = frame.width, b.height = frame.height, b.format = imaging::PixelFormat::rgba8, b.colorSpace = imaging::ColorSpace::bt709;
    b.data = frame.bytes;
    return engine.segmentationMatte(frames.image(b), "frame", VideoAutomaticMaskSelection::people, 1, token, 0);
}

// Which of the people marked and required (a tenth of the height, half in view) a matte of
// width × height covers (40 % of their box), in the order marked: "1" covered, "0" not.
template <class Selected>
std::string coveredPeople(const std::vector<PersonBox>& marked, int pictureWidth, int pictureHeight, int width, int height, Selected selected) {
    const std::vector<PersonBox> boxes = boxesIn(marked, pictureWidth, pictureHeight, width, height);
    const testing::PeopleScore score = testing::scorePeople(boxes, width, height, selected);
    std::string covered;
    for (std::size_t k = 0; k < boxes.size(); ++k)
        if (testing::personRequired(boxes[k], height)) covered += score.covers[k] >= testing::kLeastBoxCover ? '1' : '0';
    return covered;
}

// Pictures of the people table smaller than a 1080-row frame, where the photo entry once analysed
// the picture at its own size and the video entry the frame enlarged from it, and the two kept
// different numbers of people.
const char* const kPicturesOfTwoSizes[] = {
    "street from a fixed camera",
    "a man with arms out on the beach",
    "three men showing their arms",
    "a young man and one standing behind",
    "five soldiers standing close",
    "a girl standing, cut out",
    "a woman kneeling, cut out",
    "a dancer in costume, cut out",
    "a football player in kit, cut out",
};

// The least overlap of the two entries' selections (intersection over union): the outlines of the
// same people decided on the same picture differ only along their edges, where the photo's is
// brought back to the photo's size (97.7 % or more on these pictures, where deciding on two
// pictures gave 92.9 % to 98.3 %).
constexpr double kLeastOverlap = 0.97;

}  // namespace

// One answer for one picture: the subject entry on a photo and "인물 자동" on a 1080-row frame of
// it select the same people marked on it (each required person covered by both entries or by
// neither, the two selections overlapping by kLeastOverlap), and the store's "인물 자동" on a movie of
// the picture adds its mask.
TEST(StudioStorePeopleEntries, ThePhotoAndVideoEntriesSelectTheSamePeopleOfAPicture) {
    const std::filesystem::path folder = testing::installedPersonModels();
    if (folder.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const auto models = std::make_shared<OwnAIEngine>(folder);
    for (const char* name : kPicturesOfTwoSizes) {
        SCOPED_TRACE(name);
        const HalvesRow* row = nullptr;
        const std::optional<OwnRGBA8> picture = rowPicture(name, &row);
        if (!picture) continue;
        PictureStore photo(*picture, folder);
        const std::optional<imaging::GreyscalePngPixels> photoMatte = photo.subjectMatte();
        ASSERT_TRUE(photoMatte);
        const std::string byPhoto =
            coveredPeople(row->people, picture->width, picture->height, photoMatte->width, photoMatte->height,
                          [&](int x, int y) { return photoMatte->pixels[std::size_t(y) * photoMatte->width + x] >= 128; });
        const VideoAutomaticMaskEngine::Matte video = peopleMatteOf(frameOf(*picture), models);
        const std::string byVideo = coveredPeople(row->people, picture->width, picture->height, video.width, video.height,
                                                  [&](int x, int y) { return (*video.grey)[std::size_t(y) * video.width + x] >= 128; });
        // The two mattes over each other, the video's sampled at the middle of each pixel of the photo's.
        std::size_t both = 0, either = 0;
        for (int y = 0; y < photoMatte->height; ++y)
            for (int x = 0; x < photoMatte->width; ++x) {
                const int vx = int((x + 0.5) * video.width / photoMatte->width), vy = int((y + 0.5) * video.height / photoMatte->height);
                const bool a = photoMatte->pixels[std::size_t(y) * photoMatte->width + x] >= 128;
                const bool b = (*video.grey)[std::size_t(vy) * video.width + vx] >= 128;
                both += a && b ? 1 : 0, either += a || b ? 1 : 0;
            }
        const double overlap = either > 0 ? double(both) / double(either) : 1;
        std::printf("people entries | %-46s | photo %s | video %s | overlap %5.1f %%\n", name, byPhoto.c_str(), byVideo.c_str(),
                    100 * overlap);
        EXPECT_EQ(byPhoto, byVideo) << "the people covered (1) and not (0), in the order marked";
        EXPECT_GE(overlap, kLeastOverlap) << "the photo's and the video's selections, over their union";
        EXPECT_EQ(peopleEntryFailure(*picture, folder), std::nullopt) << "the store's 인물 자동 on a movie of it";
    }
}

// People in the detector's unsure band whom the landmark network, shown the square round each,
// sees nobody in or too little: seven in a shop, the two women standing close between the men in
// stage costume (marked fourth and fifth; scored 0.40 to 0.52, a presence of 0.02 or less, while
// the segmentation network marks 88 to 94 % of their box); and two dancers of an example picture
// of an image library, the one standing (marked second) whom the pose detector finds (0.87) where
// the segmentation network marks 71 % of the unsure box on her. Both entries select each of them
// (40 % of their box), as the picture stands and mirrored.
TEST(StudioStorePeopleEntries, BothEntriesSelectUnsurePeopleWhomTheOtherNetworksOutline) {
    const std::filesystem::path folder = testing::installedPersonModels();
    if (folder.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const auto models = std::make_shared<OwnAIEngine>(folder);
    const HalvesRow dancers{"two dancers, one seated", "r:Polynesia.jpg", {{10, 57, 89, 246}, {88, 22, 158, 233}, {0, 53, 32, 161}}};
    struct Case {
        const HalvesRow* row;
        std::vector<std::size_t> people;  // the marked people both entries select
    };
    const Case cases[] = {{testing::halvesRowNamed("seven in a shop, two in costume"), {3, 4}}, {&dancers, {1}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(c.row);
        const std::optional<OwnRGBA8> read = testing::readHalvesPicture(*c.row);
        if (!read) {
            ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << testing::halvesPicturePath(c.row->path);
            continue;
        }
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(c.row->why) + (mirrored ? ", mirrored" : ""));
            const OwnRGBA8 picture = mirrored ? testing::mirroredPicture(*read) : *read;
            const std::vector<PersonBox> people = mirrored ? testing::mirroredBoxes(c.row->people, read->width) : c.row->people;
            PictureStore photo(picture, folder);
            const std::optional<imaging::GreyscalePngPixels> photoMatte = photo.subjectMatte();
            ASSERT_TRUE(photoMatte);
            const VideoAutomaticMaskEngine::Matte video = peopleMatteOf(frameOf(picture), models);
            const auto covers = [&](int width, int height, const auto& selected) {
                return testing::scorePeople(boxesIn(people, picture.width, picture.height, width, height), width, height, selected).covers;
            };
            const std::vector<double> byPhoto = covers(photoMatte->width, photoMatte->height, [&](int x, int y) {
                return photoMatte->pixels[std::size_t(y) * photoMatte->width + x] >= 128;
            });
            const std::vector<double> byVideo =
                covers(video.width, video.height, [&](int x, int y) { return (*video.grey)[std::size_t(y) * video.width + x] >= 128; });
            for (const std::size_t k : c.people) {
                EXPECT_GE(byPhoto[k], testing::kLeastBoxCover) << "the subject entry, person marked " << k;
                EXPECT_GE(byVideo[k], testing::kLeastBoxCover) << "인물 자동, person marked " << k;
            }
        }
    }
}

namespace {

// An installed test picture (scripts/install-test-pictures.sh) of the size expected; fails the test
// when it is missing or another picture.
std::optional<OwnRGBA8> installedPicture(const char* file, int width, int height) {
    std::optional<OwnRGBA8> installed = testing::installedTestPicture(file);
    if (!installed) {
        ADD_FAILURE() << "not installed (scripts/install-test-pictures.sh): " << testing::installedTestPicturePath(file);
        return std::nullopt;
    }
    EXPECT_EQ(installed->width, width);
    EXPECT_EQ(installed->height, height);
    if (installed->width != width || installed->height != height) return std::nullopt;
    return installed;
}

// Both entries, the store's subject entry and "인물 자동" on the picture as a 1080-row frame, select
// the first person marked (40 % of their box), with at most a tenth of the selection outside the
// people marked (the others may be selected), as the picture stands and mirrored.
void expectBothEntriesSelectTheFirstMarked(const OwnRGBA8& photo, const std::vector<PersonBox>& marked,
                                           const std::filesystem::path& folder, const std::shared_ptr<OwnAIEngine>& models) {
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as it stands");
        const OwnRGBA8 picture = mirrored ? testing::mirroredPicture(photo) : photo;
        const std::vector<PersonBox> people = mirrored ? testing::mirroredBoxes(marked, picture.width) : marked;
        PictureStore store(picture, folder);
        const std::optional<imaging::GreyscalePngPixels> photoMatte = store.subjectMatte();
        ASSERT_TRUE(photoMatte);
        const VideoAutomaticMaskEngine::Matte video = peopleMatteOf(frameOf(picture), models);
        const auto scored = [&](int width, int height, const auto& selected) {
            return testing::scorePeople(boxesIn(people, picture.width, picture.height, width, height), width, height, selected);
        };
        const testing::PeopleScore byPhoto = scored(photoMatte->width, photoMatte->height, [&](int x, int y) {
            return photoMatte->pixels[std::size_t(y) * photoMatte->width + x] >= 128;
        });
        const testing::PeopleScore byVideo =
            scored(video.width, video.height, [&](int x, int y) { return (*video.grey)[std::size_t(y) * video.width + x] >= 128; });
        std::printf("%s: subject entry %.0f %% of the box, %.1f %% outside; 인물 자동 %.0f %%, %.1f %% outside\n",
                    mirrored ? "mirrored" : "as it stands", 100 * byPhoto.covers[0], 100 * byPhoto.outside,
                    100 * byVideo.covers[0], 100 * byVideo.outside);
        EXPECT_GE(byPhoto.covers[0], testing::kLeastBoxCover) << "the subject entry, share of the person's box selected";
        EXPECT_LE(byPhoto.outside, testing::kMostOutsideShare) << "the subject entry, share outside the people";
        EXPECT_GE(byVideo.covers[0], testing::kLeastBoxCover) << "인물 자동, share of the person's box selected";
        EXPECT_LE(byVideo.outside, testing::kMostOutsideShare) << "인물 자동, share outside the people";
    }
}

// The same, for an installed test picture of the size expected, with the installed person models.
void expectBothEntriesSelectTheFirstMarkedIn(const char* file, int width, int height, const std::vector<PersonBox>& marked) {
    const std::filesystem::path folder = testing::installedPersonModels();
    if (folder.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::optional<OwnRGBA8> photo = installedPicture(file, width, height);
    if (!photo) return;
    expectBothEntriesSelectTheFirstMarked(*photo, marked, folder, std::make_shared<OwnAIEngine>(folder));
}

}  // namespace

// A photograph of an npm package in which the people detector keeps nobody on the person and the
// pose detector finds them by their face less surely than it finds most people: a laughing bearded
// man with a sticky note on his forehead, seated with his head tilted (the detector's box on him
// 0.45, another of its kinds scoring 0.4 of that, so refused; the pose detector's 0.76, the
// landmark network's presence 0.71, a third of the box segmented). Both entries select him; a
// blurred person standing behind may be selected too.
TEST(StudioStorePeopleEntries, BothEntriesSelectSomeoneOnlyThePoseDetectorFinds) {
    expectBothEntriesSelectTheFirstMarkedIn("man-with-sticky-note.jpg", 1000, 1000, {{185, 273, 1000, 1000}, {228, 0, 432, 285}});
}

// A photograph of an npm package of someone whose arms and legs hold little of their box: a surfer
// in a black wetsuit crouching on a board inside a big wave, arms out, a fifth of the picture's
// height. The detector and the landmark network find him surely, but both outlining networks mark
// about a third of his box, the segmentation network's answer over his limbs a little under one
// half. Both entries select him.
TEST(StudioStorePeopleEntries, BothEntriesOutlineASurferWhoseLimbsHoldLittleOfHisBox) {
    expectBothEntriesSelectTheFirstMarkedIn("surfer-in-a-wave.jpg", 1280, 720, {{334, 307, 485, 441}});
}

// A photograph of an npm package shown as avatars are: a head-and-shoulders portrait of a smiling
// man on a pale grey ground, in a disc reaching the picture's edges, black outside it. The
// segmentation network, shown the grey disc on black, marks the whole disc as one figure, the
// ground round his head included: a quarter of the mask lay outside him. The networks see the
// black painted as the portrait's ground, and both entries select him with at most a tenth of
// the mask outside him.
TEST(StudioStorePeopleEntries, BothEntriesSelectThePersonOfARoundPortraitNotItsGround) {
    expectBothEntriesSelectTheFirstMarkedIn("round-portrait-smiling-man.png", 201, 201, {{30, 31, 168, 200}});
}

// A person model missing or damaged (its file cut short) in the installed models' folder: the
// store's subject entry and its "인물 자동" each report the reason in the words of
// VideoAutomaticMaskEngine::modelProblem(), which names the model and how to install it, and add
// nothing.
TEST(StudioStorePeopleEntries, BothEntriesNameAMissingOrDamagedInstalledPersonModelAndItsRemedy) {
    const std::filesystem::path installed = testing::installedPersonModels();
    if (installed.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    struct Case {
        const char* why;
        const char* file;
        bool truncated;
        const char* title;
    };
    const Case cases[] = {
        {"no people detector", "people_detection.onnx", false, "사람 감지 모델이 설치되어 있지 않습니다."},
        {"a segmentation network cut short", "selfie_segmentation.onnx", true, "인물 분할 모델 파일이 손상되었습니다."},
        {"a landmark network cut short", "pose_landmark_lite.onnx", true, "사람 윤곽 모델 파일이 손상되었습니다."},
    };
    const HalvesRow* row = nullptr;
    const std::optional<OwnRGBA8> full = rowPicture(testing::peopleHalvesTable().front().why, &row);
    ASSERT_TRUE(full);
    const OwnRGBA8 picture = resized(*full, 640, int(std::lround(640.0 * full->height / full->width)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::TemporaryFolder models;
        for (const auto& entry : std::filesystem::directory_iterator(installed))
            std::filesystem::copy_file(entry.path(), models / entry.path().filename().string());
        const std::filesystem::path model = models / c.file;
        if (c.truncated) std::filesystem::resize_file(model, std::filesystem::file_size(model) / 2);
        else std::filesystem::remove(model);
        OwnAIInput::shared().useModelFolder(models.path());
        const std::optional<std::string> problem = VideoAutomaticMaskEngine::modelProblem();
        OwnAIInput::shared().useModelFolder(std::nullopt);
        ASSERT_TRUE(problem);
        EXPECT_EQ(*problem, std::string(c.title) + " scripts/install-models.sh 또는 make deps로 설치하세요.");

        PictureStore photo(picture, models.path());
        const auto result = photo.run([&](auto done) { createSubjectMask(photo.s(), SubjectMaskSelection::subject, MaskOperation::add, true, {}, done); });
        ASSERT_TRUE(result) << "the subject entry never reported back";
        EXPECT_EQ(*result, problem) << "the subject entry";
        EXPECT_FALSE(photo.newestMatte()) << "the subject entry added a mask";
        EXPECT_EQ(peopleEntryFailure(picture, models.path()), problem) << "the store's 인물 자동";
    }
}

}  // namespace kavri::test
