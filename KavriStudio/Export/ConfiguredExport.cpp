#include "Export/ConfiguredExport.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include "Export/ExportFiles.hpp"
#include "Model/ProjectValidation.hpp"
#include "Platform/AV/AudioMixReader.hpp"
#include "Platform/AV/FrameReaderPool.hpp"
#include "Platform/AV/VideoCompositor.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/VideoColorSignal.hpp"
#include "VideoEngine/VideoExportRenderPlan.hpp"

namespace kavri {
namespace {

// Frames composed ahead of the encoder, and decoded ahead of the compositor per track.
constexpr std::size_t kFramesInFlight = 4;
constexpr std::size_t kDecodedAhead = 6;
constexpr std::int64_t kSoundChunk = 4096;

std::string lowerCased(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Sizes are validated to 16…8192 for pictures; a sound-only export carries any canvas along.
int pictureSide(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 2, 8192)); }

av::VideoCodec writerCodec(VideoExportCodec codec, VideoColorMode signal) {
    switch (codec) {
        case VideoExportCodec::hevc: return signal == VideoColorMode::rec709 ? av::VideoCodec::hevc : av::VideoCodec::hevcMain10;
        case VideoExportCodec::proRes422: return av::VideoCodec::proRes422;
        default: return av::VideoCodec::h264;
    }
}

struct Decoded {
    std::optional<av::PixelBuffer> frame;
    std::exception_ptr error;
};

// The decoded frames of one composition track, in output frame order, from a worker thread.
class TrackDecoder {
public:
    TrackDecoder(av::FrameReaderPool& pool, const av::Composition& composition, const av::VideoComposition& video,
                 av::TrackID trackID, av::PixelFormat format, std::int64_t frameCount)
        : worker_([this, &pool, &composition, &video, trackID, format, frameCount](std::stop_token stop) {
              run(pool, composition, video, trackID, format, frameCount, stop);
          }) {}

    Decoded next(const dispatch::CancellationToken& token) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || token.isCancelled(); });
        if (queue_.empty()) throw dispatch::Cancelled();
        Decoded d = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        return d;
    }
    // Wakes a wait in next() so that it sees the cancellation.
    void wake() {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

private:
    void run(av::FrameReaderPool& pool, const av::Composition& composition, const av::VideoComposition& video,
             av::TrackID trackID, av::PixelFormat format, std::int64_t frameCount, std::stop_token stop) {
        av::FrameReaderLease readers(pool, format, false);
        const av::CompositionTrack* track = composition.track(trackID);
        for (std::int64_t i = 0; i < frameCount && !stop.stop_requested(); ++i) {
            Decoded d;
            try {
                const av::MediaTime t = video.frameDuration * i;
                auto instruction = video.instructionAt(t);
                const std::vector<av::TrackID> needed = instruction ? instruction->requiredSourceTrackIDs() : std::vector<av::TrackID>{};
                const av::CompositionSegment* segment = track ? track->segmentAt(t) : nullptr;
                if (segment && !segment->isEmpty() && std::find(needed.begin(), needed.end(), trackID) != needed.end())
                    d.frame = readers.frameAt(segment->source->path, segment->source->index, segment->sourceTime(t), stop).buffer;
            } catch (...) {
                d.error = std::current_exception();
            }
            const bool failed = d.error != nullptr;
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [&] { return queue_.size() < kDecodedAhead; })) return;
            queue_.push_back(std::move(d));
            changed_.notify_all();
            if (failed) return;
        }
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Decoded> queue_;
    std::jthread worker_;  // last: stopped and joined before the queue goes
};

// Tells the export loop that a composition request ended; shared with the requests, which may
// end on the compositor's queue after a failed export has returned.
struct RequestSignal {
    std::mutex mutex;
    std::condition_variable changed;
};

class ProgressReporter {
public:
    ProgressReporter(const std::function<void(double)>& report, double duration) : report_(report), duration_(duration) {}
    void start() {
        if (report_) report_(0);
    }
    void at(double seconds) {
        double f = duration_ > 0 ? seconds / duration_ : 0;
        if (!(f >= 0)) f = 0;
        f = std::min(f, 0.99);
        if (f >= last_ + 0.005) {
            last_ = f;
            if (report_) report_(f);
        }
    }

private:
    const std::function<void(double)>& report_;
    double duration_;
    double last_ = 0;
};

void checkDestination(const StudioProject& project, const VideoExportSettings& settings, av::MovieContainer container,
                      const std::filesystem::path& resolved) {
    const std::string expected = fileExtension(container == av::MovieContainer::mov ? container : defaultContainer(settings.codec));
    std::string extension = resolved.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    if (lowerCased(extension) != expected) throw StudioError(kExtensionMismatchMessage);
    std::error_code ec;
    const bool taken = std::filesystem::exists(std::filesystem::symlink_status(resolved, ec));
    if (taken || isProjectMediaFile(resolved, project)) throw StudioError(kNoOverwriteMessage);
}

