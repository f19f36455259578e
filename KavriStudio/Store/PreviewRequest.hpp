#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Color/ColorAdjustmentTarget.hpp"
#include "ImageEngine/FrequencyRetouchEngine.hpp"
#include "ImageEngine/PhotoHistogramEngine.hpp"
#include "Model/ProjectColorSettings.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

enum class ColorPreviewPurpose { point, range, maskRange };

// The colour point or range being sampled or previewed on a layer.
struct ColorPreviewRequest {
    Uuid projectID;
    Uuid layerID;
    ColorPreviewPurpose purpose = ColorPreviewPurpose::point;
    ColorAdjustmentTarget target{}; // point and range: the settings whose grading the picture precedes
    std::optional<Uuid> pointID{};  // range: the point colour whose selection is shown
    friend bool operator==(const ColorPreviewRequest&, const ColorPreviewRequest&) = default;
};

// Everything a photo preview depends on besides the project content; a change makes scope
// frames of the previous picture stale.
struct PhotoPreviewContext {
    Uuid session;
    Uuid projectID;
    Workspace workspace = Workspace::image;
    std::optional<Uuid> layerID;
    bool original = false;
    std::optional<Uuid> overlayID;
    std::optional<ColorPreviewRequest> colorRequest;
    std::optional<ProjectColorSettings> colorSettings;
    bool cropping = false;
    std::optional<FrequencyPreviewRequest> frequencyPreview;
    bool actualPixels = false;
    friend bool operator==(const PhotoPreviewContext&, const PhotoPreviewContext&) = default;
};

// One job for the photo preview renderer.
struct PhotoPreviewRequest {
    StudioProject project;  // the renderable project of the refresh
    PhotoPreviewContext context;
    int revision = 0;
    double requestedAt = 0;  // monotonic seconds
    bool original = false;
    std::optional<Uuid> overlayID;
    std::optional<ColorPreviewRequest> colorRequest;
    int maxDimension = 0;  // longest side in pixels
    bool interactive = false;
    bool liquifyActive = false;
    bool wantsScopes = false;
    bool wantsHistogram = false;
};

// The signal the scopes read a picture in.
enum class ScopeSignal { rec709, rec2020, hlg2020, pq2020 };
// In the timeline workspaces the project's video colour mode (none: Rec. 709); photos always Rec. 709.
ScopeSignal scopeSignalForProject(const StudioProject& project);

// What a timeline preview shows besides the project content.
struct VideoPreviewContext {
    Uuid session;
    Uuid projectID;
    Workspace workspace = Workspace::video;
    bool original = false;
    std::optional<ProjectColorSettings> colorSettings;
    friend bool operator==(const VideoPreviewContext&, const VideoPreviewContext&) = default;
};

// One job for the video preview scheduler. The player layout of the project is built by the
// scheduler from `project`.
struct VideoPreviewRequest {
    StudioProject project;
    VideoPreviewContext context;
    int revision = 0;
};

}  // namespace kavri
