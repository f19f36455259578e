#pragma once
// Copies a movie made by the writer into the awkward shapes real files come in: another
// container, a late or negative start, variable frame times, a damaged packet, Opus sound.

#include "Platform/AV/MediaTime.hpp"

#include <functional>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kavri::testing {

struct RemuxOptions {
    std::string container = "mpegts";      // an FFmpeg muxer name ("mpegts", "matroska", "mp4")
    av::MediaTime shift = av::MediaTime::zero();  // added to every timestamp
    // Timestamps in seconds mapped through these (they must keep their order): frame times vary,
    // sound jumps.
    std::function<double(double)> retimeVideo;
    std::function<double(double)> retimeSound;
    std::optional<int> damagedVideoPacket;  // the n-th video packet's payload replaced by garbage
    std::optional<int> damagedAudioPacket;
    bool keepSound = true;
    // The sound encoded anew as Opus from the tone fixture (48 kHz, the source's channel count).
    bool soundAsOpus = false;

    static RemuxOptions into(std::string muxer) {
        RemuxOptions o;
        o.container = std::move(muxer);
        return o;
    }
    RemuxOptions& shiftedBy(av::MediaTime by) { return shift = by, *this; }
    RemuxOptions& damagingVideoPacket(int n) { return damagedVideoPacket = n, *this; }
    RemuxOptions& damagingAudioPacket(int n) { return damagedAudioPacket = n, *this; }
    RemuxOptions& retimingSound(std::function<double(double)> map) { return retimeSound = std::move(map), *this; }
    RemuxOptions& retimingVideo(std::function<double(double)> map) { return retimeVideo = std::move(map), *this; }
    RemuxOptions& withoutSound() { return keepSound = false, *this; }
    RemuxOptions& withOpusSound() { return soundAsOpus = true, *this; }
};

void remuxMovie(const std::string& from, const std::string& to, const RemuxOptions& options = {});

// A tone (the tone fixture) encoded by an FFmpeg encoder into a sound file of a muxer, with the
// file's metadata entries as given.
struct ToneFileOptions {
    std::string container = "flac";
    std::string encoder = "flac";
    int sampleRate = 48000;
    int channels = 2;
    std::int64_t frames = 48000;
    std::vector<std::pair<std::string, std::string>> metadata;
};

void writeToneFile(const std::string& path, const ToneFileOptions& options);
// A FLAC tone of a tenth of a second carrying one metadata entry.
void writeToneFile(const std::string& path, const std::string& key, const std::string& value);

}  // namespace kavri::testing
