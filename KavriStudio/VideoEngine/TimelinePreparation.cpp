#include "VideoEngine/TimelinePreparation.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "Effects/EffectRenderer.hpp"
#include "Masks/VideoAutomaticMaskEngine.hpp"
#include "Model/AudioProcessingRange.hpp"
#include "Model/ClipAudioProcessing.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/FileVersion.hpp"
#include "Platform/Foundation/MessageWithCause.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "VideoEngine/CarrierTracks.hpp"
#include "VideoEngine/TimelineValidation.hpp"
#include "VideoEngine/TimelineVideoCompositor.hpp"
#include "VideoEngine/VideoColorSignal.hpp"

namespace kavri::videoengine {
namespace {

// Throws the reader's ImageFileError when the picture's pixels do not read, though its header may:
// a truncated or damaged file is left out like one whose header is damaged. Each version of a file
// (its identity, size and change times) is decoded once, small, for the process.
void checkStillPixels(const std::string& path) {
    constexpr std::size_t kRemembered = 4096;
    static std::mutex mutex;
    static std::set<std::pair<std::string, FileVersion>> read;
    const std::optional<FileVersion> version = fileVersion(path);
    if (!version) return;  // the header's reading just said what is wrong
    std::pair<std::string, FileVersion> key{path, *version};
    {
        std::lock_guard lock(mutex);
        if (read.contains(key)) return;
    }
    imaging::ImageReadOptions small;
    small.maxPixelSize = 64;
    imaging::readImage(path, small);
    std::lock_guard lock(mutex);
    if (read.size() >= kRemembered) read.clear();
    read.insert(std::move(key));
}

// Seconds of slack for a trim that ends a rounding step past the source's end.
constexpr double kSourceEndTolerance = 1.0 / 600;

av::MediaTime at(double seconds) { return av::MediaTime::fromSeconds(seconds); }

// Why this user cannot open the file, when permission is the reason; the readers themselves say
// only that they cannot open it.
std::optional<std::string> permissionRefusal(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    if (errno == EACCES || errno == EPERM) return std::string(kNoReadPermissionMessage);
    return std::nullopt;
}

// A number as its shortest exact text.
std::string exactText(double v) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

// The identity under which the automatic mattes of a movie layer are kept: the file's identity,
// the picture's preferred transform and whether the project decodes it as HDR (hlg or pq). The
// same file turned, or seen through the other colour pipeline, is another picture and gets mattes
// of its own; an edited or replaced file changes the file's identity and is analysed anew.
std::string automaticLayerSourceID(const std::string& fileIdentity, const AffineTransform& t, VideoColorMode mode) {
    std::string id = fileIdentity + "|" + exactText(t.a);
    for (const double v : {t.b, t.c, t.d, t.tx, t.ty}) id += "," + exactText(v);
    return id + "|HDR:" + (mode == VideoColorMode::rec709 ? "false" : "true");
}

class Preparation {
public:
    Preparation(const StudioProject& project, const dispatch::CancellationToken& token,
                std::shared_ptr<ProcessedSoundSource> processedSound, MissingMediaFiles missing)
        : project_(project), token_(token), missing_(missing), composition_(std::make_shared<av::Composition>()),
          processedSound_(processedSound ? std::move(processedSound) : std::make_shared<UnavailableProcessedSound>()) {}

    PreparedTimeline run() {
        validate(project_);
        mode_ = effectiveColorSettings(project_.colorSettings).videoColorMode;
        std::vector<const TimelineClip*> clips;
        for (const TimelineClip& clip : project_.clips) clips.push_back(&clip);
        std::ranges::stable_sort(clips, {}, [](const TimelineClip* c) { return c->start; });
        for (const TimelineClip* clip : clips) {
            token_.throwIfCancelled();
            prepareClip(*clip);
        }
        return finish();
    }

private:
    bool enabled(const TimelineClip& clip, TimelineMediaRole role) const {
        return clip.isEnabled.value_or(true) && project_.isTrackEnabled(role, clip.track);
    }

