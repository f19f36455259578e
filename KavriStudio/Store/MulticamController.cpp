/*
 * Prepares a multicam session from a snapshot of the project, lets the user play and cut it, and
 * places it on the timeline. Preparation is a chain of steps sharing one Run: make the angles,
 * optionally match their sound, build a preview project, load it in the player and seek to its
 * start. Completions check the run's token, so a result that arrives after cancelPreparation is
 * dropped. Cutting and seeking need a prepared session, and apply compares the source files again
 * before it changes the store.
 */
#include "Store/MulticamController.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Model/ProjectDocument.hpp"
#include "Model/ProjectValidation.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/AudioEffectsCache.hpp"

namespace kavri {

namespace {

constexpr double kDefaultStretch = 1800;  // without a stored range, the first 30 minutes

// A clip counts as video unless its role, or (without a role) its asset, says audio.
bool isVideoClip(const StudioProject& project, const TimelineClip& clip) {
    if (clip.mediaRole) return *clip.mediaRole == TimelineMediaRole::video;
    const MediaAsset* asset = project.asset(clip.assetID);
    return !asset || asset->kind != MediaKind::audio;
}

// Without a role, a clip whose asset is missing is not audio, the mirror of the rule in
// isVideoClip, so it blocks a video track and no audio track.
bool isAudioClip(const StudioProject& project, const TimelineClip& clip) {
    if (clip.mediaRole) return *clip.mediaRole == TimelineMediaRole::audio;
    const MediaAsset* asset = project.asset(clip.assetID);
    return asset && asset->kind == MediaKind::audio;
}

// The lowest track holding no clip of this role at any time: clips on tracks 0 and 2 give 1. When
// all tracks are taken it falls back to 0, so the result is a starting choice and no promise that
// the track is free.
std::int64_t firstFreeTrack(const StudioProject& project, bool video) {
    for (std::int64_t track = 0; track < kTracksPerRole; ++track) {
        const bool taken = std::any_of(project.clips.begin(), project.clips.end(), [&](const TimelineClip& clip) {
            return clip.track == track && (video ? isVideoClip(project, clip) : isAudioClip(project, clip));
        });
        if (!taken) return track;
    }
    return 0;
}

// The usable stretch of a probed angle: the stored range, else its first 30 minutes, checked
// against the asset and cut to the probed track.
MulticamAngle withRange(MulticamAngle angle, const std::map<Uuid, SourceMediaRange>& ranges) {
    // A probed track from 0 to 5400 s becomes 0 to 1800 here, while one that ends at 600 s stays
    // whole.
    SourceMediaRange range{angle.lower, std::min(angle.lower + kDefaultStretch, angle.upper)};
    if (const auto stored = ranges.find(angle.id()); stored != ranges.end()) range = stored->second;
    range.validated(angle.asset);
    // The overlap of the range and the probed track: a stored 10 to 50 on a track that covers 12
    // to 45 gives 12 to 45.
    angle.lower = std::max(range.start, angle.lower);
    angle.upper = std::min(range.end, angle.upper);
    return angle;
}

// A PosixError becomes a StudioError that names the asset, so the user can tell which source could
// not be read; other exceptions pass through.
MulticamFileSignature readFileSignature(const MediaAsset& asset) {
    try {
        return MulticamFileSignature::ofFile(resolvedURL(asset), asset.name);
    } catch (const PosixError&) {
        throw StudioError(kMulticamSourceUnreadablePrefix + asset.name.str());
    }
}

// Angles in session order, then the sound source, which appears twice when it is also an angle.
// Signatures of this list are compared as whole vectors, so both sides of a comparison must be
// built from the same order.
std::vector<MediaAsset> sessionAssets(const MulticamSession& session) {
    std::vector<MediaAsset> assets;
    for (const MulticamAngle& angle : session.angles) assets.push_back(angle.asset);
    assets.push_back(session.audio.asset);
    return assets;
}

}  // namespace

// What one preparation carries from step to step.
struct MulticamController::Run {
    // Matches request_ while this run is the current one. Once it no longer does, the remaining
    // steps return without changing anything.
    Uuid token;
    std::vector<MediaAsset> assets;
    // Ranges and offsets are copied when the run starts, so the task never reads values the user
    // may be editing.
    std::map<Uuid, SourceMediaRange> ranges;
    std::map<Uuid, double> offsets;
    MediaAsset audioAsset;
    bool synchronize = false;
    StudioProject snapshot;
    // The session from before this run, wanted for its cuts.
    std::optional<MulticamSession> previous;
    std::vector<MulticamAngle> angles;
    MulticamAngle audio;
    MulticamSession session;
    // Source signatures taken before the engine starts. They are compared again when the engine is
    // done and after the first seek, and then become the fingerprints that apply checks.
    std::vector<std::string> before;
};

// Steps the caller left empty in the options get their standard implementation, so one step can be
// replaced without supplying the others. The life handle of the store is kept beside the
// reference, because the reference alone cannot tell whether the store still exists.
MulticamController::MulticamController(StudioStore& store, Options options)
    : store_(store), storeLife_(store.lifeHandle()), options_(std::move(options)) {
    if (!options_.makeAngle) options_.makeAngle = &MulticamAudioSynchronizer::makeAngle;
    if (!options_.synchronize)
        options_.synchronize = [](const std::vector<MulticamAngle>& angles, const MulticamAngle& audio,
                                  const std::function<void(double)>& progress, const dispatch::CancellationToken& token) {
            return MulticamAudioSynchronizer::synchronize(angles, audio, progress, token);
        };
    if (!options_.sourceSignatures) options_.sourceSignatures = &MulticamAudioSynchronizer::sourceSignatures;
    if (!options_.fileSignature) options_.fileSignature = &readFileSignature;
    if (!options_.prepare)
        options_.prepare = [](const StudioProject& project, const dispatch::CancellationToken& token) {
            return videoengine::prepare(project, token, videoengine::AudioEffectsCache::application());
        };
    player_ = std::make_shared<av::Player>(av::PlayerOptions{.output = options_.soundOutput});
    // These come before the choices below, since candidateAssets and firstFreeTrack read the
    // snapshot and the ordering needs the preferred id.
    snapshot_ = *store.project;
    documentSession_ = store.session;
    preferredAngleID_ = *store.selectedAsset;

    // The editor's selected video leads; the first two candidates become the angles.
    std::vector<MediaAsset> ordered = candidateAssets();
    const auto preferred = std::find_if(ordered.begin(), ordered.end(),
                                        [&](const MediaAsset& a) { return preferredAngleID_ && a.id == *preferredAngleID_; });
    // Moves the preferred asset to the front and keeps the order of the others: A B C with C
    // preferred becomes C A B.
    if (preferred != ordered.end()) std::rotate(ordered.begin(), preferred, preferred + 1);
    std::set<Uuid> chosen;
    for (std::size_t i = 0; i < ordered.size() && i < 2; ++i) chosen.insert(ordered[i].id);
    selectedIDs.setQuietly(std::move(chosen));
    // An unset hasAudio counts as possible sound; only an explicit false rules an asset out. With
    // no such video, the first sound candidate is taken, and with none at all audioID stays as it
    // was.
    const auto withSound = std::find_if(ordered.begin(), ordered.end(),
                                        [](const MediaAsset& a) { return a.hasAudio != std::optional<bool>(false); });
    if (withSound != ordered.end()) {
        audioID.setQuietly(withSound->id);
    } else if (const std::vector<MediaAsset> sounds = audioCandidateAssets(); !sounds.empty()) {
        audioID.setQuietly(sounds.front().id);
    }
    insertionTime.setQuietly(*store.playheadTime);
    videoTrack.setQuietly(firstFreeTrack(snapshot_, true));
    audioTrack.setQuietly(firstFreeTrack(snapshot_, false));

    // The subscriptions hold a weak handle instead of this, so a callback that comes after the
    // controller is gone finds nothing and returns.
    std::weak_ptr<MulticamController*> life = life_;
    connections_.push_back(store.project.subscribe([life](const StudioProject& project) {
        if (auto self = life.lock()) (*self)->projectDidChange(project);
    }));
    connections_.push_back(store.showingHome.subscribe([life](bool home) {
        if (auto self = life.lock(); self && home) (*self)->close();
    }));
}

MulticamController::~MulticamController() {
    // Connections go first, so no store change starts work on a controller that is being taken
    // apart. The tasks follow because their completions capture this directly.
    connections_.clear();
    anglesTask_.reset();
    syncTask_.reset();
    engineTask_.reset();
    deadline_.cancel();
    removeTimeObserver();
}

// The stored reference may be used only through this check, which gives null once the store is
// gone.
StudioStore* MulticamController::liveStore() const { return storeLife_.expired() ? nullptr : &store_; }

// State.

bool MulticamController::isCurrent() const {
    const StudioStore* store = liveStore();
    if (!store || *store->showingHome || *store->isBusy || store->session != documentSession_) return false;
    // Compares the whole project, so even an unrelated edit would make this false if
    // projectDidChange did not copy each followed change into snapshot_.
    return editsVideo(snapshot_.workspace) && *store->project == snapshot_;
}

bool MulticamController::canPrepare() const {
    if (!isCurrent() || *busy) return false;
    if (selectedIDs->size() < 2 || selectedIDs->size() > 4) return false;
    // A chosen angle stays listed after its asset has left the project, so each id is looked up
    // again; one missing asset blocks preparation.
    for (const Uuid& id : *selectedIDs)
        if (!snapshot_.asset(id)) return false;
    return audioID->has_value() && snapshot_.asset(**audioID);
}

// The session alone is not enough: cancelPreparation keeps it for its cuts but takes the item out
// of the player.
bool MulticamController::isPrepared() const { return !*needsPreparation && session->has_value() && player_->currentItem(); }

bool MulticamController::canApply() const { return isCurrent() && isPrepared() && !*busy && !*seeking; }

std::optional<Uuid> MulticamController::activeAngleID() const {
    if (!*session) return std::nullopt;
    return (*session)->angleID(*cursor);
}

double MulticamController::sessionDuration() const { return *session ? (*session)->duration() : 0; }

// Asset lists.

std::vector<MediaAsset> MulticamController::candidateAssets() const {
    std::vector<MediaAsset> assets;
    // An unset purpose counts as media; assets with another purpose are not offered as angles.
    for (const MediaAsset& asset : snapshot_.assets)
        if (asset.kind == MediaKind::video && (!asset.purpose || *asset.purpose == MediaAssetPurpose::media))
            assets.push_back(asset);
    // A chosen angle whose asset has left the project stays offered.
    if (*session)
        for (const MulticamAngle& angle : (*session)->angles)
            if (selectedIDs->contains(angle.id()) && !snapshot_.asset(angle.id())) assets.push_back(angle.asset);
    return assets;
}

// Unlike the angle candidates, sound sources are taken whatever their purpose is.
std::vector<MediaAsset> MulticamController::audioCandidateAssets() const {
    std::vector<MediaAsset> assets;
    for (const MediaAsset& asset : snapshot_.assets)
        if (asset.kind == MediaKind::audio || (asset.kind == MediaKind::video && asset.hasAudio != std::optional<bool>(false)))
            assets.push_back(asset);
    return assets;
}

std::vector<MediaAsset> MulticamController::selectedAssets() const {
    std::vector<MediaAsset> assets;
    for (const MediaAsset& asset : candidateAssets())
        if (selectedIDs->contains(asset.id)) assets.push_back(asset);
    // Angles of the existing session keep their order, so the number keys mean the same angles
    // after another preparation. Newly chosen assets get position 99, beyond the four possible
    // angles, and the stable sort leaves them in library order at the end.
    if (*session) {
        const auto position = [this](const Uuid& id) {
            const auto& angles = (*session)->angles;
            for (std::size_t i = 0; i < angles.size(); ++i)
                if (angles[i].id() == id) return i;
            return std::size_t{99};
        };
        std::stable_sort(assets.begin(), assets.end(),
                         [&](const MediaAsset& a, const MediaAsset& b) { return position(a.id) < position(b.id); });
    }
    // Applied after the sort, so the preferred asset leads even when the session had it elsewhere.
    const auto preferred = std::find_if(assets.begin(), assets.end(),
                                        [&](const MediaAsset& a) { return preferredAngleID_ && a.id == *preferredAngleID_; });
    if (preferred != assets.end()) std::rotate(assets.begin(), preferred, preferred + 1);
    return assets;
}

std::vector<MediaAsset> MulticamController::relevantAssets(const StudioProject& project) const {
    std::vector<MediaAsset> assets;
    for (const MediaAsset& asset : project.assets) {
        if (!selectedIDs->contains(asset.id) && *audioID != std::optional<Uuid>(asset.id)) continue;
        // Name, bin, original path and purpose are blanked, so renaming or moving an asset
        // compares as equal while a difference in another compared field, such as its size, still
        // counts.
        MediaAsset plain = asset;
        plain.name = "";
        plain.binID.reset();
        plain.originalPath.reset();
        plain.purpose.reset();
        assets.push_back(std::move(plain));
    }
    // Sorting by id makes a library that was merely reordered compare as equal.
    std::stable_sort(assets.begin(), assets.end(),
                     [](const MediaAsset& a, const MediaAsset& b) { return a.id.toString() < b.id.toString(); });
    return assets;
}

// Following the store.

void MulticamController::projectDidChange(const StudioProject& project) {
    const StudioStore* store = liveStore();
    // Another document, project or workspace ends the session altogether. Below this, a change to
    // a chosen source, the frame rate, the canvas or the colour settings only voids the preview,
    // and other changes are just followed.
    if (!store || store->session != documentSession_ || project.id != snapshot_.id || project.workspace != snapshot_.workspace) {
        close();
        return;
    }
    // Must be worked out before snapshot_ is replaced, since it compares the old project with the
    // new one.
    const bool harmless = relevantAssets(project) == relevantAssets(snapshot_) && project.frameRate == snapshot_.frameRate &&
                          project.canvasWidth == snapshot_.canvasWidth && project.canvasHeight == snapshot_.canvasHeight &&
                          project.colorSettings == snapshot_.colorSettings;
    // Replaced in both cases, because isCurrent compares the store with it. After a change that
    // voids the preview, the user can therefore prepare again right away.
    snapshot_ = project;
    if (harmless) {
        // Names and other metadata follow the library.
        if (*session) {
            MulticamSession updated = **session;
            for (MulticamAngle& angle : updated.angles)
                if (const MediaAsset* asset = snapshot_.asset(angle.id())) angle.asset = *asset;
            if (const MediaAsset* asset = snapshot_.asset(updated.audio.id())) updated.audio.asset = *asset;
            session = std::move(updated);
        }
        return;
    }
    cancelPreparation();
    fingerprints_.clear();
    error = std::string(kMulticamSourcesChangedMessage);
}

// Choices.

void MulticamController::setAngle(const Uuid& assetID, bool selected) {
    if (*busy) return;
    std::set<Uuid> ids = *selectedIDs;
    // A fifth angle is not added; canPrepare accepts two to four.
    if (selected && ids.size() < 4) ids.insert(assetID);
    if (!selected) ids.erase(assetID);
    if (ids != *selectedIDs) selectedIDs = std::move(ids);
    invalidate();
}

// Drops the preview and its messages after a choice has changed. The session stays, so its cuts
// can be carried into the next preparation.
void MulticamController::invalidate() {
    cancelPreparation();
    error = std::nullopt;
    unresolved = std::set<Uuid>{};
    fingerprints_.clear();
}

void MulticamController::removeTimeObserver() {
    if (!timeObserver_) return;
    player_->removeTimeObserver(*timeObserver_);
    timeObserver_.reset();
}

// Returns to the unprepared state from any point, also when nothing is running. Clearing request_
// first makes the remaining steps of a run fail their token check. The session and the error are
// left alone, so callers set or clear the error themselves.
void MulticamController::cancelPreparation() {
    request_.reset();
    anglesTask_.reset();
    syncTask_.reset();
    engineTask_.reset();
    deadline_.cancel();
    busy = false;
    progress = 0.0;
    needsPreparation = true;
    // With a new token, the completion of a seek still under way no longer matches and cannot
    // clear the flag of a later seek.
    seekToken_ = Uuid::random();
    seeking = false;
    player_->pause();
    playing = false;
    player_->cancelPendingSeeks();
    removeTimeObserver();
    player_->replaceCurrentItem(nullptr);
    // Released after the player has let go of the item, which was built from the timeline these
    // leases came with.
    leases_.clear();
}

void MulticamController::clearCuts() {
    if (*busy || !isCurrent() || !*session) return;
    player_->pause();
    playing = false;
    // Like cut, this changes only the session; the item in the player stays loaded, so no new
    // preparation is needed.
    MulticamSession cleared = **session;
    cleared.cuts.clear();
    session = std::move(cleared);
    error = std::nullopt;
}

// Preparation.

void MulticamController::prepare(bool synchronize) {
    if (!canPrepare()) return;
    const MediaAsset* audioAsset = audioID->has_value() ? snapshot_.asset(**audioID) : nullptr;
    if (!audioAsset) return;
    auto run = std::make_shared<Run>();
    run->previous = *session;
    run->audioAsset = *audioAsset;
    cancelPreparation();
    error = std::nullopt;
    unresolved = std::set<Uuid>{};
    run->token = Uuid::random();
    // The previous session is still in place here, which is how its angle order reaches the new
    // run.
    run->assets = selectedAssets();
    run->ranges = *ranges;
    run->offsets = *offsets;
    run->synchronize = synchronize;
    run->snapshot = snapshot_;
    // From here on this is the current run, and the timer and the steps below compare their token
    // with it.
    request_ = run->token;
    busy = true;

    std::weak_ptr<MulticamController*> life = life_;
    const Uuid token = run->token;
    // One deadline covers the whole run, from making the angles to the first seek, and is not
    // restarted between steps. The token check keeps a late timer from ending a newer run.
    deadline_ = dispatch::MainQueue::shared()->startTimer(options_.deadline, [life, token] {
        auto self = life.lock();
        if (!self || !(*self)->runIsCurrent(token)) return;
        (*self)->cancelPreparation();
        (*self)->error = std::string(kMulticamPreparationTimeoutMessage);
    });
    // The work gets copies of its input and leaves the controller alone; results return through
    // the run in the completion.
    anglesTask_ = dispatch::Task<std::pair<std::vector<MulticamAngle>, MulticamAngle>>::run(
        [makeAngle = options_.makeAngle, assets = run->assets, ranges = run->ranges, offsets = run->offsets,
         audio = run->audioAsset](const dispatch::CancellationToken& cancellation) {
            std::vector<MulticamAngle> angles;
            for (const MediaAsset& asset : assets) {
                cancellation.throwIfCancelled();
                MulticamAngle angle = withRange(makeAngle(asset, true), ranges);
                const auto stored = offsets.find(asset.id);
                // The sound source is the reference at 0, so an angle that is also the sound
                // source gets 0 whatever was stored. With A as sound and 1.5 stored for B, A gets
                // 0 and B gets 1.5.
                angle.offset = asset.id == audio.id || stored == offsets.end() ? 0.0 : stored->second;
                angles.push_back(std::move(angle));
            }
            cancellation.throwIfCancelled();
            MulticamAngle sound = withRange(makeAngle(audio, false), ranges);
            sound.offset = 0;
            return std::pair{std::move(angles), std::move(sound)};
        },
        [this, run](dispatch::Outcome<std::pair<std::vector<MulticamAngle>, MulticamAngle>> outcome) {
            // A cancelled outcome is handed on as an exception too, so fail can end the run and
            // leave out the message.
            if (!outcome.hasValue()) return fail(run->token, outcome.isCancelled() ? std::make_exception_ptr(dispatch::Cancelled()) : outcome.error(), run);
            run->angles = std::move(outcome.value().first);
            run->audio = std::move(outcome.value().second);
            afterAngles(run);
        });
}

void MulticamController::afterAngles(const std::shared_ptr<Run>& run) {
    if (!runIsCurrent(run->token)) return;
    // Without matching, the offsets given to the angles earlier are used as they stand.
    if (!run->synchronize) return buildPreview(run);
    std::weak_ptr<MulticamController*> life = life_;
    const Uuid token = run->token;
    const std::shared_ptr<dispatch::MainQueue> main = dispatch::MainQueue::shared();
    // Progress arrives on the analysis thread; only a current run's value is shown.
    auto report = [life, token, main](double value) {
        main->post([life, token, value] {
            if (auto self = life.lock(); self && (*self)->runIsCurrent(token)) (*self)->progress = value;
        });
    };
    syncTask_ = dispatch::Task<MulticamAudioSynchronizer::Result>::run(
        [synchronize = options_.synchronize, angles = run->angles, audio = run->audio,
         report](const dispatch::CancellationToken& cancellation) { return synchronize(angles, audio, report, cancellation); },
        [this, run](dispatch::Outcome<MulticamAudioSynchronizer::Result> outcome) {
            if (!outcome.hasValue()) return fail(run->token, outcome.isCancelled() ? std::make_exception_ptr(dispatch::Cancelled()) : outcome.error(), run);
            applySynchronization(run, std::move(outcome.value()));
        });
}

void MulticamController::applySynchronization(const std::shared_ptr<Run>& run, MulticamAudioSynchronizer::Result result) {
    if (!runIsCurrent(run->token)) return;
    // A current token does not mean the store still fits: it may have become busy since. The run
    // then ends without a message.
    if (!isCurrent()) return cancelPreparation();
    // Starts from the stored offsets, so angles without a match keep theirs. With B at 1.5 and C
    // at 2.0 stored and a match of 0.8 for C alone, B stays at 1.5 and C becomes 0.8.
    std::map<Uuid, double> found = *offsets;
    for (MulticamAngle& angle : run->angles) {
        const auto match = result.matches.find(angle.id());
        if (match == result.matches.end()) continue;
        angle.offset = match->second.offset;
        found[angle.id()] = match->second.offset;
    }
    offsets = std::move(found);
    unresolved = std::set<Uuid>(result.unresolved.begin(), result.unresolved.end());
    if (!unresolved->empty()) {
        // The matched offsets stay; the rest are for the user to set.
        busy = false;
        // The run ends here with needsPreparation still true, so nothing can be played or applied
        // until another preparation succeeds.
        request_.reset();
        syncTask_.reset();
        anglesTask_.reset();
        deadline_.cancel();
        error = std::string(kMulticamUnmatchedMessage);
        return;
    }
    buildPreview(run);
}

void MulticamController::buildPreview(const std::shared_ptr<Run>& run) {
    if (!runIsCurrent(run->token)) return;
    StudioProject preview;
    try {
        MulticamSession built;
        built.angles = run->angles;
        built.audio = run->audio;
        built.frameRate = run->snapshot.frameRate;
        // Cuts are carried over before validate, so they are checked together with the new angles.
        if (run->previous && !run->previous->cuts.empty()) built.carryOverCuts(*run->previous);
        built.validate();
        run->session = built;
        // Taken before the engine is started, so a source that changes while it works shows up in
        // the later comparisons.
        run->before = options_.sourceSignatures(sessionAssets(built));
        preview = built.previewProject(run->snapshot);
        for (const MediaAsset& asset : sessionAssets(built)) {
            const std::string path = resolvedURL(asset);
            for (std::size_t i = 0; i < preview.assets.size(); ++i)
                if (preview.assets[i].id == asset.id) {
                    // Only the preview copy gets the resolved path and loses its bookmark; the
                    // project's own assets keep theirs.
                    MediaAsset& held = preview.assets.mutableAt(i);
                    held.path = path;
                    held.bookmark.reset();
                    break;
                }
        }
    } catch (...) {
        return fail(run->token, std::current_exception(), run);
    }
    engineTask_ = dispatch::Task<videoengine::PreparedTimeline>::run(
        [prepare = options_.prepare, preview](const dispatch::CancellationToken& cancellation) { return prepare(preview, cancellation); },
        [this, run](dispatch::Outcome<videoengine::PreparedTimeline> outcome) {
            // A cancelled engine task may report late, so it ends the run only if that run is
            // still current and never its successor.
            if (outcome.isCancelled()) {
                if (runIsCurrent(run->token)) cancelPreparation();
                return;
            }
            if (!runIsCurrent(run->token)) return;
            if (!isCurrent()) return cancelPreparation();
            if (!outcome.hasValue()) return fail(run->token, outcome.error(), run);
            installPreview(run, std::move(outcome.value()));
        });
}

void MulticamController::installPreview(const std::shared_ptr<Run>& run, videoengine::PreparedTimeline prepared) {
    try {
        // A changed source is caught before its composition reaches the player.
        if (options_.sourceSignatures(sessionAssets(run->session)) != run->before)
            throw StudioError(kMulticamPreparationChangedMessage);
    } catch (...) {
        return fail(run->token, std::current_exception(), run);
    }
    auto item = std::make_shared<av::PlayerItem>(prepared.composition, std::move(prepared.videoComposition),
                                                 std::move(prepared.audioMix));
    // Held while the item is loaded; cancelPreparation takes the item out and then releases them.
    leases_ = std::move(prepared.audioCacheLeases);
    player_->replaceCurrentItem(item);
    std::weak_ptr<MulticamController*> life = life_;
    // The controller does not count as prepared until this seek has completed, so playback and
    // cuts cannot start before the first frame is in place.
    player_->seek(av::MediaTime::zero(), av::MediaTime::zero(), av::MediaTime::zero(), [life, run](bool finished) {
        if (auto self = life.lock()) (*self)->finishPreparation(run, finished);
    });
}

void MulticamController::finishPreparation(const std::shared_ptr<Run>& run, bool finished) {
    if (!runIsCurrent(run->token)) return;
    if (!isCurrent()) return cancelPreparation();
    try {
        if (!finished) throw StudioError(kMulticamStartFrameMessage);
        // Compared once more because the sources may have changed during the seek.
        if (options_.sourceSignatures(sessionAssets(run->session)) != run->before)
            throw StudioError(kMulticamPreparationChangedMessage);
    } catch (...) {
        return fail(run->token, std::current_exception(), run);
    }
    // The snapshot may have followed a rename while the run went on.
    MulticamSession prepared = run->session;
    for (MulticamAngle& angle : prepared.angles)
        if (const MediaAsset* asset = snapshot_.asset(angle.id())) angle.asset = *asset;
    if (const MediaAsset* asset = snapshot_.asset(prepared.audio.id())) prepared.audio.asset = *asset;
    // The cursor is followed once per frame: 30 frames per second give 1/30 s. The lower bound of
    // 1 keeps a frame rate of 0 from dividing by zero.
    const double frame = 1.0 / static_cast<double>(std::max<std::int64_t>(prepared.frameRate, 1));
    session = std::move(prepared);
    cursor = 0.0;
    needsPreparation = false;
    // The signatures from before the build, not newly read ones, are what apply compares with, so
    // a change at any time since then is noticed.
    fingerprints_ = run->before;
    busy = false;
    // With the request cleared, callbacks still on their way from this run are ignored.
    request_.reset();
    anglesTask_.reset();
    syncTask_.reset();
    engineTask_.reset();
    deadline_.cancel();
    std::weak_ptr<MulticamController*> life = life_;
    timeObserver_ = player_->addPeriodicTimeObserver(av::MediaTime::fromSeconds(frame, 60000), [life](av::MediaTime) {
        if (auto self = life.lock()) (*self)->observeTime();
    });
}

// A failure from an old run is dropped, so it cannot end a newer one. The message is set after
// cancelPreparation and left out for a cancellation, which is no error to the user.
void MulticamController::fail(const Uuid& token, std::exception_ptr failure, const std::shared_ptr<Run>&) {
    if (!runIsCurrent(token)) return;
    cancelPreparation();
    if (!av::isCancellation(failure)) error = userFacingMessage(failure, "multicam preparation");
}

// Window.

void MulticamController::show() {
    if (!isCurrent()) return;
    windowOpen = true;
}

// Unlike cancelPreparation, this also discards the session and with it the cuts. It may be called
// with the window already closed, as when the project changes; windowOpen is then not assigned
// again.
void MulticamController::close() {
    cancelPreparation();
    session = std::nullopt;
    if (*windowOpen) windowOpen = false;
}

void MulticamController::windowShouldClose() {
    close();
    if (focusEditor) focusEditor();
}

// Only playback stops; the preparation and the cursor stay, so the user can go on from the same
// place.
void MulticamController::windowDidResignKey() {
    player_->pause();
    playing = false;
}

void MulticamController::applicationDidResignActive() {
    player_->pause();
    playing = false;
}

bool MulticamController::handleKeyDown(const MulticamKeyPress& key) {
    // False means the key was not used here. Typing in a text field, an open sheet or a held
    // modifier therefore keeps spaces and digits from playing or cutting.
    if (!*windowOpen || !key.windowIsKey || !key.eventForWindow || key.sheetOrModal || key.editingText) return false;
    if (key.control || key.option || key.command) return false;
    if (key.characters == " ") {
        togglePlayback();
        return true;
    }
    // An optional sign and digits only.
    const std::string& text = key.characters;
    // Index of the first digit: 0 for "2", 1 for "+2". A lone "+" has no digit after it and is
    // turned down.
    std::size_t digits = text.empty() ? 0 : (text[0] == '+' || text[0] == '-' ? 1 : 0);
    if (digits >= text.size() || !std::all_of(text.begin() + static_cast<long>(digits), text.end(),
                                              [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    long long number = 0;
    // std::from_chars reads a minus sign but no plus, so the plus is skipped. "-3" is read as -3
    // and falls to the range check, as does "12"; a number too large for the type reports an
    // error.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    if (std::from_chars(begin, text.data() + text.size(), number).ec != std::errc()) return false;
    if (number < 1 || number > 4) return false;
    if (!*session || (*session)->angles.size() < static_cast<std::size_t>(number)) return false;
    // Key 1 is the angle at index 0. The key counts as used even when cut refuses, for example
    // during a seek.
    cut((*session)->angles[static_cast<std::size_t>(number - 1)].id());
    return true;
}

// Transport.

void MulticamController::togglePlayback() {
    if (!isPrepared() || !isCurrent() || *seeking) return;
    if (*playing) {
        player_->pause();
        playing = false;
        return;
    }
    // At the end, the first press only returns to the start, paused; the next one plays.
    if (*cursor >= sessionDuration()) {
        seek(0);
        return;
    }
    player_->play();
    playing = true;
}

void MulticamController::cut(const Uuid& angleID) {
    if (!*session || !isPrepared() || !isCurrent() || *seeking) return;
    // The player's own time is used instead of the cursor, which the observer updates only once
    // per frame and which can lag during playback.
    const double time = player_->currentTime().seconds();
    if (!std::isfinite(time)) return;
    MulticamSession edited = **session;
    try {
        // Made on a copy, so a refused cut leaves the session as it was and only shows a message.
        edited.insertCut(angleID, time);
    } catch (...) {
        error = userFacingMessage(std::current_exception(), "multicam cut");
        return;
    }
    const double end = edited.duration();
    session = std::move(edited);
    cursor = std::min(time, end);
}

void MulticamController::seek(double time) {
    if (!*session) return;
    if (!isPrepared() || !std::isfinite(time) || !isCurrent()) return;
    player_->pause();
    playing = false;
    const Uuid token = Uuid::random();
    // Each seek has its own token. When a second seek starts before the first completes, only the
    // second one's completion clears the flag.
    seekToken_ = token;
    seeking = true;
    // In a 60 s session, -1 becomes 0 and 70 becomes 60. The player is sent to this limited value,
    // so cursor and player agree.
    cursor = std::clamp(time, 0.0, sessionDuration());
    std::weak_ptr<MulticamController*> life = life_;
    player_->seek(av::MediaTime::fromSeconds(*cursor, 60000), av::MediaTime::zero(), av::MediaTime::zero(),
                  [life, token](bool) {
                      // The flag is cleared on the main queue. Until then play, cut and apply are
                      // refused.
                      dispatch::MainQueue::shared()->post([life, token] {
                          auto self = life.lock();
                          if (self && (*self)->seekToken_ == token) (*self)->seeking = false;
                      });
                  });
}

void MulticamController::observeTime() {
    // During a seek the player may still report the old time, which would pull the cursor back
    // from its target.
    if (*seeking || !*session) return;
    const double time = player_->currentTime().seconds();
    if (std::isfinite(time)) cursor = std::clamp(time, 0.0, sessionDuration());
    // Taken from the player's rate, so the state also follows when playback stops without a call
    // to togglePlayback.
    playing = player_->rate() != 0;
}

// Applying.

void MulticamController::apply() {
    StudioStore* store = liveStore();
    if (!isCurrent() || !isPrepared() || *busy || *seeking || !*session || !store) return;
    player_->pause();
    playing = false;
    const MulticamSession placed = **session;
    std::vector<TimelineClip> clips;
    StudioProject edited;
    try {
        std::map<Uuid, MulticamFileSignature> signatures;
        // Read before the comparison below, so a file that changed between preparation and this
        // reading is noticed there.
        for (const MulticamAngle& angle : placed.angles) signatures[angle.id()] = options_.fileSignature(angle.asset);
        if (options_.sourceSignatures(sessionAssets(placed)) != fingerprints_)
            throw StudioError(kMulticamApplyChangedMessage);
        // Placing and validating happen on a copy inside this block; a failure shows a message and
        // leaves the store, the session and the window as they were.
        clips = placed.timelineClips(*store->project, *videoTrack, *audioTrack, signatures, *insertionTime);
        edited = *store->project;
        for (const TimelineClip& clip : clips) edited.clips.push_back(clip);
        kavri::validate(edited);
    } catch (...) {
        error = userFacingMessage(std::current_exception(), "multicam apply");
        return;
    }
    // An open editing gesture is closed first, so the placed clips form an undo step of their own
    // instead of joining it.
    store->endEditing();
    store->services().timeline->pause(*store);
    store->applyDocumentEdit(std::move(edited));
    // Clears the session; the clips needed below are a local copy and stay usable.
    close();
    if (focusEditor) focusEditor();
    if (clips.empty()) return;
    // Selected after the edit, because the store's project holds this clip only from then on.
    store->selectedClip = clips.front().id;
    store->selectedAsset = clips.front().assetID;
    store->services().timeline->pause(*store);
    // Puts the playhead on the first placed clip, paused, so the user sees the result at once.
    store->services().timeline->seek(*store, clips.front().start);
}

}  // namespace kavri
