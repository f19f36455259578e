#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <cstdio>
#include <cstring>
#include <functional>

#include <tbb/global_control.h>

#include "LocalAI/OwnAIEngine.hpp"
#include "LocalAI/OwnImageResampling.hpp"
#include "LocalAI/OwnPersonSegmentation.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "support/InstalledPersonModels.hpp"
#include "support/PeopleHalvesTable.hpp"
#include "support/PeoplePictureTable.hpp"
#include "support/PlayersPhotograph.hpp"
#include "support/PortraitFixture.hpp"

using namespace kavri;
using namespace kavri::testing;

namespace {

constexpr const char* kSamples = "/usr/share/doc/opencv-doc/examples/data/";

// A picture with the pixels a person covers marked by hand (empty marks: nobody in it).
struct Picture {
    OwnRGBA8 pixels;
    std::vector<bool> person;
};

std::optional<Picture> samplePhoto(const std::string& name, const std::function<bool(double, double)>& person = {}) {
    const std::string path = kSamples + name;
    if (!std::filesystem::exists(path)) return std::nullopt;
    imaging::DecodedImage photo = imaging::readImage(path);
    imaging::ImageContext context;
    const imaging::Bitmap b = context.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    Picture p{ownReadRGBA8(b), {}};
    p.person.assign(std::size_t(p.pixels.width) * p.pixels.height, false);
    if (person)
        for (int y = 0; y < p.pixels.height; ++y)
            for (int x = 0; x < p.pixels.width; ++x) p.person[std::size_t(y) * p.pixels.width + x] = person(x + 0.5, y + 0.5);
    return p;
}

// Portraits pasted side by side (or small, or cut by the frame) onto one wall.
Picture portraitsOnAWall(int width, int height, const std::vector<std::array<int, 4>>& placed) {
    Picture p{makePortrait(width, height).picture, std::vector<bool>(std::size_t(width) * height, false)};
    for (std::size_t i = 0; i < p.person.size(); ++i) {
        std::uint8_t* px = &p.pixels.bytes[i * 4];
        px[0] = 160, px[1] = 172, px[2] = 182;
    }
    for (const auto& [x0, y0, w, h] : placed) {
        const PortraitFixture one = makePortrait(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int px = x0 + x, py = y0 + y;
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                const std::size_t at = std::size_t(py) * width + px, from = std::size_t(y) * w + x;
                std::copy_n(&one.picture.bytes[from * 4], 4, &p.pixels.bytes[at * 4]);
                p.person[at] = one.person[from];
            }
    }
    return p;
}

double share(const std::vector<float>& values) {
    std::size_t selected = 0;
    for (float v : values) selected += v >= 0.5f;
    return values.empty() ? 0 : double(selected) / double(values.size());
}

}  // namespace

// The people mask on photographs and generated pictures with the people marked: every marked
// person selected (near, far, several, at the frame's edge), nothing selected where nobody is
// (animals, objects, a painting). Each row reports the share selected and the IoU.
TEST(OwnPeopleMaskModel, SelectsThePeopleOfEachPictureAndNothingWhereNobodyIs) {
    const std::filesystem::path models = kavri::testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    if (!std::filesystem::exists(std::string(kSamples) + "baboon.jpg")) FAIL() << "opencv-doc is not installed";
    OwnAIEngine engine(models);

    struct Row {
        const char* why;
        std::optional<Picture> picture;
        double leastIoU;  // for pictures with people; none: at most 1 % selected
    };
    std::vector<Row> rows;
    // The drawn figure is a person to the detector where it stands whole; drawn close up (head and
    // shoulders filling the frame, or cut by two edges) it is a drawing, which may go either way,
    // and photographs of people seen that close are judged in the people tables.
    rows.push_back({"a portrait, near", portraitsOnAWall(1536, 864, {{484, 0, 568, 864}}), 0.9});
    rows.push_back({"two portraits side by side", portraitsOnAWall(1536, 864, {{120, 100, 560, 764}, {856, 100, 560, 764}}), 0.85});
    rows.push_back({"a small portrait far off in a wide frame", portraitsOnAWall(1536, 864, {{1100, 500, 180, 240}}), 0.85});
    rows.push_back({"a bare wall", portraitsOnAWall(1536, 864, {}), 0});
    rows.push_back({"two men, one at the frame's edge", samplePhoto("basketball2.png", basketballPlayers), 0.55});
    for (const char* name : {"baboon.jpg", "squirrel_cls.jpg", "starry_night.jpg", "smarties.png", "fruits.jpg", "HappyFish.jpg",
                             "butterfly.jpg", "apple.jpg", "orange.jpg", "home.jpg"})
        rows.push_back({name, samplePhoto(name), 0});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        ASSERT_TRUE(row.picture);
        const OwnPersonMask mask = ownPersonMask(engine, row.picture->pixels);
        ASSERT_EQ(mask.values.size(), row.picture->person.size());
        const bool anybody = std::ranges::any_of(row.picture->person, [](bool v) { return v; });
        const double selected = share(mask.values);
        const double iou = anybody ? intersectionOverUnion(mask.values, row.picture->person) : (selected == 0 ? 1.0 : 0.0);
        std::printf("people table | %-48s | share %6.2f %% | IoU %.3f | people %d\n", row.why, 100 * selected, iou, mask.people);
        if (anybody) EXPECT_GE(iou, row.leastIoU);
        else EXPECT_LE(selected, 0.01) << "nobody is in the picture";
    }
}

