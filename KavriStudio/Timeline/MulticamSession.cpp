/*
 * Finds the stretch of clock time that the angles and the fixed audio share, cuts it into whole
 * frames, and keeps, edits and exports a list of angle switches on that grid. The arithmetic rests
 * on commonStart() and frameCount(): a cut is a frame number counted from the common start, and a
 * source position is common start plus the source's offset plus session time. The two calls that
 * change the cuts validate first, rebuild the list from effectiveCuts(), drop repeats and validate
 * again. Placement and preview leave the session as it is and return new clips or a new project.
 */
#include "Timeline/MulticamSession.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Model/ProjectValidation.hpp"
#include "Timeline/LinkedClips.hpp"

namespace kavri {

namespace {

// In frames, added before floor() so a product a hair under a whole frame still counts as that
// frame: 0.29 s at 100 fps computes as 28.999999999999996 and would otherwise land on frame 28.
constexpr double kFrameSlack = 0.000001;
// In seconds, unlike kFrameSlack: how far an upper bound may pass the asset's duration through
// rounding.
constexpr double kUpperSlack = 0.00001;
constexpr double kOverlapSlack = 0.000001;
constexpr double kMostPlacementEnd = 172800;  // 48 hours
// A quarter of the preview canvas each way (960 / 4 and 540 / 4), so these must change together
// with kPreviewWidth and kPreviewHeight.
constexpr double kPreviewOffsetX = 240;
constexpr double kPreviewOffsetY = 135;

// Lets duration() and angleID() run on a session that was never validated: frame rate 0 gives 0
// frames, and 0 / 1 is 0 seconds rather than NaN.
double frameRateDivisor(std::int64_t frameRate) { return static_cast<double>(std::max<std::int64_t>(frameRate, 1)); }

void failSession() { throw StudioError(kMulticamSessionMessage); }

bool validAngleTiming(const MulticamAngle& angle) {
    // The finite test is needed because a NaN offset compares false with the limit and would pass.
    if (!std::isfinite(angle.offset) || std::abs(angle.offset) > MulticamSession::kMostOffset) return false;
    if (!std::isfinite(angle.lower) || !std::isfinite(angle.upper)) return false;
    return angle.lower < angle.upper && angle.lower >= 0 && angle.upper <= angle.asset.duration + kUpperSlack;
}

// Keeps a cut only when it changes the angle shown.
std::vector<MulticamCut> withoutRepeats(const std::vector<MulticamCut>& cuts) {
    std::vector<MulticamCut> kept;
    // Of a run on one angle the earliest cut survives, so the list must be sorted: A at 0, B at
    // 30, B at 60, A at 90 becomes A at 0, B at 30, A at 90.
    for (const MulticamCut& cut : cuts)
        if (kept.empty() || kept.back().angleID != cut.angleID) kept.push_back(cut);
    return kept;
}

// The pointer leads into `angles` and holds only until that vector changes; null means that no
// angle has the identifier.
const MulticamAngle* angleWithID(const std::vector<MulticamAngle>& angles, const Uuid& id) {
    for (const MulticamAngle& angle : angles)
        if (angle.id() == id) return &angle;
    return nullptr;
}

// A clip made here: everything optional absent, default adjustments, no keyframes.
TimelineClip plainClip(const MediaAsset& asset, std::int64_t track, TimelineMediaRole role) {
    TimelineClip clip;
    clip.id = Uuid::random();
    clip.assetID = asset.id;
    clip.name = asset.name;
    clip.track = track;
    clip.mediaRole = role;
    return clip;
}

bool trackIsFree(const StudioProject& project, TimelineMediaRole role, std::int64_t track, double start, double length) {
    for (const TimelineClip& clip : project.clips) {
        if (clip.track != track || project.mediaRole(clip) != role) continue;
        // Clips that merely touch do not collide: with one at 0–2 s, a start of 2 s passes because
        // 2 is not above 2.000001.
        if (clip.start + clip.duration > start + kOverlapSlack && clip.start < start + length - kOverlapSlack) return false;
    }
    return true;
}

}  // namespace

double MulticamSession::commonStart() const {
    // Source time s lies at clock time s - offset, and the latest start wins because every source
    // must already be running. An angle with lower 1 and offset -2 starts at 3.
    double start = audio.lower - audio.offset;
    for (const MulticamAngle& angle : angles) start = std::max(start, angle.lower - angle.offset);
    return start;
}

double MulticamSession::commonEnd() const {
    // The earliest end wins. It can fall before commonStart() when the sources do not overlap,
    // which frameCount() turns into 0.
    double end = audio.upper - audio.offset;
    for (const MulticamAngle& angle : angles) end = std::min(end, angle.upper - angle.offset);
    return end;
}

std::int64_t MulticamSession::frameCount() const {
    const double frames = std::floor((commonEnd() - commonStart()) * static_cast<double>(frameRate) + kFrameSlack);
    // Tested before the cast, since converting a NaN or out-of-range double to an integer is
    // undefined. A session that is too long gives 0, not a shortened count, and validate() rejects
    // it.
    if (!std::isfinite(frames) || frames <= 0 || frames > static_cast<double>(kMostFrames)) return 0;
    return static_cast<std::int64_t>(frames);
}

// Whole frames only, so this can be shorter than commonEnd() - commonStart(): 10.02 s at 30 fps is
// 300.6 frames, hence 300 frames and 10 s.
double MulticamSession::duration() const { return static_cast<double>(frameCount()) / frameRateDivisor(frameRate); }

void MulticamSession::validate() const {
    if (angles.size() < 2 || angles.size() > 4) failSession();
    // Cuts name their angle by asset identifier, so two angles on one asset could not be told
    // apart. The audio is not in this set and may share an asset with an angle.
    std::unordered_set<Uuid> ids;
    for (const MulticamAngle& angle : angles)
        if (!ids.insert(angle.id()).second) failSession();
    if (frameRate < 1 || frameRate > 120) failSession();
    for (const MulticamAngle& angle : angles)
        if (angle.asset.kind != MediaKind::video) failSession();
    if (audio.asset.kind != MediaKind::audio && audio.asset.kind != MediaKind::video) failSession();
    if (!validAngleTiming(audio)) failSession();
    for (const MulticamAngle& angle : angles)
        if (!validAngleTiming(angle)) failSession();
    const std::int64_t frames = frameCount();
    // The frame rate was checked above, so the division is defined. Below 120 fps the limit in
    // seconds is the tighter one: at 30 fps it allows 54,000 frames, far under kMostFrames.
    if (frames < 1 || static_cast<double>(frames) / static_cast<double>(frameRate) > kMostSeconds) failSession();

    if (cuts.size() > kMostCuts) throw StudioError(kMulticamCutsMessage);
    for (const MulticamCut& cut : cuts)
        if (cut.frame < 0 || cut.frame >= frames) throw StudioError(kMulticamCutsMessage);
    for (const MulticamCut& cut : cuts)
        if (!angleWithID(angles, cut.angleID)) throw StudioError(kMulticamCutsMessage);
    // Equal frames fail too; timelineClips() relies on this to give each clip a length above zero.
    for (std::size_t i = 1; i < cuts.size(); ++i)
        if (cuts[i].frame <= cuts[i - 1].frame) throw StudioError(kMulticamCutsMessage);
}

std::vector<MulticamCut> MulticamSession::effectiveCuts() const {
    if (angles.empty()) return {};
    if (!cuts.empty() && cuts.front().frame == 0) return cuts;
    // With angles A and B and a single cut to B at 30, the result is A at 0, B at 30.
    std::vector<MulticamCut> result{{0, angles.front().id()}};
    result.insert(result.end(), cuts.begin(), cuts.end());
    return result;
}

std::optional<Uuid> MulticamSession::angleID(double time) const {
    const std::int64_t frames = frameCount();
    // Zero frames must leave here, or the clamp below would get an upper bound of -1, under its
    // lower bound.
    if (!std::isfinite(time) || frames == 0) return std::nullopt;
    const double clamped = std::clamp(time, 0.0, static_cast<double>(frames) / frameRateDivisor(frameRate));
    // The end of the session is one frame past the last, so it is pulled back: with 300 frames at
    // 30 fps, time 12 becomes 10 s, then frame 300, then 299.
    const auto frame = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor(clamped * static_cast<double>(frameRate) + kFrameSlack)), 0, frames - 1);
    const std::vector<MulticamCut> played = effectiveCuts();
    // Searched from the back, so the first hit is the latest cut at or before the frame.
    for (auto cut = played.rbegin(); cut != played.rend(); ++cut)
        if (cut->frame <= frame) return cut->angleID;
    return std::nullopt;
}

