/*
 * Exports a small project to disk through ImageExportService and reads the result back, checking
 * pixels, size, profile and which files remain. ExportFixture holds the folder, photo, project and
 * service; the tests alter its project or pass their own settings and destination. Refusals are
 * compared by message, and the listing of the out folder then shows that a refused or failed
 * export left nothing. The last test needs no files and checks how the settings compute an output
 * size and pass through JSON.
 */
#include <gtest/gtest.h>

#include "ImageEngine/ImageExportService.hpp"
#include "ImageEngineTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;
using namespace imaging::testing;
using namespace kavri::testing;
namespace fs = std::filesystem;

// A 30 × 20 photo project: a left half of green, a transparent right half.
struct ExportFixture {
    // Members are initialised in the order they are declared, and this order matters: the photo is
    // written into the folder, and the project copies the photo. The folder is also destroyed
    // last, after the service.
    TemporaryFolder folder;
    MediaAsset photo = photoAsset(writePicture(folder / "media" / "half.png", 30, 20, [](int i, int) {
                                      return i < 15 ? solidColor(0.2f, 0.6f, 0.3f) : Color{};
                                  }),
                                  30, 20);
    StudioProject project = photoProject(30, 20, {photo});
    ImageExportService service{ImageEngine::make()};
    // Tests export straight into out, and a destination whose folder does not exist is refused, so
    // the folder has to be there first.
    ExportFixture() { fs::create_directories(folder / "out"); }

    // Exports the project as it stands at the time of the call, so a test changes the project
    // first and then calls this. Each call needs a new name, since an existing file is refused.
    imaging::DecodedImage exportAndRead(const std::string& name, const ImageExportSettings& settings) {
        fs::path destination = folder / "out" / name;
        service.exportProject(project, destination, settings);
        return imaging::readImage(destination.string());
    }
    std::vector<std::string> outputFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / "out")) names.push_back(entry.path().filename().string());
        // A directory iterator gives entries in no defined order; sorting makes the list
        // comparable with a literal one.
        std::sort(names.begin(), names.end());
        return names;
    }
};

ImageExportSettings settingsFor(ImageExportFormat format) {
    ImageExportSettings s;
    s.format = format;
    return s;
}

TEST(ImageExportService, WritesJPEGPNGAndTIFFWithTheirProfileAndTransparency) {
    ExportFixture f;
    ImageExportSettings png = settingsFor(ImageExportFormat::png);
    png.colorProfile = ExportColorProfile::displayP3;
    auto kept = f.exportAndRead("kept.png", png);
    EXPECT_EQ(kept.image.extent(), (imaging::Rect{0, 0, 30, 20}));
    EXPECT_FALSE(kept.metadata.iccProfile.empty()) << "the colour profile is embedded";
    // The photo is green in columns 0…14 and transparent from 15 on, so column 25 tests the alpha
    // and column 5 the colour. The green must come back as the same working colour although the
    // file is coded in Display P3.
    expectNear(pixelAt(kept.image, 25, 10), Color{}, 0.001f, "transparency is kept");
    expectNear(pixelAt(kept.image, 5, 10), {0.2f, 0.6f, 0.3f, 1}, 0.01f);

    ImageExportSettings jpeg = settingsFor(ImageExportFormat::jpeg);
    auto onWhite = f.exportAndRead("white.jpg", jpeg);
    EXPECT_FALSE(onWhite.metadata.iccProfile.empty());
    // No matte has been chosen in these settings, so white is what a fresh ImageExportSettings
    // gives.
    expectNear(pixelAt(onWhite.image, 25, 10), {1, 1, 1, 1}, 0.02f, "JPEG is flattened onto the matte");
    jpeg.matte = ExportMatte::black;
    expectNear(pixelAt(f.exportAndRead("black.JPG", jpeg).image, 25, 10), {0, 0, 0, 1}, 0.02f);

    ImageExportSettings tiff = settingsFor(ImageExportFormat::tiff);
    // TIFF could keep the transparency, so this switch is what makes the matte apply here.
    tiff.preserveAlpha = false;
    tiff.bitDepth = 16;
    tiff.size = ImageExportSize::longEdge;
    tiff.longEdge = 15;
    auto flat = f.exportAndRead("flat.tif", tiff);
    // 15 / 30 = 0.5, so the height is 10. The edge between green and transparent moves to column
    // 7.5, which puts column 13 well inside the formerly transparent half.
    EXPECT_EQ(flat.image.extent(), (imaging::Rect{0, 0, 15, 10})) << "resampled to the long edge";
    expectNear(pixelAt(flat.image, 13, 5), {1, 1, 1, 1}, 0.01f, "flattened: no alpha left");
    EXPECT_EQ(f.outputFiles(), (std::vector<std::string>{"black.JPG", "flat.tif", "kept.png", "white.jpg"}))
        << "no temporary file is left behind";
}