// The people table's pictures without anyone (animals, fruit, a building, a motorcycle …), as
// they stand and mirrored, at their own size: the people mask selects nothing, whichever way
// round the picture faces.
TEST(OwnPeopleMaskModel, SelectsNobodyInThePicturesOfThePeopleTableWithoutAnyoneEitherWayRound) {
    const std::filesystem::path models = kavri::testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    OwnAIEngine engine(models);
    for (const MarkedPicture& marked : markedPeoplePictures()) {
        if (!marked.people.empty()) continue;
        const std::optional<OwnRGBA8> photo = readMarkedPicture(marked);
        if (!photo) {
            ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << markedPicturePath(marked);
            continue;
        }
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(marked.why) + (mirrored ? ", mirrored" : ""));
            const OwnPersonMask mask = ownPersonMask(engine, mirrored ? mirroredPicture(*photo) : *photo);
            EXPECT_EQ(share(mask.values), 0);
            EXPECT_EQ(mask.people, 0);
        }
    }
}

// The matte is the same to the bit on one core as on all of them: the frame's work is shared out
// by rows and bands whose results are put together in one order. The pictures take the paths that
// share work differently: a man at the frame's edge confirmed against the answer, a small figure
// looked at again in windows, a grainy photograph of a player with a crowd beside him.
TEST(OwnPeopleMaskModel, GivesTheSameMatteOnOneCoreAsOnAll) {
    const std::filesystem::path models = kavri::testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    std::optional<Picture> players = samplePhoto("basketball2.png");
    if (!players) FAIL() << "opencv-doc is not installed";
    OwnAIEngine engine(models);

    std::optional<Picture> grainy = samplePhoto("messi5.jpg");
    if (!grainy) FAIL() << "opencv-doc is not installed";
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < grainy->pixels.bytes.size(); ++i) {
        if (i % 4 == 3) continue;
        seed = seed * 1664525u + 1013904223u;
        grainy->pixels.bytes[i] = std::uint8_t(std::clamp(int(grainy->pixels.bytes[i]) + int((seed >> 24) % 9) - 4, 0, 255));
    }
    const std::pair<const char*, OwnRGBA8> rows[] = {
        {"two men, one at the frame's edge", players->pixels},
        {"a small portrait far off in a wide frame", portraitsOnAWall(1536, 864, {{1100, 500, 180, 240}}).pixels},
        {"a grainy photograph of a player before a crowd", grainy->pixels},
    };
    for (const auto& [why, picture] : rows) {
        SCOPED_TRACE(why);
        const OwnPersonMask all = ownPersonMask(engine, picture);
        OwnPersonMask one;
        {
            tbb::global_control single(tbb::global_control::max_allowed_parallelism, 1);
            one = ownPersonMask(engine, picture);
        }
        EXPECT_GT(all.people, 0);
        EXPECT_EQ(one.people, all.people);
        ASSERT_EQ(one.values.size(), all.values.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < all.values.size(); ++i) differing += std::memcmp(&one.values[i], &all.values[i], sizeof(float)) != 0;
        EXPECT_EQ(differing, 0u) << "pixels that differ between one core and all";
    }
}


