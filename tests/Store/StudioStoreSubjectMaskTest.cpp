#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <map>

#include "LocalAI/OwnAIEngine.hpp"
#include "Masks/SubjectMaskEngine.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Store/StudioStoreOwnAIFaceMask.hpp"
#include "Store/StudioStoreSubjectMask.hpp"
#include "StoreHarness.hpp"
#include "support/OnnxModelBuilder.hpp"

namespace kavri::test {
namespace {

using testing::OnnxAttribute;
using testing::OnnxGraph;
using testing::writeOnnxModelWithManifest;

using Colour = std::array<std::uint8_t, 3>;

// A segmentation network that never sees a person.
OnnxGraph nobodyNetwork() { return testing::pixelMixSegmentationGraph(0, 0, 0); }

// One that sees a person wherever the picture is red, through a 5 × 5 mean of its own 256 × 256
// view, so that, like the real network, it loses people squeezed to a few of its pixels.
OnnxGraph redIsAPersonNetwork() {
    OnnxGraph g = testing::pixelMixSegmentationGraph(1, 0, 0);
    g.nodes.front().outputs = {"red"};
    g.nodes.push_back({"AveragePool", {"red"}, {"segmentation"},
                       {OnnxAttribute::ofInts("kernel_shape", {5, 5}), OnnxAttribute::ofInts("pads", {2, 2, 2, 2}),
                        OnnxAttribute::ofInts("strides", {1, 1})}});
    return g;
}

std::string writePicture(const std::filesystem::path& path, int w, int h, const std::function<Colour(int, int)>& colour) {
    imaging::Bitmap b;
    b.width = w, b.height = h, b.format = imaging::PixelFormat::rgba8, b.premultiplied = true;
    b.data.resize(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Colour c = colour(x, y);
            std::uint8_t* px = b.row(y) + x * 4;
            px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
        }
    imaging::ImageContext context;
    imaging::writeImage(context.image(b), context, path.string(), {});
    return path.string();
}

// Layer A of the photo project shows a generated picture (a real PNG file of the asset's size);
// by default a red disc on a grey wall (400 × 200) before a network that never sees a person, so
// that the middle subject is selected.
struct SubjectStore {
    StoreHarness h;
    testing::TemporaryFolder models;
    StudioStore& s() { return *h.store; }

    explicit SubjectStore(const OnnxGraph& network = nobodyNetwork(), int w = 400, int h = 200,
                          std::function<Colour(int, int)> colour = {}, const std::vector<testing::StandInPerson>& people = {}) {
        testing::writeStandInPeopleModels(models.path(), network, w, h, people);
        OwnAIInput::shared().useModelFolder(models.path());
        if (!colour) colour = [w, h](int x, int y) {
            const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            const bool disc = dx * dx + dy * dy <= (h * 0.3) * (h * 0.3);
            return disc ? Colour{200, 40, 30} : Colour{120, 125, 130};
        };

        StudioProject p = makePhotoProject();
        MediaAsset& a = p.assets.mutableAt(0);
        a.width = w, a.height = h;
        a.path = writePicture(this->h.folder / "picture.png", w, h, colour);
        this->h.open(p);
        this->h.store->selectedLayer = this->h.store->project->layers[0].id;
        this->h.settle();
    }
    ~SubjectStore() { OwnAIInput::shared().useModelFolder(std::nullopt); }

    std::vector<LayerMask> masks() const {
        const ImageLayer& l = h.store->project->layers[0];
        return l.masks ? l.masks->toVector() : std::vector<LayerMask>{};
    }

    // Starts the selection and runs the main queue until it reports back.
    std::optional<std::optional<std::string>> run(MaskOperation operation, bool newMask, const std::function<void()>& meanwhile = {}) {
        std::optional<std::optional<std::string>> result;
        createSubjectMask(s(), SubjectMaskSelection::subject, operation, newMask, {}, [&](std::optional<std::string> failure) {
            result = failure;
        });
        if (meanwhile) meanwhile();
        for (int round = 0; round < 1000 && !result; ++round) {
            h.queue->runUntilIdle();
            if (!result && !h.queue->waitForWork()) break;
        }
        return result;
    }
};

TEST(StudioStoreSubjectMask, AddsTheSubjectAsANewMaskInOneUndoStep) {
    SubjectStore t;
    const std::size_t undoBefore = t.h.undoCount(Workspace::image);
    auto result = t.run(MaskOperation::subtract, true);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, std::nullopt);
    ASSERT_EQ(t.masks().size(), 1u);
    const LayerMask mask = t.masks()[0];
    EXPECT_EQ(mask.name.str(), "피사체");
    ASSERT_EQ(mask.components.size(), 1u);
    const MaskComponent& c = mask.components[0];
    EXPECT_EQ(c.operation, MaskOperation::subtract);
    ASSERT_TRUE(c.raster);
    EXPECT_EQ(c.raster->width(), 400);
    EXPECT_EQ(c.raster->height(), 200);
    EXPECT_EQ(*t.s().selectedMask, mask.id);
    EXPECT_EQ(*t.s().selectedMaskComponent, c.id);
    EXPECT_FALSE(*t.s().maskEditingEnabled);
    EXPECT_TRUE(*t.s().showMaskOverlay);
    EXPECT_EQ(t.h.undoCount(Workspace::image), undoBefore + 1);

