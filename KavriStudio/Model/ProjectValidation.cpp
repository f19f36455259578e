/*
 * Checks a StudioProject against the rules of the model and throws at the first one broken;
 * returning normally means it passed. Both entry points first build a Records, lists of pointers
 * to the assets, layers and clips to examine, and hand it to validateRecords, which runs the
 * checks in a fixed order. validate lists everything, while validateSharing leaves out records
 * that sit at the same address in a base project. Rules that span records, such as unique
 * identifiers, still read the whole project. The pointers refer into the project's own lists, so
 * it must stay unchanged during the call.
 */
#include "Model/ProjectValidation.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Model/SchemaVersion.hpp"

namespace kavri {
namespace {

constexpr const char* kUnsupportedVersionPrefix = "지원하지 않는 프로젝트 버전입니다: ";
constexpr const char* kCanvasMessage = "프로젝트 크기 또는 프레임 속도가 잘못되었습니다.";
constexpr const char* kCullingMessage = "사진 셀렉의 별점 또는 미디어 종류가 올바르지 않습니다.";
constexpr const char* kLayerIDOrCropMessage = "레이어 ID 또는 자르기 영역이 올바르지 않습니다.";
constexpr const char* kAdjustmentLayerMessage = "조정 레이어 설정이 올바르지 않습니다.";
constexpr const char* kBinReferenceMessage = "미디어 폴더 참조가 올바르지 않습니다.";
constexpr const char* kBinHierarchyMessage = "미디어 폴더 계층이 올바르지 않습니다.";
constexpr const char* kClipIDOrTrackStateMessage = "클립 ID 또는 트랙 설정이 올바르지 않습니다.";
constexpr const char* kClipRoleMessage = "미디어와 영상·오디오 클립 종류가 맞지 않습니다.";
constexpr const char* kColorRangeMessage = "색보정 또는 노이즈 감소 범위가 올바르지 않습니다.";
constexpr const char* kMediaReferenceMessage = "미디어 참조가 잘못되었습니다.";
constexpr const char* kLayerMaskMessage = "마스크 좌표 또는 조정값이 올바르지 않습니다.";
constexpr const char* kClipMaskMessage = "영상 마스크 좌표 또는 ID가 올바르지 않습니다.";
constexpr const char* kDuplicateMaskMessage = "중복된 마스크 ID가 있습니다.";
constexpr const char* kLiquifyAmountMessage = "유동화 적용량이 올바르지 않습니다.";
constexpr const char* kEffectMessage = "효과의 수치 또는 ID가 올바르지 않습니다.";
constexpr const char* kClipSpeedMessage = "클립 속도 또는 원본 시간 범위가 올바르지 않습니다.";
constexpr const char* kClipTimingMessage = "클립 시간 또는 트랙이 잘못되었습니다.";

[[noreturn]] void fail(const char* message) { throw StudioError(message); }

// Closed ranges of finite numbers: NaN and the infinities fail, −0 counts as 0.
bool withinInt(std::int64_t v, std::int64_t lo, std::int64_t hi) { return v >= lo && v <= hi; }
// The isfinite test is what rejects positive infinity; NaN and negative infinity would fail the
// comparison anyway.
bool finiteNotNegative(double v) { return std::isfinite(v) && v >= 0; }
bool isTrackIndex(std::int64_t index) { return withinInt(index, 0, kTracksPerRole - 1); }

// Sorted in one block rather than hashed node by node, as pairs of words: large lists cost one
// allocation and a cheap comparison.
template <class List, class Key>
bool allDistinct(const List& list, Key key) {
    // Works on the whole 16-byte identifier, so equal pairs mean equal identifiers. An empty list
    // or a single element passes.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ids;
    for (const auto& element : list) {
        const Uuid id = key(element);
        const Uuid::Bytes& b = id.bytes();
        std::pair<std::uint64_t, std::uint64_t> words{0, 0};
        for (int k = 0; k < 8; ++k) {
            // Shifts the bytes in from the left: a half ending in bytes 01 02 after six zeros
            // becomes 0x0102. No bits are lost, and the order this gives matters only to the sort.
            words.first = words.first << 8 | b[k];
            words.second = words.second << 8 | b[k + 8];
        }
        ids.push_back(words);
    }
    // adjacent_find compares neighbours only, so equal identifiers must first be brought together.
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

bool isAdjustmentLayer(const TimelineClip& clip) { return clip.isAdjustmentLayer.value_or(false); }

// The first asset of each identifier, as StudioProject::asset finds it, for lookups in one pass.
class AssetIndex {
public:
    explicit AssetIndex(const StudioProject& project) {
        byID_.reserve(project.assets.size());
        // emplace leaves an existing entry alone, which is why the first of two assets with one
        // identifier wins. Duplicates have to be tolerated here, because the index is built before
        // checkMediaReferences rejects them.
        for (const MediaAsset& asset : project.assets) byID_.emplace(asset.id, &asset);
    }
    const MediaAsset* find(const Uuid& id) const {
        // A null result is a normal answer: checkClipRoles skips such a clip, and checkClipSpeed
        // treats it as having no timed media.
        auto it = byID_.find(id);
        return it == byID_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<Uuid, const MediaAsset*> byID_;
};

// The records each check of single records looks at: every record, or only those a project does
// not share with one whose records are known to pass. The checks that also look at the assets
// look at every record unless the assets are shared too. Checks across records see the whole
// project.
struct Records {
    std::vector<const MediaAsset*> assets;
    std::vector<const ImageLayer*> layers;
    std::vector<const TimelineClip*> clips;
    // The lists for checks that follow assetID. An untouched layer or clip can become invalid when
    // its asset is removed or changes kind, so these lists are complete whenever the assets
    // differ.
    std::vector<const ImageLayer*> layersWithAssets;
    std::vector<const TimelineClip*> clipsWithAssets;
};

template <class T>
std::vector<const T*> every(const CowList<T>& list) {
    std::vector<const T*> out;
    out.reserve(list.size());
    for (const T& element : list) out.push_back(&element);
    return out;
}

// The elements of `list` that `base` does not hold, in list order; for lists of one length, the
// elements `base` does not hold at the same position (a few more, when elements moved).
template <class T>
std::vector<const T*> notSharedWith(const CowList<T>& list, const CowList<T>& base) {
    std::vector<const T*> out;
    if (list.size() == base.size()) {
        // Compares addresses, not contents, so an equal but separately stored element is listed.
        // If two elements swap places, both are listed although `base` holds them; that costs a
        // repeated check and misses nothing.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (&list[i] != &base[i]) out.push_back(&list[i]);
        return out;
    }
    // With different lengths, positions no longer line up: one element inserted at the front
    // shifts all the others. Looking addresses up in a set still picks out just the new element.
    std::unordered_set<const T*> held;
    held.reserve(base.size());
    for (const T& element : base) held.insert(&element);
    for (const T& element : list)
        if (!held.count(&element)) out.push_back(&element);
    return out;
}

template <class T>
bool sameElements(const CowList<T>& a, const CowList<T>& b) {
    // Order counts too. A mere reordering of the assets gives false, which only makes
    // recordsNotSharedWith list more than it must.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (&a[i] != &b[i]) return false;
    return true;
}

Records everyRecord(const StudioProject& p) {
    Records r{every(p.assets), every(p.layers), every(p.clips), {}, {}};
    r.layersWithAssets = r.layers;
    r.clipsWithAssets = r.clips;
    return r;
}

Records recordsNotSharedWith(const StudioProject& p, const StudioProject& base) {
    Records r{notSharedWith(p.assets, base.assets), notSharedWith(p.layers, base.layers),
              notSharedWith(p.clips, base.clips), {}, {}};
    const bool sameAssets = sameElements(p.assets, base.assets);
    // For example, if the asset under an unchanged clip turns from video to image, the clip is
    // missing from `r.clips` but still has to be checked for its role and speed.
    r.layersWithAssets = sameAssets ? r.layers : every(p.layers);
    r.clipsWithAssets = sameAssets ? r.clips : every(p.clips);
    return r;
}

void checkSchemaVersion(const StudioProject& p) {
    if (!withinInt(p.schemaVersion, kMinSchemaVersion, kMaxSchemaVersion))
        throw StudioError(kUnsupportedVersionPrefix + std::to_string(p.schemaVersion));
}

void checkCanvas(const StudioProject& p) {
    // Both ends of each range are allowed, so a canvas of 1 by 1 at frame rate 1 passes and a zero
    // in any of the three fails.
    if (!withinInt(p.canvasWidth, 1, kMaxCanvasSide) || !withinInt(p.canvasHeight, 1, kMaxCanvasSide) ||
        !withinInt(p.frameRate, 1, kMaxFrameRate))
        fail(kCanvasMessage);
    if (p.imageCanvas) p.imageCanvas->validate();
}

void checkCulling(const Records& r) {
    for (const MediaAsset* asset : r.assets) {
        if (!asset->culling) continue;
        // Culling data may sit only on image or raw assets that are not rendered ones; an asset
        // without it passes whatever its kind.
        const bool photo = asset->kind == MediaKind::image || asset->kind == MediaKind::raw;
        if (!asset->culling->isValid() || !photo || isRendered(asset->purpose))
            fail(kCullingMessage);
    }
}

void checkLayerCropsAndIDs(const StudioProject& p, const Records& r) {
    for (const ImageLayer* layer : r.layers)
        if (layer->crop && !layer->crop->isValid()) fail(kLayerIDOrCropMessage);
    // Reads all layers, not just the listed ones, because a new layer may repeat the identifier of
    // a shared one.
    if (!allDistinct(p.layers, [](const ImageLayer& l) { return l.id; })) fail(kLayerIDOrCropMessage);
}

void checkAdjustmentLayers(const Records& r) {
    for (const TimelineClip* clip : r.clips) {
        if (!isAdjustmentLayer(*clip)) continue;
        // mediaRole is optional, and an absent role compares unequal to video, so an adjustment
        // layer must state its role explicitly.
        if (clip->mediaRole != TimelineMediaRole::video || clip->sourceIn != 0 || clip->linkID)
            fail(kAdjustmentLayerMessage);
    }
}

// Every chain of parents must end at a top-level folder; a walk stops early at a folder an
// earlier walk proved, so the whole check is linear in the number of folders.
void checkMediaBins(const StudioProject& p) {
    static const CowList<MediaBin> kNoBins;
    // An absent list acts as an empty one: an asset that names a bin then fails, and the walks
    // below have nothing to do.
    const CowList<MediaBin>& bins = p.mediaBins ? *p.mediaBins : kNoBins;
    std::unordered_map<Uuid, const MediaBin*> byID;
    for (const MediaBin& bin : bins) byID.emplace(bin.id, &bin);
    // emplace drops a repeated identifier, so a map smaller than the list reveals a duplicate.
    if (byID.size() != bins.size()) fail(kBinReferenceMessage);
    for (const MediaAsset& asset : p.assets)
        if (asset.binID && !byID.contains(*asset.binID)) fail(kBinReferenceMessage);

    std::unordered_set<Uuid> proven;
    for (const MediaBin& first : bins) {
        // `walk` and `visited` belong to one starting bin. With A under B and B under top-level C,
        // the walk from A proves all three, and those from B and C stop at their first step.
        std::vector<Uuid> walk;
        std::unordered_set<Uuid> visited;
        for (const MediaBin* bin = &first;;) {
            if (proven.contains(bin->id)) break;
            // Meeting a bin twice in one walk means a cycle: with A under B and B under A, the
            // third step returns to A and fails. Without this test the loop would not end.
            if (!visited.insert(bin->id).second) fail(kBinHierarchyMessage);
            walk.push_back(bin->id);
            if (!bin->parentID) break;
            auto parent = byID.find(*bin->parentID);
            if (parent == byID.end()) fail(kBinHierarchyMessage);
            bin = parent->second;
        }
        // Reached only when the walk ended at a top-level or already proven bin, so all bins on it
        // are sound. Adding them earlier could hide a cycle.
        proven.insert(walk.begin(), walk.end());
    }
}

void checkClipIDsAndTrackStates(const StudioProject& p) {
    if (!allDistinct(p.clips, [](const TimelineClip& c) { return c.id; })) fail(kClipIDOrTrackStateMessage);
    if (!p.trackStates) return;
    std::unordered_set<TimelineTrackKey> keys;
    for (const TimelineTrackState& state : *p.trackStates) {
        if (!isTrackIndex(state.index)) fail(kClipIDOrTrackStateMessage);
        // A track may have at most one state; the same index under another kind is a different
        // track.
        if (!keys.insert(TimelineTrackKey{state.kind, state.index}).second) fail(kClipIDOrTrackStateMessage);
    }
}

void checkClipRoles(const Records& r, const AssetIndex& assets) {
    for (const TimelineClip* clip : r.clipsWithAssets) {
        const MediaAsset* asset = assets.find(clip->assetID);
        // An unknown asset is passed over here and left to checkMediaReferences, which exempts
        // adjustment layers. A clip without a role has nothing to compare.
        if (!asset || !clip->mediaRole) continue;
        // An audio clip may draw on a video file as well as an audio one. Any other role accepts
        // every kind but audio, so still images fit too.
        const bool fits = *clip->mediaRole == TimelineMediaRole::audio
                              ? asset->kind == MediaKind::video || asset->kind == MediaKind::audio
                              : asset->kind != MediaKind::audio;
        if (!fits) fail(kClipRoleMessage);
    }
}

void checkLayerStylesAndRetouch(const Records& r) {
    for (const ImageLayer* layer : r.layers)
        if (layer->layerStyles) layer->layerStyles->validate();
    // A second loop rather than one joint loop: a bad style on the last layer is reported before a
    // bad retouch selection on the first. Merging them would change which failure comes first.
    for (const ImageLayer* layer : r.layers) {
        if (!layer->retouchStrokes) continue;
        for (const RetouchStroke& stroke : *layer->retouchStrokes)
            if (stroke.selection) stroke.selection->validate();
    }
}

void checkTrackingMulticamAndAudioRanges(const Records& r) {
    for (const TimelineClip* clip : r.clips)
        if (clip->layerTracking) clip->layerTracking->validate();
    // The clip itself is passed along, so the multicam check can compare its data with the clip's
    // own fields.
    for (const TimelineClip* clip : r.clips)
        if (clip->multicam) clip->multicam->validate(*clip);
    for (const TimelineClip* clip : r.clips)
        if (clip->audioProcessingRange) clip->audioProcessingRange->validate();
}

// The seven portrait amounts within 0…1, then the face liquify values; one message for both.
void checkPortrait(const Adjustments& adjustments) {
    if (adjustments.portraitSettings) adjustments.portraitSettings->validate();
}

void checkLayerRecipes(const Records& r) {
    for (const ImageLayer* layer : r.layers) {
        if (layer->adjustments.ownColor) layer->adjustments.ownColor->validate();
        checkPortrait(layer->adjustments);
        // Text on an image layer is held to the text-layer limits unconditionally, whereas a
        // clip's caption is held to them only when the clip is a title.
        if (layer->textRecipe) layer->textRecipe->validate(/*usesTextLayerLimits=*/true);
    }
}

void checkClipRecords(const Records& r) {
    for (const TimelineClip* clip : r.clips) {
        checkPortrait(clip->adjustments);
        // The returned value is dropped; the call is made for the exception it may throw.
        if (clip->colorGraph) (void)clip->colorGraph->validated();
        if (clip->audioEffects) clip->audioEffects->validate();
        // The duration has not been range-checked yet at this point; checkClipTiming does that at
        // the end.
        if (clip->audioAutomation) clip->audioAutomation->validate(clip->duration);
        if (clip->caption) clip->caption->validate(/*usesTextLayerLimits=*/clip->isTitle.value_or(false));
        if (clip->quickMotion) clip->quickMotion->validate();
    }
}

bool hasValidColorRanges(const Adjustments& a) {
    // Each part is optional and an absent one passes, so adjustments with none of the three are
    // valid.
    if (a.advancedColor && !a.advancedColor->isValid()) return false;
    if (a.localDetail && !a.localDetail->isValid()) return false;
    return !a.noiseReductionSettings || a.noiseReductionSettings->isValid();
}

void checkColorRanges(const Records& r) {
    for (const ImageLayer* layer : r.layers)
        if (!hasValidColorRanges(layer->adjustments)) fail(kColorRangeMessage);
    for (const TimelineClip* clip : r.clips)
        if (!hasValidColorRanges(clip->adjustments)) fail(kColorRangeMessage);
}

void checkMediaReferences(const StudioProject& p, const Records& r) {
    // Built from all assets, since a new clip may refer to a shared asset. The set also exposes
    // duplicates: three assets with two distinct identifiers give a size of 2 and fail.
    std::unordered_set<Uuid> ids;
    for (const MediaAsset& asset : p.assets) ids.insert(asset.id);
    if (ids.size() != p.assets.size()) fail(kMediaReferenceMessage);
    for (const ImageLayer* layer : r.layersWithAssets)
        if (!ids.contains(layer->assetID)) fail(kMediaReferenceMessage);
    // Adjustment layers need no asset, so their assetID may match nothing. Image layers have no
    // such exemption.
    for (const TimelineClip* clip : r.clipsWithAssets)
        if (!isAdjustmentLayer(*clip) && !ids.contains(clip->assetID)) fail(kMediaReferenceMessage);
}

void checkMasks(const StudioProject& p, const Records& r) {
    for (const ImageLayer* layer : r.layers) {
        if (!layer->masks) continue;
        for (const LayerMask& mask : *layer->masks)
            if (!mask.isValid()) fail(kLayerMaskMessage);
    }
    for (const TimelineClip* clip : r.clips) {
        if (!clip->masks) continue;
        for (const LayerMask& mask : *clip->masks)
            if (!mask.isValid()) fail(kClipMaskMessage);
        // Mask identifiers must differ within one clip only; two clips may carry the same one.
        if (!allDistinct(*clip->masks, [](const LayerMask& m) { return m.id; })) fail(kClipMaskMessage);
    }
    // One identifier names one layer mask in the whole project; clip masks are not counted.
    std::unordered_set<Uuid> layerMaskIDs;
    // Goes over the project's layers instead of the listed ones, because a changed layer can
    // repeat a mask identifier held by a shared layer.
    for (const ImageLayer& layer : p.layers) {
        if (!layer.masks) continue;
        for (const LayerMask& mask : *layer.masks)
            if (!layerMaskIDs.insert(mask.id).second) fail(kDuplicateMaskMessage);
    }
}

void checkLiquifyAndEffects(const Records& r) {
    for (const ImageLayer* layer : r.layers)
        if (layer->liquifyAmount && !within(*layer->liquifyAmount, 0, 1)) fail(kLiquifyAmountMessage);
    for (const ImageLayer* layer : r.layers) {
        if (!layer->effects) continue;
        if (!EditorEffect::isValidList(*layer->effects)) fail(kEffectMessage);
        // A zoom transition is refused on an image layer even in an otherwise valid list; the clip
        // loop below has no such ban.
        for (const EditorEffect& effect : *layer->effects)
            if (effect.kind == EffectKind::zoomTransition) fail(kEffectMessage);
    }
    for (const TimelineClip* clip : r.clips)
        if (clip->effects && !EditorEffect::isValidList(*clip->effects)) fail(kEffectMessage);
}

void checkClipSpeed(const Records& r, const AssetIndex& assets) {
    for (const TimelineClip* clip : r.clipsWithAssets) {
        if (clip->playbackRate && !within(*clip->playbackRate, kMinPlaybackRate, kMaxPlaybackRate)) fail(kClipSpeedMessage);
        const double rate = clip->playbackRate.value_or(1);
        // Runs at rate 1 as well, so an infinite or NaN duration is reported with the speed
        // message, before checkClipTiming sees it. It also catches a product that overflows.
        if (!std::isfinite(rate * clip->duration)) fail(kClipSpeedMessage);
        // Normal speed suits every clip, including stills and captions. Any other rate needs a
        // video or audio asset and neither a caption nor an adjustment layer.
        if (rate == 1) continue;
        const MediaAsset* asset = assets.find(clip->assetID);
        const bool timedMedia = asset && (asset->kind == MediaKind::video || asset->kind == MediaKind::audio);
        if (isAdjustmentLayer(*clip) || clip->caption || !timedMedia) fail(kClipSpeedMessage);
    }
}

void checkClipTiming(const Records& r) {
    for (const TimelineClip* clip : r.clips) {
        const double rate = clip->playbackRate.value_or(1);
        // The offset may be negative as long as the sum is not: with sourceIn 4, an offset of -3
        // starts the mask clock at 1 and passes, while -5 gives -1 and fails.
        const double offset = clip->maskTimeOffset.value_or(0);
        const double maskStart = offset + clip->sourceIn;  // the mask clock at the clip's first instant
        // The mask clock's end must be finite too, as large finite values can overflow when added.
        // Starting at 1, a clip of duration 10 at rate 2 ends at 21. A duration of zero fails, but
        // a start of zero is fine.
        const bool ok = finiteNotNegative(clip->start) && finiteNotNegative(clip->sourceIn) &&
                        std::isfinite(clip->duration) && clip->duration > 0 && std::isfinite(offset) &&
                        finiteNotNegative(maskStart) && std::isfinite(maskStart + clip->duration * rate) &&
                        isTrackIndex(clip->track);
        if (!ok) fail(kClipTimingMessage);
    }
}

// The order is part of the contract: only the first failure is reported.
void validateRecords(const StudioProject& project, const Records& records) {
    // Indexes all assets even when few records are listed, because a listed clip may use a shared
    // asset.
    const AssetIndex assets(project);
    checkSchemaVersion(project);
    checkCanvas(project);
    checkCulling(records);
    // Carousel data is checked on every call against the full asset list, whether or not it
    // changed.
    if (project.carousel) project.carousel->validate(project.assets);
    checkLayerCropsAndIDs(project, records);
    checkAdjustmentLayers(records);
    checkMediaBins(project);
    checkClipIDsAndTrackStates(project);
    checkClipRoles(records, assets);
    checkLayerStylesAndRetouch(records);
    checkTrackingMulticamAndAudioRanges(records);
    checkLayerRecipes(records);
    checkClipRecords(records);
    checkColorRanges(records);
    checkMediaReferences(project, records);
    checkMasks(project, records);
    checkLiquifyAndEffects(records);
    checkClipSpeed(records, assets);
    checkClipTiming(records);
}

}  // namespace

void validate(const StudioProject& project) { validateRecords(project, everyRecord(project)); }

// Relies on `base` having passed already and does not test that: a bad clip shared by both
// projects would go unreported when the assets are shared too. Rules across records are still
// applied to all of `project`.
void validateSharing(const StudioProject& project, const StudioProject& base) {
    validateRecords(project, recordsNotSharedWith(project, base));
}

}  // namespace kavri
