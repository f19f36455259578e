/*
 * Supplies bounds, texts and checks for the clip, layer and mask rows, and applies their edits to
 * items found by identifier. Most edits find the item, compare the current value and only then ask
 * for mutable access. The numeric rows hold member pointers, so the same row code can serve
 * different clip properties. Mask rows record the colour node they came from, and updateClipMask
 * needs that node id to find the mask again.
 */
#include "InspectorRows/InspectorEdits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Platform/Foundation/TextSearch.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {

// Returns a position because the lists are written through mutableAt, which takes an index. With
// duplicate ids the first one wins.
template <class List>
std::optional<std::size_t> firstIndexOf(const List& list, const Uuid& id) {
    std::size_t index = 0;
    for (const auto& element : list) {
        if (element.id == id) return index;
        ++index;
    }
    return std::nullopt;
}

}  // namespace

double clampToRange(double value, double lower, double upper) {
    // The order matters for an empty range: with bounds 5 and 3, a value of 4 becomes 5 and then
    // 3. std::clamp does not allow such bounds. NaN fails both tests and comes back unchanged.
    if (value < lower) value = lower;
    if (value > upper) value = upper;
    return value;
}

ClipNumberRow fadeInRow(const TimelineClip& clip) {
    // A duration of 5 with a fade out of 2 leaves up to 3 for the fade in. The inner max stops a
    // negative fade from widening the range, and the outer one keeps the bound at 0 when the other
    // fade is longer than the clip.
    return {"페이드 인 (초)", &TimelineClip::fadeIn, 0, std::max(0.0, clip.duration - std::max(0.0, clip.fadeOut))};
}

ClipNumberRow fadeOutRow(const TimelineClip& clip) {
    return {"페이드 아웃 (초)", &TimelineClip::fadeOut, 0, std::max(0.0, clip.duration - std::max(0.0, clip.fadeIn))};
}

bool showsSourceInRow(const StudioProject& project, const TimelineClip& clip) {
    // The lookup can give null, and a clip without an asset gets no source-in row.
    const MediaAsset* asset = project.asset(clip.assetID);
    return asset && (asset->kind == MediaKind::video || asset->kind == MediaKind::audio);
}

std::string trackOptionTitle(TimelineMediaRole role, int index) {
    // The parentheses matter: with braces the 1 would become a character of its own. Index 0 of an
    // audio track gives "A1".
    std::string title(1, role == TimelineMediaRole::audio ? 'A' : 'V');
    return title.append(std::to_string(index + 1));
}

std::optional<int> checkedTrackIndex(double value) {
    // The range is checked before the cast, since converting a double that does not fit an int is
    // undefined. 3.0 gives 3, while 3.5, 16 and NaN give none.
    if (!std::isfinite(value) || value < 0 || value > kTrackCount - 1 || value != std::floor(value))
        return std::nullopt;
    return static_cast<int>(value);
}

std::string keyframeRowText(const MotionKeyframe& keyframe) {
    char text[96];
    std::snprintf(text, sizeof text, "%.2fs  ·  %.2f×  ·  %.0f%%", keyframe.time, keyframe.scale,
                  keyframe.opacity * 100);
    return text;
}

void removeKeyframe(StudioProject& project, const Uuid& clipID, const Uuid& keyframeID) {
    auto index = firstIndexOf(project.clips, clipID);
    if (!index) return;
    const auto& keys = project.clips[*index].keyframes;
    // erase_if alone would give the same keyframes, but mutableAt would then be called even when
    // there is nothing to remove.
    if (std::none_of(keys.begin(), keys.end(), [&](const MotionKeyframe& k) { return k.id == keyframeID; })) return;
    auto& changed = project.clips.mutableAt(*index).keyframes;
    std::erase_if(changed, [&](const MotionKeyframe& k) { return k.id == keyframeID; });
}

const std::vector<BlendModeOption>& blendModeOptions() {
    static const std::vector<BlendModeOption> options{{BlendMode::normal, "표준"},
                                                      {BlendMode::multiply, "곱하기"},
                                                      {BlendMode::screen, "스크린"},
                                                      {BlendMode::overlay, "오버레이"},
                                                      {BlendMode::softLight, "소프트 라이트"}};
    return options;
}

void setLayerBlendMode(StudioProject& project, const Uuid& layerID, BlendMode mode) {
    auto index = firstIndexOf(project.layers, layerID);
    if (index && project.layers[*index].blendMode != mode) project.layers.mutableAt(*index).blendMode = mode;
}

void setLayerOpacity(StudioProject& project, const Uuid& layerID, double opacity) {
    auto index = firstIndexOf(project.layers, layerID);
    if (index && project.layers[*index].opacity != opacity) project.layers.mutableAt(*index).opacity = opacity;
}

