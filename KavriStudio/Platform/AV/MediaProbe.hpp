#pragma once

#include "Platform/Foundation/AffineTransform.hpp"
#include "Platform/AV/ColorTags.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/Foundation/Date.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavri::av {

struct VideoTrackInfo {
    std::string codec;              // four-character code as stored ("avc1", "hvc1", "apcn"), else the codec name
    int width = 0;                  // stored pixel size, before the transform
    int height = 0;
    MediaTimeRange timeRange;
    MediaTime frameDuration;        // nominal time of one frame
    double nominalFrameRate = 0;
    std::int64_t frameCount = 0;    // 0 when the container does not say
    AffineTransform preferredTransform;
    ColorTags colorTags;
    int bitsPerComponent = 8;
    bool hasAlpha = false;          // the stored pixels carry an alpha channel

    friend bool operator==(const VideoTrackInfo&, const VideoTrackInfo&) = default;
};

struct AudioTrackInfo {
    std::string codec;
    int sampleRate = 0;
    int channelCount = 0;
    MediaTimeRange timeRange;

    friend bool operator==(const AudioTrackInfo&, const AudioTrackInfo&) = default;
};

// What a media file holds, read from its headers without decoding.
struct MediaInfo {
    // The file's media runs from the earliest track start to the latest track end, exactly on the
    // tracks' own timescales; a file need not start at zero (MPEG-TS rarely does, Opus sound in
    // Matroska starts a few milliseconds before it).
    MediaTime duration;
    MediaTime startTime;
    std::vector<VideoTrackInfo> videoTracks;
    std::vector<AudioTrackInfo> audioTracks;
    std::optional<Date> creationDate;

    bool hasSound() const { return !audioTracks.empty(); }
    friend bool operator==(const MediaInfo&, const MediaInfo&) = default;
};

// The timing of one stored video sample (a compressed frame), read without decoding.
struct SampleTiming {
    MediaTime presentationTime;
    MediaTime duration;       // invalid when the container does not say
    std::int64_t sampleCount = 1;

    friend bool operator==(const SampleTiming&, const SampleTiming&) = default;
};

// Throws MediaError for anything that is not a readable local media file.
MediaInfo probeMedia(const std::string& path);

// Presentation times of every frame of the n-th video track in display order, from the
// container's packets (nothing decoded).
std::vector<MediaTime> readVideoFrameTimes(const std::string& path, int videoTrack = 0);

// The stored samples of the n-th video track that overlap window (all of them when absent), in
// decode order, stopping with MediaCancelled when isCancelled answers true.
std::vector<SampleTiming> readVideoSampleTimings(const std::string& path, std::optional<MediaTimeRange> window = {},
                                                 int videoTrack = 0, const std::function<bool()>& isCancelled = {});

}  // namespace kavri::av