void exportMovie(const StudioProject& project, const std::filesystem::path& destination,
                 const VideoExportSettings& settings, av::MovieContainer container,
                 const std::function<void(double)>& progress, const dispatch::CancellationToken& token,
                 const ConfiguredExportTuning& tuning);

}  // namespace

bool compositionHasSound(const av::Composition& composition) {
    for (const av::CompositionTrack* track : composition.tracks(av::MediaType::audio))
        for (const av::CompositionSegment& segment : track->segments())
            if (!segment.isEmpty()) return true;
    return false;
}

void exportConfigured(const StudioProject& project, const std::filesystem::path& destination,
                      const VideoExportSettings& settings, av::MovieContainer container,
                      const std::function<void(double)>& progress, const dispatch::CancellationToken& token) {
    exportConfigured(project, destination, settings, container, progress, token, ConfiguredExportTuning{});
}

void exportConfigured(const StudioProject& project, const std::filesystem::path& destination,
                      const VideoExportSettings& settings, av::MovieContainer container,
                      const std::function<void(double)>& progress, const dispatch::CancellationToken& token,
                      const ConfiguredExportTuning& tuning) {
    try {
        exportMovie(project, destination, settings, container, progress, token, tuning);
    } catch (const av::MediaCancelled&) {
        throw dispatch::Cancelled();
    }
}

