/*
 * Changes the speed of a whole link group by scaling everything timed inside its clips with one
 * factor. The group is first checked for matching speed, start and duration, then a copy of the
 * clip list is edited and its source ranges are validated. A throw at any point drops that copy.
 */
#include "Timeline/ClipSpeed.hpp"

#include <cmath>
#include <unordered_set>

#include "Timeline/LinkedClips.hpp"

namespace kavri {
namespace {

constexpr double kMatchTolerance = 1e-6;

double speedOf(const TimelineClip& clip) { return clip.playbackRate.value_or(1); }

}  // namespace

bool supportsSpeedChange(const TimelineClip& clip, const StudioProject& project) {
    if (clip.isAdjustmentLayer.value_or(false) || clip.caption) return false;
    const MediaAsset* asset = project.asset(clip.assetID);
    return asset && (asset->kind == MediaKind::video || asset->kind == MediaKind::audio);
}

CowList<TimelineClip> clipsChangingSpeed(const StudioProject& project, const Uuid& clipID, double speed,
                                         bool preservesAudioPitch) {
    if (!std::isfinite(speed) || speed < 0.1 || speed > 10 || project.clips.empty())
        throw StudioError(kClipSpeedRangeMessage);
    const std::vector<TimelineClip> group = linkedGroup(project, clipID);
    // Points into group, so that vector must stay unmodified while target is in use. It remains
    // null when the ID matches no member.
    const TimelineClip* target = nullptr;
    for (const TimelineClip& m : group)
        if (m.id == clipID) target = &m;
    if (!target || !supportsSpeedChange(*target, project)) throw StudioError(kClipSpeedRangeMessage);
    for (const TimelineClip& m : group) {
        if (!supportsSpeedChange(m, project) || std::abs(speedOf(m) - speedOf(*target)) >= kMatchTolerance ||
            std::abs(m.start - target->start) >= kMatchTolerance ||
            std::abs(m.duration - target->duration) >= kMatchTolerance)
            throw StudioError(kLinkedSpeedMismatchMessage);
    }

    // Duration times speed is the source consumed, and k keeps it constant: going from 1 to 2
    // gives k = 0.5, so 10 s become 5 s and still cover 10 s of source.
    const double k = speedOf(*target) / speed;
    // A frame rate of 0 or less counts as 1, which avoids dividing by zero.
    const double oneFrame = 1.0 / static_cast<double>(std::max<std::int64_t>(project.frameRate, 1));
    std::unordered_set<Uuid> members;
    for (const TimelineClip& m : group) members.insert(m.id);
    CowList<TimelineClip> clips = project.clips;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (!members.count(clips[i].id)) continue;
        TimelineClip& c = clips.mutableAt(i);
        // Normal speed and kept pitch are stored as unset, matching speedOf, which reads an unset
        // rate as 1.
        c.playbackRate = speed == 1 ? std::nullopt : std::optional<double>(speed);
        c.preservesAudioPitch = preservesAudioPitch ? std::nullopt : std::optional<bool>(false);
        c.duration *= k;
        c.fadeIn *= k;
        c.fadeOut *= k;
        if (c.audioAutomation) c.audioAutomation = c.audioAutomation->scalingTime(k);
        for (MotionKeyframe& key : c.keyframes) key.time *= k;
        if (c.quickMotion) c.quickMotion = c.quickMotion->scaled(k);
        // At 30 fps a 0.1 s clip sped up from 1 to 10 would last 0.01 s, less than a frame, and is
        // refused.
        if (c.duration < oneFrame - kMatchTolerance) throw StudioError(kMinimumOneFrameMessage);
    }
    validateLinkedSourceRanges(project, clips);
    return clips;
}

}  // namespace kavri