    void prepareClip(const TimelineClip& clip) {
        // An effect whose kernel is missing fails the preview before anything plays without it.
        if (clip.effects) validateEffectRenderers(std::vector<EditorEffect>(clip.effects->begin(), clip.effects->end()));
        // Automatic mattes follow a movie's own frames: other layers refuse them before any frame.
        const bool automatic = !automaticMaskComponents(clip).empty();
        if (clip.isAdjustmentLayer.value_or(false)) {
            if (automatic) throw StudioError(kAutomaticMaskOnAdjustmentMessage);
            addStillLayer(clip, std::nullopt, kAdjustmentTrackMessage);
            return;
        }
        const MediaAsset* asset = project_.asset(clip.assetID);
        if (!asset) throw StudioError(kMissingAssetMessagePrefix + clip.name);
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(std::filesystem::path(static_cast<const std::string&>(asset->path)), ignored)) {
            unusable(clip, *asset, kMissingFileMessagePrefix + asset->name.str(), {});
            return;
        }
        if (asset->kind == MediaKind::image || asset->kind == MediaKind::raw) {
            if (automatic) throw StudioError(kAutomaticMaskOnPhotoMessage);
            // Captions and titles are drawn from their style; every other picture is read from its file.
            if (!clip.caption && !readableStill(clip, *asset)) return;
            addStillLayer(clip, *asset, kStillTrackMessage);
            return;
        }
        const av::MediaInfo* info = servingSource(clip, *asset);
        if (!info) return;
        const double rate = clip.playbackRate.value_or(1);
        const double sourceSpan = clip.duration * rate;
        // Asset times count from the file's own start (a TS starts hours in, Opus sound just before zero).
        const av::MediaTimeRange sourceRange{info->startTime + av::MediaTime::fromSeconds(clip.sourceIn),
                                             av::MediaTime::fromSeconds(sourceSpan)};
        if (readsPicture(clip, *asset)) {
            addPicture(clip, *asset, *info, sourceRange, rate);
        }
        if (clip.mediaRole != TimelineMediaRole::video) addSound(clip, *asset, *info, sourceRange, rate);
    }

    // The probed file when it holds what the clip plays; nothing when the clip was left out.
    const av::MediaInfo* servingSource(const TimelineClip& clip, const MediaAsset& asset) {
        const av::MediaInfo* info = probe(clip, asset);
        if (!info) return nullptr;
        const double sourceDuration = info->duration.seconds();
        if (!std::isfinite(sourceDuration) ||
            clip.sourceIn + clip.duration * clip.playbackRate.value_or(1) > sourceDuration + kSourceEndTolerance) {
            unusable(clip, asset, kTrimBeyondSourceMessagePrefix + clip.name.str(), {});
            return nullptr;
        }
        // A file replaced by one without the track the clip plays (a sound file for a movie's picture).
        if (readsPicture(clip, asset) && info->videoTracks.empty()) {
            unusable(clip, asset, kUnreadableVideoMessagePrefix + asset.name.str(),
                     av::MediaError::messageFor(av::MediaErrorKind::noVideoTrack));
            return nullptr;
        }
        if ((clip.mediaRole == TimelineMediaRole::audio || asset.kind == MediaKind::audio) && info->audioTracks.empty()) {
            unusable(clip, asset, kUnreadableSoundMessagePrefix + asset.name.str(),
                     av::MediaError::messageFor(av::MediaErrorKind::noAudioTrack));
            return nullptr;
        }
        return info;
    }

    static bool readsPicture(const TimelineClip& clip, const MediaAsset& asset) {
        return asset.kind == MediaKind::video && clip.mediaRole != TimelineMediaRole::audio;
    }

    // A file that cannot serve the clip fails an export with `message`; a preview leaves the clip
    // out (neither picture nor sound, the picture timeline still runs over its stretch) and gives
    // the message with the reader's own reason, when it has one, as the clip's reason.
    void unusable(const TimelineClip& clip, const MediaAsset& asset, const std::string& message, const std::string& cause) {
        if (missing_ == MissingMediaFiles::refused) throw StudioError(message);
        if (std::ranges::find(offline_, asset.id) == offline_.end()) offline_.push_back(asset.id);
        offlineClips_.push_back(OfflineClip{clip.id, asset.id, cause.empty() ? message : message + kOfflineCauseSeparator + cause});
        needsVideoGapTrack_ = true;
    }

    // A file that cannot be read fails as the track the clip reads first: the picture of a movie
    // clip, otherwise the sound. Nothing when the clip was left out.
    const av::MediaInfo* probe(const TimelineClip& clip, const MediaAsset& asset) {
        auto found = probes_.find(asset.id);
        if (found != probes_.end()) return &found->second;
        if (knownUnreadable(clip, asset, unreadableMessage(clip, asset))) return nullptr;
        try {
            return &probes_.emplace(asset.id, av::probeMedia(asset.path)).first->second;
        } catch (const av::MediaError& error) {
            // Every clip of the file is left out with the same reason, without probing it again.
            failedProbes_[asset.id] = error.what();
            unusable(clip, asset, unreadableMessage(clip, asset), error.what());
            return nullptr;
        }
    }

