/*
 * Measures the loudness of one clip by playing it alone through the timeline engine into a
 * loudness meter. measureClipLoudness drives the work: the clip is copied into a project of its
 * own, that project is prepared, and measureLoudness pulls the 48 kHz stereo mix in small reads.
 * The source file's identity is taken before preparation and compared after the last read, so no
 * measurement is returned for a file found to have changed in between. One cancellation token runs
 * through preparation, mixing and metering.
 */
#include "VideoEngine/AudioLoudnessAnalysis.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <sstream>

#include "Platform/AV/AudioMixReader.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Timeline/ClipAttributesClipboard.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri::videoengine {

namespace {

// Bounds the work between two checks of the token and the clock: 4096 frames at 48 kHz are about
// 85 ms of sound.
constexpr std::int64_t kReadFrames = 4096;
constexpr double kTimeLimit = 120;

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool qualifies(const StudioProject& p, const TimelineClip& c) {
    if (c.isAdjustmentLayer.value_or(false)) return false;
    if (!supportsAttributeGroup(TimelineAttributeGroup::audio, c, p)) return false;
    if (!c.isEnabled.value_or(true)) return false;
    if (!p.isTrackEnabled(TimelineMediaRole::audio, c.track)) return false;
    // NaN and infinity are refused, and a volume of exactly 0 counts as muted.
    if (!std::isfinite(c.volume) || !(c.volume > 0)) return false;
    if (!std::isfinite(c.duration) || c.duration < 0.4 || c.duration > 1800) return false;
    // Source seconds the clip consumes, at rate 1 when none is set: 1800 s at rate 4 gives 7200
    // and passes, at rate 5 gives 9000 and is refused.
    const double span = c.duration * c.playbackRate.value_or(1);
    if (!std::isfinite(span) || span > 7200) return false;
    const MediaAsset* asset = p.asset(c.assetID);
    // An unset hasAudio passes here; measureClipLoudness settles the question later by looking for
    // non-empty segments.
    return asset && (asset->kind == MediaKind::video || asset->kind == MediaKind::audio) && asset->hasAudio.value_or(true);
}

}  // namespace

StudioProject loudnessAnalysisProject(const StudioProject& project, const Uuid& clipID) {
    const TimelineClip* found = nullptr;
    for (const TimelineClip& c : project.clips)
        if (c.id == clipID) {
            found = &c;
            break;
        }
    if (!found || !qualifies(project, *found)) throw StudioError(kLoudnessClipMessage);
    // Edits go to a copy. Whatever is not reset below, such as volume and playback rate, is
    // carried over and still shapes the sound.
    TimelineClip clip = *found;
    clip.start = 0;
    clip.mediaRole = TimelineMediaRole::audio;
    clip.effects.reset();
    clip.masks.reset();
    clip.colorGraph.reset();
    clip.caption.reset();
    clip.keyframes.clear();
    clip.adjustments = Adjustments{};

    StudioProject analysis;
    analysis.schemaVersion = 1;
    analysis.colorSettings.reset();
    analysis.id = Uuid::random();
    analysis.name = "새 프로젝트";
    analysis.workspace = Workspace::audio;
    // The dereference relies on qualifies having found the asset.
    analysis.assets.push_back(*project.asset(clip.assetID));
    analysis.clips.push_back(clip);
    // The clip keeps its track number, so the state of the audio track with that index has to come
    // along; states of other tracks are dropped.
    if (project.trackStates) {
        CowList<TimelineTrackState> states;
        for (const TimelineTrackState& s : *project.trackStates)
            if (s.kind == TimelineMediaRole::audio && s.index == clip.track) states.push_back(s);
        analysis.trackStates = states;
    }
    analysis.canvasWidth = 1920;
    analysis.canvasHeight = 1080;
    analysis.frameRate = project.frameRate;
    analysis.modified = Date::now();
    videoengine::validate(analysis);
    return analysis;
}

