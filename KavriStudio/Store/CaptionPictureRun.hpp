#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Dispatch/Outcome.hpp"

namespace kavri {

// Writes the picture of one caption for a canvas of width × height pixels to a file. Runs on a
// worker thread, so it must only use what it is given.
using CaptionPictureWriter = std::function<void(const CaptionStyle&, int width, int height, const std::string& path)>;

// The writer of caption clips: the caption renderer with the caption limits.
void renderCaptionPNG(const CaptionStyle& style, int width, int height, const std::string& path);

// One picture of a run: the style drawn for a canvas of width × height, written to `path`.
struct CaptionPictureJob {
    CaptionStyle style;
    int width = 0;
    int height = 0;
    std::string path;
};

// The frames that the pictures being written at one time may hold, in bytes: a 4K run keeps a
// few pictures in flight where a 1080p run keeps one per core.
inline constexpr std::size_t kCaptionPictureBytesInFlight = 256u << 20;

// Writes the pictures of one caption run on the shared worker pool, one task per picture and at
// most `parallel` at a time (0: one per core), never more than kCaptionPictureBytesInFlight of
// frames at once (one picture always runs), so that the main thread stays free. After each
// picture `written` runs on the main queue with the picture's position; it ends the run by
// throwing (a StudioError, or dispatch::Cancelled). Cancelling `cancel` ends it too: pictures not
// begun are never written. `finished` runs on the main queue once no picture is being written any
// more, so that the caller may remove the run's folder: success when every picture was written,
// otherwise the failure of the earliest picture that failed, or a cancellation.
void writeCaptionPictures(std::vector<CaptionPictureJob> jobs, CaptionPictureWriter writer,
                          dispatch::CancellationToken cancel, std::function<void(std::size_t)> written,
                          std::function<void(dispatch::Outcome<void>)> finished, std::size_t parallel = 0);

}  // namespace kavri
