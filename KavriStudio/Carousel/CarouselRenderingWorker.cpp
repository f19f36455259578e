/*
 * Draws carousel cards into pictures and exports a carousel as a folder of PNG files. A card is
 * validated, its photos come decoded from a cache shared by all renders, and one routine per
 * template lays out shapes and text in units of a canvas 1080 wide, whatever the pixel size. Text
 * that does not fit at its smallest size throws instead of being cut. Export renders each card at
 * full size into a temporary folder, adds a contact sheet and only then moves the folder to its
 * final name, so a failed or cancelled export does not leave a partial folder under that name.
 */
#include "Carousel/CarouselRenderingWorker.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/LruCache.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "Platform/Foundation/MessageWithCause.hpp"

namespace kavri {

namespace {

// The width in layout units. Every position and font size below is in these units, and the canvas
// maps them to pixels.
constexpr double kCanvasWidth = 1080;
constexpr std::uint32_t kDefaultAccent = 0x6E84A3;
// That is 16,777,216 pixels, or 64 MiB at four bytes each.
constexpr long long kPhotoPixelBudget = 4096LL * 4096LL;
constexpr int kMaxPhotoSide = 100000;

using text::Box;
using text::Color;
using text::PictureCanvas;

Color withAlpha(Color c, double alpha) {
    c.alpha = alpha;
    return c;
}

// Lays a text out in its box at the starting size, then 2 smaller each time down to the
// smallest, and draws it at the first size that fits. A blank text draws nothing but keeps its box.
struct TextFitter {
    // Both members are references, so a fitter must not outlive the canvas or the token.
    PictureCanvas& canvas;
    const dispatch::CancellationToken& token;