    // Into the selected mask: a second component.
    ASSERT_TRUE(t.run(MaskOperation::add, false));
    ASSERT_EQ(t.masks().size(), 1u);
    EXPECT_EQ(t.masks()[0].components.size(), 2u);
}

TEST(StudioStoreSubjectMask, ChangesNothingWithoutATargetOrWhenTheLayerChangedMeanwhile) {
    SubjectStore t;
    auto noTarget = t.run(MaskOperation::add, false);
    ASSERT_TRUE(noTarget) << "stops at once";
    EXPECT_EQ(*noTarget, std::nullopt);
    EXPECT_TRUE(t.masks().empty());

    auto changed = t.run(MaskOperation::add, true, [&] {
        StudioProject p = *t.s().project;
        p.layers.mutableAt(0).opacity = 0.5;
        t.s().project = p;
    });
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, std::nullopt) << "a dropped result is silent";
    EXPECT_TRUE(t.masks().empty());
}

TEST(StudioStoreSubjectMask, TheEntriesCountTheModelsInstalledOnlyWhenTheyAreTheFilesTheManifestNamesAndSayWhichIsNot) {
    struct Case {
        const char* why;
        std::function<void(const std::filesystem::path& model)> spoil;
        std::optional<std::string> reason;
    };
    const auto detector = [](const std::filesystem::path& m) { return m.parent_path() / "people_detection.onnx"; };
    const auto damage = [](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary) << "damaged"; };
    const std::string install = " scripts/install-models.sh 또는 make deps로 설치하세요.";
    const Case cases[] = {
        {"the files the manifest names", [](const std::filesystem::path&) {}, std::nullopt},
        {"a damaged file", damage, "인물 분할 모델 파일이 손상되었습니다." + install},
        {"no file", [](const std::filesystem::path& m) { std::filesystem::remove(m); }, "인물 분할 모델이 설치되어 있지 않습니다." + install},
        {"a damaged person detector", [&](const std::filesystem::path& m) { damage(detector(m)); },
         "사람 감지 모델 파일이 손상되었습니다." + install},
        {"no person detector", [&](const std::filesystem::path& m) { std::filesystem::remove(detector(m)); },
         "사람 감지 모델이 설치되어 있지 않습니다." + install},
        {"neither",
         [&](const std::filesystem::path& m) {
             std::filesystem::remove(m);
             std::filesystem::remove(detector(m));
         },
         "인물 분할 모델과 사람 감지 모델이 설치되어 있지 않습니다." + install},
        {"no landmark network", [](const std::filesystem::path& m) { std::filesystem::remove(m.parent_path() / "pose_landmark.onnx"); },
         "사람 윤곽 모델이 설치되어 있지 않습니다." + install},
        {"a damaged landmark network", [&](const std::filesystem::path& m) { damage(m.parent_path() / "pose_landmark.onnx"); },
         "사람 윤곽 모델 파일이 손상되었습니다." + install},
        {"no manifest", [](const std::filesystem::path& m) { std::filesystem::remove(m.parent_path() / "manifest.json"); },
         "인물 분할 모델, 사람 감지 모델과 사람 윤곽 모델이 설치되어 있지 않습니다." + install},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing::TemporaryFolder models;
        const std::filesystem::path model = testing::writeStandInPeopleModels(models.path(), nobodyNetwork());
        OwnAIInput::shared().useModelFolder(models.path());
        c.spoil(model);
        EXPECT_EQ(subjectMaskUnavailableReason(), c.reason);
        // The face parts stand on the person models (the dlib landmarks draw the parts here): the
        // same models are named, not a face-parts model.
        EXPECT_EQ(ownFacePartsUnavailableReason(), c.reason);
        OwnAIInput::shared().useModelFolder(std::nullopt);
    }
}

