/*
 * Edits and queries tracks made of segments, each mapping a stretch of the composition timeline to
 * a source range or to a gap. The edits share one pattern: check the arguments, split segments at
 * the edit points so that each lies wholly on one side, then move or stretch whole segments.
 * Segments stay joined and in time order, which the binary search in segmentAt() and the track's
 * duration rely on. Speed is not stored; it follows from the ratio of source to target duration.
 */
#include "Platform/AV/Composition.hpp"

#include "Platform/AV/MediaError.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kavri::av {
namespace {

// t · num / den exactly in 128 bits, at the finest of the three timescales, rounded to nearest.
MediaTime mulDiv(const MediaTime& t, const MediaTime& num, const MediaTime& den) {
    if (!t.isNumeric() || !num.isNumeric() || !den.isNumeric() || den.value == 0) return MediaTime::invalid();
    const std::int32_t scale = std::max({t.timescale, num.timescale, den.timescale});
    __int128 n = static_cast<__int128>(t.value) * num.value * den.timescale * scale;
    __int128 d = static_cast<__int128>(t.timescale) * num.timescale * den.value;
    // The rounding below needs a positive divisor, so the sign moves to n.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Division truncates towards zero, so half of d is added away from zero first: 7 / 2 becomes
    // (7 + 1) / 2 = 4, and -7 / 2 becomes -4.
    const __int128 q = (n >= 0 ? n + d / 2 : n - d / 2) / d;
    if (q > std::numeric_limits<std::int64_t>::max() || q < std::numeric_limits<std::int64_t>::min())
        return MediaTime::invalid();
    return MediaTime(static_cast<std::int64_t>(q), scale);
}

void requireRange(const MediaTimeRange& range, const char* what) {
    if (!range.isValid() || !range.start.isNumeric() || !range.duration.isNumeric() || range.duration <= MediaTime::zero())
        throw MediaError(MediaErrorKind::invalidArgument, std::string(what) + ": " + range.start.description());
}

}  // namespace

MediaTime CompositionSegment::sourceTime(const MediaTime& compositionTime) const {
    const MediaTime offset = compositionTime - target.start;
    if (!sourceRange.isValid()) return MediaTime::invalid();
    // At normal speed the offset is added unchanged, which avoids any rounding.
    if (sourceRange.duration == target.duration) return sourceRange.start + offset;
    // With 2 s of source shown over 4 s, a time 1 s into the segment lies 0.5 s into the source
    // range.
    return sourceRange.start + mulDiv(offset, sourceRange.duration, target.duration);
}

MediaTime CompositionTrack::duration() const { return segments_.empty() ? MediaTime::zero() : segments_.back().target.end(); }

// The pointer goes into segments_, so an edit of the track can invalidate it. At a boundary the
// search picks the segment that starts there.
const CompositionSegment* CompositionTrack::segmentAt(const MediaTime& time) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), time,
                               [](const MediaTime& t, const CompositionSegment& s) { return t < s.target.start; });
    if (it == segments_.begin()) return nullptr;
    --it;
    return it->target.containsTime(time) ? &*it : nullptr;
}

void CompositionTrack::splitAt(const MediaTime& time) {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        CompositionSegment& s = segments_[i];
        // Only a time strictly inside a segment splits it; on a boundary nothing happens, so no
        // segment of zero length arises.
        if (!(s.target.start < time && time < s.target.end())) continue;
        CompositionSegment right = s;
        right.target = MediaTimeRange::fromStartEnd(time, s.target.end());
        if (!s.isEmpty()) {
            // Must come before either range of s is changed, since sourceTime() works from both.
            const MediaTime split = s.sourceTime(time);
            right.sourceRange = MediaTimeRange::fromStartEnd(split, s.sourceRange.end());
            s.sourceRange = MediaTimeRange::fromStartEnd(s.sourceRange.start, split);
        }
        s.target = MediaTimeRange::fromStartEnd(s.target.start, time);
        // Comes last, because inserting can move the elements and leave s dangling.
        segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(right));
        return;
    }
}

void CompositionTrack::mergeEmpty() {
    for (std::size_t i = 1; i < segments_.size();) {
        if (segments_[i - 1].isEmpty() && segments_[i].isEmpty()) {
            // i stays where it is after a merge, so a run of three or more gaps shrinks to one.
            segments_[i - 1].target = MediaTimeRange::fromStartEnd(segments_[i - 1].target.start, segments_[i].target.end());
            segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void CompositionTrack::insertTimeRange(const MediaTimeRange& range, const SourceTrack& source, const MediaTime& at) {
    requireRange(range, "inserted range");
    if (source.type != type_) throw MediaError(MediaErrorKind::invalidArgument, "media type of " + source.path);
    if (!at.isNumeric() || at < MediaTime::zero()) throw MediaError(MediaErrorKind::invalidArgument, "insertion time");
    if (source.timeRange.isValid() && !source.timeRange.containsRange(range))
        throw MediaError(MediaErrorKind::invalidArgument, "range outside the source track of " + source.path);
    const MediaTime end = duration();
    // A start past the end is bridged with an empty segment, which keeps the track joined.
    if (at > end) segments_.push_back(CompositionSegment{std::nullopt, {}, MediaTimeRange::fromStartEnd(end, at)});
    splitAt(at);
    std::size_t position = segments_.size();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].target.start >= at) {
            if (position == segments_.size()) position = i;
            // Moving the start keeps the duration. Inserting 2 s at 1 s into a segment over 0 to 4
            // s splits it at 1 s, moves the right part to 3 to 6 s and leaves 1 to 3 s for the new
            // segment.
            segments_[i].target.start = segments_[i].target.start + range.duration;
        }
    }
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(position),
                     CompositionSegment{source, range, MediaTimeRange{at, range.duration}});
}