namespace {

void exportMovie(const StudioProject& project, const std::filesystem::path& destination,
                 const VideoExportSettings& settings, av::MovieContainer container,
                 const std::function<void(double)>& progress, const dispatch::CancellationToken& token,
                 const ConfiguredExportTuning& tuning) {
    validate(project);
    settings.validate(project);
    const bool quickTimeH264 = settings.codec == VideoExportCodec::h264 && container == av::MovieContainer::mov;
    if (container != defaultContainer(settings.codec) && !quickTimeH264) throw StudioError(kContainerMismatchMessage);
    const std::filesystem::path resolved = resolvedDestination(destination);
    checkDestination(project, settings, container, resolved);

    const VideoExportSettings::PixelSize size = settings.outputSize(project);
    const bool soundOnly = settings.codec == VideoExportCodec::aac;
    const videoengine::VideoExportRenderPlan plan = videoengine::VideoExportRenderPlan::make(
        project, {pictureSide(size.width), pictureSide(size.height), settings.colorMode, settings.frameRate, soundOnly});
    videoengine::PreparedTimeline prepared = videoengine::prepare(plan.project, token);
    const av::Composition& composition = *prepared.composition;
    const bool sound = compositionHasSound(composition);
    if (soundOnly && !sound) throw StudioError(kNoAudioToExportMessage);
    if (!soundOnly && composition.tracks(av::MediaType::video).empty()) throw StudioError(kNoVideoClipsMessage);
    const bool writesPicture = !soundOnly && prepared.videoComposition.has_value();
    const bool writesSound = settings.includeAudio && sound;
    if (!writesPicture && !writesSound) throw StudioError(kNoTracksMessage);

    av::MovieWriterSettings ws;
    ws.container = container;
    ws.codec = writerCodec(settings.codec, plan.colorMode);
    ws.width = pictureSide(size.width);
    ws.height = pictureSide(size.height);
    ws.frameDuration = plan.frameDuration;
    ws.colorTags = videoengine::outputColorProperties(plan.colorMode);
    if (settings.codec == VideoExportCodec::h264 || settings.codec == VideoExportCodec::hevc)
        ws.bitRate = static_cast<std::int64_t>(settings.bitRateMbps * 1'000'000);
    ws.maxKeyFrameIntervalSeconds = 2;
    ws.optimizeForNetworkUse = container == av::MovieContainer::mp4;
    ws.encoderThreadCount = tuning.encoderThreadCount;
    if (writesSound)
        ws.audio = av::AudioWriterSettings{static_cast<int>(settings.audioSampleRate), static_cast<int>(settings.audioChannels),
                                           settings.audioBitRateKbps * 1000};

    const double duration = plan.project.timelineDuration();
    const std::int64_t soundFrames = writesSound ? static_cast<std::int64_t>(std::llround(duration * settings.audioSampleRate)) : 0;
    const std::string extension = fileExtension(container == av::MovieContainer::mov ? container : defaultContainer(settings.codec));
    TemporaryExportFile temporary(resolved.parent_path(), ".kavri-video-", extension);
    ProgressReporter reporter(progress, duration);

    std::unique_ptr<av::MovieWriter> writer;
    try {
        writer = std::make_unique<av::MovieWriter>(temporary.path().string(), ws);
    } catch (const av::MediaError& e) {
        if (e.kind() == av::MediaErrorKind::encoderUnavailable) throw StudioError(kEncoderSettingsMessage);
        throw;
    }
    std::optional<av::AudioMixReader> mixReader;
    if (writesSound)
        mixReader.emplace(prepared.composition, prepared.audioMix, ws.audio->sampleRate, ws.audio->channelCount,
                          [token] { return token.isCancelled(); });
    std::int64_t soundWritten = 0;
    auto writeSoundUpTo = [&](std::int64_t end) {
        end = std::min(end, soundFrames);
        while (soundWritten < end) {
            const std::int64_t n = std::min(kSoundChunk, end - soundWritten);
            const std::vector<float> samples = mixReader->read(n);
            writer->appendAudioSamples(samples.data(), n);
            soundWritten += n;
        }
    };
    reporter.start();

    if (writesPicture) {
        av::VideoComposition video = *prepared.videoComposition;
        video.frameDuration = plan.frameDuration;
        std::shared_ptr<av::VideoCompositor> compositor = video.customVideoCompositorClass.make();
        const av::VideoRenderContext context{ws.width, ws.height, compositor->outputPixelFormat(), video.colorProperties,
                                             video.frameDuration};
        compositor->renderContextChanged(context);
        const double frameSeconds = video.frameDuration.seconds();
        const auto frameCount = static_cast<std::int64_t>(std::ceil(duration / frameSeconds - 1e-9));

        std::vector<av::TrackID> decodeTracks;
        for (const auto& instruction : video.instructions)
            for (av::TrackID id : instruction->requiredSourceTrackIDs()) {
                const av::CompositionTrack* track = composition.track(id);
                if (track && track->mediaType() == av::MediaType::video &&
                    std::find(decodeTracks.begin(), decodeTracks.end(), id) == decodeTracks.end())
                    decodeTracks.push_back(id);
            }
        av::FrameReaderPool pool(decodeTracks.size() + 1);
        auto signal = std::make_shared<RequestSignal>();
        std::deque<std::shared_ptr<av::VideoCompositionRequest>> inFlight;
        std::map<av::TrackID, std::unique_ptr<TrackDecoder>> decoders;
        struct StopCompositor {
            av::VideoCompositor& compositor;
            ~StopCompositor() { compositor.cancelAllPendingVideoCompositionRequests(); }
        } stopCompositor{*compositor};
        for (av::TrackID id : decodeTracks)
            decoders.emplace(id, std::make_unique<TrackDecoder>(pool, composition, video, id, compositor->sourcePixelFormat(), frameCount));
        dispatch::CancellationRegistration wakeDecoders = token.onCancel([&decoders] {
            for (auto& [id, decoder] : decoders) decoder->wake();
        });

        std::int64_t written = 0;
        auto writeOldest = [&] {
            std::shared_ptr<av::VideoCompositionRequest> request = inFlight.front();
            inFlight.pop_front();
            {
                std::unique_lock lock(signal->mutex);
                signal->changed.wait(lock, [&] { return request->outcome() != av::VideoCompositionRequest::Outcome::pending; });
            }
            switch (request->outcome()) {
                case av::VideoCompositionRequest::Outcome::frame: break;
                case av::VideoCompositionRequest::Outcome::error: std::rethrow_exception(request->error());
                default: throw dispatch::Cancelled();
            }
            writer->appendVideoFrame(*request->composedFrame());
            ++written;
            const av::MediaTime end = video.frameDuration * written;
            if (writesSound) writeSoundUpTo(end.samplePosition(ws.audio->sampleRate).value_or(soundFrames));
            reporter.at(request->compositionTime().seconds());
        };

        for (std::int64_t i = 0; i < frameCount; ++i) {
            token.throwIfCancelled();
            std::map<av::TrackID, av::PixelBuffer> sources;
            for (auto& [id, decoder] : decoders) {
                Decoded d = decoder->next(token);
                if (d.error) std::rethrow_exception(d.error);
                if (d.frame) sources.emplace(id, std::move(*d.frame));
            }
            const av::MediaTime t = video.frameDuration * i;
            std::shared_ptr<const av::VideoCompositionInstruction> instruction = video.instructionAt(t);
            if (!instruction && !video.instructions.empty()) instruction = video.instructions.back();
            if (!instruction) throw StudioError(kEncodingFailedMessage);
            auto request = std::make_shared<av::VideoCompositionRequest>(
                instruction, std::move(sources), t, context, [signal](const av::VideoCompositionRequest&) {
                    std::lock_guard lock(signal->mutex);
                    signal->changed.notify_all();
                });
            compositor->startVideoCompositionRequest(request);
            inFlight.push_back(std::move(request));
            if (inFlight.size() >= kFramesInFlight) writeOldest();
        }
        while (!inFlight.empty()) {
            token.throwIfCancelled();
            writeOldest();
        }
    }
    while (soundWritten < soundFrames) {
        token.throwIfCancelled();
        writeSoundUpTo(soundWritten + kSoundChunk);
        reporter.at(static_cast<double>(soundWritten) / ws.audio->sampleRate);
    }
    token.throwIfCancelled();
    try {
        writer->finish();
    } catch (const av::MediaError&) {
        throw StudioError(kFinishFailedMessage);
    }
    token.throwIfCancelled();
    temporary.moveInto(resolved, kNoOverwriteMessage);
    if (progress) progress(1.0);
}

}  // namespace
}  // namespace kavri
