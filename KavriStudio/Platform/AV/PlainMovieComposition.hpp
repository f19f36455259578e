#pragma once

#include "Platform/AV/Composition.hpp"
#include "Platform/AV/VideoComposition.hpp"

#include <memory>
#include <optional>
#include <string>

namespace kavri::av {

// A movie file as a composition: its first video and first sound track, each over its own time
// range, placed from the file's start at time 0. Throws MediaError when the file cannot be read.
std::shared_ptr<Composition> plainMovieComposition(const std::string& path);

// How a composition without a video composition is shown: its first video track that holds
// media, passed through at the source's upright size, frame rate and colour; none without one.
// Its sources are to be read turned upright. Throws MediaError when a source cannot be read.
std::optional<VideoComposition> plainMovieVideoComposition(const Composition& composition);

}  // namespace kavri::av