// Every photograph of the people table with people in it, and the same mirrored: the mirrored
// picture gives the mirrored mask (the pixels at or above one half, intersection over union at
// least 0.98) and the same number of people.
TEST(OwnPeopleMaskModel, GivesTheMirroredMaskForTheMirroredPicture) {
    const std::filesystem::path models = kavri::testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    OwnAIEngine engine(models);
    for (const MarkedPicture& marked : markedPeoplePictures()) {
        if (marked.people.empty()) continue;
        SCOPED_TRACE(marked.why);
        const std::optional<OwnRGBA8> photo = readMarkedPicture(marked);
        if (!photo) {
            ADD_FAILURE() << "not installed (scripts/install-deps.sh): " << markedPicturePath(marked);
            continue;
        }
        const OwnPersonMask mask = ownPersonMask(engine, *photo);
        const OwnPersonMask mirrored = ownPersonMask(engine, mirroredPicture(*photo));
        std::size_t both = 0, either = 0;
        for (int y = 0; y < photo->height; ++y)
            for (int x = 0; x < photo->width; ++x) {
                const bool a = mask.values[std::size_t(y) * photo->width + x] >= 0.5f;
                const bool b = mirrored.values[std::size_t(y) * photo->width + (photo->width - 1 - x)] >= 0.5f;
                both += a && b, either += a || b;
            }
        const double iou = either ? double(both) / double(either) : 1.0;
        std::printf("mirrored | %-40s | IoU %.4f | people %d / %d\n", marked.why, iou, mask.people, mirrored.people);
        EXPECT_GE(iou, 0.98);
        EXPECT_EQ(mask.people, mirrored.people);
    }
}

// A player in dark clothes in a dark room (kphotoalbum's demo album, turned upright as its index
// says), whom the people detector scores too low and the pose detector finds by his face: the
// mask covers him and little else, as the photograph stands and as a 1080-row video frame, either
// way round.
TEST(OwnPeopleMaskModel, FindsThePlayerInTheDarkThatOnlyThePoseDetectorSees) {
    const std::filesystem::path models = kavri::testing::installedPersonModels();
    if (models.empty()) FAIL() << "the person models are not installed (scripts/install-models.sh)";
    const std::optional<OwnRGBA8> stored = readHalvesPicture({"a pool table, a player in the dark", "k:pool_2.jpg", {}});
    if (!stored) FAIL() << "kphotoalbum is not installed (scripts/install-deps.sh)";
    OwnAIEngine engine(models);
    ASSERT_TRUE(engine.namesModel(OwnAIEngine::kPoseDetectionModel));
    const OwnRGBA8 upright = turnedCounterClockwise(*stored);
    ASSERT_EQ(upright.width, 600);
    ASSERT_EQ(upright.height, 800);
    const std::vector<PersonBox> player = {{178, 0, 380, 500}};
    const OwnRGBA8 frame{810, 1080,
                         OwnImageResampling::resampleBytes(upright.bytes, 600, 800, 4, 810, 1080, OwnImageResampling::Filter::triangle)};
    const std::pair<const char*, const OwnRGBA8*> entries[] = {{"the photograph", &upright}, {"a 1080-row frame", &frame}};
    for (const auto& [entry, picture] : entries)
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(entry) + (mirrored ? ", mirrored" : ""));
            const OwnRGBA8 seen = mirrored ? mirroredPicture(*picture) : *picture;
            const OwnPersonMask mask = ownPersonMask(engine, seen);
            const std::vector<PersonBox> boxes = scaledBoxes(mirrored ? mirroredBoxes(player, 600) : player, seen.width / 600.0, seen.height / 800.0);
            const PeopleScore score =
                scorePeople(boxes, seen.width, seen.height, [&](int x, int y) { return mask.values[std::size_t(y) * seen.width + x] >= 0.5f; });
            std::printf("pool player | %-24s | covered %5.1f %% | outside %5.1f %% | people %d\n", (std::string(entry) + (mirrored ? ", mirrored" : "")).c_str(),
                        100 * score.covers[0], 100 * score.outside, mask.people);
            EXPECT_TRUE(score.passes());
            EXPECT_GE(mask.people, 1);
        }
}
