#pragma once

#include <optional>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// The span of one shot of the effect workspace: a picture clip of the timeline, in timeline
// seconds. Times are the clip's own, never rounded to frames.
struct EffectWorkRange {
    enum class Source {
        selection,  // the selected clip, or the picture clip linked to a selected audio clip
        playhead,   // the shot under the playhead
    };

    Uuid clipID;
    Source source = Source::selection;
    double start = 0;
    double end = 0;
    double frameDuration = 1.0 / 30;

    // The start of the shot's last frame, never before `start`.
    double lastFrameStart() const;
    // The timeline time `offset` seconds into the shot, kept within start…lastFrameStart; a
    // non-finite offset gives `start`.
    double time(double offset) const;

    // The shot of the selected clip (a picture clip, or the topmost picture clip linked to a
    // selected audio clip), else the visible shot under the playhead (topmost track, then the
    // latest start); none when neither applies.
    static std::optional<EffectWorkRange> resolve(const StudioProject& project, const std::optional<Uuid>& selectedClipID,
                                                  double playheadTime);

    friend bool operator==(const EffectWorkRange&, const EffectWorkRange&) = default;
};

// 1 / frame rate for rates 1…120, else 1/30.
double effectFrameDuration(const StudioProject& project);
// The range of a clip with the project's frame duration.
EffectWorkRange effectWorkRange(const StudioProject& project, const TimelineClip& clip, EffectWorkRange::Source source);

// A video-role clip with a usable span that is not a caption (titles count).
bool isEffectPictureShot(const StudioProject& project, const TimelineClip& clip);
// A video-role caption clip (not a title) with a usable span.
bool isEffectCaptionShot(const StudioProject& project, const TimelineClip& clip);
// A picture shot the playhead can find: no caption, no adjustment layer, enabled on an enabled
// track, with a picture asset in the project.
bool isVisibleEffectShot(const StudioProject& project, const TimelineClip& clip);

// Picture and caption shots ordered by start, then track, then identifier text.
std::vector<TimelineClip> effectShots(const StudioProject& project);

}  // namespace kavri
