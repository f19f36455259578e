/*
 * Answers questions about a project by scanning its lists, and carries the project to and from
 * JSON. One template writes both the tree and the printed text, and another reads both the tree
 * and the in-place view, so the two routes in each direction cannot drift apart. A new stored
 * field needs a line in both templates, or it is lost between saving and loading.
 */
#include "Model/StudioProject.hpp"

#include "Platform/Foundation/JsonPrinter.hpp"
#include "Platform/Foundation/JsonView.hpp"

#include <algorithm>
#include <unordered_map>

namespace kavri {

// The codings read in place of the parts read here (defined beside their records).
void from_json(const JsonView& j, MediaAsset& v);
void from_json(const JsonView& j, StudioProject& v);
void from_json(const JsonView& j, TimelineClip& v);

const MediaAsset* StudioProject::asset(const Uuid& assetID) const {
    auto it = std::find_if(assets.begin(), assets.end(), [&](const MediaAsset& a) { return a.id == assetID; });
    return it == assets.end() ? nullptr : &*it;
}

// Clips may overlap or leave gaps, so the latest end counts, not the sum: clips at 0 for 5 s and
// at 3 for 4 s give 7.
double StudioProject::timelineDuration() const {
    double end = 0;
    for (const TimelineClip& clip : clips) end = std::max(end, clip.start + clip.duration);
    return end;
}

// Role and index must both match, since video track 1 and audio track 1 are different tracks.
bool StudioProject::isTrackEnabled(TimelineMediaRole role, std::int64_t trackIndex) const {
    if (!trackStates) return true;
    auto it = std::find_if(trackStates->begin(), trackStates->end(), [&](const TimelineTrackState& s) {
        return s.kind == role && s.index == trackIndex;
    });
    return it == trackStates->end() || it->isEnabled;
}

// The asset list is scanned only when the clip has no role of its own. A still image gives video.
TimelineMediaRole StudioProject::mediaRole(const TimelineClip& clip) const {
    if (clip.mediaRole) return *clip.mediaRole;
    const MediaAsset* media = asset(clip.assetID);
    return media && media->kind == MediaKind::audio ? TimelineMediaRole::audio : TimelineMediaRole::video;
}

std::vector<const ImageLayer*> StudioProject::photoAdjustmentTargets() const {
    // Built once, so each layer costs a hash lookup instead of a scan of the assets. Unsuitable
    // assets are entered as null rather than left out: if an audio asset and a later picture share
    // an id, the null entry keeps the picture from being taken, because emplace never overwrites.
    std::unordered_map<Uuid, const MediaAsset*> pictures;
    for (const MediaAsset& a : assets)
        if ((a.kind == MediaKind::image || a.kind == MediaKind::raw) &&
            (!a.purpose || *a.purpose == MediaAssetPurpose::media))
            pictures.emplace(a.id, &a);  // the first asset with an id wins, as in asset()
        else
            pictures.emplace(a.id, nullptr);
    std::vector<const ImageLayer*> targets;
    for (const ImageLayer& layer : layers) {
        // An id that is not found means a missing asset; a null entry means one that is present
        // but unsuitable.
        auto it = pictures.find(layer.assetID);
        if (!layer.textRecipe && it != pictures.end() && it->second) targets.push_back(&layer);
    }
    return targets;
}

// Each record written through one template, into nlohmann-json's tree and the printed document alike.
template <class J>
void writeStudioProject(J& j, const StudioProject& v) {
    // These keys are the file format and must match the ones in readStudioProject exactly.
    json::put(j, "schemaVersion", v.schemaVersion);
    json::put(j, "colorSettings", v.colorSettings);
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "workspace", v.workspace);
    json::put(j, "assets", v.assets);
    json::put(j, "mediaBins", v.mediaBins);
    json::put(j, "layers", v.layers);
    json::put(j, "clips", v.clips);
    json::put(j, "trackStates", v.trackStates);
    json::put(j, "canvasWidth", v.canvasWidth);
    json::put(j, "canvasHeight", v.canvasHeight);
    json::put(j, "imageCanvas", v.imageCanvas);
    json::put(j, "carousel", v.carousel);
    json::put(j, "frameRate", v.frameRate);
    json::put(j, "modified", v.modified);
}

void to_json(Json& j, const StudioProject& v) {
    j = Json::object();
    writeStudioProject(j, v);
}
void print_json(JsonPrinter& j, const StudioProject& v) { writeStudioProject(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readStudioProject(const J& j, StudioProject& v) {
    // Values are taken as they stand, with no range checks; those belong to validate, which runs
    // after reading. Fields are filled one by one, so an exception midway leaves `v` partly
    // overwritten.
    json::requireObject(j);
    v.schemaVersion = json::required<std::int64_t>(j, "schemaVersion");
    v.colorSettings = json::optional<ProjectColorSettings>(j, "colorSettings");
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<Text>(j, "name");
    v.workspace = json::required<Workspace>(j, "workspace");
    // Required even when empty: a new project still stores its asset, layer and clip lists, while
    // absent folders or track states have a meaning of their own.
    v.assets = json::required<CowList<MediaAsset>>(j, "assets");
    v.mediaBins = json::optional<CowList<MediaBin>>(j, "mediaBins");
    v.layers = json::required<CowList<ImageLayer>>(j, "layers");
    v.clips = json::required<CowList<TimelineClip>>(j, "clips");
    v.trackStates = json::optional<CowList<TimelineTrackState>>(j, "trackStates");
    v.canvasWidth = json::required<std::int64_t>(j, "canvasWidth");
    v.canvasHeight = json::required<std::int64_t>(j, "canvasHeight");
    v.imageCanvas = json::optional<ImageCanvas>(j, "imageCanvas");
    v.carousel = json::optional<CarouselDocument>(j, "carousel");
    v.frameRate = json::required<std::int64_t>(j, "frameRate");
    v.modified = json::required<Date>(j, "modified");
}

void from_json(const Json& j, StudioProject& v) { readStudioProject(j, v); }
void from_json(const JsonView& j, StudioProject& v) { readStudioProject(j, v); }

}  // namespace kavri