std::string audioSourceIdentity(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(file, ec);
    struct stat info {};
    // The order matters: stat runs only once the path has resolved, and info is read only once
    // stat has succeeded.
    if (ec || ::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        throw StudioError(kLoudnessSourceMissingMessage);
    const double modified =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    std::ostringstream out;
    // Seventeen digits keep the fractional seconds. With the default six, 1700000001.5 would be
    // written as 1.7e+09 and a later save of equal size could go unnoticed.
    out.precision(17);
    out << resolved.string() << '|' << info.st_size << '|' << modified << '|' << info.st_dev << ':' << info.st_ino
       ;
    return out.str();
}

AudioLoudnessMeasurement measureLoudness(const std::function<std::vector<float>(std::int64_t)>& read, std::int64_t frames,
                                         const std::function<void(double)>& progress,
                                         const dispatch::CancellationToken& token,
                                         const std::function<double()>& uptime) {
    if (frames < AudioLoudnessMeter::kBlockFrames || frames > AudioLoudnessMeter::kFrameLimit)
        throw StudioError(kLoudnessSpanMessage);
    const auto clock = uptime ? uptime : steadySeconds;
    // The limit counts from here, so time spent preparing the clip is not part of it.
    const double start = clock();
    AudioLoudnessMeter meter;
    double reported = 0.1;
    while (meter.frameCount() < frames) {
        token.throwIfCancelled();
        if (clock() - start >= kTimeLimit) throw StudioError(kLoudnessTimeoutMessage);
        // The last read is cut to what remains: 48000 frames take eleven reads of 4096 and one of
        // 2944.
        const std::int64_t n = std::min(kReadFrames, frames - meter.frameCount());
        const std::vector<float> samples = read(n);
        // Two floats per frame, left then right. The exact match also keeps the indices below
        // within the vector.
        if (static_cast<std::int64_t>(samples.size()) != 2 * n) throw StudioError(kLoudnessSampleCountMessage);
        for (std::int64_t i = 0; i < n; ++i)
            meter.process(static_cast<double>(samples[static_cast<std::size_t>(2 * i)]),
                          static_cast<double>(samples[static_cast<std::size_t>(2 * i + 1)]));
        // Metering fills 0.1 to 0.95. In a 30-minute clip (86.4 million frames) a 0.02 step takes
        // about 497 reads; in a one-second clip a single full read moves it by 0.07.
        const double v = static_cast<double>(meter.frameCount()) * 0.85 / static_cast<double>(frames) + 0.1;
        if (v - reported >= 0.02) {
            reported = v;
            if (progress) progress(v);
        }
    }
    // Catches a cancellation that arrives during the last read, after the loop's own check.
    token.throwIfCancelled();
    return meter.measurement();
}

AudioLoudnessMeasurement measureClipLoudness(const StudioProject& project, const Uuid& clipID,
                                             const std::function<void(double)>& progress,
                                             const dispatch::CancellationToken& token,
                                             std::shared_ptr<ProcessedSoundSource> processedSound) {
    token.throwIfCancelled();
    const StudioProject analysis = loudnessAnalysisProject(project, clipID);
    const std::filesystem::path file = analysis.assets[0].path;
    // Taken before prepare so that a change during preparation is noticed as well as one during
    // reading.
    const std::string before = audioSourceIdentity(file);
    PreparedTimeline prepared = prepare(analysis, token, std::move(processedSound));
    token.throwIfCancelled();
    if (progress) progress(0.1);
    if (prepared.videoComposition) throw StudioError(kLoudnessRangeMessage);
    bool hasSound = false;
    for (const av::CompositionTrack* track : prepared.composition->tracks(av::MediaType::audio))
        for (const av::CompositionSegment& segment : track->segments())
            if (!segment.isEmpty()) hasSound = true;
    if (!hasSound) throw StudioError(kLoudnessNoAudioMessage);
    av::AudioMixReader mix(prepared.composition, prepared.audioMix, 48000, 2, [token] { return token.isCancelled(); });
    // Rounds to the nearest frame, since truncating a product that lands just under a whole number
    // would lose one.
    const std::int64_t frames = std::llround(analysis.timelineDuration() * 48000.0);
    AudioLoudnessMeasurement measurement =
        measureLoudness([&](std::int64_t n) { return mix.read(n); }, frames, progress, token);
    token.throwIfCancelled();
    // Has to follow the last read; completion is reported only after this comparison succeeds.
    if (audioSourceIdentity(file) != before) throw StudioError(kLoudnessSourceChangedMessage);
    if (progress) progress(1.0);
    return measurement;
}

}  // namespace kavri::videoengine