    void fit(std::string_view text, std::string_view label, const Box& box, text::FontWeight weight, double start,
             double smallest, const Color& color) const {
        // Blank text returns before the box is tested, since an empty body in the comparison and
        // steps layouts has a box of height 0.
        if (isBlank(text)) return;
        // The negated comparisons refuse NaN as well as zero and negative sizes.
        if (!(box.width > 0) || !(box.height > 0)) throw StudioError(carouselOverflowMessage(label));
        token.throwIfCancelled();
        for (double size = start;;) {
            // The last two style values are fractions of the size, so they shrink along with it.
            const text::TextStyle style{weight, size, color, 0.12 * size, 0.22 * size};
            if (canvas.drawTextIfFits(text, style, box)) return;
            // Tested after the drawing attempt, so the smallest size gets its try before the
            // overflow is reported.
            if (size <= smallest) throw StudioError(carouselOverflowMessage(label));
            token.throwIfCancelled();
            // The clamp makes the last try land exactly on the smallest size. From 34 down to 28
            // the tries are 34, 32, 30 and 28.
            size = std::max(size - 2, smallest);
        }
    }
    void bold(std::string_view text, std::string_view label, const Box& box, double start, double smallest,
              const Color& color) const {
        fit(text, label, box, text::FontWeight::bold, start, smallest, color);
    }
    void regular(std::string_view text, std::string_view label, const Box& box, double start, double smallest,
                 const Color& color) const {
        fit(text, label, box, text::FontWeight::regular, start, smallest, color);
    }
};

// Fills `r` with the photo kept at its aspect ratio so that it covers `r`; the overflow is cut
// equally on both sides.
void photoFill(PictureCanvas& canvas, const text::Picture& photo, const Box& r, double radius = 0) {
    // The larger ratio makes both sides reach the edges. A 2000 × 1000 photo in a 1080 × 1350 box
    // has ratios 0.54 and 1.35; at 1.35 it becomes 2700 × 1350 and starts 810 to the left of the
    // box.
    const double s = std::max(r.width / photo.width, r.height / photo.height);
    const double w = photo.width * s, h = photo.height * s;
    canvas.drawPicture(photo, Box{r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h}, r, radius);
}

// Labels the pixels as premultiplied sRGB RGBA, the same pixel format and colour space that
// renders are requested in before pictureOf wraps them.
imaging::Bitmap bitmapOf(const text::Picture& p) {
    imaging::Bitmap b;
    b.width = p.width;
    b.height = p.height;
    b.format = imaging::PixelFormat::rgba8;
    b.colorSpace = imaging::ColorSpace::sRGB;
    b.premultiplied = true;
    b.data = p.pixels;
    return b;
}

text::Picture pictureOf(imaging::Bitmap b) { return text::Picture{b.width, b.height, std::move(b.data)}; }

// The canvas as drawn so far, blurred with its edges clamped; none when it cannot be made.
std::optional<text::Picture> blurredSnapshot(const PictureCanvas& canvas, double radius) {
    try {
        const imaging::ImageContext context;
        const imaging::Image image = context.image(bitmapOf(canvas.picture()));
        // The extent is taken before clamping and used for the crop and the render, so the result
        // has the size of the canvas.
        const imaging::Rect extent = image.extent();
        const imaging::Image blurred = imaging::gaussianBlur(image.clampedToExtent(), float(radius)).cropped(extent);
        return pictureOf(context.render(blurred, extent, imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB));
    } catch (const std::exception&) {
        // A failed blur is not an error for the card: the caller draws the panel without the
        // frosted layer.
        return std::nullopt;
    }
}

// What the template routines share. It holds references to the canvas and the page, so it is valid
// only during the renderPage call that builds it. W and H are layout units, not pixels.
struct CardContext {
    PictureCanvas& canvas;
    const CarouselPage& page;
    Color accent;
    double W;
    double H;
    TextFitter text;
};

void drawGlassCover(const CardContext& c, const text::Picture* photo, double scale) {
    const double W = c.W, H = c.H;
    // For the portrait size, H is 1350: the panel is 580.5 high and starts at 697.5, and the title
    // box is capped at 196. The panel always ends 72 above the bottom edge.
    const double P = 0.43 * H, panelTop = H - 72 - P, T = std::min(0.39 * P, 196.0);
    c.canvas.fill({0, 0, W, H}, CarouselPalette::glassBackground);
    c.canvas.fillLinearGradient({0, 0, W, H}, 0, 0, withAlpha(c.accent, 0.28), W, H, withAlpha(c.accent, 0.88));
    if (photo) photoFill(c.canvas, *photo, {0, 0, W, H});
    const Box panel{64, panelTop, W - 128, P};
    // The snapshot has to be taken after the background and photo and before the panel's fill. It
    // is laid over the full canvas but clipped to the panel, so the blur lines up with what lies
    // behind. The snapshot is in pixels, hence the scaled radius: 14 becomes 7 at half size.
    if (auto frosted = blurredSnapshot(c.canvas, 14 * scale)) c.canvas.drawPicture(*frosted, {0, 0, W, H}, panel, 32);
    c.canvas.fill(panel, CarouselPalette::glassFill, 32);
    c.canvas.stroke(panel, CarouselPalette::glassStroke, 32, 1.5);
    c.canvas.fill({108, panelTop + 44, 64, 6}, c.accent, 3);
    c.text.bold(c.page.title, "제목", {108, panelTop + 78, W - 216, T}, 72, 42, CarouselPalette::ink);
    // In portrait the body starts at 995.5 and has 238.5 of height, ending 44 above the panel's
    // lower edge.
    const double bodyTop = panelTop + 78 + T + 24;
    c.text.regular(c.page.body, "본문", {108, bodyTop, W - 216, H - 116 - bodyTop}, 36, 28, CarouselPalette::ink);
}

void drawTypography(const CardContext& c) {
    const double W = c.W, H = c.H;
    const double T = std::min(0.27 * H, 330.0);
    c.canvas.fill({0, 0, W, H}, CarouselPalette::paper);
    // The circle runs from x 680 to 1360 and from y -160 to 520, so the canvas edge cuts it at the
    // top and right.
    c.canvas.fillEllipse({W - 400, -160, 680, 680}, withAlpha(c.accent, 0.08));
    c.canvas.fill({72, 80, 78, 8}, c.accent, 4);
    c.text.bold(c.page.title, "제목", {72, 144, W - 144, T}, 88, 44, CarouselPalette::ink);
    c.canvas.fill({72, 144 + T + 28, W - 144, 1.5}, withAlpha(CarouselPalette::ink, 0.15));
    // In portrait the title box is capped at 330, so the body starts at 530 and gets 740 of
    // height.
    const double bodyTop = 144 + T + 56;
    c.text.regular(c.page.body, "본문", {72, bodyTop, W - 144, H - 80 - bodyTop}, 40, 30, CarouselPalette::ink);
}

void drawComparison(const CardContext& c, const std::vector<text::Picture>& photos) {
    const double W = c.W, H = c.H;
    const double T = std::min(0.15 * H, 170.0);
    // An empty body gives its height to the columns; the gaps around it stay.
    const double B = c.page.body.empty() ? 0 : std::min(0.11 * H, 160.0);
    // 156 is two margins of 64 and a gap of 28. Each column is 462 wide, the second starts at 554
    // and ends at 1016, leaving 64 on the right.
    const double C = (W - 156) / 2;
    // In portrait with a body the columns run from 454.5 to 1190. The 160 below them holds the
    // accent bar and the label.
    const double columnTop = 72 + T + 24 + B + 40, columnBottom = H - 160;
    c.canvas.fill({0, 0, W, H}, CarouselPalette::ink);
    c.text.bold(c.page.title, "제목", {64, 72, W - 128, T}, 66, 40, CarouselPalette::white);
    c.text.regular(c.page.body, "본문", {64, 72 + T + 24, W - 128, B}, 34, 28, CarouselPalette::comparisonBody);
    for (std::size_t i = 0; i < 2; ++i) {
        const double x = 64 + double(i) * (C + 28);
        const Box column{x, columnTop, C, columnBottom - columnTop};
        c.canvas.fill(column, withAlpha(c.accent, 0.28), 18);
        // A column without a photo keeps the accent tint drawn just before.
        if (i < photos.size()) photoFill(c.canvas, photos[i], column, 18);
        c.canvas.fill({x, columnBottom + 25, 32, 4}, c.accent, 2);
        const Text& label = i == 0 ? c.page.leftLabel : c.page.rightLabel;
        c.text.bold(label, i == 0 ? "왼쪽 이름" : "오른쪽 이름", {x, columnBottom + 46, C, 78}, 34, 26,
                    CarouselPalette::white);
    }
}

void drawSteps(const CardContext& c) {
    const double W = c.W, H = c.H;
    const double T = std::min(0.17 * H, 200.0);
    const double B = c.page.body.empty() ? 0 : std::min(0.1 * H, 150.0);
    const double Y = 72 + T + 24 + B + 48;
    // The height left after the bottom margin of 64 and two gaps of 24 is shared by three cards.
    // In portrait with a body, Y is 479 and each card is 253 high.
    const double K = (H - Y - 64 - 48) / 3;
    c.canvas.fill({0, 0, W, H}, CarouselPalette::paper);
    c.text.bold(c.page.title, "제목", {64, 72, W - 128, T}, 70, 42, CarouselPalette::ink);
    c.text.regular(c.page.body, "본문", {64, 72 + T + 24, W - 128, B}, 34, 28, CarouselPalette::ink);
    // K leaves room for three cards only, which the page check in renderPage guarantees.
    for (std::size_t i = 0; i < c.page.steps.size(); ++i) {
        const double top = Y + double(i) * (K + 24);
        const std::string number = std::to_string(i + 1);
        c.canvas.fill({64, top, W - 128, K}, CarouselPalette::white, 24);
        c.canvas.fill({92, top + 32, 56, 56}, withAlpha(c.accent, 0.16), 16);
        c.text.bold(number, "단계 번호", {109, top + 37, 30, 46}, 34, 30, CarouselPalette::ink);
        c.text.regular(c.page.steps[i], number + "단계", {180, top + 32, W - 280, K - 64}, 38, 28, CarouselPalette::ink);
    }
}

void drawEditorial(const CardContext& c, const text::Picture* photo) {
    const double W = c.W, H = c.H;
    const double P = 0.56 * H, T = std::min(0.16 * H, 190.0);
    c.canvas.fill({0, 0, W, H}, CarouselPalette::paper);
    // The tint fills the photo area first, so a card without a photo still shows a coloured block.
    c.canvas.fill({0, 0, W, P}, withAlpha(c.accent, 0.38));
    if (photo) photoFill(c.canvas, *photo, {0, 0, W, P});
    c.canvas.fill({64, P + 50, 6, T - 12}, c.accent, 3);
    c.text.bold(c.page.title, "제목", {96, P + 50, W - 160, T}, 64, 40, CarouselPalette::ink);
    // In portrait the photo area ends at 756 and the body starts at 1022 with 264 of height.
    const double bodyTop = P + 50 + T + 26;
    c.text.regular(c.page.body, "본문", {96, bodyTop, W - 160, H - 64 - bodyTop}, 34, 28, CarouselPalette::ink);
}

// The photo cache: decoded pictures by file identity and requested edge.
LruCache<std::string, std::shared_ptr<const text::Picture>>& photoCache() {
    // Created on first use and kept for the life of the process. Entries are inserted with the
    // size of their pixel buffer as the cost.
    static LruCache<std::string, std::shared_ptr<const text::Picture>> cache(12, 96u << 20);
    return cache;
}

std::string shortestDecimal(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string s = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    // A whole number gets ".0", so 5 is written "5.0"; text with a point or an exponent stays as
    // it is.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string carouselOverflowMessage(std::string_view label) {
    return "카드뉴스 " + std::string(label) + "이 영역을 넘습니다. 문구를 줄이거나 세로형 크기를 선택하세요.";
}

CarouselRenderingWorker& CarouselRenderingWorker::shared() {
    static CarouselRenderingWorker worker;
    return worker;
}

Color CarouselRenderingWorker::accentColor(std::string_view hex) {
    std::uint32_t value = kDefaultAccent;
    // The first character is dropped without a look, as the page check has already required it to
    // be "#".
    const std::string_view digits = hex.empty() ? hex : hex.substr(1);
    std::uint32_t parsed = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 16);
    // The parsed value counts only if all digits were used; otherwise the default accent stays.
    if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) value = parsed;
    // "#6E84A3" splits into 110, 132 and 163, each divided by 255.
    return Color{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1};
}

