/*
 * Checks what is read from a photo file's metadata and how it is worded for display. One test
 * writes a JPEG with known camera facts and reads it back, then tries a file without facts and two
 * that cannot be read. The other fills the metadata by hand to pin the text of the exposure
 * summary.
 */
#include <gtest/gtest.h>

#include "ImageEngine/PhotoMetadataReader.hpp"
#include "ImageEngineTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using namespace kavri::testing;

TEST(PhotoMetadataReader, ReadsTheCameraAndExposureOfAGeneratedFile) {
    TemporaryFolder folder;
    imaging::ImageMetadata facts;
    facts.make = "Acme";
    // The trailing space here and the spaces around the lens name must be trimmed on reading.
    facts.model = "Acme X100 ";
    facts.lens = "  Zoom 24-70  ";
    facts.isoSpeed = 400;
    facts.focalLength = 50;
    facts.fNumber = 2.8;
    facts.exposureTime = 0.004;
    imaging::ImageWriteOptions options;
    options.format = imaging::ImageFileFormat::jpeg;
    // Orientation 6 is a quarter turn, so the stored 60 by 40 pixels are reported as 40 by 60.
    options.orientation = 6;
    options.cameraFacts = facts;
    auto path = folder / "camera.jpg";
    imaging::writeImage(imaging::testing::makeImage(60, 40, [](int, int) { return imaging::Color{0.3f, 0.3f, 0.3f, 1}; }),
                        imaging::ImageContext(), path.string(), options);

    PhotoMetadata m = PhotoMetadataReader::shared().read(photoAsset(path, 40, 60));
    EXPECT_EQ(m.camera, "Acme X100") << "the model already names the make";
    EXPECT_EQ(m.lens, "Zoom 24-70");
    EXPECT_EQ(m.iso, 400);
    EXPECT_NEAR(*m.focalLength, 50, 1e-4);
    EXPECT_NEAR(*m.aperture, 2.8, 1e-4);
    EXPECT_EQ(m.width, 40) << "turned by its orientation";
    EXPECT_EQ(m.height, 60);
    EXPECT_EQ(m.exposureSummary(), "ISO 400 · 50 mm · f/2.8 · 1/250 s");

    auto plain = writePicture(folder / "plain.png", 8, 8, [](int, int) { return solidColor(0.5f, 0.5f, 0.5f); });
    PhotoMetadata none = PhotoMetadataReader::shared().read(photoAsset(plain, 8, 8));
    EXPECT_FALSE(none.camera);
    EXPECT_EQ(none.width, 8);
    // Absent facts leave the summary empty, with no stray separators, while the pixel size is
    // still known.
    EXPECT_EQ(none.exposureSummary(), "");

    // A file that exists but does not decode and a file that does not exist must give the same
    // message.
    auto text = folder.write("notes.jpg", "not a picture");
    EXPECT_EQ(messageOf([&] { PhotoMetadataReader::shared().read(photoAsset(text, 8, 8)); }), "원본에서 사진 정보를 읽을 수 없습니다.");
    EXPECT_EQ(messageOf([&] { PhotoMetadataReader::shared().read(photoAsset(folder / "gone.jpg", 8, 8)); }),
              "원본에서 사진 정보를 읽을 수 없습니다.");
}

TEST(PhotoMetadata, FormatsExposureFacts) {
    struct Case {
        double seconds;
        const char* text;
    };
    // A fraction is used when one over the time is close to a whole number: 1 / 0.3333333 is about
    // 3, but 1 / 0.3 is 3.33 and stays decimal. Half a second is the exception, shown as 0.5
    // although its inverse is 2.
    for (const Case& c : {Case{0.004, "1/250 s"}, Case{0.3333333, "1/3 s"}, Case{0.3, "0.3 s"}, Case{0.5, "0.5 s"},
                          Case{2, "2 s"}, Case{0.000125, "1/8000 s"}}) {
        SCOPED_TRACE(c.text);
        PhotoMetadata m;
        m.exposureTime = c.seconds;
        EXPECT_EQ(m.exposureSummary(), c.text);
    }
    PhotoMetadata lens;
    lens.focalLength = 24.5;
    lens.aperture = 11;
    // Whole numbers carry no decimals, and the missing ISO and time are skipped together with
    // their separators.
    EXPECT_EQ(lens.exposureSummary(), "24.5 mm · f/11");
}

}  // namespace
}  // namespace kavri
