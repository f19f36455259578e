/*
 * Builds a window's job store from saved settings and reconciles it with what a background read
 * finds on disk. prepare captures the stored values and the configuration revision, startupFlight
 * shares one read among stores with equal input, and finishPreparation applies the answer if those
 * values still hold, or else starts over. Edits to the configuration and the adapter list go to
 * user defaults before they are published. Stores find one another through a registry of weak
 * pointers, so being listed keeps no store alive.
 */
#include "LocalAIJobs/LocalAIJobStore.hpp"

#include <unistd.h>

#include <algorithm>

#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

std::vector<std::weak_ptr<LocalAIJobStore>>& registry() {
    static std::vector<std::weak_ptr<LocalAIJobStore>> stores;
    return stores;
}

// Filters the saved list while it is loaded. Lengths count graphemes, so a Korean syllable counts
// once whatever its byte length. The trigger word may be empty; the name may not, and the path
// must be absolute.
bool isAcceptableAdapterEntry(const LocalAIAdapter& a) {
    return !a.name.empty() && graphemeCount(a.name) <= kLocalAINameLimit && !a.path.empty() && a.path.front() == '/' &&
           graphemeCount(a.triggerWord) <= kLocalAINameLimit;
}

}  // namespace

struct LocalAIJobStore::StartupFlight {
    Uuid id = Uuid::random();
    dispatch::Task<LocalAIStartup::Result> task;
    std::vector<std::function<void(const LocalAIStartup::Result&)>> waiters;
};

namespace {
// The values are untyped because StartupFlight is a private nested type that this free function
// cannot name; startupFlight casts them back.
std::map<std::tuple<const void*, const void*, std::string, std::optional<std::string>, std::string, bool, bool>,
         std::shared_ptr<void>>&
flights() {
    static std::map<std::tuple<const void*, const void*, std::string, std::optional<std::string>, std::string, bool, bool>,
                    std::shared_ptr<void>>
        map;
    return map;
}
}  // namespace

std::shared_ptr<LocalAIJobStore> LocalAIJobStore::make(std::weak_ptr<StudioStore> window, Options options) {
    // The constructor is private, so std::make_shared cannot reach it. The shared pointer must
    // exist before weak_from_this is of use, which is why no store is built outside this function.
    std::shared_ptr<LocalAIJobStore> store(new LocalAIJobStore(std::move(window), std::move(options)));
    auto& live = registry();
    // Sweeping expired entries here keeps the registry from growing with closed windows, and
    // appending keeps it in creation order.
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
    live.push_back(store);
    return store;
}

LocalAIJobStore::LocalAIJobStore(std::weak_ptr<StudioStore> window, Options options)
    : window_(std::move(window)), options_(std::move(options)) {
    if (auto w = window_.lock()) windowAddress_ = w.get();
    defaults_ = options_.defaults ? options_.defaults : &UserDefaults::standard();
    startupReader_ = options_.startupReader ? options_.startupReader : LocalAIStartup::Reader::system();
    // A starting offer, replaced in finishPreparation by the operations that the startup read
    // reports.
    availableOperations.setQuietly({LocalAIOperation::image, LocalAIOperation::inpaint, LocalAIOperation::train});
    configuration.setQuietly(defaults_->get<LocalAIConfiguration>(kConfigurationKey)
                                 .value_or(LocalAIConfiguration::defaults(baseFolder())));
    std::vector<LocalAIAdapter> loaded;
    for (const LocalAIAdapter& a : defaults_->get<std::vector<LocalAIAdapter>>(kRegistryKey).value_or(std::vector<LocalAIAdapter>{})) {
        if (!isAcceptableAdapterEntry(a)) continue;
        // The limit counts accepted entries, since rejected ones do not reach the list: of 105
        // saved entries with 5 unacceptable, the other 100 are loaded.
        if (loaded.size() == kAdapterLimit) break;
        loaded.push_back(a);
    }
    adapters.setQuietly(std::move(loaded));
    // A remembered job starts as pending, which is enough for exclusiveWorkConflictMessage to hold
    // back heavy work until prepare has looked at it.
    if (defaults_->get<std::string>(kJobKey)) previousJobCheck.setQuietly(PreviousJobCheck::pending);
}

