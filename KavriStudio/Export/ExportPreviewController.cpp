/*
 * Drives a preview from settings to a playing picture: update builds a render plan and parks it in
 * pending_, startNext checks the memory budget and prepares the timeline in a task, and install
 * wraps the result in a player item. requestID_ and requestedPlan_ decide whether a finished
 * preparation still counts, and seekID_ does the same for seeks. Player callbacks reach the
 * controller through a weak pointer to life_, so they do nothing once it is gone.
 */
#include "Export/ExportPreviewController.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "Platform/Dispatch/MainQueue.hpp"
#include "VideoEngine/AudioEffectsCache.hpp"
#include "VideoEngine/ProcessedSound.hpp"

namespace kavri {
namespace {

// A clip's own role wins over its asset's kind. Without a role the clip counts as picture unless
// its asset is known to be sound, so a clip whose asset is missing still counts.
bool hasVisualClip(const StudioProject& p) {
    for (const TimelineClip& c : p.clips) {
        if (c.mediaRole) {
            if (*c.mediaRole == TimelineMediaRole::video) return true;
            continue;
        }
        const MediaAsset* a = p.asset(c.assetID);
        if (!a || a->kind != MediaKind::audio) return true;
    }
    return false;
}

}  // namespace

ExportPreviewController::ExportPreviewController(Prepare prepare, CheckBudget checkBudget, std::shared_ptr<av::FrameSink> sink,
                                                 std::shared_ptr<av::SoundOutput> output)
    : prepare_(std::move(prepare)), checkBudget_(std::move(checkBudget)) {
    if (!prepare_)
        prepare_ = [](const StudioProject& p, const dispatch::CancellationToken& token) {
            // Clips with missing files are left out instead of failing the preparation; install
            // turns the reported ones into offlineNotice.
            return videoengine::prepare(p, token, videoengine::AudioEffectsCache::application(),
                                        videoengine::MissingMediaFiles::leftOut);
        };
    if (!checkBudget_)
        checkBudget_ = [](double w, double h) { checkPreviewBudget(availableMemoryBytes(), w, h); };
    av::PlayerOptions options;
    options.sink = std::move(sink);
    options.output = std::move(output);
    player_ = std::make_unique<av::Player>(options);
}

ExportPreviewController::~ExportPreviewController() {
    // The preparation goes first because its completion writes into this object; unloadItem then
    // detaches the handlers while the player still exists.
    preparation_.reset();
    unloadItem();
}

void ExportPreviewController::update(const StudioProject& project, const VideoExportSettings& settings, bool force) {
    if (settings.codec == VideoExportCodec::aac || !hasVisualClip(project)) return clear();
    // Stored before the plan is compared, because a change of sound alone takes the early return
    // below and must still reach the player.
    audioIntent_ = settings.includeAudio;
    std::optional<videoengine::VideoExportRenderPlan> plan;
    try {
        const VideoExportSettings::PixelSize size = settings.outputSize(project);
        // Clamped while still 64 bits wide, so an oversized custom side such as 5,000,000,000
        // becomes 1,048,576 instead of wrapping in the narrowing to int.
        auto side = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, 0, 1 << 20)); };
        plan = videoengine::VideoExportRenderPlan::make(project, {side(size.width), side(size.height), settings.colorMode,
                                                                  settings.frameRate, false});
    } catch (const UserFacingError& e) {
        clear();
        error = std::string(e.what());
        return;
    }
    // Settings outside the plan (bit rate, sound format, include-audio) never restart the preview.
    if (!force && requestedPlan_ == plan && !error->has_value()) return applyAudioIntent();
    // From here on an older preparation that still reports fails the id comparison in its
    // completion.
    ++requestID_;
    preparation_.reset();
    unloadItem();
    requestedPlan_ = plan;
    duration = project.timelineDuration();
    // The playhead survives a change of settings but is held to the start of the last frame: 10 s
    // at 25 frames per second allows at most 9.96. A timeline shorter than one frame gives 0.
    position = std::min(*position, std::max(0.0, *duration - plan->frameDuration.seconds()));
    error = std::nullopt;
    loading = true;
    pending_ = std::make_pair(requestID_, *plan);
    if (!preparation_) startNext();
}

void ExportPreviewController::clear() {
    // Raising the id without queuing anything makes a late result belong to no request.
    ++requestID_;
    pending_.reset();
    requestedPlan_.reset();
    preparation_.reset();
    unloadItem();
    loading = false;
}

