#pragma once

#include "Platform/Foundation/Errors.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace kavri::av {

// What went wrong with a media file; the Korean message follows from it.
enum class MediaErrorKind : std::uint8_t {
    cannotOpen,          // missing, not a regular local file, empty, unreadable
    unsupportedFormat,   // refused or unknown container (playlists, concat lists, network streams, text)
    damaged,             // a known container whose contents do not hold together (truncated, corrupt)
    noVideoTrack,
    noAudioTrack,
    decodeFailed,
    encoderUnavailable,  // this build cannot encode the asked codec, size or bit depth
    encodeFailed,
    destinationExists,   // writing never replaces an existing file
    writeFailed,
    invalidArgument,
};

// A media failure shown to the user: what() is the Korean message, detail() the technical cause
// (FFmpeg's text, the path) for logs.
class MediaError : public UserFacingError {
public:
    MediaError(MediaErrorKind kind, std::string detail = {});
    MediaErrorKind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }

    static std::string messageFor(MediaErrorKind kind);

private:
    MediaErrorKind kind_;
    std::string detail_;
};

// Thrown when a caller's cancellation check answered true; nothing is shown to the user.
class MediaCancelled : public std::runtime_error {
public:
    MediaCancelled() : std::runtime_error("media operation cancelled") {}
};

// Asked between units of work (packets, frames); true stops the work with MediaCancelled.
using CancelCheck = std::function<bool()>;

inline void throwIfCancelled(const CancelCheck& isCancelled) {
    if (isCancelled && isCancelled()) throw MediaCancelled();
}

// True when `error` is a cancelled task or a cancelled media operation rather than a failure.
bool isCancellation(const std::exception_ptr& error);

}  // namespace kavri::av