LocalAIJobStore::~LocalAIJobStore() {
    *alive_ = false;
    poll_.cancel();
    closeLog();
}

// The address is compared together with the expiry test because a new StudioStore may be allocated
// where a destroyed one stood.
std::shared_ptr<LocalAIJobStore> LocalAIJobStore::of(const StudioStore& window) {
    for (const auto& store : liveStores())
        if (store->windowAddress_ == &window && !store->window_.expired()) return store;
    return nullptr;
}

std::vector<std::shared_ptr<LocalAIJobStore>> LocalAIJobStore::liveStores() {
    std::vector<std::shared_ptr<LocalAIJobStore>> out;
    for (const auto& w : registry())
        if (auto s = w.lock()) out.push_back(std::move(s));
    return out;
}

// Judged by the published record and not by processID_, so a job found on disk or mirrored from
// another window counts too.
bool LocalAIJobStore::isJobActive() const { return current->has_value() && !isFinished((*current)->status.state); }

std::string LocalAIJobStore::stateLabel() const {
    // Cancelling is a request, so this label lasts while the job is still active; once it has
    // finished, its real state shows even if the flag is still set.
    if (*cancellationRequested && isJobActive()) return "중단 중…";
    if (!current->has_value()) return "준비";
    switch ((*current)->status.state) {
        case LocalAIJobState::queued: return "대기";
        case LocalAIJobState::running: return "진행 중";
        case LocalAIJobState::completed: return "완료";
        case LocalAIJobState::cancelled: return "중단됨";
        case LocalAIJobState::failed: return "실패";
    }
    return "준비";
}

std::filesystem::path LocalAIJobStore::baseFolder() const {
    if (options_.applicationSupport) return *options_.applicationSupport / "KAVRI Studio" / "LocalAI";
    return AppFolders::current().applicationSupport / "LocalAI";
}

void LocalAIJobStore::updateConfiguration(const LocalAIConfiguration& edited) {
    if (isJobActive()) throw StudioError(kLocalAIChangeAfterJobMessage);
    for (const std::string* path : {&edited.pythonPath, &edited.modelPath, &edited.jobsPath})
        if (!isAcceptableLocalAIPath(*path)) throw StudioError(kLocalAIConfigurationPathsMessage);
    // Comes before the first write, so a throw up to here leaves the stored and published settings
    // as they were.
    const LocalAIConfiguration bound = bindStorageVolumes(edited);
    defaults_->set(kConfigurationKey, bound);
    configuration = bound;
    // Work that captured the old number gives up on seeing the new one: startJob cancels,
    // finishPreparation starts over and a mirrored job is no longer delivered.
    ++configurationRevision_;
    // Makes the next prepare read the disk again instead of returning at once. Mirroring ends too,
    // since it requires equal configurations in both windows.
    isPrepared = false;
    workerObservation_.clear();
    observedWorker_.reset();
    previousJobCheck = defaults_->get<std::string>(kJobKey) ? PreviousJobCheck::pending : PreviousJobCheck::none;
}

// Start-up.

std::filesystem::path LocalAIJobStore::workspaceRoot(const LocalAIConfiguration& c, const std::filesystem::path& fallback) {
    // The model's position must be confirmed by one other path. With the model at
    // /ai/models/sdxl-base-1.0 and jobs at /ai/jobs, the root is /ai, wherever Python lies.
    const std::filesystem::path m = std::filesystem::path(c.modelPath).lexically_normal();
    auto text = [](const std::filesystem::path& p) { return p.string(); };
    if (m.filename() == "sdxl-base-1.0" && m.parent_path().filename() == "models") {
        const std::filesystem::path r = m.parent_path().parent_path();
        if (c.jobsPath == text(r / "jobs") || c.pythonPath == text(r / ".venv/bin/python")) return r;
    }
    // Second chance for a model kept elsewhere: jobs at /ai/jobs and Python at
    // /ai/.venv/bin/python also give /ai, but here both must agree.
    const std::filesystem::path j = std::filesystem::path(c.jobsPath).lexically_normal();
    if (j.filename() == "jobs" && c.pythonPath == text(j.parent_path() / ".venv/bin/python")) return j.parent_path();
    return fallback;
}