// Generated scenes, each with the pixels that must be selected marked.
struct Scene {
    const char* why;
    OnnxGraph network;
    int width, height;
    std::function<Colour(int, int)> colour;
    std::function<int(int, int)> subject;  // 0 for the rest, else the number of the subject part
    std::optional<std::string> failure;    // what the selection reports instead of a mask
    std::vector<testing::StandInPerson> people = {};  // whom the people detector reports
};

// The detector's report of a figure() in a picture of width × height.
testing::StandInPerson detected(double cx, double feet, double height, int width, int pictureHeight) {
    const double w = width, h = pictureHeight;
    return {cx / w, (feet - height * 0.88) / h, height * 0.22 / w, cx / w, (feet - height * 0.4) / h, height * 0.5 / w};
}

constexpr Colour kTeal{20, 110, 120};
constexpr Colour kPersonRed{240, 60, 60};

bool inEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) <= 1.0;
}

// A figure: a head over a body, `height` pixels tall, standing with its feet at (cx, feet).
bool figure(double x, double y, double cx, double feet, double height) {
    const double w = height * 0.35;
    const bool head = inEllipse(x, y, cx, feet - height * 0.88, w * 0.32, height * 0.12);
    const bool body = std::abs(x - cx) <= w / 2 && y <= feet && y >= feet - height * 0.76;
    return head || body;
}

std::vector<Scene> scenes() {
    std::vector<Scene> list;
    // Someone close to the camera, cut by the lower edge: one large region at the edge.
    auto close = [](int x, int y) { return figure(x + 0.5, y + 0.5, 300, 420, 380) ? 1 : 0; };
    list.push_back({"a person standing close", redIsAPersonNetwork(), 600, 400,
                    [close](int x, int y) { return close(x, y) ? kPersonRed : kTeal; }, close, std::nullopt,
                    {detected(300, 420, 380, 600, 400)}});
    // Two people side by side, and one cut by the bottom edge whose visible part is small.
    auto two = [](int x, int y) {
        if (figure(x + 0.5, y + 0.5, 180, 380, 300)) return 1;
        return figure(x + 0.5, y + 0.5, 420, 380, 300) ? 2 : 0;
    };
    list.push_back({"two people side by side", redIsAPersonNetwork(), 600, 400,
                    [two](int x, int y) { return two(x, y) ? kPersonRed : kTeal; }, two, std::nullopt,
                    {detected(180, 380, 300, 600, 400), detected(420, 380, 300, 600, 400)}});
    auto cut = [](int x, int y) { return figure(x + 0.5, y + 0.5, 470, 470, 150) ? 1 : 0; };
    list.push_back({"someone cut by the bottom edge", redIsAPersonNetwork(), 600, 400,
                    [cut](int x, int y) { return cut(x, y) ? kPersonRed : kTeal; }, cut, std::nullopt,
                    {detected(470, 470, 150, 600, 400)}});
    // Eight pedestrians 48 pixels tall across a wide street: squeezed to three network pixels wide
    // in the network's answer for the whole picture. The stand-in detector reports them at the
    // mirrored places too: they stand evenly across the street, so that those are where the others
    // stand. The picture is not wide enough to be looked at in squares at its ends as well, which
    // the stand-in would answer with the same boxes.
    auto street = [](int x, int y) {
        for (int i = 0; i < 8; ++i)
            if (figure(x + 0.5, y + 0.5, 120.5 + i * 185, 380, 48)) return i + 1;
        return 0;
    };
    std::vector<testing::StandInPerson> pedestrians;
    for (int i = 0; i < 8; ++i) pedestrians.push_back(detected(120.5 + i * 185, 380, 48, 1536, 1200));
    list.push_back({"eight small pedestrians in a wide street", redIsAPersonNetwork(), 1536, 1200,
                    [street](int x, int y) { return street(x, y) ? kPersonRed : Colour{20, 110, std::uint8_t(120 + y / 8)}; },
                    street, std::nullopt, pedestrians});
    const std::string none = SubjectMaskError(SubjectMaskError::Case::noSubject).what();
    list.push_back({"nobody before a plain wall", redIsAPersonNetwork(), 600, 400,
                    [](int, int y) { return Colour{20, 110, std::uint8_t(120 + y / 20)}; }, [](int, int) { return 0; }, none});
    // A confident blob of 2 % at the left edge: a guess, not a person.
    list.push_back({"a red blob at the frame's edge", redIsAPersonNetwork(), 600, 400,
                    [](int x, int y) { return x < 50 && y >= 150 && y < 250 ? kPersonRed : kTeal; }, [](int, int) { return 0; }, none});
    // No person: the fallback must keep the rocket and leave the sky that brightens around it.
    auto rocket = [](int x, int y) {
        const double px = x + 0.5, py = y + 0.5;
        const bool body = std::abs(px - 300) <= 22 && py >= 120 && py <= 300;
        const bool nose = py >= 70 && py < 120 && std::abs(px - 300) <= 22 * (py - 70) / 50;
        const bool flame = inEllipse(px, py, 300, 322, 18, 24);
        return body || nose || flame ? 1 : 0;
    };
    const auto sky = [rocket](int x, int y) {
        if (rocket(x, y)) return y > 300 ? Colour{250, 150, 40} : Colour{235, 235, 228};
        const double glow = std::exp(-(std::pow(x - 300.0, 2) + std::pow(y - 200.0, 2)) / (2 * 120.0 * 120.0));
        return Colour{std::uint8_t(60 + 110 * glow), std::uint8_t(110 + 90 * glow + y / 10), std::uint8_t(190 + 50 * glow)};
    };
    list.push_back({"a rocket against the sky", nobodyNetwork(), 600, 400, sky, rocket, std::nullopt});
    // The same photograph at a camera's size: analysed at 1536 × 1024, cut on a small copy of it.
    const auto scaled = [](auto f) { return [f](int x, int y) { return f(int(x * 600 / 2560), int(y * 400 / 1707)); }; };
    list.push_back({"a rocket against the sky, 2560 pixels wide", nobodyNetwork(), 2560, 1707, scaled(sky), scaled(rocket), std::nullopt});
    return list;
}

