#pragma once
// Private to the AV module's implementation files, as FFmpegSupport.hpp is.

#include "Platform/AV/FFmpegSupport.hpp"
#include "Platform/AV/MediaProbe.hpp"

#include <string>

namespace kavri::av::ffmpeg {

// What probeMedia answers, read from an input already opened by openInput (path names the file
// in errors). Where the headers leave track ends open, the last packets are read, which moves the
// input: `readPackets` is set then, and the input no longer starts where a fresh open starts.
MediaInfo probeInput(AVFormatContext* input, const std::string& path, bool& readPackets);

}  // namespace kavri::av::ffmpeg