// Joins the read in progress for an equal input or starts one. The caller adds its waiter after
// the return, which is early enough because results come back through the main queue.
std::shared_ptr<LocalAIJobStore::StartupFlight> LocalAIJobStore::startupFlight(const LocalAIStartup::Input& input) {
    std::string configurationText;
    try {
        configurationText = json::writeCompact(json::encode(input.configuration));
    } catch (const std::exception&) {
    }
    auto key = std::make_tuple(static_cast<const void*>(defaults_), static_cast<const void*>(startupReader_.get()),
                               configurationText, input.lastJobPath, input.base.string(), input.migrateProfile,
                               input.registerPilot);
    auto& all = flights();
    if (auto found = all.find(key); found != all.end()) return std::static_pointer_cast<StartupFlight>(found->second);
    auto flight = std::make_shared<StartupFlight>();
    all[key] = flight;
    // The flight owns the task and the task owns its completion, so a strong pointer there would
    // form a cycle. The map holds the owning reference instead.
    std::weak_ptr<StartupFlight> weakFlight = flight;
    const Uuid id = flight->id;
    flight->task = dispatch::Task<LocalAIStartup::Result>::run(
        [reader = startupReader_, input](const dispatch::CancellationToken&) { return reader->load(input); },
        [key, id, weakFlight](dispatch::Outcome<LocalAIStartup::Result> outcome) {
            auto flight = weakFlight.lock();
            auto& all = flights();
            // The flight leaves the map before its waiters run, because a waiter may call prepare
            // again and must get a new read, not this finished one. The lock above keeps it alive
            // after the erase.
            if (auto found = all.find(key); found != all.end() && found->second == flight) all.erase(found);
            if (!flight || !outcome.hasValue()) return;
            auto waiters = std::move(flight->waiters);
            const LocalAIStartup::Result result = outcome.value();
            for (auto& w : waiters) w(result);
        });
    return flight;
}

// Joins a preparation under way, returns at once if already prepared, or starts one. In the second
// case `done` runs before this function returns.
void LocalAIJobStore::prepare(std::function<void()> done) {
    if (preparationID_) {
        if (done) preparationWaiters_.push_back(std::move(done));
        return;
    }
    if (*isPrepared) {
        if (done) done();
        return;
    }
    // Another window on the same defaults may have saved a newer configuration, so the stored one
    // replaces this store's copy first.
    if (auto stored = defaults_->get<LocalAIConfiguration>(kConfigurationKey)) configuration = *stored;
    // These snapshots travel with the read, so that finishPreparation can tell whether the stored
    // values changed meanwhile.
    const std::optional<Json> configurationData = defaults_->value(kConfigurationKey);
    const std::optional<Json> adapterData = defaults_->value(kRegistryKey);
    const std::optional<std::string> lastJob = defaults_->get<std::string>(kJobKey);
    const int revision = configurationRevision_;

    LocalAIStartup::Input input;
    input.configuration = *configuration;
    input.base = workspaceRoot(*configuration, baseFolder());
    input.lastJobPath = lastJob;
    // Migration and the pilot are requested with the standard defaults only; a store given its own
    // defaults skips both.
    input.migrateProfile = defaults_ == &UserDefaults::standard();
    input.registerPilot = input.migrateProfile && !defaults_->get<bool>(kPilotKey).value_or(false);

    const Uuid id = Uuid::random();
    // While this ID is set, further calls queue their callbacks, and a result carrying a different
    // ID is ignored.
    preparationID_ = id;
    if (done) preparationWaiters_.push_back(std::move(done));
    isPreparing = true;
    notice = std::nullopt;
    if (lastJob) previousJobCheck = PreviousJobCheck::checking;
    std::weak_ptr<LocalAIJobStore> weak = weak_from_this();
    startupFlight(input)->waiters.push_back([weak, id, input, configurationData, adapterData, lastJob,
                                             revision](const LocalAIStartup::Result& result) {
        if (auto store = weak.lock())
            store->finishPreparation(id, input, result, configurationData, adapterData, lastJob, revision);
    });
}

