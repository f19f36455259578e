/*
 * Renders carousel pages to pixels, loads photos and exports whole documents to temporary folders,
 * then compares the results with sizes, colours, file names and Korean messages. The drawing tests
 * read single pixels through `pixel` and compare them with colours worked out by `over`, so they
 * render at full resolution, where canvas units equal pixels. Refusals go through `failure`, which
 * turns a thrown StudioError into its text. Cancellation is checked by exception type instead. The
 * export tests pass one fixed time to each export, so the folder name repeats and name clashes can
 * be provoked. No state is shared between tests apart from constants.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <vector>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Carousel/CarouselRenderingWorker.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using Rgba = std::array<int, 4>;

// Reads four bytes at (y · width + x) · 4, so it expects rows packed with no padding. There is no
// bounds check: a test must know the picture's size before it picks coordinates.
Rgba pixel(const text::Picture& p, int x, int y) {
    const std::uint8_t* q = p.pixels.data() + (std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4;
    return {q[0], q[1], q[2], q[3]};
}

// The colour `c` at `alpha` over `under`, as 8-bit values.
Rgba over(const text::Color& c, double alpha, const text::Color& under) {
    // Blends the 0…1 channel values first and rounds once at the end. With a = 1, b = 0 and alpha
    // 0.08 this gives 20.4, stored as 20.
    auto mix = [&](double a, double b) { return int(std::lround((a * alpha + b * (1 - alpha)) * 255)); };
    return {mix(c.red, under.red), mix(c.green, under.green), mix(c.blue, under.blue), 255};
}
// At alpha 1 the colour underneath has weight 0, so this is plain conversion to bytes with the
// same rounding as blended colours.
Rgba opaque(const text::Color& c) { return over(c, 1, c); }

// The default slack of 3 codes absorbs rounding in the renderer. Callers widen it where a thin
// line may not cover its pixels fully.
void expectNear(const Rgba& actual, const Rgba& expected, int tolerance = 3) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

// Pixels in the box (canvas units at full resolution) that are much darker than `background`.
int inkPixels(const text::Picture& p, int x, int y, int w, int h, const Rgba& background) {
    // Distances are absolute, so lighter pixels count as well as darker ones; the comparison test
    // uses this for a label on an ink background. A shift of 40 in each channel sums to 120 and is
    // not counted, while 41, 40, 40 is. The box must lie inside the picture.
    int n = 0;
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) {
            const Rgba c = pixel(p, xx, yy);
            n += std::abs(c[0] - background[0]) + std::abs(c[1] - background[1]) + std::abs(c[2] - background[2]) > 120;
        }
    return n;
}

// Catches StudioError and nothing else, so a different exception still fails the test by itself.
// The final return is the value that tests compare with when they expect success.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

// Replaces the document's default pages with a copy of the given one. `renderPage` wants a page
// that belongs to the document, so a test that edits its page must build the document again.
CarouselDocument documentWith(const CarouselPage& page, CarouselSizePreset size = CarouselSizePreset::portrait) {
    CarouselDocument d;
    d.size = size;
    d.pages = {page};
    return d;
}

// A photo file of one colour.
std::string writePhoto(const std::string& path, int width, int height, std::array<std::uint8_t, 4> rgba,
                       imaging::ImageFileFormat format = imaging::ImageFileFormat::png, int orientation = 1) {
    imaging::Bitmap b;
    b.width = width;
    b.height = height;
    // Appends one pixel per step, so 60 × 40 gives 9600 tightly packed bytes. Width and height are
    // the stored dimensions, before the orientation tag turns the picture.
    for (int i = 0; i < width * height; ++i) b.data.insert(b.data.end(), rgba.begin(), rgba.end());
    const imaging::ImageContext context;
    imaging::ImageWriteOptions options;
    options.format = format;
    options.orientation = orientation;
    imaging::writeImage(context.image(b), context, path, options);
    return path;
}

// The longer edge is fitted to the limit: portrait 1080 × 1350 at 800 becomes 1080 · 800 / 1350 =
// 640 wide, and story 1080 × 1920 becomes 450. A limit of 4096 leaves portrait at its own size.
// With the full flag set the limit is not used, so 0 is accepted there.
TEST(CarouselRendering, PictureSizeFollowsThePresetAndIsNeverEnlarged) {
    struct Case { CarouselSizePreset size; int maxPixelSize; bool full; int width; int height; };
    for (const Case& c : {Case{CarouselSizePreset::portrait, 800, false, 640, 800},
                          Case{CarouselSizePreset::square, 800, false, 800, 800},
                          Case{CarouselSizePreset::story, 800, false, 450, 800},
                          Case{CarouselSizePreset::portrait, 4096, false, 1080, 1350},
                          Case{CarouselSizePreset::story, 0, true, 1080, 1920}}) {
        SCOPED_TRACE(std::string(toString(c.size)) + " " + std::to_string(c.maxPixelSize));
        CarouselPage page;
        page.templateKind = CarouselTemplate::typography;
        const text::Picture p =
            CarouselRenderingWorker::renderPage(page, documentWith(page, c.size), {}, c.maxPixelSize, c.full);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
    }
}

// Preview limits run from 32 to 4096: 31 and 4097 are refused here, 32 passes, and the size test
// above renders at 4096.
TEST(CarouselRendering, RefusesBadPreviewSizesPagesOutsideTheDocumentAndInvalidCards) {
    CarouselPage page;
    const CarouselDocument document = documentWith(page);
    EXPECT_EQ(failure([&] { CarouselRenderingWorker::renderPage(page, document, {}, 31, false); }),
              kCarouselPreviewSizeMessage);
    EXPECT_EQ(failure([&] { CarouselRenderingWorker::renderPage(page, document, {}, 4097, false); }),
              kCarouselPreviewSizeMessage);
    EXPECT_EQ(failure([&] { CarouselRenderingWorker::renderPage(page, document, {}, 32, false); }), "");
    // A page built afresh is not taken for the document's page, although both hold default
    // content. Identity matters here, not equal fields.
    EXPECT_EQ(failure([&] { CarouselRenderingWorker::renderPage(CarouselPage(), document, {}, 800, false); }),
              kCarouselPageMissingMessage);
    CarouselPage bad = page;
    // Five hex digits instead of six. Rendering refuses such a card, whereas `accentColor` called
    // directly falls back to a default colour for text it cannot read.
    bad.accentHex = Text("#12345");
    EXPECT_EQ(failure([&] { CarouselRenderingWorker::renderPage(bad, documentWith(bad), {}, 800, false); }),
              kCarouselAccentMessage);
    // The source is cancelled before the call, so the outcome does not depend on how fast the page
    // renders.
    dispatch::CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(CarouselRenderingWorker::renderPage(page, document, {}, 800, false, cancelled.token()),
                 dispatch::Cancelled);
}

TEST(CarouselRendering, TypographyDrawsPaperAccentBarRuleAndKoreanTitle) {
    CarouselPage page;
    page.templateKind = CarouselTemplate::typography;
    page.accentHex = Text("#D03020");
    page.title = Text("가을 여행 준비");
    const text::Picture p = CarouselRenderingWorker::renderPage(page, documentWith(page), {}, 0, true);
    // Stops the test on a wrong width, because the fixed coordinates below would then read other
    // places or run past the data.
    ASSERT_EQ(p.width, 1080);
    const text::Color accent = CarouselRenderingWorker::accentColor(page.accentHex);
    expectNear(pixel(p, 20, 1340), opaque(CarouselPalette::paper));
    expectNear(pixel(p, 110, 84), opaque(accent));
    // Near the top right corner the paper carries an 8% tint of the accent, unlike the plain paper
    // at the bottom left.
    expectNear(pixel(p, 1075, 5), over(accent, 0.08, CarouselPalette::paper));
    // The rule sits 28 below the 330-unit title box.
    expectNear(pixel(p, 500, 144 + 330 + 28), over(CarouselPalette::ink, 0.15, CarouselPalette::paper), 8);
    EXPECT_GT(inkPixels(p, 72, 144, 1080 - 144, 330, opaque(CarouselPalette::paper)), 2000) << "the title is drawn";

    // A title of spaces draws nothing, yet the rule is expected at the same height, 144 + 330 + 28
    // = 502. The title box therefore keeps its height whatever the text is.
    page.title = Text("   ");
    const text::Picture blank = CarouselRenderingWorker::renderPage(page, documentWith(page), {}, 0, true);
    EXPECT_EQ(inkPixels(blank, 72, 144, 1080 - 144, 330, opaque(CarouselPalette::paper)), 0);
    expectNear(pixel(blank, 500, 144 + 330 + 28), over(CarouselPalette::ink, 0.15, CarouselPalette::paper), 8);
}

TEST(CarouselRendering, ComparisonShowsOnePhotoInTheLeftColumnAndAccentInTheRight) {
    testing::TemporaryFolder folder;
    const CarouselPhotoAsset photo{Uuid::random(), MediaKind::image,
                                   writePhoto((folder / "red.png").string(), 60, 40, {255, 0, 0, 255}), Text("빨강")};
    CarouselPage page;
    page.templateKind = CarouselTemplate::comparison;
    page.body = Text("");
    // The page refers to the photo by id, and the asset list handed to `renderPage` supplies the
    // file. The two ids must match for the picture to appear.
    page.photoAssetIDs = {photo.id};
    const text::Picture p = CarouselRenderingWorker::renderPage(page, documentWith(page), {photo}, 0, true);
    const text::Color accent = CarouselRenderingWorker::accentColor(page.accentHex);
    // Without a body the columns start at 72 + 170 + 24 + 40 and end 160 above the bottom.
    expectNear(pixel(p, 64 + 231, 800), {255, 0, 0, 255});
    expectNear(pixel(p, 554 + 231, 800), over(accent, 0.28, CarouselPalette::ink));
    expectNear(pixel(p, 20, 20), opaque(CarouselPalette::ink));
    EXPECT_GT(inkPixels(p, 64, 1350 - 114, 462, 78, opaque(CarouselPalette::ink)), 200) << "the left label";
}

// The message names the field that overflowed. Steps are counted from 1 in it, so `steps[1]` is
// reported as step 2.
TEST(CarouselRendering, TextThatDoesNotFitAtItsSmallestSizeNamesItsField) {
    const std::string longText(150, 'W');
    CarouselPage cover;
    cover.title = Text(longText);
    EXPECT_EQ(failure([&] { CarouselRenderingWorker::renderPage(cover, documentWith(cover), {}, 800, false); }),
              "카드뉴스 제목이 영역을 넘습니다. 문구를 줄이거나 세로형 크기를 선택하세요.");
    CarouselPage steps;
    steps.templateKind = CarouselTemplate::steps;
    steps.steps[1] = Text(std::string(270, 'M'));
    EXPECT_EQ(failure([&] { CarouselRenderingWorker::renderPage(steps, documentWith(steps), {}, 800, false); }),
              "카드뉴스 2단계이 영역을 넘습니다. 문구를 줄이거나 세로형 크기를 선택하세요.");
}

// Covers five templates on three sizes, 15 combinations. The body has a line break so that a text
// of two lines must fit as well, even on the square.
TEST(CarouselRendering, EveryTemplateRendersItsDefaultCardOnEverySize) {
    for (CarouselTemplate t : {CarouselTemplate::glassCover, CarouselTemplate::typography, CarouselTemplate::comparison,
                               CarouselTemplate::steps, CarouselTemplate::editorial})
        for (CarouselSizePreset s : {CarouselSizePreset::portrait, CarouselSizePreset::square, CarouselSizePreset::story}) {
            SCOPED_TRACE(std::string(toString(t)) + " " + std::string(toString(s)));
            CarouselPage page;
            page.templateKind = t;
            page.body = Text("본문 한 줄\n두 번째 줄");
            EXPECT_EQ(failure([&] { CarouselRenderingWorker::renderPage(page, documentWith(page, s), {}, 400, false); }), "");
        }
}

// Hex digits may be lower case. Text that cannot be read gives 6E 84 A3 rather than an error.
// Channels are fractions of 1, hence the scaling and rounding before the comparison.
TEST(CarouselRendering, AccentColourReadsHexAndFallsBackForUnreadableText) {
    struct Case { const char* hex; int red; int green; int blue; };
    for (const Case& c : {Case{"#FF0000", 255, 0, 0}, Case{"#6e84a3", 0x6E, 0x84, 0xA3}, Case{"#", 0x6E, 0x84, 0xA3},
                          Case{"#GG0000", 0x6E, 0x84, 0xA3}, Case{"", 0x6E, 0x84, 0xA3}}) {
        SCOPED_TRACE(c.hex);
        const text::Color color = CarouselRenderingWorker::accentColor(c.hex);
        EXPECT_EQ(std::lround(color.red * 255), c.red);
        EXPECT_EQ(std::lround(color.green * 255), c.green);
        EXPECT_EQ(std::lround(color.blue * 255), c.blue);
    }
}

// Orientation 6 means a quarter turn, so the file stored as 80 × 40 loads as 40 × 80. The limit
// applies to the longer edge after turning: 20 gives 10 × 20, and 2700 does not enlarge the
// picture.
TEST(CarouselPhotoLoading, DecodesUprightWithinTheEdgeAndReadsAgainWhenTheFileChanges) {
    testing::TemporaryFolder folder;
    const std::string path =
        writePhoto((folder / "turned.jpg").string(), 80, 40, {0, 0, 255, 255}, imaging::ImageFileFormat::jpeg, 6);
    const CarouselPhotoAsset asset{Uuid::random(), MediaKind::image, path, Text("turned")};
    const text::Picture upright = CarouselRenderingWorker::loadPhoto(asset, 2700);
    EXPECT_EQ(upright.width, 40);
    EXPECT_EQ(upright.height, 80);
    const text::Picture reduced = CarouselRenderingWorker::loadPhoto(asset, 20);
    EXPECT_EQ(reduced.width, 10);
    EXPECT_EQ(reduced.height, 20);

    // Overwrites the same path with PNG data although the name ends in .jpg, so the content must
    // decide the format. The asset itself is unchanged, and a result remembered by path alone
    // would still measure 40 × 80.
    writePhoto(path, 30, 30, {0, 255, 0, 255}, imaging::ImageFileFormat::png);
    const text::Picture replaced = CarouselRenderingWorker::loadPhoto(asset, 2700);
    EXPECT_EQ(replaced.width, 30);
    EXPECT_EQ(replaced.height, 30);
}

TEST(CarouselPhotoLoading, RefusesRelativeEmptyMissingAndUnreadableFilesInKorean) {
    testing::TemporaryFolder folder;
    // Opening and closing at once leaves a file of zero bytes. The stream on the next line is a
    // temporary, so its text is written out before a load reads it.
    std::ofstream((folder / "empty.jpg").string()).close();
    std::ofstream((folder / "text.jpg").string()) << "not a picture";
    std::filesystem::create_directories((folder / "folder").string());
    struct Case { std::string path; std::string message; };
    for (const Case& c : {Case{"Photos/a.jpg", kCarouselRelativePhotoMessage},
                          Case{(folder / "empty.jpg").string(), std::string(kCarouselPhotoUnreadablePrefix) + "사진"},
                          Case{(folder / "folder").string(), std::string(kCarouselPhotoUnreadablePrefix) + "사진"},
                          Case{(folder / "gone.jpg").string(), std::string(kCarouselPhotoUnreadablePrefix) + "사진"},
                          Case{(folder / "text.jpg").string(), std::string(kCarouselPhotoFormatPrefix) + "사진"}}) {
        SCOPED_TRACE(c.path);
        // The label in the message comes from the asset's own text, not from the file name. The
        // relative path gets a message without a label.
        const CarouselPhotoAsset asset{Uuid::random(), MediaKind::image, c.path, Text("사진")};
        EXPECT_EQ(failure([&] { CarouselRenderingWorker::loadPhoto(asset, 2700); }), c.message);
    }
}

// Directory iteration has no fixed order, so the names are sorted before tests compare lists.
// Subfolders are listed but not entered.
std::vector<std::string> folderContent(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

CarouselDocument pagesOf(std::size_t n, CarouselSizePreset size) {
    CarouselDocument d;
    d.size = size;
    d.pages.clear();
    for (std::size_t i = 0; i < n; ++i) {
        // Builds a new page on each pass. Copying one page n times would repeat its identity as
        // well as its content.
        CarouselPage page;
        page.templateKind = CarouselTemplate::typography;
        d.pages.push_back(page);
    }
    return d;
}

// A fixed moment makes the stamp in the folder name repeatable.
constexpr std::time_t kNoon = 1700000000;

TEST(CarouselExport, WritesNumberedPagesAndAnOverviewIntoANewStampedFolder) {
    testing::TemporaryFolder out;
    const auto folder = CarouselRenderingWorker::exportDocument(pagesOf(1, CarouselSizePreset::square), {}, out.path(), {}, kNoon);
    EXPECT_EQ(folder.parent_path(), out.path());
    // The compared prefix leaves off the last digit of the day, which the time zone could change.
    EXPECT_TRUE(folder.filename().string().starts_with("카드뉴스-2023111"));
    EXPECT_EQ(folderContent(folder), (std::vector<std::string>{"01.png", "전체보기.png"}));
    // The finished folder must be the only entry; a working folder left beside it would raise the
    // count to two.
    EXPECT_EQ(folderContent(out.path()).size(), 1u) << "no temporary folder is left";
    const auto page = imaging::readImageMetadata((folder / "01.png").string());
    EXPECT_EQ(page.pixelWidth, 1080);
    EXPECT_EQ(page.pixelHeight, 1080);
    const auto overview = imaging::readImageMetadata((folder / "전체보기.png").string());
    EXPECT_EQ(overview.pixelWidth, 216);
    EXPECT_EQ(overview.pixelHeight, 216);

    const auto second = CarouselRenderingWorker::exportDocument(pagesOf(1, CarouselSizePreset::square), {}, out.path(), {}, kNoon);
    EXPECT_EQ(second.filename().string(), folder.filename().string() + "-2") << "a taken name gets a number";
}

// Tiles are 216 wide, a fifth of 1080, and the sheet is as wide as its fullest row. Six portrait
// pages need two rows of 270, so 1080 × 540, while one page gives 216 × 270. Thirty square pages
// fill six rows, 1296 high.
TEST(CarouselExport, TheOverviewTilesFiveAcrossWithGreyInEmptyCells) {
    struct Case { std::size_t pages; CarouselSizePreset size; int width; int height; };
    for (const Case& c : {Case{1, CarouselSizePreset::portrait, 216, 270}, Case{5, CarouselSizePreset::story, 1080, 384},
                          Case{6, CarouselSizePreset::portrait, 1080, 540}, Case{30, CarouselSizePreset::square, 1080, 1296}}) {
        const CarouselPixelSize size = CarouselRenderingWorker::overviewPixelSize(c.size, c.pages);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
    testing::TemporaryFolder out;
    const auto folder = CarouselRenderingWorker::exportDocument(pagesOf(6, CarouselSizePreset::portrait), {}, out.path(), {}, kNoon);
    EXPECT_EQ(folderContent(folder).size(), 7u);
    const imaging::ImageContext context;
    const auto decoded = imaging::readImage((folder / "전체보기.png").string());
    // Renders the decoded file to sRGB bytes so that they can be compared with the palette's
    // values directly.
    const imaging::Bitmap overview = context.render(decoded.image, decoded.image.extent(), imaging::PixelFormat::rgba8,
                                                    imaging::ColorSpace::sRGB);
    auto at = [&](int x, int y) {
        const std::uint8_t* p = overview.row(y) + std::size_t(x) * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    {
        SCOPED_TRACE("the second row's second cell is empty");
        // The second cell of the second row spans x 216…431 and y 270…539, so (324, 400) is well
        // inside it. The sixth page fills the cell to its left, where (5, 535) is near the bottom
        // corner.
        expectNear(at(324, 400), opaque(text::Color{0.12, 0.12, 0.12, 1}), 2);
    }
    {
        SCOPED_TRACE("the sixth page fills the first cell of the second row");
        expectNear(at(5, 535), opaque(CarouselPalette::paper), 4);
    }
}

TEST(CarouselExport, AFailingPageOrNoFreeNameLeavesTheOutputFolderAsItWas) {
    testing::TemporaryFolder out;
    CarouselDocument document = pagesOf(3, CarouselSizePreset::square);
    // Overlong text on the second page makes the export fail after a page that is fine, so output
    // already produced has to be cleared away.
    document.pages[1].title = Text(std::string(160, 'W'));
    EXPECT_EQ(failure([&] { CarouselRenderingWorker::exportDocument(document, {}, out.path(), {}, kNoon); }),
              carouselOverflowMessage("제목"));
    EXPECT_TRUE(folderContent(out.path()).empty());

    const auto first = CarouselRenderingWorker::exportDocument(pagesOf(1, CarouselSizePreset::square), {}, out.path(), {}, kNoon);
    // Occupies the suffixes 2 to 100 beside the plain name, 100 entries in total. The next export
    // then has no name to take and must leave the count unchanged.
    for (int n = 2; n <= 100; ++n) std::filesystem::create_directory(first.string() + "-" + std::to_string(n));
    EXPECT_EQ(failure([&] {
                  CarouselRenderingWorker::exportDocument(pagesOf(1, CarouselSizePreset::square), {}, out.path(), {}, kNoon);
              }),
              kCarouselNoFreeNameMessage);
    EXPECT_EQ(folderContent(out.path()).size(), 100u);

    dispatch::CancellationSource cancelled;
    cancelled.cancel();
    // Uses a new folder, because the first one has no free name left and would fail for that
    // reason.
    testing::TemporaryFolder other;
    EXPECT_THROW(CarouselRenderingWorker::exportDocument(pagesOf(2, CarouselSizePreset::square), {}, other.path(),
                                                         cancelled.token(), kNoon),
                 dispatch::Cancelled);
    EXPECT_TRUE(folderContent(other.path()).empty());
}

// The output folder must exist beforehand: a missing one is refused rather than created, and a
// file in its place gets its own explanation. The final count of one is the file written at the
// start.
TEST(CarouselExport, AnOutputFolderThatCannotTakeTheResultSaysWhy) {
    testing::TemporaryFolder out;
    const auto file = out.write("not-a-folder", "x");
    struct Case { std::filesystem::path folder; std::string message; const char* why; };
    for (const Case& c : {Case{file, "카드뉴스를 내보낼 폴더를 만들 수 없습니다. 폴더 대신 파일이 있습니다.", "a file in its place"},
                          Case{out.path() / "gone", "카드뉴스를 내보낼 폴더를 만들 수 없습니다. 파일이나 폴더를 찾을 수 없습니다.",
                               "a folder that is not there"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(failure([&] { CarouselRenderingWorker::exportDocument(pagesOf(1, CarouselSizePreset::square), {}, c.folder, {}, kNoon); }),
                  c.message);
    }
    EXPECT_EQ(folderContent(out.path()).size(), 1u);
}

}  // namespace
}  // namespace kavri
