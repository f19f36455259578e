#pragma once

#include "Platform/AV/MediaTime.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavri::av {

// Composition tracks are named by 32-bit identifiers; 0 names no track.
using TrackID = std::int32_t;
constexpr TrackID kInvalidTrackID = 0;

enum class MediaType : std::uint8_t { video, audio };

// One track of a local media file: the n-th track of its type.
struct SourceTrack {
    std::string path;
    MediaType type = MediaType::video;
    int index = 0;
    MediaTimeRange timeRange;  // the track's own range in the file (from the probe)

    friend bool operator==(const SourceTrack&, const SourceTrack&) = default;
};

// A piece of a composition track: the source range placed at target, played at the speed that
// turns source.duration into target.duration. An empty segment (no source) is a silent, blank stretch.
struct CompositionSegment {
    std::optional<SourceTrack> source;
    MediaTimeRange sourceRange;
    MediaTimeRange target;

    bool isEmpty() const { return !source.has_value(); }
    // The source time shown at a composition time inside target (scaled segments map linearly).
    MediaTime sourceTime(const MediaTime& compositionTime) const;

    friend bool operator==(const CompositionSegment&, const CompositionSegment&) = default;
};

// A track of a composition: segments that follow each other without gaps from time 0.
class CompositionTrack {
public:
    CompositionTrack(TrackID id, MediaType type) : id_(id), type_(type) {}

    TrackID trackID() const { return id_; }
    MediaType mediaType() const { return type_; }
    const std::vector<CompositionSegment>& segments() const { return segments_; }
    // The end of the last segment (zero for an empty track).
    MediaTime duration() const;
    // The segment holding a time, or null outside the track.
    const CompositionSegment* segmentAt(const MediaTime& time) const;

    // Inserts range of the source track at `at`: what lies at or after `at` moves later by the
    // range's duration; a time beyond the end is reached with an empty segment. Throws
    // MediaError(invalidArgument) for another media type, a non-numeric or empty range, or a
    // range outside the source track.
    void insertTimeRange(const MediaTimeRange& range, const SourceTrack& source, const MediaTime& at);
    // Inserts an empty stretch the same way.
    void insertEmptyTimeRange(const MediaTimeRange& range);
    // Changes the duration of what lies in range to `duration`; later segments move with the end.
    void scaleTimeRange(const MediaTimeRange& range, const MediaTime& duration);

private:
    void splitAt(const MediaTime& time);
    void mergeEmpty();

    TrackID id_;
    MediaType type_;
    std::vector<CompositionSegment> segments_;
};

// Source picture and sound placed on one timeline, one track per clip.
class Composition {
public:
    // Adds a track; a preferred id of 0 (or one in use) lets the composition choose the next
    // free id. Returns null when the composition refuses (the id space is exhausted).
    CompositionTrack* addMutableTrack(MediaType type, TrackID preferredTrackID = kInvalidTrackID);

    const std::vector<std::unique_ptr<CompositionTrack>>& tracks() const { return tracks_; }
    std::vector<const CompositionTrack*> tracks(MediaType type) const;
    const CompositionTrack* track(TrackID id) const;
    std::vector<TrackID> trackIDs() const;
    // The latest track end.
    MediaTime duration() const;
    // The distinct media files the tracks read.
    std::vector<std::string> sourcePaths() const;

    // Built once and then shared read-only by the players and exports that play it: never copied.
    Composition() = default;
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

private:
    std::vector<std::unique_ptr<CompositionTrack>> tracks_;
    TrackID nextID_ = 1;
};

}  // namespace kavri::av
