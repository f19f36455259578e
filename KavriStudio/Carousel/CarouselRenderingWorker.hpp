#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Carousel/CarouselDocument.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Text/PictureCanvas.hpp"

namespace kavri {

// What the carousel needs of a project's media asset: the validation reads id, kind and path,
// the photo loader path and name.
struct CarouselPhotoAsset {
    Uuid id;
    MediaKind kind = MediaKind::image;
    std::string path;
    Text name;
};

// The fixed colours of the card templates (sRGB).
struct CarouselPalette {
    static constexpr text::Color ink{0.09, 0.11, 0.14, 1};
    static constexpr text::Color paper{0.965, 0.962, 0.948, 1};
    static constexpr text::Color white{1, 1, 1, 1};
    static constexpr text::Color glassBackground{0.86, 0.89, 0.92, 1};
    static constexpr text::Color glassFill{1, 1, 1, 0.84};
    static constexpr text::Color glassStroke{1, 1, 1, 0.65};
    static constexpr text::Color comparisonBody{0.86, 0.87, 0.89, 1};
};

inline constexpr const char* kCarouselPageMissingMessage = "카드뉴스 페이지를 찾을 수 없습니다.";
inline constexpr const char* kCarouselPreviewSizeMessage = "카드뉴스 미리보기 크기를 확인하세요.";
inline constexpr const char* kCarouselImageMessage = "카드뉴스 이미지를 만들 수 없습니다.";
inline constexpr const char* kCarouselPhotoNotFoundMessage = "카드뉴스 사진을 찾을 수 없습니다.";
inline constexpr const char* kCarouselRelativePhotoMessage = "카드뉴스 사진의 상대 경로를 프로젝트에서 먼저 연결하세요.";
inline constexpr const char* kCarouselPhotoUnreadablePrefix = "카드뉴스 사진을 읽을 수 없습니다: ";
inline constexpr const char* kCarouselPhotoFormatPrefix = "카드뉴스 사진 형식을 확인하세요: ";
inline constexpr const char* kCarouselPhotoDecodePrefix = "카드뉴스 사진을 불러오지 못했습니다: ";
inline constexpr const char* kCarouselPhotoTooLargeMessage = "카드뉴스 사진 크기를 줄이세요.";
inline constexpr const char* kCarouselOverviewMessage = "전체보기 이미지를 만들 수 없습니다.";
inline constexpr const char* kCarouselPngCreateMessage = "PNG 파일을 만들 수 없습니다.";
inline constexpr const char* kCarouselPngWriteMessage = "PNG 저장에 실패했습니다.";
inline constexpr const char* kCarouselNoFreeNameMessage = "다른 출력 폴더를 선택해 주세요.";
inline constexpr const char* kCarouselExportFolderMessage = "카드뉴스를 내보낼 폴더를 만들 수 없습니다.";
inline constexpr const char* kCarouselMoveFailedMessage = "카드뉴스 결과 폴더를 출력 폴더로 옮길 수 없습니다.";

// Draws carousel cards. Every render and export of the application runs on the one shared
// queue, one at a time; the drawing functions themselves keep no state and run on the caller's
// thread (tests call them directly). Failures are StudioErrors with Korean messages; a cancelled
// token ends the work with dispatch::Cancelled.
class CarouselRenderingWorker {
public:
    static CarouselRenderingWorker& shared();
    dispatch::SerialQueue& queue() { return queue_; }

    // The card `page` of `document` (which supplies the size and must hold a card with its id):
    // at full resolution (1080 wide), or reduced so that its height is at most maxPixelSize
    // (32...4096), never enlarged. Photos are looked up in `assets`.
    static text::Picture renderPage(const CarouselPage& page, const CarouselDocument& document,
                                    const std::vector<CarouselPhotoAsset>& assets, int maxPixelSize,
                                    bool fullResolution, const dispatch::CancellationToken& token = {});

    // "#RRGGBB" as an opaque colour; text that is not such a number gives #6E84A3.
    static text::Color accentColor(std::string_view hex);

    // One photo decoded upright with its longer edge at most `largestEdge`, through a small cache
    // shared by the preview and the export (12 pictures, 96 MiB) keyed by the file's path, size,
    // modification time and the edge.
    static text::Picture loadPhoto(const CarouselPhotoAsset& asset, int largestEdge,
                                   const dispatch::CancellationToken& token = {});

    // Every card as "01.png", "02.png", … at full resolution and the overview "전체보기.png" (five
    // 216-wide tiles a row), in a new folder "카드뉴스-yyyyMMdd-HHmmss" (local time `at`, now when
    // absent; "-2" … "-100" when taken) inside `outputFolder`. The files are written into a hidden
    // temporary folder there that is renamed at the end, so the result appears whole or not at all.
    static std::filesystem::path exportDocument(const CarouselDocument& document,
                                                const std::vector<CarouselPhotoAsset>& assets,
                                                const std::filesystem::path& outputFolder,
                                                const dispatch::CancellationToken& token = {},
                                                std::optional<std::time_t> at = std::nullopt);
    // Writes the picture as a PNG file; refuses when anything exists at the path.
    static void writePNG(const text::Picture& picture, const std::filesystem::path& path);
    // Pixel size of the overview of `pages` cards of the size preset.
    static CarouselPixelSize overviewPixelSize(CarouselSizePreset size, std::size_t pages);

    // Pixel size of a card picture for the size preset (see renderPage).
    static CarouselPixelSize picturePixelSize(CarouselSizePreset size, int maxPixelSize, bool fullResolution);

private:
    CarouselRenderingWorker() : queue_("carousel.render") {}
    dispatch::SerialQueue queue_;
};

// The message of a text that does not fit its box at its smallest size.
std::string carouselOverflowMessage(std::string_view label);

}  // namespace kavri