void LocalAIJobStore::endPreparationWaiters() {
    // Moved out first because a waiter may call prepare and add to the member list while this loop
    // runs.
    auto waiters = std::move(preparationWaiters_);
    preparationWaiters_.clear();
    for (auto& w : waiters) w();
}

void LocalAIJobStore::finishPreparation(const Uuid& id, const LocalAIStartup::Input& input,
                                        const LocalAIStartup::Result& result, std::optional<Json> configurationData,
                                        std::optional<Json> adapterData, std::optional<std::string> lastJob,
                                        int revision) {
    if (preparationID_ != id) return;
    // Cleared before the possible restart below, where prepare would otherwise take itself for a
    // second caller and merely queue.
    preparationID_.reset();
    isPreparing = false;
    // The answer fits only the settings it was read for. If they changed, nothing of it is applied
    // and the waiters move on to a new preparation. A changed adapter list does not restart; it
    // only holds back registration.
    if (configurationRevision_ != revision || defaults_->value(kConfigurationKey) != configurationData ||
        defaults_->get<std::string>(kJobKey) != lastJob) {
        auto waiters = std::move(preparationWaiters_);
        preparationWaiters_.clear();
        prepare([waiters] {
            for (auto& w : waiters) w();
        });
        return;
    }
    configuration = result.configuration;
    availableOperations = result.operations;
    isPrepared = result.ready;
    // No remembered job gives none; with one, a ready result gives resolved and an unready one
    // failed, which blocks exclusive work until a retry.
    previousJobCheck = !lastJob ? PreviousJobCheck::none : result.ready ? PreviousJobCheck::resolved : PreviousJobCheck::failed;
    notice = result.notice;
    if (result.ready && !(result.configuration == input.configuration))
        defaults_->set(kConfigurationKey, result.configuration);
    // Taken before the registrations below change the key. If another window has altered the list,
    // adding to this store's older copy would overwrite that change.
    const bool registryUnchanged = defaults_->value(kRegistryKey) == adapterData;
    if (!result.update) {
        if (result.ready) {
            current = std::nullopt;
            completedJobID = std::nullopt;
            cancellationRequested = false;
        }
    } else {
        bool mirrored = false;
        // A job already run by another window is followed through that store, so its status file
        // is not polled twice.
        for (const auto& other : liveStores()) {
            if (sharesRunningJob(*other, *result.update)) {
                observeWorker(*other);
                mirrored = true;
                break;
            }
        }
        if (!mirrored) {
            applyStartupUpdate(*result.update, registryUnchanged);
            if (isJobActive()) startPolling();
        }
    }
    if (registryUnchanged && result.pilot && !isJobActive()) {
        // A full list stays quiet (the pilot is offered again at the next start); a list that
        // cannot be written is said.
        if (registerAdapter(*result.pilot) == std::optional<std::string>(kLocalAIAdapterListWriteMessage))
            notice = std::string(kLocalAIAdapterListWriteMessage);
        for (const LocalAIAdapter& a : *adapters)
            if (a.path == result.pilot->path) {
                defaults_->set(kPilotKey, true);
                break;
            }
    }
    // Runs last, so the waiters see the settled job, adapters and notice.
    endPreparationWaiters();
}

