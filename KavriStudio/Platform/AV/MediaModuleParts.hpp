/*
 * Declares the functions whose addresses fill the module's table, so each signature must match its
 * function pointer in MediaLibrary.
 */
#pragma once

// Inside the media module: the functions its table holds (MediaLibrary.hpp says what each does).

#include "Platform/AV/MediaLibrary.hpp"

namespace kavri::av::detail {

std::unique_ptr<FrameReaderEngine> openFrameReader(const std::string& path, FrameReaderOptions options, CancelCheck isCancelled);
std::unique_ptr<SampleReaderEngine> openSampleReader(const std::string& path, SampleReaderOptions options, CancelCheck isCancelled);
std::unique_ptr<MovieWriterEngine> openMovieWriter(const std::string& path, const MovieWriterSettings& settings);
std::unique_ptr<SoundResampler> openResampler(int sampleRate, int channelCount);
MediaInfo probeMedia(const std::string& path);
// Without a valid window the whole track is read. Timings keep the order of the packets, so
// callers needing display order must sort them.
std::vector<SampleTiming> readVideoSampleTimings(const std::string& path, std::optional<MediaTimeRange> window, int videoTrack,
                                                 const std::function<bool()>& isCancelled);
bool canEncode(VideoCodec codec);

}  // namespace kavri::av::detail