    // A picture's header is read here, once per file, and its pixels once per version of the file,
    // so that a damaged or truncated picture is left out (or refused) as a damaged movie is.
    bool readableStill(const TimelineClip& clip, const MediaAsset& asset) {
        if (readStills_.contains(asset.id)) return true;
        const std::string message = kUnreadableStillMessagePrefix + asset.name.str();
        if (knownUnreadable(clip, asset, message)) return false;
        try {
            imaging::readImageMetadata(asset.path);
            if (asset.kind == MediaKind::image) checkStillPixels(asset.path);
        } catch (const imaging::ImageFileError& error) {
            failedProbes_[asset.id] = error.what();
            unusable(clip, asset, message, error.what());
            return false;
        }
        readStills_.insert(asset.id);
        return true;
    }

    // Whether the file failed an earlier reading in this preparation or may not be read by this
    // user; the clip is then left out with `message` and that reason.
    bool knownUnreadable(const TimelineClip& clip, const MediaAsset& asset, const std::string& message) {
        auto failed = failedProbes_.find(asset.id);
        if (failed == failedProbes_.end()) {
            std::optional<std::string> refusal = permissionRefusal(asset.path);
            if (!refusal) return false;
            failed = failedProbes_.emplace(asset.id, std::move(*refusal)).first;
        }
        unusable(clip, asset, message, failed->second);
        return true;
    }

    static std::string unreadableMessage(const TimelineClip& clip, const MediaAsset& asset) {
        return (readsPicture(clip, asset) ? kUnreadableVideoMessagePrefix : kUnreadableSoundMessagePrefix) + asset.name.str();
    }

    void addStillLayer(const TimelineClip& clip, std::optional<MediaAsset> still, const char* failure) {
        const av::TrackID id = addStillCarrierTrack(*composition_, clip.start + clip.duration);
        if (id == av::kInvalidTrackID) throw StudioError(failure);
        VideoRenderLayer layer;
        layer.trackID = id;
        layer.clip = clip;
        layer.stillAsset = std::move(still);
        layer.isVisible = enabled(clip, TimelineMediaRole::video);
        layers_.push_back(std::move(layer));
    }

    void addPicture(const TimelineClip& clip, const MediaAsset& asset, const av::MediaInfo& info,
                    const av::MediaTimeRange& sourceRange, double rate) {
        av::CompositionTrack* track = composition_->addMutableTrack(av::MediaType::video);
        if (!track) throw StudioError(kUnreadableVideoMessagePrefix + asset.name);
        const av::VideoTrackInfo& source = info.videoTracks.front();
        const av::SourceTrack sourceTrack{asset.path, av::MediaType::video, 0, source.timeRange};

        VideoRenderLayer layer;
        layer.trackID = track->trackID();
        layer.clip = clip;
        layer.sourceTransform = source.preferredTransform;
        layer.isVisible = enabled(clip, TimelineMediaRole::video);
        layer.automaticComponents = automaticMaskComponents(clip);
        if (!layer.automaticComponents.empty()) {
            try {
                layer.automaticSourceID = Text(automaticLayerSourceID(
                    videoAutomaticMaskSourceID(static_cast<const std::string&>(asset.path)), source.preferredTransform, mode_));
            } catch (const PosixError&) {
                throw StudioError(kMissingFileMessagePrefix + asset.name);
            }
        }
        const av::MediaTimeRange available = source.timeRange.intersection(sourceRange);
        if (available.isValid() && available.duration > av::MediaTime::zero()) {
            const double offset = (available.start - sourceRange.start).seconds();
            const av::MediaTime placed = at(clip.start + offset / rate);
            const double scaled = available.duration.seconds() / rate;
            track->insertTimeRange(available, sourceTrack, placed);
            if (rate != 1) track->scaleTimeRange(av::MediaTimeRange{placed, available.duration}, at(scaled));
            layer.pictureRange = VideoRenderLayer::PictureRange{placed.seconds(), placed.seconds() + scaled};
        } else {
            layer.pictureRange = VideoRenderLayer::PictureRange{clip.start, clip.start};
        }
        needsVideoGapTrack_ = needsVideoGapTrack_ || !available.isValid() || available.start != sourceRange.start ||
                              available.end() != sourceRange.end();
        layers_.push_back(std::move(layer));
    }

