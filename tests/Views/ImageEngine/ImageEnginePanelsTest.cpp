/*
 * Checks the liquify panel, its brush cursor and the photo histogram panel against a real store.
 * PanelStore sets up one selected photo layer whose frame covers a canvas of the same size, which
 * fixes the scale between stored fractions and displayed pixels. Tests then work in both
 * directions, operating widgets to see the store change and writing the store to see the panel
 * follow. Photo information is read in the background and returns through the main queue, so those
 * checks pump it with runUntil() first. Cursor and histogram drawing are tested directly, by pixel
 * and by path point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCursor>
#include <QPixmap>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Views/ImageEngine/LiquifyPanel.hpp"
#include "Views/ImageEngine/PhotoHistogramPanel.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"
#include "Store/StudioStore.hpp"
#include "support/ContinuousSliderPointer.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// The selected layer's frame fills the canvas's shorter side.
struct FittedFrame : StoreEditorServices {
    // Empty until PanelStore fills it in, after the project and the selection are in place.
    std::optional<MaskCanvasGeometry> geometry;
    std::optional<MaskCanvasGeometry> maskCanvasGeometry(const StudioStore&) override { return geometry; }
};

// A store with one photo layer selected, off the home screen, on a virtual-time main queue.
struct PanelStore {
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<FittedFrame> editor = std::make_shared<FittedFrame>();
    std::shared_ptr<StudioStore> store;

    // The canvas takes the asset's size, so one image pixel equals one canvas unit. The strokes
    // are default-constructed, since the tests here need their number and not their shape.
    explicit PanelStore(MediaAsset asset, int strokes = 0) {
        StudioStore::Options options;
        options.services.editor = editor;
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        StudioProject p;
        p.workspace = Workspace::image;
        p.canvasWidth = asset.width;
        p.canvasHeight = asset.height;
        ImageLayer layer;
        layer.name = "사진";
        layer.assetID = asset.id;
        for (int i = 0; i < strokes; ++i) layer.strokes.push_back(LiquifyStroke{});
        p.assets = {asset};
        p.layers = {layer};
        store->project = p;
        store->selectedLayer = layer.id;
        store->showingHome = false;
        editor->geometry = MaskCanvasGeometry{double(asset.width), double(asset.height), Rect{0, 0, double(asset.width), double(asset.height)}};
        queue->runUntilIdle();
    }

    // Dereferences the selected layer, so a test may call it only while an image layer is
    // selected.
    const ImageLayer& layer() const { return *store->selectedImageLayer(); }

    // Runs the main queue until `done` holds; background reads post their results there.
    void runUntil(const std::function<bool()>& done) {
        // The round limit keeps a condition that stays false from looping forever. A failed ASSERT
        // leaves just this helper, so callers still check the outcome themselves.
        for (int round = 0; round < 200 && !done(); ++round) {
            queue->runUntilIdle();
            if (!done()) { ASSERT_TRUE(queue->waitForWork()) << "nothing came back"; }
        }
    }
};

MediaAsset photoAsset(int width, int height, std::string path = "/nonexistent/photo.jpg") {
    MediaAsset a;
    a.id = Uuid::random();
    a.kind = MediaKind::image;
    // The name is fixed whatever the path is, which is why information rows for different files
    // begin with the same photo.jpg.
    a.name = Text("photo.jpg");
    a.path = path;
    a.width = width;
    a.height = height;
    return a;
}

TEST(LiquifyPanel, ShowsAndWritesTheBrushInTheUnitsTheUserSees) {
    PanelStore s(photoAsset(6000, 4000), 2);
    LiquifyPanel panel(s.store);
    panel.show();
    // The field shows pixels, while the store keeps a fraction of the frame's shorter side. With
    // 4000 pixels on that side, the limit of 2000 is half of it, and typing 800 stores 800 / 4000
    // = 0.2.
    EXPECT_EQ(panel.radiusRow()->field()->maximum(), 2000);
    EXPECT_EQ(panel.radiusRow()->value(), 400);
    panel.radiusRow()->field()->setValue(800);
    EXPECT_DOUBLE_EQ(*s.store->brushRadius, 0.2);
    panel.strengthRow()->field()->setValue(35);
    EXPECT_DOUBLE_EQ(*s.store->brushStrength, 0.35);

    panel.modeButton(QStringLiteral("볼록"))->click();
    EXPECT_EQ(*s.store->liquifyMode, LiquifyMode::expand);
    // Written to the store directly, past the panel, to check the direction from store to button.
    s.store->liquifyMode = LiquifyMode::pinch;
    EXPECT_TRUE(panel.modeButton(QStringLiteral("오목"))->isChecked()) << "the panel follows the store";

    // Liquify and retouch exclude each other: turning on the liquify brush has to switch retouch
    // off.
    s.store->retouchEnabled = true;
    panel.brushToggle()->click();
    EXPECT_TRUE(*s.store->liquifyEnabled);
    EXPECT_FALSE(*s.store->retouchEnabled);
}

TEST(LiquifyPanel, TheAmountDragIsOneUndoStepAndTheStrokeButtonsEdit) {
    PanelStore s(photoAsset(600, 400), 3);
    LiquifyPanel panel(s.store);
    panel.show();
    // Assigning the project directly leaves nothing to undo, while the three strokes already make
    // clearing possible.
    EXPECT_FALSE(panel.undoButton()->isEnabled());
    EXPECT_TRUE(panel.clearButton()->isEnabled());

    // The drag passes 80 and 50 and ends at 20, so the stored amount is 0.2. The steps in between
    // must not become undo entries of their own.
    dragSlider(panel.amountRow()->slider(), {80, 50, 20});
    ASSERT_TRUE(s.layer().liquifyAmount);
    EXPECT_NEAR(*s.layer().liquifyAmount, 0.2, 1e-9);
    EXPECT_EQ(panel.amountRow()->value(), 20);
    EXPECT_TRUE(panel.undoButton()->isEnabled());
    panel.undoButton()->click();
    // Undo returns the amount to unset, not to a number that merely looks the same in the panel.
    EXPECT_EQ(s.layer().liquifyAmount, std::nullopt) << "one undo takes back the whole drag";
    EXPECT_TRUE(panel.redoButton()->isEnabled());

    // Takes one of the three strokes; clearing then removes the remaining two and disables both
    // buttons.
    panel.removeLastButton()->click();
    EXPECT_EQ(s.layer().strokes.size(), 2u);
    panel.clearButton()->click();
    EXPECT_TRUE(s.layer().strokes.empty());
    EXPECT_EQ(*s.store->status, "유동화 변형을 모두 지웠습니다. 실행 취소로 복원할 수 있습니다");
    EXPECT_FALSE(panel.clearButton()->isEnabled());
    EXPECT_FALSE(panel.removeLastButton()->isEnabled());

    panel.compareToggle()->click();
    EXPECT_TRUE(*s.store->compareOriginal);
}

TEST(LiquifyNativeCursor, DrawsTheBrushUpTo512PointsAndKeepsTheLastCursor) {
    LiquifyNativeCursor brush;
    // The side is twice the radius plus 6: 2 × 253 + 6 = 512, exactly the limit. The hot spot is
    // the middle of that square, at 256.
    std::optional<QCursor> largest = brush.cursor(253);
    ASSERT_TRUE(largest) << "side 512";
    QPixmap image = largest->pixmap();
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(512, 512));
    EXPECT_EQ(largest->hotSpot(), QPoint(256, 256));
    QImage pixels = image.toImage();
    // The circle's top lies at 256 - 253 = 3. The other samples take the horizontal arm of the
    // plus just right of the centre, a point halfway between centre and circle, and a corner
    // outside it.
    EXPECT_GT(qAlpha(pixels.pixel(256, 3)), 128) << "the circle's top";
    EXPECT_GT(qAlpha(pixels.pixel(258, 256)), 128) << "the plus at the centre";
    EXPECT_EQ(qAlpha(pixels.pixel(256, 128)), 0) << "inside the circle stays clear";
    EXPECT_EQ(qAlpha(pixels.pixel(1, 1)), 0);

    std::optional<QCursor> again = brush.cursor(253);
    ASSERT_TRUE(again);
    // Separately drawn pixmaps have different cache keys, so equal keys prove reuse and not just
    // an equal picture.
    EXPECT_EQ(again->pixmap().cacheKey(), image.cacheKey()) << "the same radius hands out the kept cursor";

    // 253.5 would need a side of 513, just past the limit. The others cover zero, negative and
    // non-finite radii.
    for (double refused : {253.5, 0.0, -4.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(refused);
        // Fills the cache anew before each refusal; otherwise the check for a forgotten radius
        // would pass trivially after the first round.
        ASSERT_TRUE(brush.cursor(20));
        EXPECT_EQ(brush.cursor(refused), std::nullopt);
        EXPECT_EQ(brush.cachedRadius(), std::nullopt) << "a refused radius forgets the kept cursor";
    }

    // Radius 10 gives a side of 2 × 10 + 6 = 26 points, which at a pixel ratio of 2 is drawn as 52
    // pixels.
    std::optional<QCursor> sharp = brush.cursor(10, 2);
    ASSERT_TRUE(sharp);
    EXPECT_EQ(sharp->pixmap().size(), QSize(52, 52)) << "drawn at the screen's pixel ratio";
    EXPECT_EQ(sharp->pixmap().deviceIndependentSize(), QSizeF(26, 26));
}

TEST(PhotoHistogramPanel, ShowsTheStoresHistogramAndItsStates) {
    PanelStore s(photoAsset(40, 20));
    PhotoHistogramPanel panel(s.store);
    panel.show();
    EXPECT_TRUE(*s.store->photoHistogramVisible) << "a shown panel asks for the histogram";
    EXPECT_EQ(panel.histogramMessage(), QStringLiteral("편집 결과를 계산하는 중…"));

    // A snapshot that has arrived but counted no pixels gets its own message, distinct from the
    // one shown while the result is still being computed.
    PhotoHistogramSnapshot empty{std::vector<std::uint32_t>(256), std::vector<std::uint32_t>(256), std::vector<std::uint32_t>(256), 0, 1, 1};
    s.store->photoHistogram = empty;
    EXPECT_EQ(panel.histogramMessage(), QStringLiteral("보이는 픽셀이 없습니다."));

    PhotoHistogramSnapshot counted = empty;
    counted.sampledPixelCount = 800;
    counted.red[10] = 100;
    counted.green[200] = 400;
    counted.blue[128] = 50;
    s.store->photoHistogram = counted;
    EXPECT_EQ(panel.histogramMessage(), QString());
    EXPECT_TRUE(panel.histogramView()->isVisible());

    // Closing the section turns the histogram off in the store.
    panel.histogramToggle()->click();
    EXPECT_FALSE(*s.store->photoHistogramVisible);
}

// Scaling the channels by one shared peak keeps their heights comparable. Red's 100 against
// green's 400 reaches a quarter of the 88 units, so its top is at y = 66, as y grows downwards. An
// empty bin stays on the base line at 88.
TEST(PhotoHistogramPanel, ChannelsShareTheHighestPeakOfAllThree) {
    PhotoHistogramSnapshot s{std::vector<std::uint32_t>(256), std::vector<std::uint32_t>(256), std::vector<std::uint32_t>(256), 10, 1, 1};
    s.green[200] = 400;
    s.red[10] = 100;
    const double peak = PhotoHistogramView::peak(s);
    EXPECT_EQ(peak, 400);
    const QSizeF size(255, 88);
    QPainterPath green = PhotoHistogramView::channelPath(s.green, peak, size);
    QPainterPath red = PhotoHistogramView::channelPath(s.red, peak, size);
    // The highest point the outline reaches over bin x (the canvas is 255 wide: one bin per unit).
    auto topAt = [](const QPainterPath& path, double x) {
        double top = 1e9;
        for (int i = 0; i < path.elementCount(); ++i)
            if (path.elementAt(i).x == x) top = std::min(top, path.elementAt(i).y);
        return top;
    };
    EXPECT_DOUBLE_EQ(topAt(green, 200), 0) << "the tallest bin touches the top";
    EXPECT_DOUBLE_EQ(topAt(red, 10), 88 * 0.75) << "red is scaled against green's peak";
    EXPECT_DOUBLE_EQ(topAt(red, 11), 88);
    EXPECT_TRUE(PhotoHistogramView::channelPath(std::vector<std::uint32_t>(255), peak, size).isEmpty())
        << "a channel without 256 bins is not drawn";
    PhotoHistogramSnapshot none{std::vector<std::uint32_t>(256), std::vector<std::uint32_t>(256), std::vector<std::uint32_t>(256), 0, 1, 1};
    // With empty bins the peak is 1 and not 0, so dividing counts by it stays defined.
    EXPECT_EQ(PhotoHistogramView::peak(none), 1);
}

TEST(PhotoHistogramPanel, ReadsThePhotoInformationOfTheSelectedSource) {
    // A generated PNG has its pixel size and no camera facts.
    testing::TemporaryFolder files;
    const auto path = files / "generated.png";
    imaging::ImageWriteOptions write;
    write.format = imaging::ImageFileFormat::png;
    // The file has to exist before the panel is built, since its information is read from the path
    // in the selected layer's asset.
    imaging::writeImage(imaging::testing::makeImage(40, 20, [](int, int) { return imaging::Color{0.5f, 0.5f, 0.5f, 1}; }),
                        imaging::ImageContext(), path.string(), write);
    PanelStore s(photoAsset(40, 20, path.string()));
    PhotoHistogramPanel panel(s.store);
    panel.show();
    // Waits until the placeholder row is gone, because the file is read in the background.
    s.runUntil([&] { return !panel.informationRows().contains(QStringLiteral("사진 정보를 읽는 중…")); });
    panel.informationToggle()->click();
    EXPECT_EQ(panel.informationRows(), (QStringList{"photo.jpg", "40 × 20 px", "촬영 EXIF 정보가 없습니다."}));

    // Another source that cannot be read says so.
    StudioProject p = *s.store->project;
    MediaAsset missing = photoAsset(40, 20, (files / "missing.png").string());
    p.assets.push_back(missing);
    ImageLayer second = p.layers[0];
    second.id = Uuid::random();
    second.assetID = missing.id;
    p.layers.push_back(second);
    s.store->project = p;
    s.store->selectedLayer = second.id;
    s.runUntil([&] { return !panel.informationRows().contains(QStringLiteral("사진 정보를 읽는 중…")); });
    // The asset still records 40 × 20, yet no size row appears: when the file cannot be read, the
    // panel reports that instead of falling back on the asset's numbers.
    EXPECT_EQ(panel.informationRows(), (QStringList{"photo.jpg", "원본의 사진 정보를 읽을 수 없습니다."}));
}

}  // namespace
}  // namespace kavri::test