void MulticamSession::insertCut(const Uuid& angleID, double time) {
    validate();
    const std::int64_t frames = frameCount();
    if (!std::isfinite(time) || time < 0 || time >= static_cast<double>(frames) / frameRateDivisor(frameRate)) return;
    if (!angleWithID(angles, angleID)) return;
    // kFrameSlack can lift a time just short of the end to `frames`, which is no valid cut
    // position; min() brings it back to the last frame.
    const auto frame =
        std::min(static_cast<std::int64_t>(std::floor(time * static_cast<double>(frameRate) + kFrameSlack)), frames - 1);
    // Starting from the played list makes the opening angle an explicit cut, so it takes part in
    // the repeat removal below.
    std::vector<MulticamCut> list = effectiveCuts();
    // One cut per frame: the new one replaces what was there.
    std::erase_if(list, [frame](const MulticamCut& cut) { return cut.frame == frame; });
    list.push_back({frame, angleID});
    std::stable_sort(list.begin(), list.end(), [](const MulticamCut& a, const MulticamCut& b) { return a.frame < b.frame; });
    // With A at 0 and B at 60, inserting B at 30 leaves A at 0, B at 30; inserting A at 60 leaves
    // only A at 0.
    cuts = withoutRepeats(list);
    validate();
}

void MulticamSession::carryOverCuts(const MulticamSession& previous) {
    validate();
    previous.validate();
    const std::int64_t frames = frameCount();
    std::vector<MulticamCut> collected;
    // The played list carries the earlier opening angle along as a cut, so it still opens even if
    // the angles are now in another order.
    for (const MulticamCut& cut : previous.effectiveCuts()) {
        // Positions are kept in session time, each session counting from its own common start:
        // frame 45 at 30 fps is 1.5 s and becomes frame 36 at 24 fps.
        const double rescaled =
            std::round(static_cast<double>(cut.frame) / static_cast<double>(previous.frameRate) * static_cast<double>(frameRate));
        if (!(rescaled < static_cast<double>(frames)) || !angleWithID(angles, cut.angleID))
            throw StudioError(kMulticamCarryOverMessage);
        const auto frame = static_cast<std::int64_t>(rescaled);
        // A coarser grid can merge neighbours: frames 3 and 4 at 120 fps both round to frame 1 at
        // 30 fps.
        if (!collected.empty() && collected.back().frame == frame) collected.pop_back();  // the later cut wins
        collected.push_back({frame, cut.angleID});
    }
    // Assigned only after the loop, so a cut that does not fit throws with the old list still in
    // place.
    cuts = withoutRepeats(collected);
    validate();
}