std::optional<std::string> acceptedItemName(std::string_view name) {
    std::string trimmed = trimmedWhitespace(name);
    // The limit applies after trimming and counts graphemes, not bytes: a Hangul syllable takes
    // three bytes in UTF-8 but counts once.
    if (trimmed.empty() || graphemeCount(trimmed) > kItemNameLimit) return std::nullopt;
    return trimmed;
}

// The name is stored as given; trimming and the length check belong to acceptedItemName, to be
// called first.
void renameItem(StudioProject& project, const Uuid& id, const std::string& name, bool clips) {
    if (clips) {
        auto index = firstIndexOf(project.clips, id);
        if (index && project.clips[*index].name != name) project.clips.mutableAt(*index).name = Text(name);
    } else {
        auto index = firstIndexOf(project.layers, id);
        if (index && project.layers[*index].name != name) project.layers.mutableAt(*index).name = Text(name);
    }
}

const std::vector<ClipGeometryRow>& clipGeometryRows() {
    // Lower and upper are model values while the slider pair is in display units, so both must
    // change together: scale 0.05 to 5 times 100 is 5 to 500. X and Y have no slider.
    static const std::vector<ClipGeometryRow> rows{
        {"X", "px", &TimelineClip::x, 1, -kClipPositionLimit, kClipPositionLimit, std::nullopt},
        {"Y", "px", &TimelineClip::y, 1, -kClipPositionLimit, kClipPositionLimit, std::nullopt},
        {"크기", "%", &TimelineClip::scale, 100, 0.05, 5.0, std::pair{5.0, 500.0}},
        {"불투명도", "%", &TimelineClip::opacity, 100, 0, 1, std::pair{0.0, 100.0}},
    };
    return rows;
}

double geometryModelValue(const ClipGeometryRow& row, double displayed) {
    // In the scale row a typed 250 becomes 2.5, and 900 becomes 9 and is held at 5.
    return std::clamp(displayed / row.factor, row.lower, row.upper);
}

bool isClipGeometryAvailable(const StudioProject& project, const TimelineClip* selected) {
    return editsVideo(project.workspace) && selected && project.mediaRole(*selected) == TimelineMediaRole::video;
}

void resetClipGeometry(TimelineClip& clip) {
    clip.opacity = 1;
    clip.scale = 1;
    clip.x = 0;
    clip.y = 0;
    // Keyframes carry their own scale and opacity, so they have to go along with the clip's
    // values.
    clip.keyframes.clear();
}

std::vector<ClipMaskRow> clipMaskRows(const TimelineClip& clip) {
    std::vector<ClipMaskRow> rows;
    if (clip.masks) {
        for (const LayerMask& mask : *clip.masks) {
            bool cuts = mask.effect == MaskEffect::visibility;
            // The row holds a copy of the mask, so changing it does not reach the clip; edits go
            // through updateClipMask.
            rows.push_back({std::string(cuts ? "영상 자르기" : "부분 보정") + " · " + mask.name,
                            cuts ? "영상 전체를 가리는 마스크입니다. 블러 효과의 적용 영역을 제한하지 않습니다."
                                 : "마스크 안의 색상과 밝기를 보정합니다.",
                            mask, std::nullopt});
        }
    }
    if (clip.colorGraph) {
        for (const VideoColorNode& node : clip.colorGraph->nodes)
            if (node.mask) rows.push_back({node.name + " · " + node.mask->name, "노드 부분 보정 마스크", *node.mask, node.id});
    }
    return rows;
}

void updateClipMask(TimelineClip& clip, const Uuid& maskID, const std::optional<Uuid>& nodeID, bool remove,
                    std::optional<bool> isEnabled) {
    if (!nodeID) {
        if (!clip.masks) return;
        auto index = firstIndexOf(*clip.masks, maskID);
        if (!index) return;
        // Removal takes precedence over a given switch state; with neither, the mask stays as it
        // is.
        if (remove) {
            clip.masks->erase(clip.masks->begin() + static_cast<std::ptrdiff_t>(*index));
        } else if (isEnabled && (*clip.masks)[*index].isEnabled != *isEnabled) {
            clip.masks->mutableAt(*index).isEnabled = *isEnabled;
        }
        return;
    }
    if (!clip.colorGraph) return;
    auto node = std::find_if(clip.colorGraph->nodes.begin(), clip.colorGraph->nodes.end(),
                             [&](const VideoColorNode& n) { return n.id == *nodeID; });
    // The node may carry another mask by now, so the mask id is compared as well before anything
    // is changed.
    if (node == clip.colorGraph->nodes.end() || !node->mask || node->mask->id != maskID) return;
    if (remove) node->mask.reset();
    else if (isEnabled) node->mask->isEnabled = *isEnabled;
}

std::string_view trackingTitle(LayerTrackingMode mode) {
    // Any mode other than screen gets the position title.
    return mode == LayerTrackingMode::screen ? "화면 추적" : "위치 추적";
}

}  // namespace kavri
