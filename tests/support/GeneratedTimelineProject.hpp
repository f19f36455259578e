#pragma once
// A generated timeline project at the size users have: 2,000 clips by default over 20 sources,
// each clip with keyframes, a mask, effects and colour settings (about 21.5 MB of JSON). Shared by
// the project benchmarks and the tests that read and write such documents.

#include <string>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri::testing {

inline LayerMask generatedMask(int seed) {
    MaskComponent brush;
    brush.tool = MaskTool::brush;
    for (int i = 0; i < 24; ++i) brush.points.push_back({0.3 + 0.01 * i, 0.4 + 0.005 * ((i + seed) % 7)});
    MaskComponent radial;
    radial.tool = MaskTool::radial;
    radial.points = {{0.5, 0.5}, {0.7, 0.7}};
    LayerMask mask;
    mask.components = {brush, radial};
    mask.feather = 0.1;
    mask.adjustments.exposure = 0.3;
    return mask;
}

inline TimelineClip generatedClip(const Uuid& assetID, int i) {
    TimelineClip clip;
    clip.assetID = assetID;
    clip.name = "클립 " + std::to_string(i);
    clip.track = i % 4;
    clip.start = i * 2.0;
    clip.duration = 2;
    for (int k = 0; k < 6; ++k) {
        MotionKeyframe key;
        key.time = k * 0.4;
        key.x = 10.0 * k;
        key.y = -5.0 * k;
        key.scale = 1 + 0.1 * k;
        key.outgoingCurve = MotionTimingCurve{0.42, 0, 0.58, 1};
        clip.keyframes.push_back(key);
    }
    clip.masks = std::vector<LayerMask>{generatedMask(i)};
    clip.effects = std::vector<EditorEffect>{EditorEffect(EffectKind::gaussianBlur), EditorEffect(EffectKind::chromaKey),
                                             EditorEffect(EffectKind::filmGrain)};
    clip.adjustments.advancedColor = AdvancedColorSettings{};
    return clip;
}

inline StudioProject generatedTimelineProject(int clipCount = 2000) {
    StudioProject p;
    p.workspace = Workspace::video;
    for (int a = 0; a < 20; ++a) {
        MediaAsset asset;
        asset.name = "소스 " + std::to_string(a);
        asset.path = "/media/source-" + std::to_string(a) + ".mov";
        asset.kind = MediaKind::video;
        asset.width = 3840;
        asset.height = 2160;
        asset.duration = 120;
        p.assets.push_back(asset);
    }
    for (int i = 0; i < clipCount; ++i) p.clips.push_back(generatedClip(p.assets[i % 20].id, i));
    return p;
}

}  // namespace kavri::testing
