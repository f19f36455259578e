#pragma once
// A generated movie written into a test folder, as the media asset a project holds.

#include <string>

#include "Model/MediaAsset.hpp"
#include "Model/TimelineClip.hpp"
#include "support/MediaFixtures.hpp"

namespace kavri::testing {

// Writes an index movie of `frames` frames at 30 fps, with a tone when `withSound`, and returns
// its video asset.
inline MediaAsset writeMovieAsset(const TempFolder& folder, const std::string& name, int width, int height,
                                  std::int64_t frames, bool withSound) {
    av::MovieWriterSettings settings;
    settings.width = width;
    settings.height = height;
    if (withSound) settings.audio = av::AudioWriterSettings{};
    writeIndexMovie(folder.file(name), settings, frames);
    MediaAsset movie;
    movie.name = name;
    movie.path = folder.file(name);
    movie.kind = MediaKind::video;
    movie.width = width;
    movie.height = height;
    movie.duration = static_cast<double>(frames) / 30;
    if (withSound) movie.hasAudio = true;
    return movie;
}

// A clip of the asset on a track of its role, at start for duration seconds.
inline TimelineClip timelineClip(const Uuid& assetID, std::int64_t track, double start, double duration) {
    TimelineClip c;
    c.assetID = assetID;
    c.track = track;
    c.start = start;
    c.duration = duration;
    return c;
}

}  // namespace kavri::testing
