/*
 * Carries an update check from the request to the user's answer. check() starts a fetch, receive()
 * weighs the result against the running build and the stored choices, queueNotice() parks a notice
 * in pending_, presentPendingNotice() shows it once nothing stands in the way, and handleChoice()
 * acts on the button. The flags isChecking and presenting_ keep these stages from overlapping, so
 * each must be cleared before the next notice can appear.
 */
#include "Updates/StudioUpdateController.hpp"

#include "Platform/Dispatch/ThreadPool.hpp"

namespace kavri {

std::string StudioUpdateNotice::messageText() const {
    switch (kind) {
    case Kind::available: return "새로운 KAVRI Studio가 있습니다";
    case Kind::requiresOS: return "새 버전은 Linux " + minimumOS + " 이상이 필요합니다";
    case Kind::current: return "최신 버전입니다";
    case Kind::unavailable: return "업데이트를 확인하지 못했습니다";
    }
    return {};
}

std::string StudioUpdateNotice::informativeText() const {
    if (kind == Kind::unavailable) return "인터넷 연결을 확인한 뒤 다시 시도하세요.";
    if (kind != Kind::available || !release) return {};
    std::string text = "버전 " + release->key();
    if (!release->notes.empty()) {
        // This newline and the one before each note leave a blank line between the version and the
        // first note.
        text += "\n";
        for (const std::string& note : release->notes) text += "\n" + note;
    }
    // The digest lets the user check the archive the browser downloads; it is shown, never compared.
    text += "\n\nSHA-256: " + release->sha256;
    return text;
}

std::vector<std::string> StudioUpdateNotice::buttons() const {
    if (kind == Kind::available) return {"다운로드", "나중에", "이 버전 건너뛰기"};
    return {"확인"};
}

// Positions follow the buttons of an available notice: 0 download, 1 later, 2 skip, so both lists
// must change together. The single button of the other kinds also yields download, which
// handleChoice() ignores for them.
StudioUpdateChoice StudioUpdateNotice::choiceForButton(std::size_t index) {
    if (index == 0) return StudioUpdateChoice::download;
    if (index == 2) return StudioUpdateChoice::skip;
    return StudioUpdateChoice::later;
}

std::function<void(std::function<void(StudioUpdateFetchResult)>)> StudioUpdateLinks::transportFetch(StudioUpdateEndpoints endpoints) {
    return [endpoints](std::function<void(StudioUpdateFetchResult)> done) {
        auto main = dispatch::MainQueue::shared();
        dispatch::ThreadPool::shared().async([endpoints, main, done = std::move(done)] {
            auto result = StudioUpdateFetchResult::capture([&] { return StudioUpdateTransport(endpoints).fetch(); });
            main->post([done, result = std::move(result)] { done(result); });
        });
    };
}

StudioUpdateController::StudioUpdateController(UserDefaults& defaults, std::string version, std::int64_t build,
                                               OperatingSystemVersion os, StudioUpdateEndpoints endpoints, StudioUpdateLinks links)
    : defaults_(defaults),
      version_(std::move(version)),
      build_(build),
      os_(os),
      endpoints_(std::move(endpoints)),
      links_(std::move(links)) {
    // Reads the member, because the constructor parameter has already been moved from.
    if (!links_.fetch) links_.fetch = StudioUpdateLinks::transportFetch(endpoints_);
    if (!links_.now) links_.now = [] { return Date::now(); };
}

StudioUpdateController::~StudioUpdateController() {
    // Expires the weak pointers held by the fetch, timer and present callbacks, which capture a
    // raw this.
    alive_.reset();
    stopRetrying();
}

// A missing or zero time counts as elapsed, and so does a time in the future, so setting the clock
// back cannot silence checks for long. Stored 1,000 and now 87,400 gives 86,400, which is enough;
// 87,399 is not.
bool StudioUpdateController::intervalElapsed(std::string_view suffix) const {
    const double stored = defaults_.get<double>("studioUpdates." + std::string(suffix)).value_or(0.0);
    const double elapsed = links_.now().unixSeconds() - stored;
    return stored == 0.0 || elapsed < 0.0 || elapsed >= kInterval;
}

std::optional<std::string> StudioUpdateController::storedText(const char* key) const { return defaults_.get<std::string>(key); }

void StudioUpdateController::stopRetrying() {
    if (retry_) retry_->cancel();
    retry_.reset();
}

void StudioUpdateController::dropPendingNotice() {
    pending_.reset();
    stopRetrying();
}

void StudioUpdateController::check(bool manual) {
    if (!checksEnabled()) return;
    if (*isChecking) {
        // A manual request joins the running fetch and upgrades it, so receive() will answer the
        // user; an automatic one never downgrades it.
        manualRequested_ = manualRequested_ || manual;
        return;
    }
    if (presenting_) return;
    if (!manual && !intervalElapsed("lastAttempt")) {
        presentPendingNotice();
        return;
    }
    if (build_ <= 0 || !versionComponents(version_)) {
        if (manual) queueNotice(StudioUpdateNotice::unavailable(), true);
        return;
    }
    dropPendingNotice();
    isChecking = true;
    manualRequested_ = manual;
    // Stored before the fetch, so a failed attempt also holds back automatic checks for the
    // interval.
    defaults_.set(kLastAttemptKey, links_.now().unixSeconds());
    std::weak_ptr<bool> alive = alive_;
    links_.fetch([this, alive](StudioUpdateFetchResult result) {
        if (alive.lock()) receive(result);
    });
}

void StudioUpdateController::receive(const StudioUpdateFetchResult& result) {
    // Read on arrival rather than at the start, since a manual check may have joined in the
    // meantime.
    const bool manual = manualRequested_;
    std::optional<StudioUpdateRelease> release;
    if (result.hasValue()) release = result.value();
    if (!result.hasValue() || (release && !release->isValid(endpoints_.downloadHost))) {
        isChecking = false;
        if (manual) queueNotice(StudioUpdateNotice::unavailable(), true);
        return;
    }
    // Must precede queueNotice(), because presentPendingNotice() refuses to show anything while a
    // check is running.
    isChecking = false;
    if (release && release->isNewer(version_, build_)) {
        if (release->isSupported(os_)) {
            if (manual) {
                queueNotice(StudioUpdateNotice::available(*release), true);
                return;
            }
            const std::string key = release->key();
            // The key includes the build, so skipping 1.4.0(52) does not silence 1.4.0(53).
            if (storedText(kSkippedKey) == key) return;
            if (storedText(kLastPromptKey) == key && !intervalElapsed("lastPromptAt")) return;
            queueNotice(StudioUpdateNotice::available(*release), false);
        } else if (manual) {
            queueNotice(StudioUpdateNotice::requiresOS(release->minimumOS), true);
        }
        return;
    }
    dropPendingNotice();
    if (manual) queueNotice(StudioUpdateNotice::current(), true);
}

// Replaces any waiting notice and tries to show it at once. The timer starts only if the notice is
// still waiting and no timer runs already.
void StudioUpdateController::queueNotice(StudioUpdateNotice notice, bool manual) {
    pending_ = std::make_pair(std::move(notice), manual);
    presentPendingNotice();
    if (!pending_ || retry_) return;
    std::weak_ptr<bool> alive = alive_;
    retry_ = dispatch::MainQueue::shared()->startRepeatingTimer(kRetrySeconds, [this, alive] {
        if (!alive.lock()) return;
        presentPendingNotice();
        if (!pending_) stopRetrying();
    });
}

void StudioUpdateController::presentPendingNotice() {
    // pending_ is tested first because the last operand reads its manual flag.
    if (!pending_ || *isChecking || presenting_ || workspaceIsBusy() || !links_.present || !links_.canPresent ||
        !links_.canPresent(pending_->second))
        return;
    const StudioUpdateNotice notice = std::move(pending_->first);
    // All state is settled before present() is called, so a completion that runs immediately finds
    // presenting_ set and can queue another notice.
    pending_.reset();
    stopRetrying();
    presenting_ = true;
    if (notice.kind == StudioUpdateNotice::Kind::available) {
        // Recorded when shown, not when queued, so a notice that never appeared does not count as
        // a prompt.
        defaults_.set(kLastPromptKey, notice.release->key());
        defaults_.set(kLastPromptAtKey, links_.now().unixSeconds());
    }
    std::weak_ptr<bool> alive = alive_;
    links_.present(notice, [this, alive, notice](StudioUpdateChoice choice) {
        if (alive.lock()) handleChoice(choice, notice);
    });
}

void StudioUpdateController::handleChoice(StudioUpdateChoice choice, const StudioUpdateNotice& notice) {
    // Cleared first, or the notice queued after a failed download could not be shown.
    presenting_ = false;
    if (notice.kind != StudioUpdateNotice::Kind::available || !notice.release) return;
    switch (choice) {
    case StudioUpdateChoice::download: {
        const auto url = validatedDownloadURL(notice.release->downloadURL, endpoints_.downloadHost);
        if (url && links_.open && links_.open(*url)) return;
        queueNotice(StudioUpdateNotice::unavailable(), true);
        return;
    }
    case StudioUpdateChoice::skip: defaults_.set(kSkippedKey, notice.release->key()); return;
    // Nothing to store: the prompt time saved on showing already delays the next automatic prompt
    // for this release.
    case StudioUpdateChoice::later: return;
    }
}

}  // namespace kavri