TEST(StudioStoreSubjectMask, SelectsPeopleLargeAndSmallAndNeverAGuessOrMostlyBackground) {
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.why);
        SubjectStore t(scene.network, scene.width, scene.height, scene.colour, scene.people);
        const auto result = t.run(MaskOperation::add, true);
        ASSERT_TRUE(result);
        if (scene.failure) {
            EXPECT_EQ(*result, scene.failure);
            EXPECT_TRUE(t.masks().empty());
            continue;
        }
        ASSERT_EQ(*result, std::nullopt);
        ASSERT_EQ(t.masks().size(), 1u);
        const MaskRaster& raster = *t.masks()[0].components.at(0).raster;
        const Bytes& png = raster.pngData();
        const auto matte = imaging::decodeGreyscalePng(png.data.data(), png.size(), MaskRaster::kMaxSide);
        ASSERT_TRUE(matte);
        // The raster has the size the picture is analysed at; each of its pixels is judged by the
        // scene's pixel at its centre.
        const SubjectMaskWorkingSize analysed = subjectMaskWorkingSize(scene.width, scene.height, 1536);
        ASSERT_EQ(matte->width, analysed.width);
        ASSERT_EQ(matte->height, analysed.height);
        std::map<int, std::pair<std::size_t, std::size_t>> shown;  // part → (selected, all)
        for (int y = 0; y < matte->height; ++y)
            for (int x = 0; x < matte->width; ++x) {
                auto& [selected, all] = shown[scene.subject(int((x + 0.5) * scene.width / matte->width),
                                                            int((y + 0.5) * scene.height / matte->height))];
                ++all;
                selected += matte->pixels[std::size_t(y) * matte->width + x] >= 128;
            }
        for (const auto& [part, counts] : shown) {
            const double share = double(counts.first) / double(counts.second);
            if (part == 0) EXPECT_LT(share, 0.03) << "the background selected";
            else EXPECT_GT(share, 0.8) << "part " << part << " selected";
        }
    }
}

// The selection itself, run on someone standing close with a person model missing or damaged (its
// file cut short), reports which, and how to install it, and adds nothing.
TEST(StudioStoreSubjectMask, NamesAMissingOrDamagedPersonModelAndItsRemedyWhenItRuns) {
    struct Case {
        const char* why;
        const char* file;
        bool truncated;
        std::string failure;
    };
    const std::string install = " scripts/install-models.sh 또는 make deps로 설치하세요.";
    const Case cases[] = {
        {"no people detector", "people_detection.onnx", false, "사람 감지 모델이 설치되어 있지 않습니다." + install},
        {"a segmentation network cut short", "people.onnx", true, "인물 분할 모델 파일이 손상되었습니다." + install},
        {"a landmark network cut short", "pose_landmark.onnx", true, "사람 윤곽 모델 파일이 손상되었습니다." + install},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Scene close = scenes().front();
        SubjectStore t(close.network, close.width, close.height, close.colour, close.people);
        const std::filesystem::path model = t.models.path() / c.file;
        if (c.truncated) std::filesystem::resize_file(model, std::filesystem::file_size(model) / 2);
        else std::filesystem::remove(model);
        const auto result = t.run(MaskOperation::add, true);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.failure);
        EXPECT_TRUE(t.masks().empty());
    }
}

}  // namespace
}  // namespace kavri::test