TEST(ImageExportService, NeverWritesOverAFileOrTheProjectsMedia) {
    ExportFixture f;
    // The content is text, so any write by the exporter would show in the comparison below.
    fs::path existing = f.folder.write("out/taken.png", "keep me");
    ImageExportSettings png = settingsFor(ImageExportFormat::png);
    EXPECT_EQ(messageOf([&] { f.service.exportProject(f.project, existing, png); }), kExportNameTakenMessage);
    EXPECT_EQ(readFileText(existing), "keep me");

    fs::create_symlink(f.photo.path, f.folder / "out" / "link.png");
    EXPECT_EQ(messageOf([&] { f.service.exportProject(f.project, f.folder / "out" / "link.png", png); }), kExportNameTakenMessage)
        << "a link to an existing media file is an existing file";
    // Offline media: its file is missing, and its path is still not a destination.
    MediaAsset offline = photoAsset(f.folder / "out" / "offline.png", 30, 20);
    // The offline asset goes into a copy, which leaves the fixture's project as it was.
    StudioProject withOffline = f.project;
    withOffline.assets.push_back(offline);
    // No file exists at this path, so the check for a taken name finds nothing. Only a comparison
    // with the paths of the project's assets can refuse it, hence the different message.
    EXPECT_EQ(messageOf([&] { f.service.exportProject(withOffline, offline.path, png); }), kExportOverMediaMessage);
    // offline.png is absent from the list: the refusal came without creating the file.
    EXPECT_EQ(f.outputFiles(), (std::vector<std::string>{"link.png", "taken.png"}));
}

