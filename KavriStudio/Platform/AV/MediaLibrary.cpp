/*
 * Forwards the public readers, writer and probing functions to the media module, through a table
 * of function pointers fetched on first use. Each public object owns an engine the module made,
 * and its methods pass straight on to it. writeMovie is built on top of MovieWriter: it pulls
 * pictures and sound from a source frame by frame, then finishes the file.
 */
#include "Platform/AV/MediaLibrary.hpp"

#include <algorithm>

#include "Platform/AV/MediaError.hpp"
#include "Platform/Foundation/ModuleLoader.hpp"

namespace kavri::av {

namespace detail {

const MediaLibrary& mediaLibrary() {
    // Set once, even when several threads arrive together. A null result is kept too, so after a
    // failed load each later call throws again without another try.
    static const MediaLibrary* const library =
        kavri::detail::moduleTable(&kavriMediaLibrary, "libkavri_media.so", "kavriMediaLibrary");
    if (!library) throw MediaError(MediaErrorKind::cannotOpen, "the media module libkavri_media.so could not be loaded");
    return *library;
}

}  // namespace detail

// Defined here so that the destructor below, defaulted after it, sees the complete type that
// unique_ptr needs for deletion.
struct FrameReader::Impl {
    std::unique_ptr<detail::FrameReaderEngine> engine;
};

// When the module cannot be loaded or the open throws, no reader comes into being, so the methods
// below use the engine without a null check.
FrameReader::FrameReader(const std::string& path, FrameReaderOptions options, CancelCheck isCancelled)
    : impl_(std::make_unique<Impl>(Impl{detail::mediaLibrary().openFrameReader(path, options, std::move(isCancelled))})) {}
FrameReader::~FrameReader() = default;
const VideoTrackInfo& FrameReader::track() const { return impl_->engine->track(); }
int FrameReader::outputWidth() const { return impl_->engine->outputWidth(); }
int FrameReader::outputHeight() const { return impl_->engine->outputHeight(); }
VideoFrame FrameReader::frameAt(const MediaTime& time) { return impl_->engine->frameAt(time); }
VideoFrame FrameReader::stillFrameAt(const MediaTime& time) { return impl_->engine->stillFrameAt(time); }
void FrameReader::seek(const MediaTime& time) { impl_->engine->seek(time); }
std::optional<VideoFrame> FrameReader::nextFrame() { return impl_->engine->nextFrame(); }
std::vector<VideoFrame> FrameReader::framesBefore(const MediaTime& time) { return impl_->engine->framesBefore(time); }

struct SampleReader::Impl {
    std::unique_ptr<detail::SampleReaderEngine> engine;
};

SampleReader::SampleReader(const std::string& path, SampleReaderOptions options, CancelCheck isCancelled)
    : impl_(std::make_unique<Impl>(Impl{detail::mediaLibrary().openSampleReader(path, std::move(options), std::move(isCancelled))})) {}
SampleReader::~SampleReader() = default;
const AudioTrackInfo& SampleReader::track() const { return impl_->engine->track(); }
MediaTimeRange SampleReader::timeRange() const { return impl_->engine->timeRange(); }
std::int64_t SampleReader::startPosition() const { return impl_->engine->startPosition(); }
std::int64_t SampleReader::frameCount() const { return impl_->engine->frameCount(); }
std::optional<AudioSampleBuffer> SampleReader::nextBuffer() { return impl_->engine->nextBuffer(); }
std::vector<float> SampleReader::readAll() { return impl_->engine->readAll(); }

struct MovieWriter::Impl {
    std::unique_ptr<detail::MovieWriterEngine> engine;
};

MovieWriter::MovieWriter(const std::string& path, const MovieWriterSettings& settings)
    : impl_(std::make_unique<Impl>(Impl{detail::mediaLibrary().openMovieWriter(path, settings)})) {}
MovieWriter::~MovieWriter() = default;
void MovieWriter::appendVideoFrame(const PixelBuffer& frame) { impl_->engine->appendVideoFrame(frame); }
void MovieWriter::appendAudioSamples(const float* interleaved, std::int64_t frameCount) {
    impl_->engine->appendAudioSamples(interleaved, frameCount);
}
void MovieWriter::finish() { impl_->engine->finish(); }

// Runs on the caller's thread and reports progress from there. A source with no frames skips the
// loop and goes straight to finish().
void writeMovie(const std::string& path, const MovieWriterSettings& settings, const MovieSource& source,
                const std::function<void(double)>& progress, const CancelCheck& isCancelled) {
    throwIfCancelled(isCancelled);
    MovieWriter writer(path, settings);
    const int rate = settings.audio ? settings.audio->sampleRate : 0;
    std::int64_t samplesDone = 0;
    for (std::int64_t i = 0; i < source.frameCount; ++i) {
        throwIfCancelled(isCancelled);  // the writer's destructor removes the partial file
        // A sound-only file gets no pictures, but its frames still set the pace at which sound is
        // pulled.
        if (settings.container != MovieContainer::m4a) writer.appendVideoFrame(source.frameAt(i));
        if (settings.audio) {
            // The end is counted from the start of the movie, not added up frame by frame, so
            // rounding never piles up: a frame of 1001/30000 s at 48000 Hz is 1601.6 samples, yet
            // five frames end at exactly 8008. The position is dereferenced unchecked, so the
            // frame duration and rate must give one.
            const std::int64_t end = *(settings.frameDuration * (i + 1)).samplePosition(rate);
            const std::int64_t count = end - samplesDone;
            // With no sound source the track is filled with silence of the same length, keeping it
            // level with the pictures.
            std::vector<float> samples = source.samplesAt
                ? source.samplesAt(samplesDone, count)
                : std::vector<float>(static_cast<std::size_t>(count * settings.audio->channelCount), 0.0f);
            // Counts floats, not sample frames: 1470 stereo frames need 2940. The writer gets only
            // a pointer and a frame count, so a short buffer would be read past its end.
            if (static_cast<std::int64_t>(samples.size()) != count * settings.audio->channelCount)
                throw MediaError(MediaErrorKind::invalidArgument, "sound source returned a wrong sample count");
            writer.appendAudioSamples(samples.data(), count);
            samplesDone = end;
        }
        // Dividing by one more than the frame count leaves room for finish(): four frames report
        // 0.2 to 0.8, and 1.0 comes only once the file is finished.
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(source.frameCount + 1));
    }
    // The last point at which cancelling works; once finish() begins, the check is not asked
    // again.
    throwIfCancelled(isCancelled);
    writer.finish();
    if (progress) progress(1.0);
}

bool canEncode(VideoCodec codec) { return detail::mediaLibrary().canEncode(codec); }

MediaInfo probeMedia(const std::string& path) { return detail::mediaLibrary().probeMedia(path); }

std::vector<MediaTime> readVideoFrameTimes(const std::string& path, int videoTrack) {
    std::vector<MediaTime> times;
    // No window is given, so the whole track is read.
    for (const SampleTiming& t : readVideoSampleTimings(path, std::nullopt, videoTrack)) times.push_back(t.presentationTime);
    // Samples arrive in decode order, which differs from display order when frames are reordered:
    // times 0, 3, 1, 2 become 0, 1, 2, 3. Equal times are all kept.
    std::sort(times.begin(), times.end());
    return times;
}

std::vector<SampleTiming> readVideoSampleTimings(const std::string& path, std::optional<MediaTimeRange> window,
                                                 int videoTrack, const std::function<bool()>& isCancelled) {
    return detail::mediaLibrary().readVideoSampleTimings(path, window, videoTrack, isCancelled);
}

}  // namespace kavri::av
