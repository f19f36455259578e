/*
 * Loads photos and RAW files through the engine's loadSource and checks the size helpers around
 * it. The loading tests write a small file into a temporary folder, wrap its path in a MediaAsset
 * and pass that with an optional longest side, optional adjustments and an optional pixel budget.
 * Whether a picture was decoded again is judged by comparing node() of two results, since a cached
 * source comes back with the same node. The remaining tests call free functions on plain values
 * and need no engine or files.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cmath>
#include <fstream>

#include "ImageEngineTestSupport.hpp"
#include "Platform/Imaging/TinyDNG.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;
using namespace imaging::testing;
using namespace kavri::testing;

// Sets the access time and the modification time alike, to a whole second with no microseconds, so
// two calls with the same value give a file identical stamps. ASSERT_EQ leaves only this helper
// when it fails; the calling test records the failure and carries on.
void setModified(const std::filesystem::path& path, long seconds) {
    struct timeval t[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), t), 0);
}

TEST(ImageEngineSource, LoadsPhotosAtTheirSizeWithTheirOrientation) {
    TemporaryFolder folder;
    auto engine = ImageEngine::make();
    auto flat = writePicture(folder / "flat.png", 64, 32, [](int, int) { return solidColor(0.2f, 0.4f, 0.6f); });
    const MediaAsset asset = photoAsset(flat, 64, 32);
    auto full = engine->loadSource(asset, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(full.extent(), (imaging::Rect{0, 0, 64, 32}));
    expectNear(pixelAt(full, 10, 10), {0.2f, 0.4f, 0.6f, 1}, 0.01f);
    // The longest side is set to 16 and the other follows: 16 / 64 = 0.25, and 32 × 0.25 = 8.
    EXPECT_EQ(engine->loadSource(asset, 16, std::nullopt, std::nullopt).extent(), (imaging::Rect{0, 0, 16, 8}));
    EXPECT_EQ(engine->loadSource(asset, 100000, std::nullopt, std::nullopt).extent(), full.extent()) << "never enlarged";
    // The entries are full size, 16 and 100000. The last one gives the same extent as full size
    // but still has its own entry, because the requested size tells entries apart, not the
    // resulting one.
    EXPECT_EQ(engine->cachedSourceCount(), 3u) << "each size is its own entry";

    // A picture stored 8 × 4 and turned a quarter by its orientation tag is 4 × 8.
    auto turned = writePicture(folder / "turned.jpg", 8, 4, [](int, int) { return solidColor(0.5f, 0.5f, 0.5f); },
                               imaging::ImageFileFormat::jpeg, 6);
    // The asset is described by its upright size, 4 × 8, while the file stores 8 × 4. The extent
    // has to follow the upright form and start at the origin after the turn.
    EXPECT_EQ(engine->loadSource(photoAsset(turned, 4, 8), std::nullopt, std::nullopt, std::nullopt).extent(),
              (imaging::Rect{0, 0, 4, 8}));
}

TEST(ImageEngineSource, FitsABudgetAndRefusesOneItCannotMeet) {
    TemporaryFolder folder;
    auto engine = ImageEngine::make();
    auto path = writePicture(folder / "wide.png", 200, 100, [](int, int) { return solidColor(0.3f, 0.3f, 0.3f); });
    const MediaAsset asset = photoAsset(path, 200, 100);
    // The budget counts pixels, not a side. 200 × 100 is 20000 pixels, so the scale is sqrt(5000 /
    // 20000) = 0.5 and the result is 100 × 50, exactly 5000.
    auto fitted = engine->loadSource(asset, std::nullopt, std::nullopt, 5000);
    EXPECT_LE(fitted.extent().width * fitted.extent().height, 5000);
    EXPECT_EQ(fitted.extent().width, 100);
    // A cached full-size picture that does not fit a budget is decoded again at the budget's size.
    engine->loadSource(asset, 150, std::nullopt, std::nullopt);
    // At 150 the picture is 150 × 75 = 11250 pixels, over the budget of 5000, so the entry cached
    // by the call before cannot answer this one and the side drops to 100.
    EXPECT_EQ(engine->loadSource(asset, 150, std::nullopt, 5000).extent().width, 100);
}

TEST(ImageEngineSource, AChangedFileIsDecodedAgainAndAnUnchangedOneIsNot) {
    TemporaryFolder folder;
    auto engine = ImageEngine::make();
    auto path = folder / "swap.png";
    writePicture(path, 8, 8, [](int, int) { return solidColor(0.5f, 0.2f, 0.2f); });
    // A fixed date keeps the first two loads from depending on the clock, and leaves a known value
    // to move away from below.
    setModified(path, 1'600'000'000);
    const MediaAsset asset = photoAsset(path, 8, 8);
    auto load = [&] { return engine->loadSource(asset, std::nullopt, std::nullopt, std::nullopt); };
    auto first = load();
    // Equal nodes mean that the second load returned the cached source, not a fresh decode with
    // equal pixels.
    EXPECT_EQ(load().node(), first.node()) << "decoded once";
    // Only the date moves, by 100 seconds; the bytes stay the same. The new node can therefore
    // come from the date alone.
    setModified(path, 1'600'000'100);
    auto touched = load();
    EXPECT_NE(touched.node(), first.node()) << "a new modification date decodes again";
    // A gradient compresses to a different number of bytes than the flat colour did, which is what
    // this step relies on.
    writePicture(path, 8, 8, [](int i, int j) { return solidColor(0.01f * i, 0.02f * j, 0.5f); });
    // Writing the file gave it a new date. Putting back the one used for the previous load leaves
    // the file size as the only difference in its stamps.
    setModified(path, 1'600'000'100);
    auto rewritten = load();
    EXPECT_NE(rewritten.node(), touched.node()) << "a new file size decodes again";
    // The first picture had more red (0.5) than blue (0.2), and the gradient has blue at 0.5 with
    // red near 0.01. This shows that the new pixels were read, not just that a new node was made.
    EXPECT_GT(pixelAt(rewritten, 1, 1).b, pixelAt(rewritten, 1, 1).r);
}

TEST(ImageEngineSource, RefusesWithTheAssetsName) {
    TemporaryFolder folder;
    auto engine = ImageEngine::make();
    auto text = folder.write("notes.png", "not a picture");
    auto fake = folder.write("fake.dng", "not a sensor file");
    // No clip.mov is ever created, yet the expected message is about the media kind, so the kind
    // must be checked before the file is looked for.
    MediaAsset movie = photoAsset(folder / "clip.mov", 8, 8, MediaKind::video);
    struct Case {
        MediaAsset asset;
        std::optional<int> size;
        std::string message;
    };
    // The order of checks shows in the messages: kind, then existence, then content. The same text
    // file gives one message at full size and another when a size of 4 is asked for, so both paths
    // need their own case. For RAW, a file without a sensor file's name and a .dng with unusable
    // content are also told apart.
    for (const Case& c : {Case{movie, std::nullopt, "사진 또는 RAW 미디어가 필요합니다: clip.mov"},
                          Case{photoAsset(folder / "gone.png", 8, 8), std::nullopt, "원본 파일을 찾지 못했습니다: gone.png"},
                          Case{photoAsset(text, 8, 8), std::nullopt, "사진 형식 또는 파일을 읽지 못했습니다: notes.png"},
                          Case{photoAsset(text, 8, 8), 4, "사진을 읽지 못했습니다: notes.png"},
                          Case{photoAsset(text, 8, 8, MediaKind::raw), std::nullopt, "RAW 센서 파일이 아닙니다: notes.png"},
                          Case{photoAsset(fake, 8, 8, MediaKind::raw), std::nullopt,
                               "현재 RAW 디코더가 이 카메라 파일을 지원하지 않습니다: fake.dng"}}) {
        SCOPED_TRACE(c.message);
        // messageOf returns an empty string when nothing is thrown, so a load that wrongly
        // succeeds fails here too.
        EXPECT_EQ(messageOf([&] { engine->loadSource(c.asset, c.size, std::nullopt, std::nullopt); }), c.message);
    }
    EXPECT_EQ(engine->cachedSourceCount(), 0u) << "nothing is cached on failure";
}

TEST(ImageEngineSource, DevelopsRawFilesWithTheLayersWhiteBalance) {
    TemporaryFolder folder;
    auto path = folder / "sensor.dng";
    // Each sensor position gets the same value, 0.3 in all three channels, so a colour shift
    // between two developments comes from the white balance and not from the picture.
    auto bytes = imaging::testing::TinyDNG::make([](int, int) -> std::array<double, 3> { return {0.3, 0.3, 0.3}; });
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the engine opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const MediaAsset raw = photoAsset(path, 64, 64, MediaKind::raw);
    auto engine = ImageEngine::make();
    Adjustments neutral;
    auto camera = engine->loadSource(raw, std::nullopt, neutral, std::nullopt);
    EXPECT_EQ(camera.extent(), (imaging::Rect{0, 0, 64, 64}));
    // Leaving the adjustments out and passing untouched ones must lead to the same cache entry, or
    // one picture would be developed and kept twice.
    EXPECT_EQ(engine->loadSource(raw, std::nullopt, std::nullopt, std::nullopt).node(), camera.node())
        << "6500 K and no tint are the camera's own balance, whether given or not";
    Adjustments warm;
    warm.temperature = 3000;
    auto developed = engine->loadSource(raw, std::nullopt, warm, std::nullopt);
    EXPECT_NE(developed.node(), camera.node()) << "each white balance is its own entry";
    Color grey = pixelAt(camera, 32, 32), shifted = pixelAt(developed, 32, 32);
    // Comparing blue to red as a ratio leaves out any overall change of brightness between the two
    // developments.
    EXPECT_GT(shifted.b / shifted.r, grey.b / grey.r) << "a 3000 K light taken as neutral turns the grey bluer";
    // Both values lie outside the accepted range, 60000 above 50000 and −400 below −150. The
    // pixels must equal those of the limits themselves.
    Adjustments beyond;
    beyond.temperature = 60000;
    beyond.tint = -400;
    Adjustments clamped;
    clamped.temperature = 50000;
    clamped.tint = -150;
    expectNear(pixelAt(engine->loadSource(raw, std::nullopt, beyond, std::nullopt), 32, 32),
               pixelAt(engine->loadSource(raw, std::nullopt, clamped, std::nullopt), 32, 32), 1e-6f,
               "developed at 50000 K and −150, cached under the values given");
    // The four are neutral, 3000 K, the values beyond the limits and the limits. The load without
    // adjustments adds none, and the last two stay separate although their pixels match.
    EXPECT_EQ(engine->cachedSourceCount(), 4u);
}

TEST(ImageEngineSizes, FitsPixelBudgetsAndDecodeSizes) {
    // The result is the longest side: 200 × sqrt(5000 / 20000) = 100.
    EXPECT_EQ(fittedPhotoPixelSize(std::nullopt, 5000, 200, 100), 100);
    // The requested side and the budget are both upper limits and the smaller wins: 50 is below
    // the 100 that the budget would allow.
    EXPECT_EQ(fittedPhotoPixelSize(50, 5000, 200, 100), 50);
    EXPECT_EQ(fittedPhotoPixelSize(std::nullopt, 1'000'000, 200, 100), 200) << "never above the picture's own side";
    // Scaling by area alone gives 1000 × sqrt(1 / 1000), about 31, but the short side cannot go
    // below one pixel and 31 × 1 is still over a budget of 1. The side therefore has to come down
    // to 1.
    EXPECT_EQ(fittedPhotoPixelSize(std::nullopt, 1, 1000, 1), 1);
    EXPECT_EQ(messageOf([] { fittedPhotoPixelSize(std::nullopt, 0, 10, 10); }), kPictureSizeInvalidMessage);
    EXPECT_EQ(messageOf([] { fittedPhotoPixelSize(std::nullopt, 10, std::nan(""), 10); }), kPictureSizeInvalidMessage);
    // A picture of exactly the budget fits; 10.5 × 10 = 105 does not.
    EXPECT_TRUE(photoRectFitsPixelBudget(100, {0, 0, 10, 10}));
    EXPECT_FALSE(photoRectFitsPixelBudget(100, {0, 0, 10.5, 10}));

    MediaAsset asset;
    asset.width = 6000;
    asset.height = 4000;
    struct Case {
        std::optional<ImageCrop> crop;
        std::optional<int> size;
        std::optional<int> expected;
        const char* why;
    };
    // The decode size is for the whole picture, so that the part left by the crop reaches the
    // requested size: 1024 / 0.5 = 2048. A crop of 0.1 would need 10240 and stops at the asset's
    // 6000. A crop from 0.9 with a width of 0.5 ends at 1.4, outside the picture, and counts as no
    // crop. With no requested size the result also stays empty, meaning full size.
    for (const Case& c : {Case{ImageCrop{0, 0, 0.5, 0.5, std::nullopt}, 1024, 2048, "a half crop doubles"},
                          Case{std::nullopt, 1024, 1024, "no crop"},
                          Case{ImageCrop{0, 0, 0.1, 0.1, std::nullopt}, 1024, 6000, "never above the asset's side"},
                          Case{ImageCrop{0, 0, 0.5, 0.5, std::nullopt}, std::nullopt, std::nullopt, "full size"},
                          Case{ImageCrop{0.9, 0, 0.5, 0.5, std::nullopt}, 1024, 1024, "an invalid crop"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(layerDecodeSize(asset, c.crop, c.size), c.expected);
    }
}

TEST(ImageEngineSizes, TheLiquifyAmountScalesStrokes) {
    ImageLayer layer;
    layer.strokes = {LiquifyStroke{{0.5, 0.5}, {0.6, 0.5}, 0.1, 0.8, LiquifyMode::push}};
    struct Case {
        std::optional<double> amount;
        std::optional<double> strength;
    };
    // The amount multiplies each stroke's strength and is held to 0…1: 0.8 × 0.5 = 0.4, and an
    // amount of 2 leaves 0.8. At 0 or below the strokes are dropped altogether, not returned with
    // no strength. NaN acts like an absent amount.
    for (const Case& c : {Case{std::nullopt, 0.8}, Case{0.5, 0.4}, Case{0, std::nullopt}, Case{-1, std::nullopt}, Case{2, 0.8},
                          Case{std::nan(""), 0.8}}) {
        SCOPED_TRACE(c.amount ? std::to_string(*c.amount) : "absent");
        layer.liquifyAmount = c.amount;
        auto strokes = scaledLiquifyStrokes(layer);
        // This must stop the test on a mismatch, because strokes[0] is read next and does not
        // exist in an empty list.
        ASSERT_EQ(strokes.size(), c.strength ? 1u : 0u);
        if (c.strength) {
            EXPECT_DOUBLE_EQ(strokes[0].strength, *c.strength);
        }
    }
}

TEST(ImageEngineSizes, AFirstPhotoSetsTheCanvasAndTheSequenceWhileOnlySoundHoldsIt) {
    MediaAsset photo;
    photo.kind = MediaKind::image;
    photo.width = 3000;
    photo.height = 2000;
    MediaAsset sound;
    sound.kind = MediaKind::audio;
    TimelineClip soundClip;
    // A clip names its asset only by ID, so the asset has to be in the project as well for the
    // clip's kind to be known.
    soundClip.assetID = sound.id;
    MediaAsset movie;
    movie.kind = MediaKind::video;
    TimelineClip movieClip;
    movieClip.assetID = movie.id;

    StudioProject onlySound;
    onlySound.assets.push_back(sound);
    onlySound.clips.push_back(soundClip);
    adoptPhotoCanvasSize(onlySound, photo);
    EXPECT_EQ(onlySound.imageCanvas, (ImageCanvas{3000, 2000}));
    // With nothing but sound on the timeline, the photo sets the sequence size along with the
    // photo canvas.
    EXPECT_EQ(onlySound.canvasWidth, 3000);

    StudioProject withMovie;
    withMovie.assets.push_back(movie);
    withMovie.clips.push_back(movieClip);
    adoptPhotoCanvasSize(withMovie, photo);
    EXPECT_EQ(withMovie.imageCanvas, (ImageCanvas{3000, 2000}));
    // Nothing here sets 1920; it is the width a new project starts with, left alone because of the
    // video clip.
    EXPECT_EQ(withMovie.canvasWidth, 1920) << "a video clip keeps the sequence size";

    StudioProject withLayer;
    // A layer is already there, so the photo is not the first one, and the canvas stays unset even
    // without any clips.
    withLayer.layers.push_back(ImageLayer{});
    adoptPhotoCanvasSize(withLayer, photo);
    EXPECT_FALSE(withLayer.imageCanvas);
    MediaAsset huge = photo;
    // One pixel above 16384. The height and kind are still those of the accepted photo, so the
    // width alone causes the refusal.
    huge.width = 16385;
    StudioProject empty;
    adoptPhotoCanvasSize(empty, huge);
    EXPECT_FALSE(empty.imageCanvas);
    adoptPhotoCanvasSize(empty, movie);
    EXPECT_FALSE(empty.imageCanvas) << "only photos and RAW files";
}

}  // namespace
}  // namespace kavri