std::vector<TimelineClip> MulticamSession::timelineClips(const StudioProject& project, std::int64_t videoTrack,
                                                         std::int64_t audioTrack,
                                                         const std::map<Uuid, MulticamFileSignature>& signatures,
                                                         double insertionTime) const {
    validate();
    if (!editsVideo(project.workspace) || project.frameRate != frameRate || !std::isfinite(insertionTime) ||
        insertionTime < 0)
        throw StudioError(kMulticamPlacementStaleMessage);
    const double rate = frameRateDivisor(frameRate);
    const std::int64_t frames = frameCount();
    if (!(insertionTime + static_cast<double>(frames) / rate <= kMostPlacementEnd))
        throw StudioError(kMulticamPlacementStaleMessage);
    // Compares the whole asset with the copy taken when the angle was made; a removed asset counts
    // as changed.
    const auto stillHeld = [&project](const MulticamAngle& angle) {
        const MediaAsset* asset = project.asset(angle.id());
        return asset && *asset == angle.asset;
    };
    if (!stillHeld(audio)) throw StudioError(kMulticamPlacementStaleMessage);
    for (const MulticamAngle& angle : angles)
        if (!stillHeld(angle)) throw StudioError(kMulticamPlacementStaleMessage);

    if (videoTrack < 0 || videoTrack > 15) throw StudioError(kMulticamPlacementTracksMessage);
    // Snaps to the nearest frame: 1.01 s at 30 fps is 30.3 frames, so the edit starts at 1 s.
    const double t0 = std::round(insertionTime * static_cast<double>(frameRate)) / rate;
    const double length = static_cast<double>(frames) / rate;
    if (!std::isfinite(t0) || t0 < 0 || !(length > 0) || !std::isfinite(length) || !std::isfinite(t0 + length))
        throw StudioError(kMulticamPlacementTracksMessage);
    if (!trackIsFree(project, TimelineMediaRole::video, videoTrack, t0, length))
        throw StudioError(kMulticamPlacementTracksMessage);
    if (audioTrack < 0 || audioTrack > 15 || !trackIsFree(project, TimelineMediaRole::audio, audioTrack, t0, length))
        throw StudioError(kMulticamPlacementTracksMessage);

    // Built once and copied into each video clip, so all clips of one placement share a session
    // identifier.
    MulticamClipReference reference;
    reference.sessionID = Uuid::random();
    for (const MulticamAngle& angle : angles) {
        // Filled by position, so the order must follow the members of MulticamReferenceAngle.
        MulticamReferenceAngle stored{angle.id(),         angle.offset,       angle.lower,
                                      angle.upper,        angle.asset.duration, angle.asset.width,
                                      angle.asset.height, std::nullopt};
        if (const auto signature = signatures.find(angle.id()); signature != signatures.end())
            stored.fileSignature = signature->second;
        reference.angles.push_back(stored);
    }
    reference.effectTimeOffset = 0;

    std::vector<TimelineClip> clips;
    const std::vector<MulticamCut> played = effectiveCuts();
    const double start = commonStart();
    for (std::size_t i = 0; i < played.size(); ++i) {
        // Never null: validate() matched each cut to an angle, and effectiveCuts() adds none but
        // the first angle.
        const MulticamAngle& angle = *angleWithID(angles, played[i].angleID);
        const double from = static_cast<double>(played[i].frame) / rate;
        const double to = static_cast<double>(i + 1 < played.size() ? played[i + 1].frame : frames) / rate;
        TimelineClip clip = plainClip(angle.asset, videoTrack, TimelineMediaRole::video);
        clip.start = t0 + from;
        // With common start 3, offset -2 and a cut at frame 60 of 30 fps, the clip begins at
        // source second 3 - 2 + 2 = 3 and sits 2 s after t0.
        clip.sourceIn = start + angle.offset + from;
        clip.duration = to - from;
        clip.multicam = reference;
        clips.push_back(std::move(clip));
    }
    TimelineClip sound = plainClip(audio.asset, audioTrack, TimelineMediaRole::audio);
    sound.start = t0;
    sound.sourceIn = start + audio.offset;
    sound.duration = length;
    clips.push_back(std::move(sound));

    // The range check runs on a copy that holds the project's clips and the new ones together;
    // adding them to the project is left to the caller.
    CowList<TimelineClip> combined = project.clips;
    for (const TimelineClip& clip : clips) combined.push_back(clip);
    validateLinkedSourceRanges(project, combined);
    return clips;
}