void ExportPreviewController::unloadItem() {
    player_->pause();
    playing = false;
    // A seek still under way for the old item can no longer clear seeking_ for a seek made on the
    // next one.
    ++seekID_;
    seeking_ = false;
    player_->cancelPendingSeeks();
    if (observer_) player_->removeTimeObserver(*observer_);
    observer_.reset();
    // Handlers come off before the item is replaced, so taking the old item away cannot be
    // reported as an end or a failure of the preview.
    player_->setPlayedToEndHandler({});
    player_->setFailedToPlayToEndHandler({});
    if (item_) item_->setStatusHandler({});
    player_->replaceCurrentItem(nullptr);
    item_.reset();
    current_.reset();
    displayedPlan_.reset();
    if (offlineNotice->has_value()) offlineNotice = std::nullopt;
    ready = false;
}

// One preparation at a time; its outcome is dropped when a newer request or a clear came meanwhile.
void ExportPreviewController::startNext() {
    if (!pending_) return;
    // The pair is copied out, so resetting pending_ on the next line does not touch id or plan.
    const auto [id, plan] = *pending_;
    pending_.reset();
    try {
        checkBudget_(static_cast<double>(plan.project.canvasWidth), static_cast<double>(plan.project.canvasHeight));
    } catch (const UserFacingError& e) {
        // A budget failure is shown only for the newest request; requestedPlan_ stays set, and the
        // error is what lets the same plan be tried again.
        if (id == requestID_) {
            loading = false;
            error = std::string(e.what());
        }
        return startNext();
    }
    std::weak_ptr<ExportPreviewController*> life = life_;
    preparation_ = dispatch::Task<videoengine::PreparedTimeline>::run(
        [prepare = prepare_, project = plan.project](const dispatch::CancellationToken& token) { return prepare(project, token); },
        [this, id = id, plan = plan](dispatch::Outcome<videoengine::PreparedTimeline> outcome) {
            preparation_.reset();
            // Both must match: a newer update or a clear changes the id, and the plan ties the
            // result to what was asked for.
            const bool current = id == requestID_ && requestedPlan_ == plan;
            if (current) {
                if (outcome.hasValue() && outcome.value().videoComposition) {
                    install(id, plan, std::move(outcome.value()));
                } else if (!outcome.isCancelled()) {
                    loading = false;
                    // A preparation can succeed and still hold no video composition, which gets
                    // its own message; a cancelled one sets no error.
                    error = outcome.hasValue() ? std::string(kNoPreviewPictureMessage) : userFacingMessage(outcome.error(), "export preview");
                }
            }
            startNext();
        });
}

void ExportPreviewController::install(std::uint64_t, const videoengine::VideoExportRenderPlan& plan,
                                      videoengine::PreparedTimeline prepared) {
    av::VideoComposition video = *prepared.videoComposition;
    // The composition takes the plan's frame duration, the same step that seek uses to find frame
    // boundaries.
    video.frameDuration = plan.frameDuration;
    item_ = std::make_shared<av::PlayerItem>(prepared.composition, video, prepared.audioMix);
    std::string offline;
    std::vector<Uuid> named;
    for (const videoengine::OfflineClip& clip : prepared.offlineClips) {
        if (std::ranges::find(named, clip.assetID) != named.end()) continue;
        named.push_back(clip.assetID);
        offline.append(offline.empty() ? "" : "\n").append(clip.reason);
    }
    if (!offline.empty()) offlineNotice = std::move(offline);
    current_ = std::move(prepared);
    displayedPlan_ = plan;
    std::weak_ptr<ExportPreviewController*> life = life_;
    // Held weakly because the item stores this handler; a shared pointer in it would make the item
    // keep itself alive.
    std::weak_ptr<av::PlayerItem> weakItem = item_;
    item_->setStatusHandler([life, weakItem](av::PlayerItemStatus status) {
        auto self = life.lock();
        auto item = weakItem.lock();
        // A status that arrives after the item was replaced is ignored.
        if (!self || !item || (*self)->item_ != item) return;
        ExportPreviewController& c = **self;
        if (status == av::PlayerItemStatus::failed) return c.playbackFailed(item->errorMessage());
        if (status == av::PlayerItemStatus::readyToPlay && !*c.ready) {
            c.loading = false;
            // Set before the seek, which returns at once while ready is false. The test above
            // makes this happen once per load, so a repeated ready status does not move the
            // playhead.
            c.ready = true;
            c.seek(*c.position);
        }
    });
    observer_ = player_->addPeriodicTimeObserver(av::MediaTime(1, 15), [life](av::MediaTime t) {
        auto self = life.lock();
        if (!self) return;
        ExportPreviewController& c = **self;
        const double s = t.seconds();
        // While the user scrubs or a seek is under way, the player's time would pull the position
        // back, so it is skipped.
        if (!c.scrubbing_ && !c.seeking_ && std::isfinite(s)) c.position = std::clamp(s, 0.0, *c.duration);
    });
    player_->setPlayedToEndHandler([life] {
        if (auto self = life.lock()) {
            (*self)->player_->pause();
            (*self)->playing = false;
        }
    });
    player_->setFailedToPlayToEndHandler([life, weakItem](std::exception_ptr) {
        auto self = life.lock();
        auto item = weakItem.lock();
        if (self && item && (*self)->item_ == item) (*self)->playbackFailed(item->errorMessage());
    });
    applyAudioIntent();
    // The item is handed over last, when its handlers and the mute state are already in place.
    player_->replaceCurrentItem(item_);
}

