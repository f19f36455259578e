/*
 * Decides which shot the effect workspace works on and lists the shots it can show. resolve tries
 * the selection first and falls back to the playhead, using stricter conditions for the playhead
 * than for a selected clip. The classification functions share one test for usable times, so later
 * arithmetic and sorting meet only finite starts and ends.
 */
#include "Timeline/EffectWorkRange.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "Timeline/LinkedClips.hpp"

namespace kavri {

namespace {

constexpr double kSlack = 0.000001;

bool hasUsableSpan(const TimelineClip& clip) {
    // The sum is tested too, since a finite start and duration can still overflow to infinity.
    return std::isfinite(clip.start) && clip.start >= 0 && std::isfinite(clip.duration) && clip.duration > 0 &&
           std::isfinite(clip.start + clip.duration);
}

bool isPictureKind(MediaKind kind) { return kind == MediaKind::image || kind == MediaKind::raw || kind == MediaKind::video; }

}  // namespace

// A shot shorter than one frame would give a time before its start, so start is used instead.
double EffectWorkRange::lastFrameStart() const { return std::max(start, end - frameDuration); }

double EffectWorkRange::time(double offset) const {
    const double t = std::isfinite(offset) ? start + offset : start;
    // For a shot at 2–5 with 0.04 s frames, an offset of 10 gives 4.96 and an offset of -1 gives
    // 2.
    return std::min(std::max(t, start), lastFrameStart());
}

double effectFrameDuration(const StudioProject& project) {
    // A rate of 25 gives 0.04 s, while 0 or 240 falls back to 1/30 s.
    if (project.frameRate >= 1 && project.frameRate <= 120) return 1.0 / static_cast<double>(project.frameRate);
    return 1.0 / 30;
}

EffectWorkRange effectWorkRange(const StudioProject& project, const TimelineClip& clip, EffectWorkRange::Source source) {
    // The clip's times are taken over unchecked; resolve passes only clips that satisfy
    // isEffectPictureShot.
    return {clip.id, source, clip.start, clip.start + clip.duration, effectFrameDuration(project)};
}

bool isEffectPictureShot(const StudioProject& project, const TimelineClip& clip) {
    if (project.mediaRole(clip) != TimelineMediaRole::video) return false;
    // A title carries a caption as well, so the title flag decides. The caption test below is the
    // exact counterpart, which means no clip passes both.
    if (clip.caption && !clip.isTitle.value_or(false)) return false;
    return hasUsableSpan(clip);
}

bool isEffectCaptionShot(const StudioProject& project, const TimelineClip& clip) {
    return project.mediaRole(clip) == TimelineMediaRole::video && clip.caption && !clip.isTitle.value_or(false) &&
           hasUsableSpan(clip);
}

bool isVisibleEffectShot(const StudioProject& project, const TimelineClip& clip) {
    // Any caption is ruled out here, titles included, so a title or an adjustment layer can be
    // reached by selection but not by the playhead.
    if (!isEffectPictureShot(project, clip) || clip.caption || clip.isAdjustmentLayer.value_or(false)) return false;
    if (!clip.isEnabled.value_or(true) || !project.isTrackEnabled(TimelineMediaRole::video, clip.track)) return false;
    const MediaAsset* asset = project.asset(clip.assetID);
    return asset && isPictureKind(asset->kind);
}

std::vector<TimelineClip> effectShots(const StudioProject& project) {
    // The ID text is made once per clip and kept beside it, so the comparisons need not build it
    // again.
    std::vector<std::pair<std::string, TimelineClip>> keyed;
    for (const TimelineClip& clip : project.clips)
        if (isEffectPictureShot(project, clip) || isEffectCaptionShot(project, clip)) keyed.emplace_back(clip.id.toString(), clip);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.second.start != b.second.start) return a.second.start < b.second.start;
        if (a.second.track != b.second.track) return a.second.track < b.second.track;
        return a.first < b.first;
    });
    std::vector<TimelineClip> shots;
    shots.reserve(keyed.size());
    for (auto& [text, clip] : keyed) shots.push_back(std::move(clip));
    return shots;
}

std::optional<EffectWorkRange> EffectWorkRange::resolve(const StudioProject& project,
                                                        const std::optional<Uuid>& selectedClipID, double playheadTime) {
    if (selectedClipID) {
        const TimelineClip* selected = nullptr;
        for (const TimelineClip& clip : project.clips)
            if (clip.id == *selectedClipID) {
                selected = &clip;
                break;
            }
        // A selected picture shot is used even when it is disabled or the playhead lies elsewhere.
        // A selected caption matches neither branch and leaves the choice to the playhead.
        if (selected && isEffectPictureShot(project, *selected)) return effectWorkRange(project, *selected, Source::selection);
        // A selected sound stands for the topmost picture linked to it.
        if (selected && project.mediaRole(*selected) == TimelineMediaRole::audio) {
            // Holds a copy because the group is a temporary list that is gone after the loop. On
            // equal tracks the first member found stays.
            std::optional<TimelineClip> best;
            for (const TimelineClip& clip : linkedGroup(project, *selectedClipID))
                if (isEffectPictureShot(project, clip) && (!best || clip.track > best->track)) best = clip;
            if (best) return effectWorkRange(project, *best, Source::selection);
        }
    }
    if (!std::isfinite(playheadTime)) return std::nullopt;
    std::vector<const TimelineClip*> visible;
    for (const TimelineClip& clip : project.clips)
        if (isVisibleEffectShot(project, clip)) visible.push_back(&clip);
    std::vector<const TimelineClip*> candidates;
    // The slack shifts the window slightly earlier, so at a cut the next shot wins: for shots 0–5
    // and 5–10, a playhead at 4.9999995 finds only the second.
    for (const TimelineClip* clip : visible)
        if (clip->start <= playheadTime + kSlack && playheadTime < clip->start + clip->duration - kSlack) candidates.push_back(clip);
    // Just past the last frame of the timeline the last shot still counts, for half a frame.
    if (candidates.empty()) {
        double end = 0;
        for (const TimelineClip* clip : visible) end = std::max(end, clip->start + clip->duration);
        // At 30 fps half a frame is about 0.0167 s, so with the last shot ending at 5 a playhead
        // at 5.01 still finds it and one at 5.02 does not.
        if (std::abs(playheadTime - end) <= 0.5 * effectFrameDuration(project))
            for (const TimelineClip* clip : visible)
                if (std::abs(clip->start + clip->duration - end) <= kSlack) candidates.push_back(clip);
    }
    const TimelineClip* pick = nullptr;
    // The higher track wins, then the later start; on a full tie the clip that comes first in the
    // project stays.
    for (const TimelineClip* clip : candidates)
        if (!pick || clip->track > pick->track || (clip->track == pick->track && clip->start > pick->start)) pick = clip;
    if (!pick) return std::nullopt;
    return effectWorkRange(project, *pick, Source::playhead);
}

}  // namespace kavri