TEST(ImageExportService, SaysSoWhenTheOutputFileCannotBeMade) {
    ExportFixture f;
    f.folder.write("out/plain", "a file, not a folder");
    // Root may write anywhere, so the folders here are ones nobody can create a file in.
    struct Case {
        ImageExportFormat format;
        fs::path destination;
        const char* why;
    };
    // Each format has its own case, and all three must end in the same message however the file is
    // written. Nothing can be created below plain because it is a regular file, and a folder that
    // does not exist is not made on the way.
    for (const Case& c : {Case{ImageExportFormat::png, f.folder / "out" / "plain" / "a.png", "a regular file as the folder"},
                          Case{ImageExportFormat::jpeg, f.folder / "out" / "plain" / "b.jpg", "the same for JPEG"},
                          Case{ImageExportFormat::tiff, f.folder / "out" / "gone" / "c.tif", "a folder that does not exist"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(messageOf([&] { f.service.exportProject(f.project, c.destination, settingsFor(c.format)); }),
                  kExportFileUncreatableMessage);
    }
    EXPECT_EQ(f.outputFiles(), std::vector<std::string>{"plain"}) << "nothing is left behind";
}

TEST(ImageExportService, ChecksExtensionsSettingsAndTheCanvasItExports) {
    ExportFixture f;
    struct Case {
        ImageExportFormat format;
        const char* name;
        bool accepted;
    };
    // Extensions are compared without regard to case and must belong to the chosen format. The
    // names all differ because the accepted cases really write their file, and a repeated name
    // would be refused as taken.
    for (const Case& c : {Case{ImageExportFormat::jpeg, "a.JPG", true}, Case{ImageExportFormat::jpeg, "b.jpeg", true},
                          Case{ImageExportFormat::jpeg, "c.jpe", false}, Case{ImageExportFormat::jpeg, "d.png", false},
                          Case{ImageExportFormat::tiff, "e.tif", true}, Case{ImageExportFormat::tiff, "f.tiff", true},
                          Case{ImageExportFormat::png, "g.PNG", true}}) {
        SCOPED_TRACE(c.name);
        std::string message = messageOf([&] { f.service.exportProject(f.project, f.folder / "out" / c.name, settingsFor(c.format)); });
        // An empty message stands for an export that went through.
        EXPECT_EQ(message, c.accepted ? "" : kExportExtensionMessage);
    }
    ImageExportSettings deep = settingsFor(ImageExportFormat::jpeg);
    deep.bitDepth = 16;
    // The depth is refused with a message instead of being lowered to 8 bits silently.
    EXPECT_EQ(messageOf([&] { f.service.exportProject(f.project, f.folder / "out" / "deep.jpg", deep); }),
              "JPEG는 8비트만 지원합니다. 16비트는 PNG 또는 TIFF를 선택하세요.");

    // The image workspace exports the photo canvas, whatever the sequence size says.
    f.project.canvasWidth = 1920;
    f.project.canvasHeight = 1080;
    // The two sizes now disagree, 1920 × 1080 against 30 × 20, so the extent read back shows which
    // one was used.
    f.project.imageCanvas = ImageCanvas{30, 20};
    EXPECT_EQ(f.exportAndRead("canvas.png", settingsFor(ImageExportFormat::png)).image.extent(), (imaging::Rect{0, 0, 30, 20}));
    // The photo canvas is still set to 30 × 20; the change of workspace alone makes the sequence
    // size count.
    f.project.workspace = Workspace::video;
    f.project.canvasWidth = 60;
    f.project.canvasHeight = 40;
    EXPECT_EQ(f.exportAndRead("sequence.png", settingsFor(ImageExportFormat::png)).image.extent(), (imaging::Rect{0, 0, 60, 40}));
}

TEST(ImageExportSettings, OutputSizesAndCoding) {
    ImageExportSettings s;
    EXPECT_EQ(s.outputSize(3000, 2000), (ImageExportSettings::PixelSize{3000, 2000}));
    s.size = ImageExportSize::longEdge;
    s.longEdge = 1000;
    // 2000 × 1000 / 3000 = 666.67, rounded to 667.
    EXPECT_EQ(s.outputSize(3000, 2000), (ImageExportSettings::PixelSize{1000, 667}));
    EXPECT_EQ(s.outputSize(500, 400), (ImageExportSettings::PixelSize{500, 400})) << "not enlarged by default";
    s.allowUpscale = true;
    // Upscaling doubles both sides, as 1000 / 500 = 2.
    EXPECT_EQ(s.outputSize(500, 400), (ImageExportSettings::PixelSize{1000, 800}));
    s.size = ImageExportSize::fitBounds;
    s.width = 100;
    s.height = 100;
    // The tighter side decides: 100 / 3000 is smaller than 100 / 2000, and 2000 / 30 = 66.67
    // rounds to 67, within the bounds.
    EXPECT_EQ(s.outputSize(3000, 2000), (ImageExportSettings::PixelSize{100, 67}));
    s.size = ImageExportSize::original;
    // The limit of 16384 per side holds at original size too, where nothing is scaled.
    EXPECT_EQ(messageOf([&] { s.outputSize(20000, 10); }), "출력 크기는 각 변 16,384픽셀 이하여야 합니다.");
    EXPECT_EQ(messageOf([&] { s.outputSize(0, 10); }), "원본 크기가 올바르지 않습니다.");
    s.dpi = 0;
    // The size does not depend on the DPI, but outputSize checks the settings as a whole, so one
    // bad value refuses the call.
    EXPECT_EQ(messageOf([&] { s.outputSize(10, 10); }), "이미지 크기·품질·DPI 또는 색공간 설정을 확인하세요.");
    s.dpi = 300;
    // By now the settings carry changed values such as the upscale switch, a long edge of 1000 and
    // bounds of 100 × 100, so the round trip covers more than a fresh object would.
    EXPECT_EQ(json::decode<ImageExportSettings>(json::encode(s)), s);
    Json missing = json::encode(s);
    missing.erase("matte");
    // A key that is absent is an error; it is not filled in with a default.
    EXPECT_THROW(json::decode<ImageExportSettings>(missing), JsonDecodingError);
}

}  // namespace
}  // namespace kavri