    void addSound(const TimelineClip& clip, const MediaAsset& asset, const av::MediaInfo& info,
                  const av::MediaTimeRange& sourceRange, double rate) {
        if (info.audioTracks.empty()) return;  // a movie without sound in a clip without role is simply silent
        const av::AudioTrackInfo& source = info.audioTracks.front();
        av::CompositionTrack* track = composition_->addMutableTrack(av::MediaType::audio);
        if (!track) return;  // a refused track leaves the clip silent
        const av::MediaTimeRange needed = source.timeRange.intersection(sourceRange);
        if (!needed.isValid() || !(needed.duration > av::MediaTime::zero())) return;
        if (needsProcessedAudio(clip)) {
            addProcessedSound(clip, asset, info, source, needed, *track);
            return;
        }
        const double offset = (needed.start - sourceRange.start).seconds();
        const double placed = clip.start + offset / rate;
        track->insertTimeRange(needed, av::SourceTrack{asset.path, av::MediaType::audio, 0, source.timeRange}, at(placed));
        addMixInput(clip, *track);
        addMeter(clip, *track, placed, placed + needed.duration.seconds() / rate);
    }

    // The processed interval is the clip's stored processing range when that holds the audible
    // part, so that every piece trimmed from one processed clip plays a slice of the same render.
    void addProcessedSound(const TimelineClip& clip, const MediaAsset& asset, const av::MediaInfo& info,
                           const av::AudioTrackInfo& source, const av::MediaTimeRange& needed,
                           av::CompositionTrack& track) {
        const double r = clip.playbackRate.value_or(1);
        const auto own = [&info](av::MediaTime t) { return (t - info.startTime).seconds(); };
        av::MediaTimeRange base = needed;
        double baseIn = clip.sourceIn, baseLength = clip.duration * r;
        if (const auto stored = validAudioProcessingRange(clip);
            stored && stored->sourceIn + stored->sourceDuration <= info.duration.seconds() + kSourceEndTolerance) {
            const av::MediaTimeRange candidate = source.timeRange.intersection(
                av::MediaTimeRange{info.startTime + at(stored->sourceIn), at(stored->sourceDuration)});
            if (candidate.isValid() && candidate.start <= needed.start && candidate.end() >= needed.end()) {
                base = candidate;
                baseIn = stored->sourceIn;
                baseLength = stored->sourceDuration;
            }
        }
        if (!std::isfinite(r) || r < kAudioMinSpeed || r > kAudioMaxSpeed) throw StudioError(kAudioSpeedRangeMessage);
        // Timeline sample positions of the processed interval (Y…Z) and of the audible part (A…B).
        const double baseOrigin = clip.start - (clip.sourceIn - baseIn) / r;
        const std::int64_t y = audioFramePosition(baseOrigin + (own(base.start) - baseIn) / r);
        const std::int64_t z = audioFramePosition(baseOrigin + (baseLength - (baseIn + baseLength - own(base.end()))) / r);
        const std::int64_t a = audioFramePosition(clip.start + (own(needed.start) - clip.sourceIn) / r);
        const std::int64_t b =
            audioFramePosition(clip.start + clip.duration - (clip.sourceIn + clip.duration * r - own(needed.end())) / r);
        if (!(y < z) || z - y > kAudioProcessingMaxFrames || a < 0 || a < y || z < b || !(a < b)) {
            throw StudioError(kProcessedIntervalMessage);
        }
        const av::MediaTimeRange inFile{av::MediaTime(a - y, kAudioProcessingSampleRate),
                                        av::MediaTime(b - a, kAudioProcessingSampleRate)};
        const av::MediaTime onTimeline(a, kAudioProcessingSampleRate);

        ProcessedSoundRequest request{asset.path, base, clip.audioEffects.value_or(ClipAudioSettings{}), r,
                                      clip.preservesAudioPitch.value_or(true), z - y, clip.name};
        auto lease = processedSound_->renderedSoundLease(request, token_);
        leases_.push_back(lease);
        token_.throwIfCancelled();

        av::MediaInfo rendered;
        try {
            rendered = av::probeMedia(lease->path());
        } catch (const av::MediaError&) {
            throw StudioError(kUnreadableProcessedSoundMessagePrefix + asset.name);
        }
        if (rendered.audioTracks.empty()) throw StudioError(kUnreadableProcessedSoundMessagePrefix + asset.name);
        const av::MediaTimeRange renderedRange = rendered.audioTracks.front().timeRange;
        if (inFile.start < renderedRange.start || inFile.end() > renderedRange.end()) {
            throw StudioError(kProcessedSliceMessagePrefix + asset.name);
        }
        track.insertTimeRange(inFile, av::SourceTrack{lease->path(), av::MediaType::audio, 0, renderedRange}, onTimeline);
        addMixInput(clip, track);
        addMeter(clip, track, onTimeline.seconds(), av::MediaTime(b, kAudioProcessingSampleRate).seconds());
    }