void CompositionTrack::insertEmptyTimeRange(const MediaTimeRange& range) {
    requireRange(range, "empty range");
    const MediaTime end = duration();
    if (range.start >= end) {
        // One segment covers both the distance to the range and the range itself: on a track of 5
        // s, an empty range from 8 to 10 s adds a gap from 5 to 10 s.
        segments_.push_back(CompositionSegment{std::nullopt, {}, MediaTimeRange::fromStartEnd(end, range.end())});
        mergeEmpty();
        return;
    }
    splitAt(range.start);
    std::size_t position = segments_.size();
    for (std::size_t i = 0; i < segments_.size(); ++i)
        if (segments_[i].target.start >= range.start) {
            if (position == segments_.size()) position = i;
            segments_[i].target.start = segments_[i].target.start + range.duration;
        }
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(position), CompositionSegment{std::nullopt, {}, range});
    mergeEmpty();
}

void CompositionTrack::scaleTimeRange(const MediaTimeRange& range, const MediaTime& newDuration) {
    requireRange(range, "scaled range");
    if (!newDuration.isNumeric() || newDuration <= MediaTime::zero())
        throw MediaError(MediaErrorKind::invalidArgument, "scaled duration");
    // The part past the track's end is cut off, and newDuration then applies to what remains. A
    // range that starts at or after the end changes nothing.
    const MediaTime rangeEnd = min(range.end(), duration());
    if (rangeEnd <= range.start) return;
    const MediaTimeRange inside = MediaTimeRange::fromStartEnd(range.start, rangeEnd);
    // After both splits no segment crosses an edge of the range, so the loop below can treat each
    // one as a whole.
    splitAt(inside.start);
    splitAt(inside.end());
    const MediaTime shift = newDuration - inside.duration;
    // Each boundary inside the range moves to its proportional place, so neighbours stay joined.
    auto mapped = [&](const MediaTime& t) { return inside.start + mulDiv(t - inside.start, newDuration, inside.duration); };
    for (CompositionSegment& s : segments_) {
        const MediaTime start = s.target.start, end = s.target.end();
        if (start >= inside.start && end <= inside.end()) {
            // Source ranges stay as they are, so the new target length alone changes the speed.
            // The last end is set directly and not through mapped(), so that it meets the shifted
            // segments without a rounding gap.
            s.target = MediaTimeRange::fromStartEnd(mapped(start), end == inside.end() ? inside.start + newDuration : mapped(end));
        } else if (start >= inside.end()) {
            // Scaling 2 to 6 s down to 2 s gives a shift of -4 s + 2 s = -2 s, so a segment at 6 s
            // moves to 4 s.
            s.target.start = start + shift;
        }
    }
}

CompositionTrack* Composition::addMutableTrack(MediaType type, TrackID preferredTrackID) {
    TrackID id = preferredTrackID;
    // A preferred ID that is not positive or already taken is replaced by a free one, so callers
    // must read the ID from the returned track.
    if (id <= 0 || track(id)) {
        while (nextID_ > 0 && track(nextID_)) ++nextID_;
        if (nextID_ <= 0) return nullptr;
        id = nextID_++;
    }
    // Tracks are held by pointer, so the returned address stays valid when tracks_ grows.
    tracks_.push_back(std::make_unique<CompositionTrack>(id, type));
    return tracks_.back().get();
}

std::vector<const CompositionTrack*> Composition::tracks(MediaType type) const {
    std::vector<const CompositionTrack*> out;
    for (const auto& t : tracks_)
        if (t->mediaType() == type) out.push_back(t.get());
    return out;
}

const CompositionTrack* Composition::track(TrackID id) const {
    for (const auto& t : tracks_)
        if (t->trackID() == id) return t.get();
    return nullptr;
}

std::vector<TrackID> Composition::trackIDs() const {
    std::vector<TrackID> ids;
    for (const auto& t : tracks_) ids.push_back(t->trackID());
    return ids;
}

MediaTime Composition::duration() const {
    MediaTime d = MediaTime::zero();
    for (const auto& t : tracks_) d = max(d, t->duration());
    return d;
}

// Lists each path once, in order of first use; gaps have no source and are passed over.
std::vector<std::string> Composition::sourcePaths() const {
    std::vector<std::string> paths;
    for (const auto& t : tracks_)
        for (const CompositionSegment& s : t->segments())
            if (s.source && std::find(paths.begin(), paths.end(), s.source->path) == paths.end())
                paths.push_back(s.source->path);
    return paths;
}

}  // namespace kavri::av
