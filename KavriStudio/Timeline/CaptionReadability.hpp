#pragma once

#include <set>
#include <string>
#include <vector>

#include "Model/StudioProject.hpp"

namespace kavri {

// What makes a caption clip hard to read, in the order the checks run.
enum class CaptionReadabilityIssue { multipleLines, smallType, boundary, shortDuration, placementReview };

// One position of a clip on the output frame: pixels to the right and downward, a scale about
// the frame centre and an opacity.
struct CaptionMotionSample {
    double x = 0;
    double y = 0;
    double scale = 1;
    double opacity = 1;
};

// The readability of one caption clip: its issues (each once), the type size it is drawn at on a
// 1080-high frame times its smallest motion scale, and how long it is shown.
struct CaptionReadabilityReport {
    std::vector<CaptionReadabilityIssue> issues;
    double effectiveSize = 0;
    double duration = 0;

    bool has(CaptionReadabilityIssue issue) const;
    // Lays the clip's caption out for a frame of width × height and checks it. Throws StudioError.
    static CaptionReadabilityReport evaluate(const TimelineClip& clip, int width, int height);
    // The issues as one line, " / " between them; empty without issues.
    std::string summary() const;
};

namespace CaptionReadability {

inline constexpr double kMinimumSize = 24;
inline constexpr double kMinimumDuration = 0.8;
inline constexpr std::size_t kMaxFittedClips = 500;

// One sample per keyframe, else the clip's own placement. Throws StudioError for a clip without
// length or with a position, scale or timing curve that is not usable.
std::vector<CaptionMotionSample> motionSamples(const TimelineClip& clip);
// Quick motion, enabled tracking, an enabled effect or any mask: their effect on the position is
// left to the user.
bool needsPlacementReview(const TimelineClip& clip);
// The smallest change of type size and position that makes the clip pass the size and frame
// checks; text, alignment, box and typography stay. Throws StudioError when no such change exists.
CaptionStyle fittedStyle(const TimelineClip& clip, int width, int height);
// The chosen caption clips whose fit changes their caption, each with its fitted caption, in
// project order; all or nothing.
std::vector<TimelineClip> fittedClips(const StudioProject& project, const std::set<Uuid>& clipIDs);

}  // namespace CaptionReadability

}  // namespace kavri
