#pragma once

// Culling over a project's list of media assets. The operations are templates over the asset
// record (fields id, name, path, originalPath, kind, purpose, culling) and its list, so that
// the project can call them on its own copy-on-write list.

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Photo/PhotoCullingMetadata.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/TextSearch.hpp"

namespace kavri {

template <class Asset>
bool isCullableAsset(const Asset& asset) {
    return isCullable(asset.kind, asset.purpose);
}

template <class Asset>
std::optional<PhotoCullingPairKey> cullingPairKeyOf(const Asset& asset) {
    std::optional<std::string_view> original;
    if (asset.originalPath) original = std::string_view(*asset.originalPath);
    return cullingPairKey(asset.kind, asset.purpose, std::string_view(asset.path), original);
}

// The photos of the culling window in stored order: cullable, rated at least minimumRating,
// kept by the filter and, for a search that is not blank, named with it (case ignored).
template <class Assets>
auto cullingPhotos(const Assets& assets, PhotoCullingFilter filter, int minimumRating, std::string_view search) {
    using Asset = std::decay_t<decltype(*assets.begin())>;
    std::vector<Asset> photos;
    if (minimumRating < 0 || minimumRating > 5) return photos;
    const std::string needle = trimmedWhitespace(search);
    for (const Asset& asset : assets) {
        if (!isCullableAsset(asset)) continue;
        if ((asset.culling ? asset.culling->rating : 0) < minimumRating) continue;
        if (!keeps(filter, asset.culling)) continue;
        if (!needle.empty() && !containsIgnoringCase(asset.name, needle)) continue;
        photos.push_back(asset);
    }
    return photos;
}

// The photos a change to this photo also changes when pairs are synchronised: a RAW file with
// the JPEGs of its name in its folder, or the photo alone; empty when it is not cullable.
template <class Assets>
std::unordered_set<Uuid> cullingPairGroup(const Assets& assets, const Uuid& assetID) {
    const auto* asset = [&]() -> decltype(&*assets.begin()) {
        for (const auto& a : assets)
            if (a.id == assetID) return &a;
        return nullptr;
    }();
    if (!asset || !isCullableAsset(*asset)) return {};
    const auto key = cullingPairKeyOf(*asset);
    if (!key) return {assetID};
    std::unordered_set<Uuid> group;
    bool hasRaw = false, hasImage = false;
    for (const auto& a : assets) {
        if (cullingPairKeyOf(a) != key) continue;
        group.insert(a.id);
        hasRaw = hasRaw || a.kind == MediaKind::raw;
        hasImage = hasImage || a.kind == MediaKind::image;
    }
    if (hasRaw && hasImage) return group;
    return {assetID};
}

// Applies a rating or flag change to the photo (and its pair group when synchronised); true
// when any asset changed. Throws StudioError and changes nothing when it cannot apply.
// `mutableAsset(index)` gives writable access to the asset at an index of the list.
template <class Assets, class MutableAsset>
bool applyCulling(const Assets& assets, const PhotoCullingChange& change, const Uuid& assetID,
                  bool synchronisePairs, MutableAsset mutableAsset) {
    const auto* asset = [&]() -> decltype(&*assets.begin()) {
        for (const auto& a : assets)
            if (a.id == assetID) return &a;
        return nullptr;
    }();
    if (!asset || !isCullableAsset(*asset)) throw StudioError("선택한 사진을 찾을 수 없습니다.");
    if (const auto* rating = std::get_if<PhotoCullingKeyCommand::Rating>(&change))
        if (rating->stars < 0 || rating->stars > 5) throw StudioError("별점은 0~5 사이로 설정해 주세요.");
    const std::unordered_set<Uuid> targets =
        synchronisePairs ? cullingPairGroup(assets, assetID) : std::unordered_set<Uuid>{assetID};
    for (const auto& a : assets)
        if (targets.contains(a.id) && a.culling && !a.culling->isValid())
            throw StudioError("사진 셀렉의 별점이 올바르지 않습니다.");
    // Gather the writes first: writable access may unshare the list being walked.
    std::vector<std::pair<std::size_t, std::optional<PhotoCullingMetadata>>> writes;
    std::size_t index = 0;
    for (const auto& a : assets) {
        if (targets.contains(a.id)) {
            auto next = applyingCullingChange(a.culling, change);
            if (next != a.culling) writes.emplace_back(index, std::move(next));
        }
        ++index;
    }
    for (auto& [i, culling] : writes) mutableAsset(i).culling = std::move(culling);
    const bool changed = !writes.empty();
    return changed;
}

}  // namespace kavri