    void addMixInput(const TimelineClip& clip, av::CompositionTrack& track) {
        av::AudioMixInputParameters parameters(track.trackID());
        // A switched-off clip keeps its place and meter but is silent, automation or not.
        if (enabled(clip, TimelineMediaRole::audio)) {
            applyVolumeEnvelope(parameters, clip);
        } else {
            parameters.setVolume(0, av::MediaTime::zero());
        }
        mix_.inputParameters.push_back(std::move(parameters));
    }

    void addMeter(const TimelineClip& clip, const av::CompositionTrack& track, double start, double end) {
        meters_.push_back({track.trackID(), clip.id, static_cast<int>(clip.track), clip.name, start, end});  // tracks are 1…16
    }

    PreparedTimeline finish() {
        const double end = project_.timelineDuration();
        if (needsVideoGapTrack_ && addStillCarrierTrack(*composition_, end) == av::kInvalidTrackID) {
            throw StudioError(kVideoGapMessage);
        }
        const av::TrackID pad = addSilencePad(*composition_, end);
        if (pad != av::kInvalidTrackID) {
            av::AudioMixInputParameters silent(pad);
            silent.setVolume(0, av::MediaTime::zero());
            mix_.inputParameters.push_back(std::move(silent));
        }
        PreparedTimeline prepared{composition_,       std::nullopt,          std::move(mix_), layers_,
                                  std::move(meters_), std::move(leases_), std::nullopt, std::move(offline_),
                                  std::move(offlineClips_)};
        if (std::ranges::any_of(layers_, [](const VideoRenderLayer& l) { return !l.automaticComponents.empty(); }))
            prepared.automaticMaskNotice = VideoAutomaticMaskEngine::modelProblem();
        if (layers_.empty()) return prepared;

        av::VideoComposition video;
        video.customVideoCompositorClass = TimelineVideoCompositor::compositorClass();
        video.renderWidth = project_.canvasWidth;
        video.renderHeight = project_.canvasHeight;
        video.frameDuration = av::MediaTime(1, project_.frameRate);
        video.colorProperties = outputColorProperties(mode_);
        std::set<double> bounds{0, end};
        for (const VideoRenderLayer& layer : layers_) {
            bounds.insert({layer.clip.start, layer.clip.start + layer.clip.duration, layer.pictureStart(), layer.pictureEnd()});
        }
        for (auto a = bounds.begin(), b = std::next(a); b != bounds.end(); ++a, ++b) {
            if (auto instruction = makeInstruction(layers_, mode_, project_, *a, *b)) video.instructions.push_back(instruction);
        }
        prepared.videoComposition = std::move(video);
        return prepared;
    }

    const StudioProject& project_;
    dispatch::CancellationToken token_;
    MissingMediaFiles missing_;
    std::vector<Uuid> offline_;
    std::vector<OfflineClip> offlineClips_;
    VideoColorMode mode_ = VideoColorMode::rec709;
    std::shared_ptr<av::Composition> composition_;
    std::map<Uuid, av::MediaInfo> probes_;
    std::map<Uuid, std::string> failedProbes_;  // the reader's reason, by asset
    std::set<Uuid> readStills_;                 // pictures whose header was read
    std::vector<VideoRenderLayer> layers_;
    av::AudioMix mix_;
    std::vector<TimelineAudioMeterTrack> meters_;
    std::shared_ptr<ProcessedSoundSource> processedSound_;
    std::vector<std::shared_ptr<const ProcessedSoundLease>> leases_;
    bool needsVideoGapTrack_ = false;
};

}  // namespace

PreparedTimeline prepare(const StudioProject& project, const dispatch::CancellationToken& token,
                         std::shared_ptr<ProcessedSoundSource> processedSound, MissingMediaFiles missing) {
    return Preparation(project, token, std::move(processedSound), missing).run();
}

}  // namespace kavri::videoengine
