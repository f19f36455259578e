/*
 * Checks the path from a picture and a region to a greyscale PNG mask: fit the picture into the
 * model's square, ask for a class per position, keep the region's classes and scale the result
 * back to the picture. The early tests swap in a fake model, so the expected pixels and refusals
 * follow from classes the test chose. The last two run the installed models on a portrait built
 * from a sample photograph, with landmarks found separately as the reference. They fail, and do
 * not skip, when those resources are absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "LocalAI/OwnAIError.hpp"
#include "LocalAI/OwnFaceParts.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "support/TemporaryFolder.hpp"

using namespace kavri;

namespace {

constexpr int kSide = kOwnFacePartsSide;

// A face-parts model whose answer the test writes: it keeps the input it was given.
struct FakeFaceParts : OwnFacePartsModel {
    std::function<std::map<std::string, vision::Tensor>(const vision::Tensor&)> answer;
    vision::Tensor seen;
    std::map<std::string, vision::Tensor> predict(const std::map<std::string, vision::Tensor>& inputs,
                                                  const dispatch::CancellationToken&) override {
        // The input is kept before answering, so a test can inspect the letterboxed tensor after
        // the mask is made. A missing input name makes at() throw.
        seen = inputs.at(kOwnFacePartsInput);
        return answer(seen);
    }
    // Every position of the grid has the class `at` gives it.
    static FakeFaceParts classes(std::function<int(int x, int y)> at) {
        FakeFaceParts m;
        // The class function is captured by value, so the returned model does not depend on the
        // caller's lambda staying alive.
        m.answer = [at](const vision::Tensor&) {
            // Class numbers travel as floats in a 1 × side × side tensor, row by row, with x
            // changing fastest.
            vision::Tensor t{{1, kSide, kSide}, std::vector<float>(std::size_t(kSide) * kSide)};
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) t.values[std::size_t(y) * kSide + x] = float(at(x, y));
            return std::map<std::string, vision::Tensor>{{kOwnFacePartsOutput, t}};
        };
        return m;
    }
};

// Rows of one colour each: row y has red y % 256, green 255 − y % 256.
imaging::Bitmap rowsPicture(int w, int h) {
    imaging::Bitmap b{w, h, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB, true, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.row(y) + x * 4;
            // Red and green add up to 255 in each pixel, which lets a test check the green plane
            // from the red one. Blue is the same everywhere.
            p[0] = std::uint8_t(y % 256), p[1] = std::uint8_t(255 - y % 256), p[2] = 40, p[3] = 255;
        }
    return b;
}

imaging::GreyscalePngPixels decoded(const std::vector<std::uint8_t>& png) {
    auto pixels = imaging::decodeGreyscalePng(png.data(), png.size(), 4096);
    // A function that returns a value cannot use ASSERT, so a failed decode is recorded here and
    // an empty image is returned. Callers that index pixels should assert the size first.
    EXPECT_TRUE(pixels);
    return pixels.value_or(imaging::GreyscalePngPixels{});
}

// Compares errors by their text, whichever class derived from std::exception was thrown. Other
// thrown types pass through and fail the test.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(OwnAIRegion, NamesRawValuesAndClassesFollowTheModelTable) {
    struct Case { OwnAIRegion region; const char* raw; const char* name; std::vector<int> classes; };
    // Person takes in the shoulders (1) and the inside of the mouth (8), while lips leave 8 out so
    // that an open mouth is not coloured with them. Background 0 belongs to no region.
    for (const Case& c : {Case{OwnAIRegion::person, "person", "인물", {1, 2, 3, 4, 5, 6, 7, 8}},
                          Case{OwnAIRegion::skin, "skin", "얼굴 피부", {2}}, Case{OwnAIRegion::brows, "brows", "눈썹", {3, 4}},
                          Case{OwnAIRegion::eyes, "eyes", "눈", {5, 6}}, Case{OwnAIRegion::lips, "lips", "입술", {7}}}) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(toString(c.region), c.raw);
        EXPECT_EQ(fromString<OwnAIRegion>(c.raw), c.region);
        EXPECT_EQ(json::decode<OwnAIRegion>(Json(c.raw)), c.region);
        EXPECT_STREQ(ownAIRegionName(c.region), c.name);
        std::vector<int> in;
        // Asking for each class number catches an extra class in a region as well as a missing
        // one.
        for (int id = 0; id < kOwnFacePartsClassCount; ++id)
            if (ownAIRegionContains(c.region, id)) in.push_back(id);
        EXPECT_EQ(in, c.classes);
    }
    EXPECT_EQ(fromString<OwnAIRegion>("nose"), std::nullopt);
    std::vector<OwnAIRegion> order;
    for (const auto& entry : kOwnAIRegionRawValues) order.push_back(entry.first);
    // The table's order is part of the contract here, not just its contents.
    EXPECT_EQ(order, (std::vector<OwnAIRegion>{OwnAIRegion::person, OwnAIRegion::skin, OwnAIRegion::brows, OwnAIRegion::eyes, OwnAIRegion::lips}));
}

TEST(OwnFacePartMask, LetterboxesWithRepeatedEdgesAndReadsOnlyTheFittedArea) {
    // 1000 × 500 fits as 320 × 160 at yo = 80: the model's rows above and below repeat the
    // picture's first and last rows; class 9 in the border is never read.
    EXPECT_EQ(ownFacePartsFit(1000, 500), (OwnFacePartsFit{320, 160, 0, 80}));
    EXPECT_EQ(ownFacePartsFit(500, 1000), (OwnFacePartsFit{160, 320, 80, 0}));
    // The fitted rows are 80 to 239. Class 7 fills their upper half, and the border gets 9, a
    // class that is refused when it lies inside the fitted area, so reading even one border row
    // would make the call throw.
    FakeFaceParts model = FakeFaceParts::classes([](int, int y) { return y < 80 || y >= 240 ? 9 : (y < 160 ? 7 : 0); });
    const std::vector<std::uint8_t> png = ownFacePartMask(rowsPicture(1000, 500), OwnAIRegion::lips, 1536, [&]() -> OwnFacePartsModel& { return model; });

    ASSERT_EQ(model.seen.shape, (std::vector<int>{1, 3, kSide, kSide}));
    const std::size_t plane = std::size_t(kSide) * kSide;
    // The tensor is planar: all the red values, then all the green, then all the blue. An offset
    // of one plane therefore reaches green and two planes reach blue, with bytes scaled to 0…1.
    auto red = [&](int x, int y) { return model.seen.values[std::size_t(y) * kSide + x]; };
    for (int x : {0, 160, 319}) {
        EXPECT_EQ(red(x, 0), red(x, 80)) << "the top border repeats the first row";
        EXPECT_EQ(red(x, 319), red(x, 239)) << "the bottom border repeats the last row";
    }
    EXPECT_FLOAT_EQ(model.seen.values[plane + 80 * kSide], 1.0f - red(0, 80)) << "green plane after the red one";
    EXPECT_FLOAT_EQ(model.seen.values[2 * plane + 100 * kSide + 5], 40.0f / 255.0f);

    // The mask keeps the picture's size (1,000 × 500 is under the 1536 limit): the upper half
    // white, the lower black, a soft step between them.
    imaging::GreyscalePngPixels mask = decoded(png);
    ASSERT_EQ(mask.width, 1000);
    ASSERT_EQ(mask.height, 500);
    EXPECT_EQ(mask.pixels[10 * 1000 + 500], 255);
    EXPECT_EQ(mask.pixels[490 * 1000 + 500], 0);
    // Model row 160 is where lips end, and it maps to picture row 160 / 160 × 500 / 2 = 250. A
    // value strictly between black and white shows that the edge is blended and not copied from
    // the nearest position.
    const std::uint8_t middle = mask.pixels[250 * 1000 + 500];
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 255);
}

TEST(OwnFacePartMask, SizesRegionsAndRefusals) {
    struct SizeCase { int maxDimension; OwnFacePartMaskSize size; };
    // The limit applies to the longer side and never enlarges: 400 scales 1000 × 500 by 0.4 to 400
    // × 200, and 4000 changes nothing. A limit of 0 still gives one pixel each way.
    for (const SizeCase& c : {SizeCase{1536, {1000, 500}}, SizeCase{4000, {1000, 500}}, SizeCase{0, {1, 1}}, SizeCase{400, {400, 200}}}) {
        SCOPED_TRACE(c.maxDimension);
        EXPECT_EQ(ownFacePartMaskSize(1000, 500, c.maxDimension), c.size);
    }

    // Only class 8 besides the background: black lips, a white person where class 8 is.
    FakeFaceParts mouth = FakeFaceParts::classes([](int x, int) { return x < 160 ? 8 : 0; });
    auto load = [&]() -> OwnFacePartsModel& { return mouth; };
    // A region that is not found is no error: the result is an all-black mask.
    imaging::GreyscalePngPixels lips = decoded(ownFacePartMask(rowsPicture(64, 64), OwnAIRegion::lips, 1536, load));
    EXPECT_TRUE(std::all_of(lips.pixels.begin(), lips.pixels.end(), [](std::uint8_t v) { return v == 0; }));
    imaging::GreyscalePngPixels person = decoded(ownFacePartMask(rowsPicture(64, 64), OwnAIRegion::person, 1536, load));
    // A 64 × 64 picture fills the whole 320 square at five times its size, so columns 2 and 61
    // fall near model columns 12 and 307, far from the edge at 160.
    EXPECT_EQ(person.pixels[32 * 64 + 2], 255);
    EXPECT_EQ(person.pixels[32 * 64 + 61], 0);

    const std::string invalidModel = OwnAIError::description(OwnAIError::Case::invalidModel);
    // One bad position is enough to refuse the whole answer. The picture is square and has no
    // border, so (200, 200) is certain to be inside the fitted area.
    FakeFaceParts nine = FakeFaceParts::classes([](int x, int y) { return x == 200 && y == 200 ? 9 : 0; });
    FakeFaceParts flat;
    flat.answer = [](const vision::Tensor&) {
        // The number of values is right and they are all valid classes; the extra dimension alone
        // must cause the refusal.
        return std::map<std::string, vision::Tensor>{{kOwnFacePartsOutput, {{1, 1, kSide, kSide}, std::vector<float>(kSide * kSide)}}};
    };
    FakeFaceParts silent;
    silent.answer = [](const vision::Tensor&) { return std::map<std::string, vision::Tensor>{}; };
    struct Refusal { FakeFaceParts* model; const char* why; };
    for (const Refusal& r : {Refusal{&nine, "class 9 inside the fitted area"}, Refusal{&flat, "1 × 1 × 320 × 320"},
                             Refusal{&silent, "no class_ids"}}) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(messageOf([&] { ownFacePartMask(rowsPicture(64, 64), OwnAIRegion::skin, 1536, [&]() -> OwnFacePartsModel& { return *r.model; }); }),
                  invalidModel);
    }

    // A picture that cannot be read says so before any model is looked for.
    imaging::Bitmap empty{0, 0, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB, true, {}};
    bool asked = false;
    // The loader throws a different error, so loading the model too early would show up both in
    // the message and in the flag.
    EXPECT_EQ(messageOf([&] {
                  ownFacePartMask(empty, OwnAIRegion::eyes, 1536, [&]() -> OwnFacePartsModel& {
                      asked = true;
                      throw OwnAIError(OwnAIError::Case::missingModels);
                  });
              }),
              OwnAIError::description(OwnAIError::Case::invalidImage));
    EXPECT_FALSE(asked);
}

namespace {

using kavri::Point;

Point centreOf(const std::vector<Point>& points) {
    Point c;
    // Dividing inside the loop means an empty list never divides by zero; it leaves the point as
    // it was created.
    for (const Point& p : points) c.x += p.x / double(points.size()), c.y += p.y / double(points.size());
    return c;
}
// t = 0 gives a and t = 1 gives b.
Point between(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The opencv-doc sample photograph's face enlarged into a 480 × 600 portrait on a grey wall.
std::optional<imaging::Bitmap> facePortrait(vision::DlibFaceLandmarkProvider& provider) {
    constexpr const char* kSamplePhoto = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
    // An empty result covers a missing photograph, a missing landmark model and, further down, a
    // photograph in which no face is found. The callers turn it into a test failure.
    if (!std::filesystem::exists(kSamplePhoto) || !provider.isModelAvailable()) return std::nullopt;
    imaging::DecodedImage photo = imaging::readImage(kSamplePhoto);
    imaging::ImageContext ctx;
    imaging::Bitmap whole = ctx.render(photo.image, photo.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB);
    std::vector<vision::FaceObservation> faces = provider.detectFaces(whole);
    if (faces.empty()) return std::nullopt;
    const imaging::Rect box = faces.front().boundingBox;
    const double scale = 200.0 / box.width;
    // The negative inset widens the box by half its width on both sides, to keep hair and neck in
    // view. After scaling that is at most 400 pixels, from x = 40 to 440, so the portrait's left
    // edge stays plain wall.
    imaging::Image face = photo.image.cropped(box.insetBy(-0.5 * box.width, -0.6 * box.height));
    // The order matters: the face's centre goes to the origin first, so that scaling leaves it
    // there, and then to (240, 280). Scaling first would move the face by an amount that depends
    // on where it was in the photograph.
    auto t = AffineTransform::translation(-(box.x + box.width / 2), -(box.y + box.height / 2))
                 .then(AffineTransform::scale(scale, scale))
                 .then(AffineTransform::translation(240, 280));
    imaging::Image canvas = imaging::Image::constant({0.45f, 0.47f, 0.5f, 1}).cropped(imaging::Rect{0, 0, 480, 600});
    return ctx.render(face.transformed(t).composited(canvas), imaging::Rect{0, 0, 480, 600}, imaging::PixelFormat::rgba8,
                      imaging::ColorSpace::sRGB);
}

}  // namespace

// The installed models on a real face: each region's mask covers its landmarks (found at full
// size, independently of the model's 320-pixel view) and leaves the other parts dark.
TEST(OwnFacePartMask, EachRegionOfARealFaceCoversItsLandmarksAndNotTheOthers) {
    auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    ASSERT_TRUE(manifest);
    OwnAIEngine engine(manifest->parent_path());
    if (!engine.hasFacePartsModel()) FAIL() << "the segmentation network or the face landmark model is not installed";
    vision::DlibFaceLandmarkProvider provider;
    std::optional<imaging::Bitmap> portrait = facePortrait(provider);
    if (!portrait) FAIL() << "the opencv-doc sample photograph is not installed";
    // The face is detected again because the landmarks must be in the portrait's pixels, not the
    // photograph's. Exactly one face is required, or front() could describe a different one from
    // the face being probed.
    std::vector<vision::FaceObservation> faces = provider.detectFaces(*portrait);
    ASSERT_EQ(faces.size(), 1u);
    const vision::FaceLandmarks& l = faces.front().landmarks;

    const Point leftEye = centreOf(l.leftEye), rightEye = centreOf(l.rightEye);
    // Index 2 is the middle of the five brow points; the probe moves a fifth of the way towards
    // the eye.
    const Point leftBrow = between(l.leftEyebrow[2], leftEye, 0.2), rightBrow = between(l.rightEyebrow[2], rightEye, 0.2);
    // Outer point 9 and inner point 6 are the bottom centres of the two lip outlines, so their
    // midpoint lies in the flesh of the lower lip, even when the mouth is open.
    const Point lowerLip = between(l.outerLips[9], l.innerLips[6], 0.5);
    // Jaw points 3 and 13 mirror each other among the 17 of the contour (3 + 13 = 16). Halfway
    // from them to the lower end of the nose crest lies open cheek.
    const Point cheek = between(l.faceContour[3], l.noseCrest.back(), 0.5);
    const Point otherCheek = between(l.faceContour[13], l.noseCrest.back(), 0.5);
    const Point wall{12, 12};
    struct Probe { const char* what; Point at; };
    const std::vector<Probe> probes = {{"left eye", leftEye},     {"right eye", rightEye},   {"left brow", leftBrow},
                                       {"right brow", rightBrow}, {"lower lip", lowerLip},   {"cheek", cheek},
                                       {"other cheek", otherCheek}, {"wall", wall}};
    struct Case { OwnAIRegion region; std::vector<std::string> inside; };
    // The wall is in no list, so it must stay dark for all five regions. The names must match
    // those of the probes exactly, as a misspelt one would be expected dark.
    for (const Case& c : {Case{OwnAIRegion::person, {"left eye", "right eye", "left brow", "right brow", "lower lip", "cheek", "other cheek"}},
                          Case{OwnAIRegion::skin, {"cheek", "other cheek"}}, Case{OwnAIRegion::brows, {"left brow", "right brow"}},
                          Case{OwnAIRegion::eyes, {"left eye", "right eye"}}, Case{OwnAIRegion::lips, {"lower lip"}}}) {
        SCOPED_TRACE(toString(c.region));
        std::vector<std::uint8_t> png = engine.facePartMask(*portrait, c.region, 1536);
        imaging::GreyscalePngPixels mask = decoded(png);
        // The portrait is under the 1536 limit, so the mask has the same size and landmark
        // positions index it directly.
        ASSERT_EQ(mask.width, 480);
        ASSERT_EQ(mask.height, 600);
        for (const Probe& p : probes) {
            const bool in = std::find(c.inside.begin(), c.inside.end(), p.what) != c.inside.end();
            const int v = mask.pixels[std::size_t(std::lround(p.at.y)) * 480 + std::size_t(std::lround(p.at.x))];
            // The edges are soft, so the test asks for clearly bright or clearly dark values and
            // not for 255 and 0.
            if (in) EXPECT_GE(v, 160) << p.what;
            else EXPECT_LE(v, 60) << p.what;
        }
    }
}

// The installed models with the face mesh's networks removed or damaged: the 68 dlib landmarks
// stand in, so the face parts are still offered and still found.
TEST(OwnFacePartMask, TheLandmarksStandInForAMissingOrDamagedFaceMesh) {
    auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
    ASSERT_TRUE(manifest);
    const std::filesystem::path installed = manifest->parent_path();
    vision::DlibFaceLandmarkProvider provider;
    if (!OwnAIEngine(installed).hasFacePartsModel() || !provider.isModelAvailable())
        FAIL() << "the person models or the face landmark model are not installed";
    std::optional<imaging::Bitmap> portrait = facePortrait(provider);
    if (!portrait) FAIL() << "the opencv-doc sample photograph is not installed";
    const std::vector<vision::FaceObservation> faces = provider.detectFaces(*portrait);
    ASSERT_EQ(faces.size(), 1u);
    // The reference comes from the separate landmark provider, so spoiling the engine's folder
    // cannot shift it.
    const Point leftEye = centreOf(faces.front().landmarks.leftEye);

    struct Case {
        const char* why;
        std::function<void(const std::filesystem::path& folder)> spoil;
    };
    // Absent and unreadable files are separate cases: a check that the files exist would pass for
    // the damaged ones. Opening the stream empties the file first, and the temporary stream closes
    // at the end of the statement, so the damage is on disk before the engine is built.
    const Case cases[] = {
        {"the mesh's files removed", [](const std::filesystem::path& f) {
             std::filesystem::remove(f / "face_landmark.onnx");
             std::filesystem::remove(f / "face_detection_short_range.onnx");
         }},
        {"a damaged mesh", [](const std::filesystem::path& f) { std::ofstream(f / "face_landmark.onnx", std::ios::binary) << "damaged"; }},
        {"a damaged face detector",
         [](const std::filesystem::path& f) { std::ofstream(f / "face_detection_short_range.onnx", std::ios::binary) << "damaged"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case works on its own copy, which leaves the installed models untouched and keeps
        // one case's damage out of the next. The folder is declared before the engine, so it is
        // destroyed after it.
        kavri::testing::TemporaryFolder folder;
        for (const auto& entry : std::filesystem::directory_iterator(installed))
            if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
        c.spoil(folder.path());
        OwnAIEngine engine(folder.path());
        // The source is asked for before any mask is made, so the engine must already have noticed
        // the spoiled network by then.
        EXPECT_EQ(engine.facePartsSource(), OwnAIEngine::FacePartsSource::landmarks);
        EXPECT_TRUE(engine.hasFacePartsModel()) << "the entries stay offered";
        const imaging::GreyscalePngPixels eyes = decoded(engine.facePartMask(*portrait, OwnAIRegion::eyes, 1536));
        ASSERT_EQ(eyes.width, 480);
        EXPECT_GE(eyes.pixels[std::size_t(std::lround(leftEye.y)) * 480 + std::size_t(std::lround(leftEye.x))], 160);
        EXPECT_LE(eyes.pixels[std::size_t(12) * 480 + 12], 60) << "the wall";
    }
}
