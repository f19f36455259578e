#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Dispatch/MainQueue.hpp"

namespace kavri {

class StudioStore;
class WorkspaceDocuments;

// What the application shows and does around a deferred quit; the views implement it.
class TerminationPresenter {
public:
    virtual ~TerminationPresenter() = default;
    // The answer to a quit request that was deferred: true quits, false cancels.
    virtual void replyToTermination(bool quit) = 0;
    // A save is still running: shows so, with a choice to quit at once (`quitNow`).
    virtual void showSavingNotice(std::function<void()> quitNow) = 0;
    virtual void hideSavingNotice() = 0;
};

// Answers the requests to quit. With work to save it defers the answer, lets every window save
// or ask, and answers afterwards; a second request meanwhile is deferred onto the same pass.
// When the saving outlasts a few seconds the presenter shows it, with a choice to quit anyway:
// the recovery copy is written before the project itself, so nothing is lost.
class AppDelegate {
public:
    enum class TerminateReply { now, cancel, later };
    static constexpr double kSavingNoticeDelay = 3.0;  // seconds

    explicit AppDelegate(TerminationPresenter& presenter) : presenter_(presenter) {}

    WorkspaceDocuments* documents = nullptr;  // owns every window; set by the application
    std::weak_ptr<StudioStore> store;         // the main window's store

    TerminateReply applicationShouldTerminate();
    bool isWaitingForSave() const { return waitingForSave_; }
    // Closing the last window ends the application.
    static constexpr bool kTerminateAfterLastWindowClosed = true;

private:
    void finish(std::uint64_t pass, bool quit);

    TerminationPresenter& presenter_;
    bool waitingForSave_ = false;
    std::uint64_t pass_ = 0;
    std::optional<dispatch::Timer> noticeTimer_;
    std::shared_ptr<AppDelegate*> life_ = std::make_shared<AppDelegate*>(this);
};

}  // namespace kavri