CarouselPixelSize CarouselRenderingWorker::picturePixelSize(CarouselSizePreset size, int maxPixelSize,
                                                            bool fullResolution) {
    const double H = pixelSize(size).height;
    // The limit applies to the height, which is never the shorter side. The cap at 1 prevents
    // enlarging: portrait with a limit of 675 gives 540 × 675, and a limit of 4096 still gives
    // 1080 × 1350.
    const double scale = std::min((fullResolution ? H : double(maxPixelSize)) / H, 1.0);
    return {std::max(1, int(std::lround(scale * kCanvasWidth))), std::max(1, int(std::lround(scale * H)))};
}

text::Picture CarouselRenderingWorker::renderPage(const CarouselPage& page, const CarouselDocument& document,
                                                  const std::vector<CarouselPhotoAsset>& assets, int maxPixelSize,
                                                  bool fullResolution, const dispatch::CancellationToken& token) {
    document.validate(assets);
    // The page is checked on its own because only its id is matched against the document below;
    // its contents may differ from the stored card's.
    page.validate(assets);
    if (std::none_of(document.pages.begin(), document.pages.end(), [&](const CarouselPage& p) { return p.id == page.id; }))
        throw StudioError(kCarouselPageMissingMessage);
    // The limit is ignored at full resolution, which lets the export pass 0.
    if (!fullResolution && (maxPixelSize < 32 || maxPixelSize > 4096)) throw StudioError(kCarouselPreviewSizeMessage);
    token.throwIfCancelled();

    const double H = pixelSize(document.size).height;
    const CarouselPixelSize pixels = picturePixelSize(document.size, maxPixelSize, fullResolution);
    std::optional<PictureCanvas> canvas;
    try {
        // The first pair is the size in pixels, the second the size in layout units.
        canvas.emplace(pixels.width, pixels.height, kCanvasWidth, H);
    } catch (const StudioError&) {
        throw StudioError(kCarouselImageMessage);
    }
    const Color accent = accentColor(page.accentHex);

    std::vector<text::Picture> photos;
    // Ids beyond the template's slots are neither looked up nor loaded.
    const std::size_t used = std::min(page.photoAssetIDs.size(), photoSlots(page.templateKind));
    for (std::size_t i = 0; i < used; ++i) {
        auto asset = std::find_if(assets.begin(), assets.end(),
                                  [&](const CarouselPhotoAsset& a) { return a.id == page.photoAssetIDs[i]; });
        if (asset == assets.end()) throw StudioError(kCarouselPhotoNotFoundMessage);
        // Photos are asked for at twice the canvas height whatever the picture's size, so the
        // preview and the export share cache entries.
        photos.push_back(loadPhoto(*asset, int(2 * H), token));
    }
    // Points into `photos`, which must not grow after this.
    const text::Picture* first = photos.empty() ? nullptr : &photos.front();

    const CardContext card{*canvas, page, accent, kCanvasWidth, H, TextFitter{*canvas, token}};
    switch (page.templateKind) {
        // Pixels per layout unit, needed because the cover blurs a snapshot made of pixels.
        case CarouselTemplate::glassCover: drawGlassCover(card, first, pixels.height / H); break;
        case CarouselTemplate::typography: drawTypography(card); break;
        case CarouselTemplate::comparison: drawComparison(card, photos); break;
        case CarouselTemplate::steps: drawSteps(card); break;
        case CarouselTemplate::editorial: drawEditorial(card, first); break;
    }
    token.throwIfCancelled();
    return canvas->picture();
}

