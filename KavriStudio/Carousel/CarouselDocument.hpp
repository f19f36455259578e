#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The common card size of a carousel; every preset is 1080 px wide.
enum class CarouselSizePreset { portrait, square, story };
KAVRI_ENUM(CarouselSizePreset, {CarouselSizePreset::portrait, "portrait"}, {CarouselSizePreset::square, "square"},
           {CarouselSizePreset::story, "story"})

struct CarouselPixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const CarouselPixelSize&, const CarouselPixelSize&) = default;
};

std::string_view title(CarouselSizePreset preset);
CarouselPixelSize pixelSize(CarouselSizePreset preset);

// The five card layouts, in the order of the template picker.
enum class CarouselTemplate { glassCover, typography, comparison, steps, editorial };
KAVRI_ENUM(CarouselTemplate, {CarouselTemplate::glassCover, "glassCover"},
           {CarouselTemplate::typography, "typography"}, {CarouselTemplate::comparison, "comparison"},
           {CarouselTemplate::steps, "steps"}, {CarouselTemplate::editorial, "editorial"})

std::string_view title(CarouselTemplate t);
// How many photos a template shows: the photo pickers it offers and the ids a card keeps.
std::size_t photoSlots(CarouselTemplate t);

// One card. Every card keeps all its fields whatever its template; the template only picks
// which of them are drawn.
struct CarouselPage {
    Uuid id = Uuid::random();
    CarouselTemplate templateKind = CarouselTemplate::glassCover;
    Text title = Text("새 카드");
    Text body;
    Text accentHex = Text("#6E84A3");
    std::vector<Uuid> photoAssetIDs;  // at most 2, in order (first photo, second photo)
    Text leftLabel = Text("변경 전");
    Text rightLabel = Text("변경 후");
    std::vector<Text> steps{Text("첫 번째 단계"), Text("두 번째 단계"), Text("세 번째 단계")};

    friend bool operator==(const CarouselPage&, const CarouselPage&) = default;

    // The checks of the card's own fields.
    void validateContent() const;

    // Edits made by the page inspector. A template keeps only as many photos as it shows; the
    // other fields stay for when the card returns to a template that shows them.
    void applyTemplate(CarouselTemplate t);
    // Replaces step `index` by its first 280 characters; an index outside the steps changes nothing.
    void setStep(std::size_t index, std::string_view text);
    // Photos fill the slots from the first, without gaps: none clears the slot and every slot
    // after it, an id replaces the slot's photo or appends at the first free slot.
    void setPhoto(std::size_t slot, const std::optional<Uuid>& assetID);

    // The content checks, then every photo must name an image or raw asset of the list with a
    // valid path. Assets are any values with id, kind and path.
    template <class AssetList>
    void validate(const AssetList& assets) const;
};

// The carousel of a project: 1 to 30 cards of one size, in card order.
struct CarouselDocument {
    Uuid id = Uuid::random();
    CarouselSizePreset size = CarouselSizePreset::portrait;
    std::vector<CarouselPage> pages{CarouselPage()};

    friend bool operator==(const CarouselDocument&, const CarouselDocument&) = default;

    // Every photo id used by any card, once.
    std::unordered_set<Uuid> photoAssetIDs() const;

    template <class AssetList>
    void validate(const AssetList& assets) const;

    // The checks that need no asset list: card count and distinct card ids.
    void validateStructure() const;

    // The cards at a and b change places; false (nothing changed) when either is no card.
    bool swapPages(std::size_t a, std::size_t b);
};

// The plain-text rule of one carousel text field: at most `limit` characters (and 16 × limit
// UTF-8 bytes), no control or bidirectional formatting scalar but tab, line feed and return.
void validateCarouselText(std::string_view text, std::size_t limit, std::string_view label);
// The rule of a photo's file path; looks only at the text, never at the file system.
bool isValidCarouselPhotoPath(std::string_view path);

inline constexpr std::size_t kCarouselMaxPages = 30;
// Character limits of the card's text fields.
inline constexpr std::size_t kCarouselTitleLimit = 160;
inline constexpr std::size_t kCarouselBodyLimit = 2000;
inline constexpr std::size_t kCarouselLabelLimit = 72;
inline constexpr std::size_t kCarouselStepLimit = 280;
inline constexpr std::size_t kCarouselMaxPhotosPerPage = 2;
inline constexpr const char* kCarouselPageCountMessage = "카드뉴스는 1장부터 30장까지 만들 수 있습니다.";
inline constexpr const char* kCarouselDuplicatePageMessage = "카드뉴스의 페이지 ID가 중복되었습니다.";
inline constexpr const char* kCarouselDuplicatePhotoMessage = "카드뉴스의 사진 ID가 중복되었습니다.";
inline constexpr const char* kCarouselStepCountMessage = "카드뉴스 단계는 3개로 구성하세요.";
inline constexpr const char* kCarouselPhotoCountMessage = "한 장에는 사진을 최대 2개까지 사용할 수 있습니다.";
inline constexpr const char* kCarouselAccentMessage = "카드뉴스 강조 색상을 확인하세요.";
inline constexpr const char* kCarouselPhotoMissingMessage = "카드뉴스에 사용한 사진을 찾을 수 없습니다.";
inline constexpr const char* kCarouselPhotoPathMessage = "카드뉴스 사진 경로가 올바르지 않습니다.";

template <class AssetList>
void CarouselPage::validate(const AssetList& assets) const {
    validateContent();
    for (const Uuid& photoID : photoAssetIDs) {
        bool found = false;
        for (const auto& asset : assets) {
            if (!(asset.id == photoID)) continue;
            // Only the first asset with the id counts; only still pictures are photos.
            if (asset.kind == MediaKind::video || asset.kind == MediaKind::audio)
                throw StudioError(kCarouselPhotoMissingMessage);
            if (!isValidCarouselPhotoPath(asset.path)) throw StudioError(kCarouselPhotoPathMessage);
            found = true;
            break;
        }
        if (!found) throw StudioError(kCarouselPhotoMissingMessage);
    }
}

template <class AssetList>
void CarouselDocument::validate(const AssetList& assets) const {
    validateStructure();
    // No two project assets that the carousel uses may share an id.
    const auto used = photoAssetIDs();
    std::unordered_set<Uuid> seen;
    for (const auto& asset : assets)
        if (used.contains(asset.id) && !seen.insert(asset.id).second) throw StudioError(kCarouselDuplicatePhotoMessage);
    for (const auto& page : pages) page.validate(assets);
}

void to_json(Json& j, const CarouselPage& v);
void from_json(const Json& j, CarouselPage& v);
void to_json(Json& j, const CarouselDocument& v);
void from_json(const Json& j, CarouselDocument& v);
// What decoding fills: no identifiers drawn, no default card made only to be read over.
inline CarouselDocument decodingStart(std::type_identity<CarouselDocument>) {
    return CarouselDocument{.id = Uuid(), .size = CarouselSizePreset::portrait, .pages = {}};
}

}  // namespace kavri
