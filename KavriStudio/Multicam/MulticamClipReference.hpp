#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The identity of an angle's source file at placement; equal only when size and date are exactly equal.
struct MulticamFileSignature {
    std::int64_t size = 0;  // bytes
    Date modified;          // content modification date

    friend bool operator==(const MulticamFileSignature&, const MulticamFileSignature&) = default;

    // Reads the signature of the file at `path` (the asset's resolved location). A failing stat is
    // passed on as PosixError; a non-regular or empty file fails with StudioError naming `assetName`.
    static MulticamFileSignature ofFile(const std::string& path, const std::string& assetName);
};

// One video angle of a multicam placement: the angle's source time = common clock time + offset.
struct MulticamReferenceAngle {
    Uuid assetID;
    double offset = 0;          // seconds
    double lower = 0;           // start of the usable source range, seconds
    double upper = 0;           // end of the usable source range, seconds
    double sourceDuration = 0;  // the asset's duration at placement
    std::int64_t width = 0;     // the asset's pixel size at placement
    std::int64_t height = 0;
    std::optional<MulticamFileSignature> fileSignature{};

    friend bool operator==(const MulticamReferenceAngle&, const MulticamReferenceAngle&) = default;

    bool isValid() const;

    // Whether a project asset is still the media this angle was made from.
    template <class Asset>
    bool matches(const Asset& asset) const {
        return asset.id == assetID && asset.kind == MediaKind::video && asset.width == width &&
               asset.height == height && std::abs(asset.duration - sourceDuration) < kDurationSlack;
    }

    static constexpr double kDurationSlack = 0.000001;
};

// Where a placed multicam cut came from: the placement and every video angle of its session.
struct MulticamClipReference {
    Uuid sessionID;
    std::vector<MulticamReferenceAngle> angles;
    double effectTimeOffset = 0;  // seconds; sourceIn + effectTimeOffset stays fixed across angle switches

    friend bool operator==(const MulticamClipReference&, const MulticamClipReference&) = default;

    // Rules that need only the reference: 2–4 angles, distinct assets, every angle valid, the
    // offset within limits.
    bool hasValidAngles() const;
    bool hasValidEffectTimeOffset() const;
    // The index of the angle of `assetID`, if any.
    std::optional<std::size_t> angleIndex(const Uuid& assetID) const;

    // Whether the reference is sound and fits the clip that carries it (a video clip, not an
    // adjustment layer, no caption, on one of the angles' assets).
    template <class Clip>
    bool isValid(const Clip& clip) const {
        if (!hasValidAngles()) return false;
        if (!angleIndex(clip.assetID)) return false;
        if (clip.mediaRole != std::optional<TimelineMediaRole>(TimelineMediaRole::video)) return false;
        if (clip.isAdjustmentLayer == std::optional<bool>(true)) return false;
        if (clip.caption) return false;
        return hasValidEffectTimeOffset();
    }
    // Throws StudioError with kMulticamReferenceInvalidMessage unless isValid(clip).
    template <class Clip>
    void validate(const Clip& clip) const;
};

inline constexpr const char* kMulticamReferenceInvalidMessage = "멀티캠 앵글 정보가 올바르지 않습니다.";
inline constexpr const char* kMulticamSourceUnreadablePrefix = "앵글 원본을 확인할 수 없습니다: ";

template <class Clip>
void MulticamClipReference::validate(const Clip& clip) const {
    if (!isValid(clip)) throw StudioError(kMulticamReferenceInvalidMessage);
}

void to_json(Json& j, const MulticamFileSignature& v);
void from_json(const Json& j, MulticamFileSignature& v);
void to_json(Json& j, const MulticamReferenceAngle& v);
void from_json(const Json& j, MulticamReferenceAngle& v);
void to_json(Json& j, const MulticamClipReference& v);
void from_json(const Json& j, MulticamClipReference& v);

}  // namespace kavri