text::Picture CarouselRenderingWorker::loadPhoto(const CarouselPhotoAsset& asset, int largestEdge,
                                                 const dispatch::CancellationToken& token) {
    namespace fs = std::filesystem;
    const fs::path location(asset.path);
    // A relative path would depend on the working directory. The path rule in validation lets it
    // through, so it is refused here.
    if (!location.is_absolute()) throw StudioError(kCarouselRelativePhotoMessage);
    const std::string unreadable = kCarouselPhotoUnreadablePrefix + std::string(asset.name);
    const std::string badFormat = kCarouselPhotoFormatPrefix + std::string(asset.name);

    std::error_code ec;
    // status follows symbolic links, so a link to a regular file is accepted, while folders and
    // devices are not.
    const fs::file_status status = fs::status(location, ec);
    if (ec || !fs::is_regular_file(status)) throw StudioError(unreadable);
    const std::uintmax_t bytes = fs::file_size(location, ec);
    if (ec || bytes < 1) throw StudioError(unreadable);
    // Stays 0 when the time cannot be read; the photo is still loaded, and the key then rests on
    // path, size and edge.
    double modified = 0;
    if (auto time = fs::last_write_time(location, ec); !ec)
        modified = std::chrono::duration<double>(std::chrono::file_clock::to_sys(time).time_since_epoch()).count();
    // Size and modification time are part of the key, so a file changed on disk normally misses
    // the old entry. The edge is the one requested, not the one clamped to the picture below.
    const std::string key = location.lexically_normal().string() + "|" + std::to_string(bytes) + "|" +
                            shortestDecimal(modified) + "|" + std::to_string(largestEdge);
    // A hit skips the decoding and returns a copy of the cached picture.
    if (auto cached = photoCache().get(key)) return **cached;

    imaging::ImageMetadata header;
    try {
        // The dimensions are read and checked before the full decode is asked for.
        header = imaging::readImageMetadata(asset.path);
    } catch (const std::exception&) {
        throw StudioError(badFormat);
    }
    const auto within = [](int side) { return side >= 1 && side <= kMaxPhotoSide; };
    if (!within(header.pixelWidth) || !within(header.pixelHeight)) throw StudioError(badFormat);
    // The edge never exceeds the picture; at the edges asked for (at most 3840) the pixel
    // budget of 4096 × 4096 always holds.
    const int edge = std::max(1, std::min(largestEdge, std::max(header.pixelWidth, header.pixelHeight)));

    text::Picture photo;
    try {
        imaging::ImageReadOptions options;
        options.maxPixelSize = edge;
        // A quarter turn only swaps the sides, so the edge computed from the longer one still
        // holds.
        options.applyOrientation = true;
        const imaging::DecodedImage decoded = imaging::readImage(asset.path, options);
        const imaging::ImageContext context;
        photo = pictureOf(context.render(decoded.image, decoded.image.extent(), imaging::PixelFormat::rgba8,
                                         imaging::ColorSpace::sRGB));
    } catch (const std::exception&) {
        throw StudioError(kCarouselPhotoDecodePrefix + std::string(asset.name));
    }
    // One factor is widened before multiplying, because the product of two int sides could
    // overflow.
    if (photo.width < 1 || photo.height < 1 || (long long)photo.width * photo.height > kPhotoPixelBudget)
        throw StudioError(kCarouselPhotoTooLargeMessage);
    // Checked before the insert, so a load cancelled by now adds nothing to the cache.
    token.throwIfCancelled();
    // The size must be read before the picture is moved away on the next line.
    const std::size_t cost = photo.pixels.size();
    auto shared = std::make_shared<const text::Picture>(std::move(photo));
    photoCache().insert(key, shared, cost);
    // The caller gets its own copy; the cached picture is const and stays shared.
    return *shared;
}

