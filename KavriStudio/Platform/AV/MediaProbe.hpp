#pragma once

#include "Platform/AV/AffineTransform.hpp"
#include "Platform/AV/ColorTags.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/Foundation/Date.hpp"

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
    MediaTime duration;             // exact: the latest track end on the tracks' own timescales
    MediaTime startTime;
    std::vector<VideoTrackInfo> videoTracks;
    std::vector<AudioTrackInfo> audioTracks;
    std::optional<Date> creationDate;

    bool hasSound() const { return !audioTracks.empty(); }
    friend bool operator==(const MediaInfo&, const MediaInfo&) = default;
};

// Throws MediaError for anything that is not a readable local media file.
MediaInfo probeMedia(const std::string& path);

// Presentation times of every frame of the n-th video track in display order, from the
// container's packets (nothing decoded).
std::vector<MediaTime> readVideoFrameTimes(const std::string& path, int videoTrack = 0);

}  // namespace kavri::av
