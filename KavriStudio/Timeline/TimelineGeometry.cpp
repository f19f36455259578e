/*
 * Lays out a project's lanes and clips in pixels and turns positions back into lanes, clips, edges
 * and times. make() fixes the lane list, clip roles, scale and frame rate that the later lookups
 * read, so a changed project needs a new geometry. A lane's position in the list is its row, and
 * clip hit tests use the same boxes that clipFrame() returns.
 */
#include "Timeline/TimelineGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {
namespace {

constexpr double kFirstRowY = 44;
// Rows are 44 high with 4 pixels between them: the first covers y 44 to 88 and the second starts
// at 92. Insets of 4 above and below the 36-pixel box fill a row.
constexpr double kRowPitch = 48;
constexpr double kRowHeight = 44;
constexpr double kBoxInset = 4;
constexpr double kBoxHeight = 36;

}  // namespace

std::string TimelineLane::label() const {
    return std::string(role == TimelineMediaRole::video ? "V" : "A") + std::to_string(track + 1);
}

TimelineGeometry TimelineGeometry::make(const StudioProject& project, double zoom) {
    TimelineGeometry g;
    std::int64_t highestVideo = 0;
    std::int64_t highestAudio = 0;
    for (const TimelineClip& c : project.clips) {
        const TimelineMediaRole role = project.mediaRole(c);
        g.clipRoles[c.id] = role;
        std::int64_t& highest = role == TimelineMediaRole::video ? highestVideo : highestAudio;
        highest = std::max(highest, c.track);
    }
    // Leaves one empty lane past the highest used track, within 2 to 16 lanes: highest track 3
    // gives lanes 0 to 4.
    const int videoLanes = project.workspace == Workspace::audio ? 0 : static_cast<int>(std::clamp<std::int64_t>(highestVideo + 2, 2, 16));
    const int audioLanes = static_cast<int>(std::clamp<std::int64_t>(highestAudio + 2, 2, 16));
    // Video is listed from the highest track down and audio from the lowest up, so V1 and A1 are
    // adjacent: V2, V1, A1, A2.
    for (int t = videoLanes - 1; t >= 0; --t) g.lanes.push_back({TimelineMediaRole::video, t});
    for (int t = 0; t < audioLanes; ++t) g.lanes.push_back({TimelineMediaRole::audio, t});
    const double z = std::isfinite(zoom) ? std::clamp(zoom, 0.000001, 8.0) : 1;
    g.pixelsPerSecond = 50 * z;
    // Stays at least 1 because time() divides by it.
    g.frameRate = project.frameRate < 2 ? 1 : project.frameRate;
    const double d = project.timelineDuration();
    g.duration = std::isfinite(d) && d >= 0 ? d : 0;
    return g;
}

double TimelineGeometry::fitZoom(double duration, double width) {
    if (!std::isfinite(duration) || duration < 0 || !std::isfinite(width) || !(width > 0)) return 1;
    // Fits the duration plus 2 seconds into the width less 48 pixels: 18 seconds in 1048 pixels
    // gives 1000 / (20 * 50) = 1.
    double zoom = std::max(width - 48, 1.0) / ((std::max(duration, 1.0) + 2) * 50);
    if (!std::isfinite(zoom)) zoom = 1;
    return std::clamp(zoom, 0.000001, 8.0);
}

std::optional<TimelineLane> TimelineGeometry::lane(double y) const {
    if (!std::isfinite(y) || y < kFirstRowY) return std::nullopt;
    const double r = y - kFirstRowY;
    const double row = std::floor(r / kRowPitch);
    // The last test rejects the space between rows: y = 90 is 46 into the first row's pitch, so it
    // hits no lane.
    if (row < 0 || row >= static_cast<double>(lanes.size()) || r - kRowPitch * row >= kRowHeight) return std::nullopt;
    return lanes[static_cast<std::size_t>(row)];
}

std::optional<std::size_t> TimelineGeometry::laneIndex(TimelineMediaRole role, int track) const {
    for (std::size_t i = 0; i < lanes.size(); ++i)
        if (lanes[i].role == role && lanes[i].track == track) return i;
    return std::nullopt;
}

Rect TimelineGeometry::laneFrame(TimelineMediaRole role, int track, double width) const {
    const double index = static_cast<double>(laneIndex(role, track).value_or(static_cast<std::size_t>(std::max(track, 0))));
    return {0, kFirstRowY + kRowPitch * index, width, kRowHeight};
}

Rect TimelineGeometry::clipFrame(const TimelineClip& clip) const {
    auto known = clipRoles.find(clip.id);
    // A clip absent when make() ran has no stored role, so its own is used, or video if it has
    // none.
    const TimelineMediaRole role =
        known != clipRoles.end() ? known->second : clip.mediaRole.value_or(TimelineMediaRole::video);
    const auto index = laneIndex(role, clip.track);
    const double row = index ? static_cast<double>(*index) : static_cast<double>(clip.track);
    const double start = clip.start > 0 ? clip.start : 0;  // negative or NaN starts count as 0
    return {pixelsPerSecond * start, kFirstRowY + kRowPitch * row + kBoxInset,
            std::max(pixelsPerSecond * clip.duration, kMinimumClipWidth), kBoxHeight};
}

bool TimelineGeometry::isWidened(const TimelineClip& clip) const {
    return !(pixelsPerSecond * clip.duration >= kMinimumClipWidth);
}

const TimelineClip* TimelineGeometry::clip(double x, double y, const CowList<TimelineClip>& clips) const {
    // Widened clips are tried first because their boxes can cover part of a neighbour, which would
    // otherwise take the hit. Within a pass, the clip later in the list wins.
    for (bool widened : {true, false}) {
        for (std::size_t i = clips.size(); i-- > 0;) {
            if (widened && !isWidened(clips[i])) continue;
            const Rect box = clipFrame(clips[i]);
            if (box.x <= x && x < box.x + box.width && box.y <= y && y < box.y + box.height) return &clips[i];
        }
    }
    return nullptr;
}

std::optional<TimelineClipEdge> TimelineGeometry::edge(const TimelineClip& clip, double x) const {
    const Rect box = clipFrame(clip);
    const double dStart = std::abs(x - box.x);
    const double dEnd = std::abs(x - (box.x + box.width));
    // A box at the minimum width (a frame or two) is then mostly body: it moves when pressed where
    // it is drawn and trims from its outer points.
    const double zone = std::min({8.0, box.width / 3, (box.width - kMinimumClipBody) / 2});
    if (std::min(dStart, dEnd) > zone) return std::nullopt;
    return dStart < dEnd ? TimelineClipEdge::start : TimelineClipEdge::end;
}

double TimelineGeometry::time(double x) const {
    if (!std::isfinite(x)) return 0;
    const double frames = std::round(x / pixelsPerSecond * frameRate);
    // The small addend keeps a product that rounds just below a whole number from losing its last
    // frame.
    const double lastFrame = std::floor(duration * frameRate + 0.000001);
    return std::clamp(frames, 0.0, std::max(lastFrame, 0.0)) / frameRate;
}

double TimelineGeometry::time(double t, double dx) const {
    if (!std::isfinite(t)) return 0;
    // Rounds the moved time, not the offset, so a start off the frame grid lands on it: 1.01 plus
    // 25 pixels at 50 per second and 30 fps is 45.3 frames, giving 1.5. Unlike the overload above,
    // the result may pass the timeline's end.
    const double moved = std::isfinite(dx) ? std::round((t + dx / pixelsPerSecond) * frameRate) / frameRate : t;
    return std::max(moved, 0.0);
}

}  // namespace kavri
