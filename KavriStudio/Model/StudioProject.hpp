#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Carousel/CarouselDocument.hpp"
#include "Model/CowList.hpp"
#include "Model/ImageCanvas.hpp"
#include "Model/ImageLayer.hpp"
#include "Model/MediaAsset.hpp"
#include "Model/MediaBin.hpp"
#include "Model/ProjectColorSettings.hpp"
#include "Model/TimelineClip.hpp"
#include "Model/TimelineTrackState.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The whole project as one value. Its integers are 64-bit, as every integer a document carries,
// so an out-of-range value reaches validation whole. Its large lists are copy-on-write, so a copy (an undo snapshot,
// a render job) shares every element until one of them changes.
struct StudioProject {
    std::int64_t schemaVersion = 1;
    std::optional<ProjectColorSettings> colorSettings;  // absent reads as the default settings
    Uuid id = Uuid::random();
    Text name = "새 프로젝트";
    Workspace workspace = Workspace::image;
    CowList<MediaAsset> assets;
    std::optional<CowList<MediaBin>> mediaBins;  // absent: no folders
    CowList<ImageLayer> layers;
    CowList<TimelineClip> clips;
    std::optional<CowList<TimelineTrackState>> trackStates;  // absent: every track plays
    std::int64_t canvasWidth = 1920;   // pixels of the sequence frame
    std::int64_t canvasHeight = 1080;
    std::optional<ImageCanvas> imageCanvas;  // set by the first photo of a project without layers
    std::optional<CarouselDocument> carousel;
    std::int64_t frameRate = 30;  // frames per second
    Date modified = Date::now();

    // The first asset in list order with this identifier; null when none has it. The pointer
    // stays valid until the asset list changes.
    const MediaAsset* asset(const Uuid& assetID) const;
    // End of the last-ending clip in seconds (every clip counts), 0 without clips.
    double timelineDuration() const;
    // A track plays unless the first state stored for it says otherwise.
    bool isTrackEnabled(TimelineMediaRole role, std::int64_t trackIndex) const;
    // The clip's own role, else audio for an audio asset, else video (also when the asset is missing).
    TimelineMediaRole mediaRole(const TimelineClip& clip) const;
    // The layers photo adjustments can be copied from, pasted onto or reset, in layer order: image
    // layers without a text recipe whose asset is in the project, a picture (image or RAW) and
    // imported media. The pointers stay valid until the layer list changes.
    std::vector<const ImageLayer*> photoAdjustmentTargets() const;

    friend bool operator==(const StudioProject&, const StudioProject&) = default;
};

void to_json(Json& j, const StudioProject& v);
void print_json(JsonPrinter& j, const StudioProject& v);
void from_json(const Json& j, StudioProject& v);

}  // namespace kavri
