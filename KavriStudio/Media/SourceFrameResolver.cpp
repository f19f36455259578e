/*
 * Finds the span of the video frame visible at a given source time. The reader clamps the time,
 * fetches sample timings from a small window around it, shifts them from the file's clock to asset
 * time and hands them to sourceFrameBounds. That function cleans and sorts the timings, turns them
 * into spans that do not overlap, and picks one. resolveSourceFrame runs the same blocking work as
 * a task.
 */
#include "Media/SourceFrameResolver.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

constexpr double kBoundaryNudge = 0.000000001;  // seconds: a time on a boundary belongs to the later frame
constexpr double kReadWindow = 2;               // seconds either side of the time

bool isValidDuration(double d) { return std::isfinite(d) && d > 0; }

void checkTime(double time, double duration) {
    if (!std::isfinite(time) || !isValidDuration(duration)) throw StudioError(kSourceTimeMessage);
}

}  // namespace

SourceFrameBounds sourceFrameBounds(std::vector<SourceSampleTiming> timings, double duration, double time) {
    checkTime(time, duration);
    // Entries without samples, without a usable start, or starting at or after the end are
    // dropped. Negative starts stay, because such a frame may still be showing at zero.
    std::erase_if(timings, [&](const SourceSampleTiming& t) {
        return t.sampleCount < 1 || !std::isfinite(t.start) || !(t.start < duration);
    });
    std::stable_sort(timings.begin(), timings.end(),
                     [](const SourceSampleTiming& a, const SourceSampleTiming& b) { return a.start < b.start; });
    std::vector<SourceSampleTiming> merged;
    for (const SourceSampleTiming& t : timings) {
        if (!merged.empty() && merged.back().start == t.start) {
            SourceSampleTiming& taken = merged.back();
            // For equal starts the longest valid duration wins: NaN, 0.02 and 0.04 at one start
            // leave 0.04. Afterwards every start is distinct, so the next entry begins strictly
            // later.
            if (isValidDuration(t.duration) && (!std::isfinite(taken.duration) || taken.duration < t.duration)) taken = t;
            continue;
        }
        merged.push_back(t);
    }
    std::vector<SourceFrameBounds> frames;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const double next = i + 1 < merged.size() ? merged[i + 1].start : duration;
        const double start = std::max(merged[i].start, 0.0);
        double end = isValidDuration(merged[i].duration) ? merged[i].start + merged[i].duration : next;
        // An overlong frame is cut at the next start. A short one leaves a gap: with starts 0 and
        // 0.04 and a first duration of 0.02, the first span is 0 to 0.02, and time 0.03 still
        // resolves to it below.
        end = std::min({end, next, duration});
        // Drops a frame that ended before zero, such as start -0.04 with duration 0.04, which
        // clips to an empty span.
        if (start < end) frames.push_back({start, end});
    }
    if (frames.empty()) throw StudioError(kNoSourceFrameMessage);
    // The nudge absorbs rounding: a frame starting at 0.30000000000000004 is still found for time
    // 0.3.
    const double target = time >= 0 ? std::min(time, duration) + kBoundaryNudge : kBoundaryNudge;
    // Searching from the back finds the latest frame that has started by the target.
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
        if (frame->start <= target) return *frame;
    // Reached when the time lies before the first frame, which then stands in.
    return frames.front();
}

SourceFrameBounds readSourceFrameBounds(const std::string& path, double time, double duration,
                                        const dispatch::CancellationToken& token, std::optional<double> fileStart) {
    token.throwIfCancelled();
    checkTime(time, duration);
    const double t = std::min(duration, std::max(time, 0.0));
    // The window is cut to the asset: time 1 of a 10 s source reads 0 to 3.
    const double windowStart = std::max(t - kReadWindow, 0.0);
    const double windowEnd = std::min(t + kReadWindow, duration);
    // Asset times count from the file's own start, which need not be zero (a TS starts hours in).
    const double origin = fileStart ? *fileStart : av::probeMedia(path).startTime.seconds();
    // The window is given in the file's clock. With an origin of 3600 and a window starting at 3,
    // reading begins at 3603; the origin is subtracted again from each sample below.
    const av::MediaTimeRange window = av::MediaTimeRange::fromSeconds(origin + windowStart, windowEnd - windowStart);
    // Every sample read passes the check once, so counting checks bounds the list.
    std::size_t checks = 0;
    const auto check = [&] {
        token.throwIfCancelled();
        if (++checks > kMaxSourceSamples) throw StudioError(kTooManySamplesMessage);
        return false;
    };
    std::vector<av::SampleTiming> read;
    try {
        read = av::readVideoSampleTimings(path, window, 0, check);
    } catch (const av::MediaError& e) {
        // Only a missing video track gets its own message; the bare throw passes other media
        // errors on unchanged.
        if (e.kind() == av::MediaErrorKind::noVideoTrack) throw StudioError(kNoVideoFrameMessage);
        throw;
    }
    token.throwIfCancelled();
    std::vector<SourceSampleTiming> timings;
    timings.reserve(read.size());
    for (const av::SampleTiming& s : read) {
        // NAN marks an unusable value: a NAN start gets the sample dropped, while a NAN duration
        // lets the frame run to the next start.
        const double start = s.presentationTime.isNumeric() ? s.presentationTime.seconds() - origin : NAN;
        const double length = s.duration.isNumeric() ? s.duration.seconds() : NAN;
        timings.push_back({start, length, s.sampleCount});
    }
    return sourceFrameBounds(std::move(timings), duration, t);
}

dispatch::Task<SourceFrameBounds> resolveSourceFrame(std::string path, double duration, double time,
                                                     std::optional<double> fileStart,
                                                     std::function<void(dispatch::Outcome<SourceFrameBounds>)> completion) {
    return dispatch::Task<SourceFrameBounds>::run(
        [path = std::move(path), duration, time, fileStart](const dispatch::CancellationToken& token) {
            // Time comes before duration here, the reverse of this function's own parameters; both
            // are doubles, so a swap would compile silently.
            return readSourceFrameBounds(path, time, duration, token, fileStart);
        },
        std::move(completion));
}

}  // namespace kavri