// Sound is muted, not removed: the item is built with its audio mix either way, so the switch
// needs no new preparation.
void ExportPreviewController::applyAudioIntent() { player_->setMuted(!audioIntent_); }

void ExportPreviewController::playbackFailed(const std::string& detail) {
    player_->pause();
    playing = false;
    // With ready false, seek and togglePlayback do nothing until another update loads an item.
    ready = false;
    loading = false;
    error = detail.empty() ? std::string(kPreviewPlaybackFailedMessage) : std::string(kPreviewPlaybackFailedMessage) + ": " + detail;
}

// Seeks land on the frame that holds the time, and never past the last frame.
void ExportPreviewController::seek(double t) {
    if (!*ready || !std::isfinite(t) || !displayedPlan_) return;
    const double f = displayedPlan_->frameDuration.seconds();
    // With 0.04 s frames, a duration of 10.01 s spans 250.25 frames, so the last index is 250. A
    // time of 1.03 s falls in frame 25 and becomes 1.0 s.
    const double last = std::max(std::ceil(*duration / f) - 1, 0.0);
    const double index = std::min(std::max(std::floor(t / f), 0.0), last);
    position = f * index;
    const std::uint64_t id = ++seekID_;
    seeking_ = true;
    std::weak_ptr<ExportPreviewController*> life = life_;
    // The target is counted in whole frame durations instead of being converted from position,
    // which is a double.
    player_->seek(displayedPlan_->frameDuration * static_cast<std::int64_t>(index), av::MediaTime::zero(), av::MediaTime::zero(),
                  [life, id](bool) {
                      // Only the newest seek may clear the flag; during a fast scrub the earlier
                      // ones finish with an outdated id.
                      if (auto self = life.lock(); self && (*self)->seekID_ == id) (*self)->seeking_ = false;
                  });
}

void ExportPreviewController::togglePlayback() {
    if (!*ready) return;
    if (*playing) {
        player_->pause();
        playing = false;
        return;
    }
    // The last frame's start counts as the end, since seek goes no further. At 10 s and 25 frames
    // per second, play from 9.96 starts over at 0.
    const double end = *duration - (displayedPlan_ ? displayedPlan_->frameDuration.seconds() : 0.04);
    if (end <= *position) seek(0);
    playing = true;
    player_->play();
}

// Starting a scrub stops playback; ending one only lets the time observer write position again and
// does not resume.
void ExportPreviewController::setScrubbing(bool scrubbing) {
    scrubbing_ = scrubbing;
    if (scrubbing) {
        player_->pause();
        playing = false;
    }
}

void ExportPreviewController::checkPreviewBudget(std::uint64_t availableBytes, double width, double height) {
    // Written as a negated condition so that NaN is refused too. 8192 by 4096 is exactly at the
    // limit and passes.
    if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 && width * height <= 33'554'432.0))
        throw StudioError(kPreviewSizeMessage);
    const double bytes = std::floor(width * height) * 80;
    // 1920 by 1080 needs 165,888,000 bytes plus the headroom, 1,239,629,824 in all.
    if (!(bytes + 1'073'741'824.0 <= static_cast<double>(availableBytes))) throw StudioError(kPreviewMemoryMessage);
}

std::uint64_t ExportPreviewController::availableMemoryBytes(const std::filesystem::path& meminfo) {
    std::ifstream file(meminfo);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("MemAvailable:", 0) != 0) continue;
        std::istringstream fields(line.substr(13));
        std::uint64_t kib = 0;
        // The field is in KiB; the bound keeps the multiplication from overflowing. A field that
        // is not a number ends the loop and throws, as does a file that cannot be opened.
        if (fields >> kib && kib <= std::numeric_limits<std::uint64_t>::max() / 1024) return kib * 1024;
        break;
    }
    throw StudioError(kPreviewMemoryUnknownMessage);
}

}  // namespace kavri
