#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

enum class PhotoCullingFlag { undecided, pick, reject };
KAVRI_ENUM(PhotoCullingFlag, {PhotoCullingFlag::undecided, "undecided"}, {PhotoCullingFlag::pick, "pick"},
           {PhotoCullingFlag::reject, "reject"})

inline constexpr int kMaxCullingRating = 5;

// The culling state of one photo. An asset without it counts as rating 0 and undecided.
struct PhotoCullingMetadata {
    // Stars 0…5. Decoding takes any 64-bit integer, as for the project's other integers, so that
    // an out-of-range rating reaches project validation's own message.
    std::int64_t rating = 0;
    PhotoCullingFlag flag = PhotoCullingFlag::undecided;
    // The rating within 0…kMaxCullingRating.
    bool isValid() const { return rating >= 0 && rating <= kMaxCullingRating; }
    friend bool operator==(const PhotoCullingMetadata&, const PhotoCullingMetadata&) = default;
};

void to_json(Json& j, const PhotoCullingMetadata& v);
void from_json(const Json& j, PhotoCullingMetadata& v);

// Window state of the culling window; never stored in the document.
enum class PhotoCullingFilter { all, picked, rejected, undecided };
KAVRI_ENUM(PhotoCullingFilter, {PhotoCullingFilter::all, "all"}, {PhotoCullingFilter::picked, "picked"},
           {PhotoCullingFilter::rejected, "rejected"}, {PhotoCullingFilter::undecided, "undecided"})

std::string_view title(PhotoCullingFilter filter);
// Whether the filter keeps a photo with this culling state (absent: undecided).
bool keeps(PhotoCullingFilter filter, const std::optional<PhotoCullingMetadata>& culling);

// A command of the culling window's keys.
struct PhotoCullingKeyCommand {
    struct Rating { int stars = 0; friend bool operator==(const Rating&, const Rating&) = default; };
    struct Flag { PhotoCullingFlag flag{}; friend bool operator==(const Flag&, const Flag&) = default; };
    struct Previous { friend bool operator==(const Previous&, const Previous&) = default; };
    struct Next { friend bool operator==(const Next&, const Next&) = default; };
    struct Undo { friend bool operator==(const Undo&, const Undo&) = default; };
    struct Redo { friend bool operator==(const Redo&, const Redo&) = default; };
    std::variant<Rating, Flag, Previous, Next, Undo, Redo> value;
    friend bool operator==(const PhotoCullingKeyCommand&, const PhotoCullingKeyCommand&) = default;
};

// A key by its position on the keyboard (the same for every input language); the view maps the
// physical key of a key-down event to it.
enum class PhotoCullingKey { z, digit0, digit1, digit2, digit3, digit4, digit5,
                             keypad0, keypad1, keypad2, keypad3, keypad4, keypad5,
                             p, x, u, leftArrow, rightArrow, other };

// The modifiers that count; caps lock, keypad and function flags are ignored.
struct PhotoCullingModifiers {
    bool shift = false;
    bool control = false;
    bool option = false;
    bool command = false;
    friend bool operator==(const PhotoCullingModifiers&, const PhotoCullingModifiers&) = default;
};

// The command of a key-down: digits rate, P/X/U flag, arrows move, command- or control-Z undoes
// and with shift redoes; any other key or modifier combination gives none.
std::optional<PhotoCullingKeyCommand> photoCullingKeyCommand(PhotoCullingKey key, PhotoCullingModifiers modifiers);

// A change of culling: a new rating or a new flag.
using PhotoCullingChange = std::variant<PhotoCullingKeyCommand::Rating, PhotoCullingFlag>;

// Photos (`image` or `raw`) that are not rendered by the system itself take part in culling.
bool isCullable(MediaKind kind, std::optional<MediaAssetPurpose> purpose);

// (folder, base name) of a photo for pairing a RAW file with its JPEG, both in NFC.
struct PhotoCullingPairKey {
    std::string folder;
    std::string baseName;
    friend bool operator==(const PhotoCullingPairKey&, const PhotoCullingPairKey&) = default;
};

// The pair key of a cullable asset: the path is `originalPath` when that is absolute, else
// `path`; an image pairs only as .jpg/.jpeg, a RAW file whatever its extension. Paths only:
// the file system is never touched.
std::optional<PhotoCullingPairKey> cullingPairKey(MediaKind kind, std::optional<MediaAssetPurpose> purpose,
                                                  std::string_view path,
                                                  std::optional<std::string_view> originalPath);

// The new culling state of one target after a change; absent when it is rating 0 and
// undecided, so documents hold the field only for photos with a rating or a flag.
std::optional<PhotoCullingMetadata> applyingCullingChange(const std::optional<PhotoCullingMetadata>& old,
                                                          const PhotoCullingChange& change);

// The photo to select after the visible list changed (previous: the list before the change).
// Without advancing the selection stays while it is still visible; with advancing it moves to
// the next visible photo outside `skipped` (the changed photo's pair partners).
std::optional<Uuid> resolveCullingSelection(const std::optional<Uuid>& current, const std::vector<Uuid>& visible,
                                            const std::vector<Uuid>& previous, bool advance,
                                            const std::unordered_set<Uuid>& skipped);

}  // namespace kavri
