/*
 * Decides whether a quit happens now, not at all, or after saving. A deferred quit starts a
 * numbered pass that finish ends once, whether the answer comes from the save or from the notice.
 */
#include "App/AppDelegate.hpp"

#include "App/WorkspaceDocuments.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    std::shared_ptr<StudioStore> primary = store.lock();
    bool deferred = documents != nullptr || (primary && primary->managedStorage);
    if (!deferred) {
        if (!primary) return TerminateReply::now;
        return primary->services().documents->confirmProjectSwitch(*primary) ? TerminateReply::now
                                                                              : TerminateReply::cancel;
    }
    // The pass already under way will answer this request too.
    if (waitingForSave_) return TerminateReply::later;
    waitingForSave_ = true;
    std::uint64_t pass = ++pass_;
    // The callbacks below can outlive the delegate; the weak pointer then fails to lock and they
    // do nothing.
    auto life = std::weak_ptr<AppDelegate*>(life_);
    noticeTimer_ = dispatch::MainQueue::shared()->startTimer(kSavingNoticeDelay, [life, pass] {
        auto delegate = life.lock();
        if (!delegate || (*delegate)->pass_ != pass || !(*delegate)->waitingForSave_) return;
        (*delegate)->presenter_.showSavingNotice([life, pass] {
            if (auto again = life.lock()) (*again)->finish(pass, true);
        });
    });
    // Posted rather than called directly, so that "later" is returned before an answer can arrive,
    // even if the work finishes at once.
    dispatch::MainQueue::shared()->post([life, pass] {
        auto delegate = life.lock();
        if (!delegate) return;
        AppDelegate& self = **delegate;
        auto answer = [life, pass](bool quit) {
            if (auto again = life.lock()) (*again)->finish(pass, quit);
        };
        if (self.documents) return self.documents->prepareForTermination(answer);
        if (std::shared_ptr<StudioStore> primary = self.store.lock()) return primary->confirmReadyToLeaveDocument(answer);
        answer(true);
    });
    return TerminateReply::later;
}

void AppDelegate::finish(std::uint64_t pass, bool quit) {
    // A pass already answered (the user chose to quit at once) ignores its late result.
    if (pass != pass_ || !waitingForSave_) return;
    // Clearing the flag closes the pass. If pass 1 reports after pass 2 has begun, its number no
    // longer matches.
    waitingForSave_ = false;
    noticeTimer_.reset();
    presenter_.hideSavingNotice();
    presenter_.replyToTermination(quit);
}

}  // namespace kavri