TimelineClip MulticamSession::previewClip(const MulticamAngle& angle, std::size_t index) const {
    // The index doubles as the track, so angles that play at the same time never share one.
    TimelineClip clip = plainClip(angle.asset, static_cast<std::int64_t>(index), TimelineMediaRole::video);
    clip.start = 0;
    clip.sourceIn = commonStart() + angle.offset;
    clip.duration = duration();
    clip.scale = 0.5;
    // Even indexes go left and the first two go on top: index 2 gets (-240, 135), the bottom left.
    clip.x = index % 2 == 0 ? -kPreviewOffsetX : kPreviewOffsetX;
    clip.y = index < 2 ? -kPreviewOffsetY : kPreviewOffsetY;
    return clip;
}

StudioProject MulticamSession::previewProject(const StudioProject& project) const {
    validate();
    StudioProject preview;
    preview.schemaVersion = 1;
    preview.colorSettings = project.colorSettings;
    preview.id = Uuid::random();
    preview.name = "새 프로젝트";
    preview.workspace = Workspace::video;
    preview.assets = project.assets;
    preview.canvasWidth = kPreviewWidth;
    preview.canvasHeight = kPreviewHeight;
    preview.frameRate = frameRate;
    preview.modified = Date::now();
    for (std::size_t i = 0; i < angles.size(); ++i) preview.clips.push_back(previewClip(angles[i], i));
    TimelineClip sound = plainClip(audio.asset, 0, TimelineMediaRole::audio);
    sound.sourceIn = commonStart() + audio.offset;
    sound.duration = duration();
    preview.clips.push_back(std::move(sound));
    // Qualified because the member validate() hides the namespace function of that name.
    kavri::validate(preview);
    return preview;
}

}  // namespace kavri
