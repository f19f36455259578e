#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Media/SourceMediaRange.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Timeline/MulticamAudioSynchronizer.hpp"
#include "Timeline/MulticamSession.hpp"
#include "VideoEngine/TimelinePreparation.hpp"

namespace kavri {

class StudioStore;

inline constexpr const char* kMulticamSourcesChangedMessage = "원본이나 시퀀스가 변경되었습니다. 다시 준비하세요.";
inline constexpr const char* kMulticamPreparationTimeoutMessage = "멀티캠 준비 시간이 초과되었습니다. 구간을 줄여 주세요.";
inline constexpr const char* kMulticamPreparationChangedMessage = "준비 중 원본이 변경되었습니다.";
inline constexpr const char* kMulticamStartFrameMessage = "멀티캠의 시작 프레임을 준비할 수 없습니다.";
inline constexpr const char* kMulticamUnmatchedMessage = "일치하지 않는 앵글의 오프셋을 직접 맞춰 주세요.";
inline constexpr const char* kMulticamApplyChangedMessage = "원본이 변경되었습니다. 미리보기를 다시 준비하세요.";

// A key press the multicam window saw, with what was true of the window at that moment.
struct MulticamKeyPress {
    std::string characters;  // ignoring modifiers
    bool control = false;
    bool option = false;
    bool command = false;
    bool windowIsKey = true;     // the multicam window has the keyboard
    bool eventForWindow = true;  // the event belongs to the multicam window
    bool sheetOrModal = false;   // a sheet or a modal window is up
    bool editingText = false;    // a text field of the window has the keyboard
};

// The multicam window of one editor window: chooses two to four video angles and one fixed audio
// from a snapshot of the store's project, prepares them (optionally lined up by their sound) into
// a session that plays as a two-by-two preview on its own player, records cuts while the user
// watches, and places the result on the timeline as one undo step. It follows the store: another
// document, project, workspace or the home screen closes it; a change of the chosen sources,
// frame rate, canvas or colour settings resets the preview. Slow work runs off the main thread and
// is applied only while the preparation token it started with is current. Main thread only.
class MulticamController {
public:
    // Blocking work, run off the main thread; the defaults read the real files.
    struct Options {
        std::shared_ptr<av::SoundOutput> soundOutput;  // the player's default output when absent
        std::function<MulticamAngle(const MediaAsset&, bool video)> makeAngle;
        std::function<MulticamAudioSynchronizer::Result(const std::vector<MulticamAngle>&, const MulticamAngle&,
                                                        const std::function<void(double)>&,
                                                        const dispatch::CancellationToken&)>
            synchronize;
        std::function<std::vector<std::string>(const std::vector<MediaAsset>&)> sourceSignatures;
        std::function<MulticamFileSignature(const MediaAsset&)> fileSignature;
        std::function<videoengine::PreparedTimeline(const StudioProject&, const dispatch::CancellationToken&)> prepare;
        double deadline = 120;  // seconds a preparation may take
    };

    MulticamController(StudioStore& store, Options options);
    ~MulticamController();
    MulticamController(const MulticamController&) = delete;
    MulticamController& operator=(const MulticamController&) = delete;

    av::Player& player() { return *player_; }
    const std::shared_ptr<av::Player>& sharedPlayer() const { return player_; }

    Published<std::set<Uuid>> selectedIDs;
    Published<std::optional<Uuid>> audioID;
    Published<std::map<Uuid, double>> offsets;
    Published<std::map<Uuid, SourceMediaRange>> ranges;
    Published<std::int64_t> videoTrack{0};
    Published<std::int64_t> audioTrack{0};
    Published<double> insertionTime{0.0};
    Published<std::optional<MulticamSession>> session;
    Published<double> cursor{0.0};
    Published<bool> playing{false};
    Published<bool> busy{false};
    Published<double> progress{0.0};
    Published<std::optional<std::string>> error;
    Published<std::set<Uuid>> unresolved;
    Published<bool> needsPreparation{true};
    Published<bool> seeking{false};
    // Whether the window is open; the window view follows it and saves its frame when it closes.
    Published<bool> windowOpen{false};
    // Set by the window view: brings the multicam window forward, and the editor window.
    std::function<void()> raiseWindow;
    std::function<void()> focusEditor;

    // State.
    bool isCurrent() const;
    bool canPrepare() const;
    bool isPrepared() const;
    bool canApply() const;
    std::optional<Uuid> activeAngleID() const;
    const StudioProject& snapshot() const { return snapshot_; }

    // Asset lists of the snapshot.
    std::vector<MediaAsset> candidateAssets() const;
    std::vector<MediaAsset> audioCandidateAssets() const;
    std::vector<MediaAsset> selectedAssets() const;
    std::vector<MediaAsset> relevantAssets(const StudioProject& project) const;

    // Choices and preparation.
    void setAngle(const Uuid& assetID, bool selected);
    void invalidate();
    void cancelPreparation();
    void clearCuts();
    void prepare(bool synchronize);

    // Window and transport.
    void show();
    void close();
    bool handleKeyDown(const MulticamKeyPress& key);
    void togglePlayback();
    void cut(const Uuid& angleID);
    void seek(double time);
    void observeTime();
    void windowShouldClose();
    void windowDidResignKey();
    void applicationDidResignActive();

    // Places the cuts on the store's timeline as one undo step and closes the window.
    void apply();

private:
    struct Run;
    void projectDidChange(const StudioProject& project);
    void fail(const Uuid& token, std::exception_ptr failure, const std::shared_ptr<Run>& run);
    void afterAngles(const std::shared_ptr<Run>& run);
    void applySynchronization(const std::shared_ptr<Run>& run, MulticamAudioSynchronizer::Result result);
    void buildPreview(const std::shared_ptr<Run>& run);
    void installPreview(const std::shared_ptr<Run>& run, videoengine::PreparedTimeline prepared);
    void finishPreparation(const std::shared_ptr<Run>& run, bool finished);
    bool runIsCurrent(const Uuid& token) const { return request_ == token; }
    StudioStore* liveStore() const;
    void removeTimeObserver();
    double sessionDuration() const;

    StudioStore& store_;
    std::weak_ptr<StudioStore*> storeLife_;
    Options options_;
    std::shared_ptr<av::Player> player_;
    StudioProject snapshot_;
    Uuid documentSession_;
    std::optional<Uuid> preferredAngleID_;
    std::optional<Uuid> request_;
    std::optional<dispatch::Task<std::pair<std::vector<MulticamAngle>, MulticamAngle>>> anglesTask_;
    std::optional<dispatch::Task<MulticamAudioSynchronizer::Result>> syncTask_;
    std::optional<dispatch::Task<videoengine::PreparedTimeline>> engineTask_;
    dispatch::Timer deadline_;
    bool deadlineSet_ = false;
    std::optional<av::TimeObserverToken> timeObserver_;
    std::vector<std::shared_ptr<const videoengine::ProcessedSoundLease>> leases_;
    std::vector<std::string> fingerprints_;
    Uuid seekToken_ = Uuid::random();
    std::vector<Connection> connections_;
    std::shared_ptr<MulticamController*> life_ = std::make_shared<MulticamController*>(this);
};

}  // namespace kavri
