#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Platform/Dispatch/Outcome.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Updates/StudioUpdateFeed.hpp"

namespace kavri {

enum class StudioUpdateChoice { download, later, skip };

// What the user is told after a check. The texts are plain text (release notes come from the
// network and must never be read as markup).
struct StudioUpdateNotice {
    enum class Kind { available, requiresOS, current, unavailable };
    Kind kind = Kind::current;
    std::optional<StudioUpdateRelease> release;  // available only
    std::string minimumOS;                       // requiresOS only

    static StudioUpdateNotice available(StudioUpdateRelease release) { return {Kind::available, std::move(release), {}}; }
    static StudioUpdateNotice requiresOS(std::string minimum) { return {Kind::requiresOS, std::nullopt, std::move(minimum)}; }
    static StudioUpdateNotice current() { return {Kind::current, std::nullopt, {}}; }
    static StudioUpdateNotice unavailable() { return {Kind::unavailable, std::nullopt, {}}; }

    std::string messageText() const;
    // Empty when the alert has none.
    std::string informativeText() const;
    std::vector<std::string> buttons() const;
    // The choice the button at `index` (in buttons() order) stands for.
    static StudioUpdateChoice choiceForButton(std::size_t index);

    friend bool operator==(const StudioUpdateNotice&, const StudioUpdateNotice&) = default;
};

using StudioUpdateFetchResult = dispatch::Outcome<std::optional<StudioUpdateRelease>>;

// The controller's ties to the network, the clock and the window system, replaceable in tests.
// fetch and now default to the HTTPS transport and the system clock; the window side (canPresent,
// present, open) is installed by the application, and without it nothing is shown.
struct StudioUpdateLinks {
    // One feed request; calls its completion exactly once, on the main thread.
    std::function<void(std::function<void(StudioUpdateFetchResult)>)> fetch;
    std::function<Date()> now;
    // Whether a notice may appear now (manual or automatic).
    std::function<bool(bool manual)> canPresent;
    // Shows a notice; must call the completion exactly once with the user's choice.
    std::function<void(const StudioUpdateNotice&, std::function<void(StudioUpdateChoice)>)> present;
    // Opens a link in the default browser; false when it could not.
    std::function<bool(const std::string& url)> open;

    // A request over HTTPS on the shared thread pool, answered on the main queue.
    static std::function<void(std::function<void(StudioUpdateFetchResult)>)> transportFetch(StudioUpdateEndpoints endpoints);
};

// Decides when to ask for a newer release and when the user hears of it. Automatic checks run at
// most once per 24 hours and stay silent unless a new, supported, not skipped and not recently
// shown release appears; manual checks always answer. Notices wait while the user is busy and are
// retried every 5 seconds on the main queue. Used on the main thread only.
class StudioUpdateController {
public:
    StudioUpdateController(UserDefaults& defaults, std::string version, std::int64_t build, OperatingSystemVersion os,
                           StudioUpdateEndpoints endpoints, StudioUpdateLinks links);
    ~StudioUpdateController();
    StudioUpdateController(const StudioUpdateController&) = delete;
    StudioUpdateController& operator=(const StudioUpdateController&) = delete;

    Published<bool> isChecking{false};
    // True while the user's work must not be interrupted; the application installs its own test.
    std::function<bool()> workspaceIsBusy = [] { return false; };
    bool started = false;

    // False when the build names no update host: check() then does nothing.
    bool checksEnabled() const { return endpoints_.checksEnabled(); }
    void check(bool manual);
    void queueNotice(StudioUpdateNotice notice, bool manual);
    void presentPendingNotice();
    void handleChoice(StudioUpdateChoice choice, const StudioUpdateNotice& notice);
    // Whether 24 hours have passed since the time stored under "studioUpdates.<suffix>".
    bool intervalElapsed(std::string_view suffix) const;

    bool isPresenting() const { return presenting_; }
    bool hasPendingNotice() const { return pending_.has_value(); }
    bool isRetrying() const { return retry_.has_value(); }

    static constexpr double kInterval = 86'400.0;
    static constexpr double kRetrySeconds = 5.0;
    static constexpr const char* kLastAttemptKey = "studioUpdates.lastAttempt";
    static constexpr const char* kLastPromptKey = "studioUpdates.lastPrompt";
    static constexpr const char* kLastPromptAtKey = "studioUpdates.lastPromptAt";
    static constexpr const char* kSkippedKey = "studioUpdates.skipped";

private:
    void receive(const StudioUpdateFetchResult& result);
    void stopRetrying();
    void dropPendingNotice();
    std::optional<std::string> storedText(const char* key) const;

    UserDefaults& defaults_;
    std::string version_;
    std::int64_t build_;
    OperatingSystemVersion os_;
    StudioUpdateEndpoints endpoints_;
    StudioUpdateLinks links_;
    std::optional<std::pair<StudioUpdateNotice, bool>> pending_;
    bool presenting_ = false;
    bool manualRequested_ = false;
    std::optional<dispatch::Timer> retry_;
    // Completions that outlive the controller see this expire and do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kavri
