/*
 * Turns a project into one finished movie or sound file. exportConfigured wraps exportMovie, which
 * validates the request, makes a render plan, prepares the timeline and feeds a writer with frames
 * and samples before moving the temporary file into place. The plan's project, colour mode and
 * frame duration drive the later steps, so these agree with one another. Picture and sound share
 * one count of samples written, which lets sound follow the frames and any remainder come after
 * them. Writer failures become StudioError with the system cause where one is known.
 */
#include "Export/ConfiguredExport.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>

#include "Export/ExportFiles.hpp"
#include "Export/TimelineFrameSource.hpp"
#include "Model/ProjectValidation.hpp"
#include "Platform/AV/AudioMixReader.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "VideoEngine/AudioEffectsCache.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/VideoColorSignal.hpp"
#include "VideoEngine/VideoExportRenderPlan.hpp"
#include "Platform/Foundation/MessageWithCause.hpp"

namespace kavri {
namespace {

constexpr std::int64_t kSoundChunk = 4096;

std::string lowerCased(std::string s) {
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for
    // negative values, which bytes of non-ASCII text can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Sizes are validated to 16…8192 for pictures; a sound-only export carries any canvas along.
int pictureSide(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 2, 8192)); }

av::VideoCodec writerCodec(VideoExportCodec codec, VideoColorMode signal) {
    switch (codec) {
        // Eight-bit HEVC serves Rec. 709; any other colour mode takes the 10-bit profile. The mode
        // passed in is the plan's, not the one in the settings.
        case VideoExportCodec::hevc: return signal == VideoColorMode::rec709 ? av::VideoCodec::hevc : av::VideoCodec::hevcMain10;
        case VideoExportCodec::proRes422: return av::VideoCodec::proRes422;
        default: return av::VideoCodec::h264;
    }
}

// Frames are composed from half-float sources where 8 bits would band a gradient: for a 10-bit
// encoder of an HDR or wide-gamut timeline, and wherever a movie carries more than 8 bits that
// reach a 10-bit encoder or that a tone curve reshapes (an HDR movie in an SDR timeline).
// Everything else keeps the 8-bit path, whose frames are exact for 8-bit output.
bool composesInHalfFloats(const StudioProject& project, av::VideoCodec codec, VideoColorMode mode) {
    const bool tenBit = codec == av::VideoCodec::hevcMain10 || codec == av::VideoCodec::proRes422;
    if (tenBit && mode != VideoColorMode::rec709) return true;
    auto needsDepth = [&](const av::VideoTrackInfo& t) {
        // Tone mapping is at work when a Rec. 709 timeline holds an HLG or PQ movie; the extra
        // source bits then matter even for an 8-bit encoder.
        const bool toneMapped = mode == VideoColorMode::rec709 && (t.colorTags.transfer == av::TransferFunction::hlg ||
                                                                   t.colorTags.transfer == av::TransferFunction::pq);
        return t.bitsPerComponent > 8 && (tenBit || toneMapped);
    };
    for (const TimelineClip& clip : project.clips) {
        const MediaAsset* asset = project.asset(clip.assetID);
        if (!asset || asset->kind != MediaKind::video) continue;
        // A movie that cannot be probed has no say in the choice, and the loop goes on to the next
        // clip.
        try {
            if (std::ranges::any_of(av::probeMedia(asset->path).videoTracks, needsDepth)) return true;
        } catch (const av::MediaError&) {
        }
    }
    return false;
}

class ProgressReporter {
public:
    // The callback is held by reference, so it must outlive the reporter.
    ProgressReporter(const std::function<void(double)>& report, double duration) : report_(report), duration_(duration) {}
    void start() {
        if (report_) report_(0);
    }
    void at(double seconds) {
        double f = duration_ > 0 ? seconds / duration_ : 0;
        // Written as a negation so that NaN, which fails every comparison, becomes 0 along with
        // negative values.
        if (!(f >= 0)) f = 0;
        f = std::min(f, 0.99);
        // Reports move forward in steps of at least 0.005, so a 10-second export calls back at
        // most once per 0.05 seconds of timeline, and a smaller value arriving later is dropped.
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
    // symlink_status does not follow a link, so a link whose target is gone still counts as a
    // taken name.
    const bool taken = std::filesystem::exists(std::filesystem::symlink_status(resolved, ec));
    if (taken || isProjectMediaFile(resolved, project)) throw StudioError(kNoOverwriteMessage);
}

std::optional<std::string> exportMovie(const StudioProject& project, const std::filesystem::path& destination,
                                       const VideoExportSettings& settings, av::MovieContainer container,
                                       const std::function<void(double)>& progress, const dispatch::CancellationToken& token,
                                       const ConfiguredExportTuning& tuning);

// The errno of the operating-system failure the writer gives as the cause of its own, else 0.
int systemCauseOf(const av::MediaError& failure) {
    try {
        // Does nothing when the failure carries no nested exception, and control then falls
        // through to 0. A nested cause of another type ends at 0 as well.
        std::rethrow_if_nested(failure);
    } catch (const PosixError& cause) {
        return cause.errnoValue();
    } catch (...) {
    }
    return 0;
}

// Runs one step of the writer; its encoding or writing failure becomes `message` with the cause
// (a full disk, a file too large for the volume) in words.
template <class Step>
void writerStep(const char* message, Step&& step) {
    try {
        step();
    } catch (const av::MediaError& e) {
        // Other kinds of media error go on unchanged, since the message would not describe them.
        if (e.kind() != av::MediaErrorKind::encodeFailed && e.kind() != av::MediaErrorKind::writeFailed) throw;
        throw StudioError(messageWithCause(message, systemCauseOf(e)));
    }
}

}  // namespace

bool compositionHasSound(const av::Composition& composition) {
    for (const av::CompositionTrack* track : composition.tracks(av::MediaType::audio))
        for (const av::CompositionSegment& segment : track->segments())
            if (!segment.isEmpty()) return true;
    return false;
}

std::optional<std::string> exportConfigured(const StudioProject& project, const std::filesystem::path& destination,
                                            const VideoExportSettings& settings, av::MovieContainer container,
                                            const std::function<void(double)>& progress, const dispatch::CancellationToken& token) {
    return exportConfigured(project, destination, settings, container, progress, token, ConfiguredExportTuning{});
}

std::optional<std::string> exportConfigured(const StudioProject& project, const std::filesystem::path& destination,
                                            const VideoExportSettings& settings, av::MovieContainer container,
                                            const std::function<void(double)>& progress, const dispatch::CancellationToken& token,
                                            const ConfiguredExportTuning& tuning) {
    try {
        return exportMovie(project, destination, settings, container, progress, token, tuning);
    } catch (const av::MediaCancelled&) {
        throw dispatch::Cancelled();
    }
}

namespace {

std::optional<std::string> exportMovie(const StudioProject& project, const std::filesystem::path& destination,
                                       const VideoExportSettings& settings, av::MovieContainer container,
                                       const std::function<void(double)>& progress, const dispatch::CancellationToken& token,
                                       const ConfiguredExportTuning& tuning) {
    validate(project);
    settings.validate(project);
    // QuickTime with H.264 is the one pairing accepted besides a codec's default container.
    const bool quickTimeH264 = settings.codec == VideoExportCodec::h264 && container == av::MovieContainer::mov;
    if (container != defaultContainer(settings.codec) && !quickTimeH264) throw StudioError(kContainerMismatchMessage);
    // The destination check, the temporary file's folder and the final move all use this resolved
    // path, so they speak of the same place.
    const std::filesystem::path resolved = resolvedDestination(destination);
    checkDestination(project, settings, container, resolved);

    const VideoExportSettings::PixelSize size = settings.outputSize(project);
    const bool soundOnly = settings.codec == VideoExportCodec::aac;
    const videoengine::VideoExportRenderPlan plan = videoengine::VideoExportRenderPlan::make(
        project, {pictureSide(size.width), pictureSide(size.height), settings.colorMode, settings.frameRate, soundOnly});
    videoengine::PreparedTimeline prepared = videoengine::prepare(plan.project, token, videoengine::AudioEffectsCache::application());
    const av::Composition& composition = *prepared.composition;
    const bool sound = compositionHasSound(composition);
    if (soundOnly && !sound) throw StudioError(kNoAudioToExportMessage);
    if (!soundOnly && composition.tracks(av::MediaType::video).empty()) throw StudioError(kNoVideoClipsMessage);
    // A composition can have video tracks and still come without a video composition, in which
    // case no picture is written.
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
    // ProRes and AAC leave the bit rate at the writer's default. A setting of 8 Mbps becomes
    // 8,000,000 bits per second.
    if (settings.codec == VideoExportCodec::h264 || settings.codec == VideoExportCodec::hevc)
        ws.bitRate = static_cast<std::int64_t>(settings.bitRateMbps * 1'000'000);
    ws.maxKeyFrameIntervalSeconds = 2;
    ws.optimizeForNetworkUse = container == av::MovieContainer::mp4;
    ws.encoderThreadCount = tuning.encoderThreadCount;
    // ws.audio is set exactly when writesSound is true; the later dereferences of it rely on that.
    if (writesSound)
        ws.audio = av::AudioWriterSettings{static_cast<int>(settings.audioSampleRate), static_cast<int>(settings.audioChannels),
                                           settings.audioBitRateKbps * 1000};

    const double duration = plan.project.timelineDuration();
    // At 48,000 Hz, 2.5 seconds make 120,000 sample frames. Zero without sound keeps the closing
    // sound loop from running and so from touching the empty mixReader and ws.audio.
    const std::int64_t soundFrames = writesSound ? static_cast<std::int64_t>(std::llround(duration * settings.audioSampleRate)) : 0;
    const std::string extension = fileExtension(container == av::MovieContainer::mov ? container : defaultContainer(settings.codec));
    // Sits in the destination's own folder, so the final move stays on one volume. Being declared
    // before the writer, it is destroyed after it when an exception unwinds.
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
    // Writes sound from where the last call stopped up to the sample position end, capped at the
    // total. From 0 to 10,000 it reads chunks of 4096, 4096 and 1808; a position already reached
    // writes nothing.
    auto writeSoundUpTo = [&](std::int64_t end) {
        end = std::min(end, soundFrames);
        while (soundWritten < end) {
            const std::int64_t n = std::min(kSoundChunk, end - soundWritten);
            const std::vector<float> samples = mixReader->read(n);
            writerStep(kEncodingFailedMessage, [&] { writer->appendAudioSamples(samples.data(), n); });
            soundWritten += n;
        }
    };
    reporter.start();

    if (writesPicture) {
        av::VideoComposition video = *prepared.videoComposition;
        video.frameDuration = plan.frameDuration;
        // Rounds up so that a partial last frame is still shown: 2.01 seconds at 30 fps is 60.3,
        // hence 61 frames. The subtraction stops a rounding error just above 60 from adding a
        // frame to an exact 2 seconds.
        const auto frameCount = static_cast<std::int64_t>(std::ceil(duration / video.frameDuration.seconds() - 1e-9));
        TimelineFrameSource frames(prepared.composition, video, ws.width, ws.height, frameCount, token,
                                   composesInHalfFloats(plan.project, ws.codec, plan.colorMode));
        // written counts the current frame too, so the frame starts at written - 1 and ends at
        // written frame durations.
        for (std::int64_t written = 1; std::optional<av::PixelBuffer> frame = frames.next(); ++written) {
            writerStep(kEncodingFailedMessage, [&] { writer->appendVideoFrame(*frame); });
            const av::MediaTime end = video.frameDuration * written;
            // Sound follows up to the end of the frame just appended, which interleaves the two:
            // at 30 fps and 48,000 Hz the first frame brings 1600 samples, the second goes on to
            // 3200. If the time has no sample position, the rest of the sound is written at once.
            if (writesSound) writeSoundUpTo(end.samplePosition(ws.audio->sampleRate).value_or(soundFrames));
            reporter.at((video.frameDuration * (written - 1)).seconds());
        }
    }
    // Carries the whole of a sound-only export, and after a picture whatever sound is left.
    // Cancellation is tested before each chunk.
    while (soundWritten < soundFrames) {
        token.throwIfCancelled();
        writeSoundUpTo(soundWritten + kSoundChunk);
        reporter.at(static_cast<double>(soundWritten) / ws.audio->sampleRate);
    }
    token.throwIfCancelled();
    // Here any kind of MediaError becomes the finishing message, unlike in writerStep, which
    // translates two kinds.
    try {
        writer->finish();
    } catch (const av::MediaError& e) {
        throw StudioError(messageWithCause(kFinishFailedMessage, systemCauseOf(e)));
    }
    // Last point at which cancelling prevents the file from appearing; after the move the token is
    // not consulted.
    token.throwIfCancelled();
    // The name was free when checkDestination looked, but encoding takes time, so the same refusal
    // message is passed on for a name taken since.
    temporary.moveInto(resolved, kNoOverwriteMessage);
    if (progress) progress(1.0);
    // The mask notice concerns the picture, so a sound-only export drops it.
    return writesPicture ? prepared.automaticMaskNotice : std::nullopt;
}

}  // namespace
}  // namespace kavri