void LocalAIJobStore::resumePreviousJobCheck(std::function<void()> done) {
    if (defaults_->get<std::string>(kJobKey) && *previousJobCheck != PreviousJobCheck::resolved) {
        prepare(std::move(done));
        return;
    }
    if (done) done();
}

bool LocalAIJobStore::sharesRunningJob(const LocalAIJobStore& other, const LocalAIStartup::Update& update) const {
    // The other store must own its job and not mirror it, which keeps mirrors from forming chains.
    return &other != this && other.isJobActive() && !other.observedWorker_.lock() &&
           (*other.current)->request.id == update.record.request.id && (*other.current)->folder == update.record.folder &&
           *other.configuration == *configuration && other.defaults_ == defaults_;
}

void LocalAIJobStore::applyStartupUpdate(const LocalAIStartup::Update& update, bool registryUnchanged) {
    current = update.record;
    cancellationRequested = update.cancellationRequested;
    if (update.notice) notice = update.notice;
    // Refreshes can report the same completion repeatedly; comparing IDs registers the adapter
    // once. The ID is published last, when the record and the list are already in place.
    if (update.completedID && update.completedID != *completedJobID) {
        // A finished training whose adapter does not reach the list says why beside its "완료".
        if (registryUnchanged && update.adapter)
            if (std::optional<std::string> reason = registerAdapter(*update.adapter)) notice = std::move(reason);
        completedJobID = update.completedID;
    }
}

// Adapter registry.

bool LocalAIJobStore::storeAdapters(const std::vector<LocalAIAdapter>& list) {
    Json encoded = json::encode(list);  // an encoding failure leaves everything as it was
    const std::optional<Json> stored = defaults_->value(kRegistryKey);
    if (!defaults_->setValue(kRegistryKey, std::move(encoded))) {
        // The settings keep seeing what they could not write; they go back to the stored list, so
        // that this window and every other one read the list that was published.
        (void)defaults_->setValue(kRegistryKey, stored.value_or(nullptr));
        return false;
    }
    adapters = list;
    return true;
}

void LocalAIJobStore::importAdapter(const std::filesystem::path& folder) {
    if (isJobActive()) throw StudioError(kLocalAIAddAfterJobMessage);
    const LocalAIAdapter adapter = LocalAIAdapter::load(folder);
    // Tested before the limit, so adding a listed folder again to a full list is no error. At 99
    // entries a new folder still fits; at 100 it throws.
    for (const LocalAIAdapter& a : *adapters)
        if (a.path == adapter.path) return;
    if (adapters->size() >= kAdapterLimit) throw StudioError(kLocalAIAdapterLimitMessage);
    std::vector<LocalAIAdapter> list = *adapters;
    list.push_back(adapter);
    if (!storeAdapters(list)) throw StudioError(kLocalAIAdapterListWriteMessage);
}

void LocalAIJobStore::removeAdapter(const Uuid& id) {
    if (isJobActive()) throw StudioError(kLocalAIRemoveAfterJobMessage);
    // Drops the list entry only; the adapter's folder stays on disk.
    std::vector<LocalAIAdapter> list;
    for (const LocalAIAdapter& a : *adapters)
        if (a.id != id) list.push_back(a);
    if (!storeAdapters(list)) throw StudioError(kLocalAIAdapterListWriteMessage);
}

// Returns a reason where importAdapter throws, because it runs inside completion callbacks that
// must carry on to publish the job's state.
std::optional<std::string> LocalAIJobStore::registerAdapter(const LocalAIAdapter& adapter) {
    for (const LocalAIAdapter& a : *adapters)
        if (a.path == adapter.path) return std::nullopt;
    if (adapters->size() >= kAdapterLimit) return std::string(kLocalAIAdapterLimitMessage);
    std::vector<LocalAIAdapter> list = *adapters;
    list.push_back(adapter);
    try {
        if (storeAdapters(list)) return std::nullopt;
    } catch (const JsonEncodingError&) {
    }
    return std::string(kLocalAIAdapterListWriteMessage);
}

}  // namespace kavri
