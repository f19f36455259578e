/*
 * Works out which clips an asset would become on the timeline and refuses a placement that does
 * not fit. The source stretch is settled first, then clips are built from the workspace and the
 * asset kind, and last each one is compared with the project's clips of the same role and track.
 * The helpers only read the project, so a refusal, thrown as StudioError, leaves nothing to undo.
 */
#include "Timeline/ClipPlacement.hpp"

#include <cmath>
#include <string>

#include "Model/ProjectValidation.hpp"

namespace kavri {
namespace {

constexpr const char* kStartOrLengthMessage = "클립 시작 시간 또는 원본 길이가 올바르지 않습니다.";
constexpr const char* kNeedsSoundMessage = "오디오가 포함된 파일을 선택하세요.";
constexpr const char* kOverlapSuffix = " 트랙의 클립과 겹칩니다.";

struct SourceSpan {
    double sourceIn = 0;
    double length = 0;
};

// An explicit range wins over the asset's own length and is validated before its ends are
// subtracted. A range from 3 to 8 gives sourceIn 3 and length 5.
SourceSpan sourceSpan(const MediaAsset& asset, const std::optional<SourceMediaRange>& range) {
    if (range) {
        range->validated(asset);
        return {range->start, range->end - range->start};
    }
    const bool still = asset.kind == MediaKind::image || asset.kind == MediaKind::raw;
    return {0, still ? kStillClipDuration : asset.duration};
}

TimelineClip placedClip(const MediaAsset& asset, int track, double start, SourceSpan span,
                        std::optional<TimelineMediaRole> role) {
    TimelineClip clip;
    clip.assetID = asset.id;
    clip.name = asset.name;
    clip.track = track;
    clip.start = start;
    clip.sourceIn = span.sourceIn;
    clip.duration = span.length;
    clip.mediaRole = role;
    return clip;
}

std::vector<TimelineClip> clipsForAsset(const StudioProject& project, const MediaAsset& asset, int videoTrack,
                                        int audioTrack, double start, SourceSpan span) {
    const auto sound = [&] { return placedClip(asset, audioTrack, start, span, TimelineMediaRole::audio); };
    const auto picture = [&](std::optional<TimelineMediaRole> role) {
        return placedClip(asset, videoTrack, start, span, role);
    };
    if (project.workspace == Workspace::audio) {
        // An unset hasAudio compares unequal to false, so a video whose sound is not known is
        // accepted here, while the other workspaces give it a lone picture clip.
        const bool carriesSound =
            asset.kind == MediaKind::audio || (asset.kind == MediaKind::video && asset.hasAudio != false);
        if (!carriesSound) throw StudioError(kNeedsSoundMessage);
        return {sound()};
    }
    switch (asset.kind) {
        case MediaKind::audio: return {sound()};
        case MediaKind::image:
        case MediaKind::raw: return {picture(TimelineMediaRole::video)};
        case MediaKind::video: break;
    }
    if (!asset.hasAudio) return {picture(std::nullopt)};  // the role then follows the asset
    if (!*asset.hasAudio) return {picture(TimelineMediaRole::video)};
    std::vector<TimelineClip> pair{picture(TimelineMediaRole::video), sound()};
    // Both halves must carry the same ID to count as linked; a fresh random one keeps the pair
    // apart from other groups.
    const Uuid link = Uuid::random();
    for (TimelineClip& clip : pair) clip.linkID = link;
    return pair;
}

[[noreturn]] void failOverlap(TimelineMediaRole role, int track) {
    const char* letter = role == TimelineMediaRole::video ? "V" : "A";
    // Tracks count from 0 but are shown from 1, so video track 0 reads V1. Widening before the
    // addition keeps the largest int from overflowing.
    throw StudioError(letter + std::to_string(static_cast<long long>(track) + 1) + kOverlapSuffix);
}

//   existing:  |-----|
//   new:             |----|   touching edges (within 1 µs) are allowed
void checkFit(const StudioProject& project, const MediaAsset& asset, const TimelineClip& placed) {
    const TimelineMediaRole role =
        placed.mediaRole.value_or(asset.kind == MediaKind::audio ? TimelineMediaRole::audio : TimelineMediaRole::video);
    const double end = placed.start + placed.duration;
    // Two finite numbers can still add up to infinity, so the end is tested as well. A track
    // outside 0 to kTracksPerRole - 1 gets the same message as an overlap.
    if (placed.track < 0 || placed.track >= kTracksPerRole || !std::isfinite(end)) failOverlap(role, placed.track);
    for (const TimelineClip& existing : project.clips) {
        if (project.mediaRole(existing) != role || existing.track != placed.track) continue;
        // With an existing clip at 0–5, a new start of 4.9999995 passes because 5 is not above
        // 5.0000005, while a start of 4.9 is refused.
        if (existing.start + existing.duration > placed.start + kClipEdgeTolerance &&
            end - kClipEdgeTolerance > existing.start)
            failOverlap(role, placed.track);
    }
}

}  // namespace

std::vector<TimelineClip> validatePlacement(const StudioProject& project, const MediaAsset& asset, int videoTrack,
                                            int audioTrack, const std::optional<SourceMediaRange>& sourceRange,
                                            double start) {
    const SourceSpan span = sourceSpan(asset, sourceRange);
    if (!std::isfinite(start) || start < 0 || !std::isfinite(span.length) || !(span.length > 0))
        throw StudioError(kStartOrLengthMessage);
    std::vector<TimelineClip> clips = clipsForAsset(project, asset, videoTrack, audioTrack, start, span);
    // The picture and sound of a pair have different roles, so they need no check against each
    // other. If either fails, neither is returned.
    for (const TimelineClip& clip : clips) checkFit(project, asset, clip);
    return clips;
}

}  // namespace kavri