namespace {

// A fifth of the canvas width, so a full row of five tiles is 1080 pixels wide.
constexpr int kOverviewTileWidth = 216;
constexpr std::size_t kOverviewColumns = 5;
constexpr int kMaxNameAttempts = 100;

// Errors are swallowed because this runs while another exception is being handled, and that one
// should reach the caller.
void removeTemporaryFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string folderStamp(std::time_t at) {
    std::tm local{};
    // Local time, written to a caller-owned struct instead of the static one that localtime
    // shares.
    localtime_r(&at, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string pageFileName(std::size_t position) {
    char name[32];
    // Two digits keep name order equal to card order for up to 99 cards: 1 gives "01.png" and 12
    // gives "12.png".
    std::snprintf(name, sizeof name, "%02zu.png", position);
    return name;
}

}  // namespace

CarouselPixelSize CarouselRenderingWorker::overviewPixelSize(CarouselSizePreset size, std::size_t pages) {
    const std::size_t columns = std::max<std::size_t>(1, std::min(pages, kOverviewColumns));
    // Division rounded up. Seven portrait cards take 5 columns and (7 + 4) / 5 = 2 rows; tiles are
    // 216 × 270, so the sheet is 1080 × 540. Zero pages count as one.
    const std::size_t rows = (std::max<std::size_t>(pages, 1) + columns - 1) / columns;
    const int tileHeight = int(std::lround(pixelSize(size).height / kCanvasWidth * kOverviewTileWidth));
    return {int(columns) * kOverviewTileWidth, int(rows) * tileHeight};
}

void CarouselRenderingWorker::writePNG(const text::Picture& picture, const std::filesystem::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as taken. A failed
    // query is not `not_found` either and is refused too.
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
        throw StudioError(kCarouselPngCreateMessage);
    try {
        const imaging::ImageContext context;
        imaging::ImageWriteOptions options;
        options.format = imaging::ImageFileFormat::png;
        imaging::writeImage(context.image(bitmapOf(picture)), context, path.string(), options);
    } catch (const std::exception&) {
        // Removes what a failed write may have left. The error-code overload keeps a failed
        // removal from replacing the write error.
        std::filesystem::remove(path, ec);
        throw StudioError(kCarouselPngWriteMessage);
    }
}

std::filesystem::path CarouselRenderingWorker::exportDocument(const CarouselDocument& document,
                                                              const std::vector<CarouselPhotoAsset>& assets,
                                                              const std::filesystem::path& outputFolder,
                                                              const dispatch::CancellationToken& token,
                                                              std::optional<std::time_t> at) {
    namespace fs = std::filesystem;
    // Runs before anything is created, so an invalid carousel leaves the output folder untouched.
    document.validate(assets);
    token.throwIfCancelled();
    // Placed inside the output folder, so the final move does not have to cross into another
    // folder tree. The random id keeps concurrent exports apart.
    const fs::path temporary = outputFolder / (".kavri-carousel-" + Uuid::random().toString());
    std::error_code ec;
    // create_directory returns false without an error code when the folder already exists, so
    // EEXIST is given as the cause in that case.
    if (!fs::create_directory(temporary, ec) || ec)
        throw StudioError(messageWithCause(kCarouselExportFolderMessage, ec ? ec.value() : EEXIST));
    try {
        const CarouselPixelSize overviewSize = overviewPixelSize(document.size, document.pages.size());
        // Divides the sheet by its row count, which must agree with the rows in overviewPixelSize:
        // 540 / 2 = 270 for seven portrait cards.
        const double tileHeight = overviewSize.height / std::ceil(double(document.pages.size()) / kOverviewColumns);
        // Validation has refused an empty carousel, so this is at least 1 and the modulo and
        // division below are defined.
        const std::size_t columns = std::min(document.pages.size(), kOverviewColumns);
        std::optional<PictureCanvas> overview;
        try {
            // Layout units equal pixels on this canvas, so tiles are placed in pixels.
            overview.emplace(overviewSize.width, overviewSize.height, overviewSize.width, overviewSize.height);
        } catch (const StudioError&) {
            throw StudioError(kCarouselOverviewMessage);
        }
        overview->fill({0, 0, double(overviewSize.width), double(overviewSize.height)}, Color{0.12, 0.12, 0.12, 1});
        for (std::size_t i = 0; i < document.pages.size(); ++i) {
            token.throwIfCancelled();
            const text::Picture page = renderPage(document.pages[i], document, assets, 0, true, token);
            writePNG(page, temporary / pageFileName(i + 1));
            // Tiles fill row by row: the seventh card has i = 6, so it sits in column 1, row 1, at
            // x 216 and y 270 in portrait.
            const Box tile{double(i % columns) * kOverviewTileWidth, double(i / columns) * tileHeight,
                           double(kOverviewTileWidth), tileHeight};
            overview->drawPicture(page, tile, tile);
        }
        writePNG(overview->picture(), temporary / "전체보기.png");
        // The last point where cancelling takes effect; after it the folder is named and moved.
        token.throwIfCancelled();

        const std::string base = "카드뉴스-" + folderStamp(at.value_or(std::time(nullptr)));
        // The first try has no suffix, the next ones end in "-2" up to "-100".
        for (int n = 1; n <= kMaxNameAttempts; ++n) {
            const fs::path destination = outputFolder / (n == 1 ? base : base + "-" + std::to_string(n));
            if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found) continue;
            try {
                // The name can be taken between the check above and this move, so NameTakenError
                // leads on to the next number instead of failing the export.
                moveUnlessTaken(temporary, destination);
                return destination;
            } catch (const NameTakenError&) {
                continue;
            } catch (const PosixError& e) {
                throw StudioError(messageWithCause(kCarouselMoveFailedMessage, e.errnoValue()));
            }
        }
        throw StudioError(kCarouselNoFreeNameMessage);
    } catch (...) {
        // Reached by every exception from the block, including cancellation and running out of
        // names. A successful move returns before this, so the finished folder is not touched.
        removeTemporaryFolder(temporary);
        throw;
    }
}

}  // namespace kavri
