#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Export/ExportSettings.hpp"
#include "Platform/AV/Player.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Published.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/VideoExportRenderPlan.hpp"

namespace kavri {

// The export sheet's playable preview: the timeline composed at the export's size, frame rate
// and signal, before compression. Requests are prepared one at a time in the background and only
// the newest one is shown; a request whose plan did not change keeps the preview as it is. Seeks
// land on whole frames. Main thread only; results are handed back through the main queue.
class ExportPreviewController {
public:
    using Prepare = std::function<videoengine::PreparedTimeline(const StudioProject&, const dispatch::CancellationToken&)>;
    using CheckBudget = std::function<void(double width, double height)>;

    // Without `prepare` the video engine's preparation is used; without `checkBudget` the machine's
    // available memory is checked with checkPreviewBudget. Without `output` the preview is played
    // to a silent output on the system clock; the sheet hands it the system's sound device.
    explicit ExportPreviewController(Prepare prepare = {}, CheckBudget checkBudget = {},
                                     std::shared_ptr<av::FrameSink> sink = {}, std::shared_ptr<av::SoundOutput> output = {});
    ~ExportPreviewController();
    ExportPreviewController(const ExportPreviewController&) = delete;
    ExportPreviewController& operator=(const ExportPreviewController&) = delete;

    Published<bool> loading{false};
    Published<bool> ready{false};
    Published<bool> playing{false};
    Published<std::optional<std::string>> error;
    // Which media files the shown preview could not use (their clips are left out of it; the
    // export itself refuses them): one line per asset, the reason of its first such clip.
    Published<std::optional<std::string>> offlineNotice;
    Published<double> position{0.0};
    Published<double> duration{0.0};

    void update(const StudioProject& project, const VideoExportSettings& settings, bool force = false);
    void clear();
    void togglePlayback();
    void seek(double seconds);
    void setScrubbing(bool scrubbing);
    // Whether a preparation runs or waits; the sheet waits for it to end before exporting.
    bool isWorking() const { return preparation_.has_value() || pending_.has_value(); }
    av::Player& player() { return *player_; }

    // Refuses (StudioError) a preview of more than 2^25 pixels, or one whose 80 bytes per pixel
    // with 1 GiB of headroom do not fit the available memory.
    static void checkPreviewBudget(std::uint64_t availableBytes, double width, double height);
    // The memory the system can still give ("MemAvailable" of `meminfo`); throws when it cannot
    // be read.
    static std::uint64_t availableMemoryBytes(const std::filesystem::path& meminfo = "/proc/meminfo");

private:
    void startNext();
    void install(std::uint64_t id, const videoengine::VideoExportRenderPlan& plan, videoengine::PreparedTimeline prepared);
    void unloadItem();
    void playbackFailed(const std::string& detail);
    void applyAudioIntent();

    Prepare prepare_;
    CheckBudget checkBudget_;
    std::unique_ptr<av::Player> player_;
    std::optional<videoengine::VideoExportRenderPlan> displayedPlan_;
    std::optional<videoengine::PreparedTimeline> current_;
    std::optional<videoengine::VideoExportRenderPlan> requestedPlan_;
    std::uint64_t requestID_ = 0;
    bool audioIntent_ = true;  // the settings' include-audio: the preview is heard, or muted
    std::optional<std::pair<std::uint64_t, videoengine::VideoExportRenderPlan>> pending_;
    std::optional<dispatch::Task<videoengine::PreparedTimeline>> preparation_;
    std::shared_ptr<av::PlayerItem> item_;
    std::optional<av::TimeObserverToken> observer_;
    std::uint64_t seekID_ = 0;
    bool seeking_ = false;
    bool scrubbing_ = false;
    std::shared_ptr<ExportPreviewController*> life_ = std::make_shared<ExportPreviewController*>(this);
};

inline constexpr const char* kPreviewSizeMessage = "미리보기 크기 한도 초과";
inline constexpr const char* kPreviewMemoryMessage = "미리보기 메모리 부족";
inline constexpr const char* kPreviewMemoryUnknownMessage = "미리보기 메모리를 확인할 수 없습니다";
inline constexpr const char* kNoPreviewPictureMessage = "미리볼 영상이 없습니다";
inline constexpr const char* kPreviewPlaybackFailedMessage = "미리보기 재생 실패";

}  // namespace kavri
