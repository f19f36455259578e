/*
 * Exercises the life of a local AI job: settings read at start, launch checks, the running worker,
 * cancelling, and the import of its results into the open project. Most tests build a
 * LocalAIJobsHarness, put values into its settings or a record into `current`, and then watch the
 * observable fields of a store. A store takes its settings when it is created, so a test that
 * needs stored values writes them first and calls makeJobs afterwards. Reads, starts and imports
 * finish through callbacks, which is why tests wait with settle, prepare or waitForJobEnd before
 * they look. Some refusals depend on what other stores are doing, so several tests keep two stores
 * alive at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

#include "LocalAIJobs/LocalAIJobsHarness.hpp"
#include "Captions/LocalCaptionASRRunner.hpp"
#include "LocalAIJobs/LocalAIResultObserver.hpp"
#include "support/HeldSpeechWorkerLock.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri::test {
namespace {

using testing::studioErrorText;

// Each call draws a new random id, so two adapters made with the same name and path still differ
// by id. The default path is absolute because a relative one is dropped when the list is loaded.
LocalAIAdapter adapterNamed(const std::string& name, const std::string& path = "/adapters/a") {
    return LocalAIAdapter{Uuid::random(), name, LocalAIAdapterKind::style, path, ""};
}

// The settings file of a window whose settings cannot be written: a folder stands where the file goes.
std::filesystem::path unwritableSettingsFile(LocalAIJobsHarness& h) {
    const std::filesystem::path file = h.files / "settings" / "Defaults.json";
    std::filesystem::create_directories(file);
    return file;
}

// Two stores are compared: the harness's own, created on empty settings, and a second one created
// after an overfull adapter list and a last job were stored.
TEST(LocalAIJobStore, CreationReadsDefaultsAndFiltersStoredAdapters) {
    LocalAIJobsHarness h;
    const std::filesystem::path base = h.folders.folders().applicationSupport / "LocalAI";
    EXPECT_EQ(*h.jobs->configuration, LocalAIConfiguration::defaults(base));
    EXPECT_EQ(h.jobs->configuration->pythonPath, (base / ".venv/bin/python").string());
    EXPECT_EQ(*h.jobs->previousJobCheck, LocalAIJobStore::PreviousJobCheck::none);

    // Four unusable entries go in front of 150 good ones, which pins the order of the work: filter
    // first, then cut to 100. Cutting first would keep the four bad ones and 96 good ones, and the
    // last name left would be 모델 95 instead of 모델 99.
    std::vector<LocalAIAdapter> stored;
    stored.push_back(adapterNamed(""));
    stored.push_back(adapterNamed(std::string(121, 'n')));
    stored.push_back(adapterNamed("relative", "adapters/x"));
    LocalAIAdapter longTrigger = adapterNamed("trigger");
    longTrigger.triggerWord = std::string(121, 't');
    stored.push_back(longTrigger);
    for (int i = 0; i < 150; ++i) stored.push_back(adapterNamed("모델 " + std::to_string(i), "/adapters/" + std::to_string(i)));
    h.defaults.set(LocalAIJobStore::kRegistryKey, stored);
    // A stored last job is what turns the check from none to pending. The store has not looked at
    // the folder yet at this point; that is the work of prepare.
    h.defaults.set(LocalAIJobStore::kJobKey, "/jobs/old");
    auto second = h.makeJobs(h.window);
    // An ASSERT, because front() and back() below are undefined on an empty list.
    ASSERT_EQ(second->adapters->size(), 100u);
    EXPECT_EQ(second->adapters->front().name, "모델 0");
    EXPECT_EQ(second->adapters->back().name, "모델 99");
    EXPECT_EQ(*second->previousJobCheck, LocalAIJobStore::PreviousJobCheck::pending);
}

TEST(LocalAIJobStore, ConfigurationChangesAreCheckedBeforeAnythingIsStored) {
    LocalAIJobsHarness h;
    struct Case { std::string model; const char* message; };
    // The length limit is met from both sides: a slash and 4096 letters make 4097 characters and
    // are refused, a slash and 4095 make 4096 and pass. The accepted case has to come last, since
    // all three share one harness and a stored configuration would spoil the check that a refused
    // one leaves the settings empty.
    for (const Case& c : {Case{"models/relative", kLocalAIConfigurationPathsMessage},
                          Case{"/" + std::string(4096, 'm'), kLocalAIConfigurationPathsMessage},
                          Case{"/" + std::string(4095, 'm'), nullptr}}) {
        LocalAIConfiguration edited = *h.jobs->configuration;
        edited.modelPath = c.model;
        const int revision = h.jobs->configurationRevision();
        EXPECT_EQ(studioErrorText([&] { h.jobs->updateConfiguration(edited); }), c.message ? c.message : "(no error)");
        // An accepted change raises the revision by exactly one and a refused one leaves it alone.
        // Work already under way can compare revisions to notice that its configuration is out of
        // date.
        EXPECT_EQ(h.jobs->configurationRevision(), revision + (c.message ? 0 : 1));
        EXPECT_EQ(h.defaults.get<LocalAIConfiguration>(LocalAIJobStore::kConfigurationKey).has_value(), !c.message);
    }
    // While a job runs, even writing back the identical configuration is refused, so the refusal
    // depends on the job's state and not on what was edited.
    LocalAIJobRecord running{LocalAIJobRequest{}, "/jobs/x", LocalAIJobStatus::initial(Uuid())};
    running.status.state = LocalAIJobState::running;
    h.jobs->current = running;
    EXPECT_EQ(studioErrorText([&] { h.jobs->updateConfiguration(*h.jobs->configuration); }), kLocalAIChangeAfterJobMessage);
}

TEST(LocalAIJobStore, StateLabels) {
    LocalAIJobsHarness h;
    EXPECT_EQ(h.jobs->stateLabel(), "준비");
    struct Case { LocalAIJobState state; bool cancelling; const char* label; };
    // The cancelling flag changes the label of a running job, but a job that has reached cancelled
    // shows its final label although the flag is still set.
    for (Case c : {Case{LocalAIJobState::queued, false, "대기"}, Case{LocalAIJobState::running, false, "진행 중"},
                   Case{LocalAIJobState::running, true, "중단 중…"}, Case{LocalAIJobState::completed, false, "완료"},
                   Case{LocalAIJobState::cancelled, true, "중단됨"}, Case{LocalAIJobState::failed, false, "실패"}}) {
        LocalAIJobRecord record{LocalAIJobRequest{}, "/jobs/x", LocalAIJobStatus::initial(Uuid())};
        record.status.state = c.state;
        h.jobs->current = record;
        h.jobs->cancellationRequested = c.cancelling;
        EXPECT_EQ(h.jobs->stateLabel(), c.label);
    }
}

TEST(LocalAIJobStore, WorkspaceRootFollowsTheDefaultLayout) {
    struct Case { LocalAIConfiguration c; const char* root; };
    // The fields are the interpreter, the model and the jobs folder. In the first three rows two
    // of them agree on a root and the third lies elsewhere: model and jobs give /w, interpreter
    // and model give /w, interpreter and jobs give /j. In the last row the jobs folder alone hints
    // at /j, which is not enough, so the fallback is returned.
    const Case cases[] = {
        {{"/x/python3", "/w/models/sdxl-base-1.0", "/w/jobs", std::nullopt}, "/w"},
        {{"/w/.venv/bin/python", "/w/models/sdxl-base-1.0", "/elsewhere", std::nullopt}, "/w"},
        {{"/j/.venv/bin/python", "/m/model", "/j/jobs", std::nullopt}, "/j"},
        {{"/x/python3", "/m/model", "/j/jobs", std::nullopt}, "/fallback"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalAIJobStore::workspaceRoot(c.c, "/fallback"), c.root);
}

// Counts the startup reads through `loads`: one for two stores that start together, none for a
// store already prepared, and a further one for each configuration change that a read has to catch
// up with.
TEST(LocalAIJobStore, WindowsStartingTogetherShareOneReadAndAChangedConfigurationReadsAgain) {
    LocalAIJobsHarness h;
    auto other = h.makeJobs(h.window);
    bool first = false, second = false;
    h.jobs->prepare([&] { first = true; });
    other->prepare([&] { second = true; });
    // Checked before the queue gets to run, so prepare must mark the store as busy before it
    // returns.
    EXPECT_TRUE(*h.jobs->isPreparing);
    h.settle([&] { return first && second; });
    EXPECT_EQ(h.loads, 1);
    EXPECT_TRUE(*h.jobs->isPrepared);
    EXPECT_TRUE(*other->isPrepared);
    EXPECT_FALSE(*h.jobs->isPreparing);
    h.prepare(*h.jobs);
    EXPECT_EQ(h.loads, 1) << "a prepared store does not read again";

    // The total of three is the shared read, the read for /new/jobs, and another because the path
    // became /newer/jobs while the second was under way. The callback given to prepare comes after
    // that last read, so `done` means prepared for the newest configuration, and the outdated
    // answer does not put the old path back.
    LocalAIConfiguration edited = *other->configuration;
    edited.jobsPath = "/new/jobs";
    bool done = false;
    other->updateConfiguration(edited);
    other->prepare([&] { done = true; });
    edited.jobsPath = "/newer/jobs";
    other->updateConfiguration(edited);  // while the read runs
    h.settle([&] { return done; });
    EXPECT_EQ(h.loads, 3);
    EXPECT_EQ(other->configuration->jobsPath, "/newer/jobs");
    EXPECT_TRUE(*other->isPrepared);
}

TEST(LocalAIJobStore, AFailedReadWithALastJobLeavesTheCheckFailedUntilRetried) {
    LocalAIJobsHarness h;
    h.defaults.set(LocalAIJobStore::kJobKey, "/jobs/old");
    // The answer stands in for the startup read and echoes the configuration it was asked about.
    // With ready set to false the store stays unprepared and shows the notice as given.
    h.answer = [](const LocalAIStartup::Input& input) {
        LocalAIStartup::Result r;
        r.configuration = input.configuration;
        r.ready = false;
        r.notice = "이전 작업을 읽을 수 없습니다. x";
        return r;
    };
    // Created after the job key was stored, so this store begins with a pending check. That alone
    // makes the static conflict message refuse exclusive work, before any read has started.
    auto jobs = h.makeJobs(h.window);
    EXPECT_EQ(LocalAIJobStore::exclusiveWorkConflictMessage(), kLocalAIPreviousCheckingMessage);
    h.prepare(*jobs);
    EXPECT_EQ(*jobs->previousJobCheck, LocalAIJobStore::PreviousJobCheck::failed);
    EXPECT_FALSE(*jobs->isPrepared);
    EXPECT_EQ(*jobs->notice, "이전 작업을 읽을 수 없습니다. x");
    EXPECT_EQ(LocalAIJobStore::exclusiveWorkConflictMessage(), kLocalAIPreviousCheckFailedMessage)
        << "a failed check outranks one still pending in another store";

    h.answer = [](const LocalAIStartup::Input& input) {
        LocalAIStartup::Result r;
        r.configuration = input.configuration;
        r.operations = {LocalAIOperation::image};
        return r;
    };
    // A static call that names no store, yet the failed one reads again and takes the new answer.
    // Once its check is resolved, exclusive work is free again.
    LocalAIJobStore::retryStartupChecks();
    h.settle([&] { return *jobs->previousJobCheck == LocalAIJobStore::PreviousJobCheck::resolved; });
    EXPECT_EQ(*jobs->previousJobCheck, LocalAIJobStore::PreviousJobCheck::resolved);
    EXPECT_EQ(LocalAIJobStore::exclusiveWorkConflictMessage(), std::nullopt);
}

// The same pilot is offered to three stores: one with a full list, one with an empty list, and one
// whose settings cannot be written. The pilot flag may be set only when the adapter was really
// stored, otherwise it would not be offered again.
TEST(LocalAIJobStore, PilotAdapterIsRegisteredOnceAndOnlyWithRoom) {
    LocalAIJobsHarness h;
    LocalAIAdapter pilot = adapterNamed("pilot", "/base/pilot");
    h.answer = [&](const LocalAIStartup::Input& input) {
        LocalAIStartup::Result r;
        r.configuration = input.configuration;
        r.operations = {LocalAIOperation::image};
        r.pilot = pilot;
        return r;
    };
    // With 100 entries there is no room. The pilot is skipped without a notice and the flag stays
    // unset, which leaves the offer open for the store made after the list is cleared.
    std::vector<LocalAIAdapter> full;
    for (int i = 0; i < 100; ++i) full.push_back(adapterNamed("m", "/a/" + std::to_string(i)));
    h.defaults.set(LocalAIJobStore::kRegistryKey, full);
    auto crowded = h.makeJobs(h.window);
    h.prepare(*crowded);
    EXPECT_EQ(crowded->adapters->size(), 100u);
    EXPECT_FALSE(h.defaults.get<bool>(LocalAIJobStore::kPilotKey).value_or(false));

    h.defaults.remove(LocalAIJobStore::kRegistryKey);
    auto roomy = h.makeJobs(h.window);
    h.prepare(*roomy);
    ASSERT_EQ(roomy->adapters->size(), 1u);
    EXPECT_EQ(roomy->adapters->front().path, "/base/pilot");
    EXPECT_TRUE(h.defaults.get<bool>(LocalAIJobStore::kPilotKey).value_or(false));
    EXPECT_FALSE(roomy->notice->has_value()) << "a full list was quiet, and so is a pilot that fits";

    // This store gets settings of its own, so the flag just set in the harness's settings does not
    // count here and the pilot is offered afresh. The settings object is declared before the store
    // that keeps using it, so it also outlives it.
    FileUserDefaults unwritable(unwritableSettingsFile(h));
    auto unstored = h.makeJobs(h.window, &unwritable);
    h.prepare(*unstored);
    EXPECT_TRUE(unstored->adapters->empty());
    EXPECT_FALSE(unwritable.get<bool>(LocalAIJobStore::kPilotKey).value_or(false)) << "offered again at the next start";
    EXPECT_EQ(*unstored->notice, std::optional<std::string>(kLocalAIAdapterListWriteMessage));
}

// A training that finished while no window watched is reported by the startup read. Whatever
// happens to its adapter, the job counts as completed; the notice tells whether the adapter made
// it into the list.
TEST(LocalAIJobStore, SaysWhyAFinishedTrainingsAdapterIsNotInTheList) {
    struct Case {
        const char* why;
        std::size_t listedBefore;
        bool writable;
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        {"room in the list", 3, true, std::nullopt},
        {"a full list", 100, true, kLocalAIAdapterLimitMessage},
        {"settings that cannot be written", 0, false, kLocalAIAdapterListWriteMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LocalAIJobsHarness h;
        // In the writable cases the file does not exist yet and only its parent folder is made. In
        // the unwritable case a folder already has the file's name, so the create_directories call
        // that follows changes nothing.
        const std::filesystem::path file = c.writable ? h.files / "settings" / "Defaults.json" : unwritableSettingsFile(h);
        std::filesystem::create_directories(file.parent_path());
        FileUserDefaults settings(file);
        std::vector<LocalAIAdapter> before;
        for (std::size_t i = 0; i < c.listedBefore; ++i) before.push_back(adapterNamed("m", "/a/" + std::to_string(i)));
        // The case that cannot write starts from an empty list and skips this step, because the
        // set would fail there. In the other cases a failed set must stop the test, or the
        // starting list would not be the one described.
        if (!before.empty()) {
            ASSERT_TRUE(settings.set(LocalAIJobStore::kRegistryKey, before));
        }

        LocalAIJobRequest train = h.jobs->makeRequest(LocalAIOperation::train, *h.window);
        LocalAIJobRecord finished{train, h.files / "jobs/T", LocalAIJobStatus::initial(train.id)};
        finished.status.state = LocalAIJobState::completed;
        const LocalAIAdapter trained = adapterNamed("제품 사진", (h.files / "jobs/T/output/adapter-4").string());
        h.answer = [&](const LocalAIStartup::Input& input) {
            LocalAIStartup::Result r;
            r.configuration = input.configuration;
            r.operations = {LocalAIOperation::train};
            // The update carries the finished record, the id to announce as completed and the
            // adapter to register. With 3 entries before, the list grows to 4; with 100 it stays
            // at 100 and the limit notice appears.
            r.update = LocalAIStartup::Update{finished, train.id, trained, false, std::nullopt};
            return r;
        };
        auto jobs = h.makeJobs(h.window, &settings);
        h.prepare(*jobs);

        EXPECT_EQ(*jobs->notice, c.notice);
        EXPECT_EQ(*jobs->completedJobID, std::optional<Uuid>(train.id));
        const bool listed = std::ranges::any_of(*jobs->adapters, [&](const LocalAIAdapter& a) { return a.path == trained.path; });
        // Ties the two results together: the adapter is in the list exactly when no notice was
        // given.
        EXPECT_EQ(listed, !c.notice.has_value());
        // What the next start reads is what this one shows.
        FileUserDefaults reread(file);
        EXPECT_EQ(reread.get<std::vector<LocalAIAdapter>>(LocalAIJobStore::kRegistryKey).value_or(std::vector<LocalAIAdapter>{}),
                  *jobs->adapters);
        // A failed write must also be undone in the settings object held in memory. If the new
        // list stayed there, a later successful write of some other key could carry it to disk
        // although the user was told it was not saved.
        EXPECT_EQ(settings.get<std::vector<LocalAIAdapter>>(LocalAIJobStore::kRegistryKey).value_or(std::vector<LocalAIAdapter>{}),
                  *jobs->adapters)
            << "the window's settings go back to the stored list";
    }
}

TEST(LocalAIJobStore, AddingOrRemovingAnAdapterFailsWhenTheListCannotBeWritten) {
    LocalAIJobsHarness h;
    FileUserDefaults settings(unwritableSettingsFile(h));
    auto jobs = h.makeJobs(h.window, &settings);
    EXPECT_EQ(studioErrorText([&] { jobs->importAdapter(h.writeAdapterFolder("added")); }), kLocalAIAdapterListWriteMessage);
    EXPECT_TRUE(jobs->adapters->empty());
    EXPECT_FALSE(settings.value(LocalAIJobStore::kRegistryKey).has_value());
    // The id matches nothing and the list is empty, but the write failure is still reported, so
    // removal writes the list even when there is nothing to take out.
    EXPECT_EQ(studioErrorText([&] { jobs->removeAdapter(Uuid::random()); }), kLocalAIAdapterListWriteMessage);
}

// Runs the checks that come before a job folder is made, then the rules of the speech preflight, a
// pass that a launch needs and uses up, and last the case of a folder that already exists.
TEST(LocalAIJobStore, LaunchChecksRefuseBeforeAnyJobFolderExists) {
    LocalAIJobsHarness h;
    h.installWorker(kCompletingWorker);
    const std::filesystem::path jobsRoot = h.files / "jobs";
    // Counts the entries without throwing. A missing jobs folder sets the error code and gives 0,
    // which is the expected state here, and stepping with increment(e) lets a read error end the
    // loop.
    auto jobFolders = [&] {
        std::size_t n = 0;
        std::error_code e;
        for (std::filesystem::directory_iterator it(jobsRoot, e), end; !e && it != end; it.increment(e)) ++n;
        return n;
    };
    using Edit = std::function<void(LocalAIJobsHarness&, LocalAIJobRequest&)>;
    struct Case { Edit edit; std::string message; const char* why; };
    // Each edit breaks one thing in an otherwise valid request or in the files around it. The
    // inpaint row takes a system file as its input so that the mask is the missing one, and the
    // message ends with the mask's file name, not its full path.
    const Case cases[] = {
        {[](auto&, auto& r) { r.operation = LocalAIOperation::video_inpaint; }, kLocalAINotInstalledMessage, "video not offered"},
        {[](auto& h, auto&) { h.script = h.files / "res/LocalAI/missing.py"; }, kLocalAINotInstalledMessage, "no worker script"},
        {[](auto& h, auto&) { std::filesystem::remove(h.files / "model/provenance.json"); }, kLocalAIModelMessage, "no provenance"},
        {[](auto&, auto& r) { r.operation = LocalAIOperation::inpaint; r.inputPath = "/etc/hostname"; r.maskPath = "/nowhere/mask.png"; },
         std::string(kLocalAIInputMissingMessage) + "mask.png", "missing mask"},
        {[](auto&, auto& r) { r.prompt = " "; }, kLocalAIPromptMessage, "request check"},
    };
    for (const Case& c : cases) {
        LocalAIJobRequest r = h.imageRequest();
        c.edit(h, r);
        EXPECT_EQ(h.launchMessage(r), c.message) << c.why;
        EXPECT_EQ(jobFolders(), 0u) << c.why;
        // Puts back the script and the provenance file that an edit may have taken away, so the
        // next case fails for its own reason.
        h.script = h.files / "res/LocalAI/worker.py";
        h.files.write("model/provenance.json", "{}");
    }

    // The order of the following launches matters, because each one depends on whether the
    // preflight for this id is still there. The first has none and is refused for that.
    LocalAIJobRequest r = h.imageRequest();
    EXPECT_EQ(studioErrorText([&] { h.jobs->launchWorker(r, false); }), kLocalAISpeechPreflightMessage);
    h.jobs->recordSpeechPreflight(r.id);
    EXPECT_EQ(studioErrorText([&] { h.jobs->launchWorker(r, true); }), kLocalAIBusyMessage);
    // The copy keeps the id of r, so it matches the recorded preflight and gets as far as the
    // prompt check. This launch fails but uses up the preflight, which the next attempt with the
    // valid request shows.
    LocalAIJobRequest blank = r;
    blank.prompt = " ";
    EXPECT_EQ(studioErrorText([&] { h.jobs->launchWorker(blank, false); }), kLocalAIPromptMessage)
        << "a busy window refuses before the preflight is taken";
    EXPECT_EQ(studioErrorText([&] { h.jobs->launchWorker(r, false); }), kLocalAISpeechPreflightMessage)
        << "the failed launch consumed the preflight";
    h.jobs->recordSpeechPreflight(r.id);
    // The configuration is written back unchanged and still makes the preflight void. The store is
    // prepared again before the launch so that the refusal can only concern the preflight.
    LocalAIConfiguration c = *h.jobs->configuration;
    h.jobs->updateConfiguration(c);
    h.prepare(*h.jobs);
    EXPECT_EQ(studioErrorText([&] { h.jobs->launchWorker(r, false); }), kLocalAISpeechPreflightMessage)
        << "a preflight from before the configuration change";

    // A folder with the request's id already holds a file. The launch must refuse and leave it
    // untouched, neither reusing nor clearing the folder.
    std::filesystem::create_directories(jobsRoot / r.id.toString());
    h.files.write("jobs/" + r.id.toString() + "/keep.txt", "mine");
    EXPECT_EQ(h.launchMessage(r), kLocalAISameJobMessage);
    EXPECT_EQ(testing::readFileText(jobsRoot / r.id.toString() / "keep.txt"), "mine");
}

// Two ways an interpreter fails: one is refused by its name before launch, the other passes the
// checks and fails when the system tries to run it. The literal of the second is split after \x7f
// because E is a hex digit and would otherwise become part of the escape.
TEST(LocalAIJobStore, InterpreterNameAndInterpreterThatCannotStart) {
    LocalAIJobsHarness h;
    h.installWorker(kCompletingWorker);
    // The contents are the same as the installed worker's and the file is made executable, so it
    // is the name that gets it refused.
    h.files.write("venv/bin/python3-intel64", kCompletingWorker);
    ::chmod((h.files / "venv/bin/python3-intel64").c_str(), 0755);
    LocalAIConfiguration c = *h.jobs->configuration;
    c.pythonPath = (h.files / "venv/bin/python3-intel64").string();
    h.jobs->updateConfiguration(c);
    h.prepare(*h.jobs);
    EXPECT_EQ(h.launchMessage(h.imageRequest()), kLocalAIInterpreterMessage);

    // An executable file the system cannot run.
    h.files.write("broken/python3", "\x7f" "ELF not really");
    ::chmod((h.files / "broken/python3").c_str(), 0755);
    c.pythonPath = (h.files / "broken/python3").string();
    h.jobs->updateConfiguration(c);
    h.prepare(*h.jobs);
    const LocalAIJobRequest r = h.imageRequest();
    EXPECT_EQ(h.launchMessage(r), "실행할 수 없는 파일입니다.");
    // Unlike an early refusal, this failure comes after the job folder was made, so a record stays
    // behind. It must be final both in memory and in status.json; a status left as queued on disk
    // would look like a live job at the next start.
    ASSERT_TRUE(h.jobs->current->has_value());
    EXPECT_EQ((*h.jobs->current)->status.state, LocalAIJobState::failed);
    EXPECT_EQ((*h.jobs->current)->status.stage, "실행 실패");
    EXPECT_FALSE(h.jobs->hasWorkerProcess());
    const auto onDisk = json::decode<LocalAIJobStatus>(readLocalAIJSONFile((*h.jobs->current)->folder / "status.json"));
    EXPECT_EQ(onDisk, (*h.jobs->current)->status);
}

// Follows one job through the real steps: launch, the files in its folder, the worker's end,
// import, a repeated import and undo. The environment variable set first is there to show that the
// worker does not inherit it.
TEST(LocalAIJobStore, AJobRunsToItsEndAndItsPicturesAreImportedAsOneStep) {
    LocalAIJobsHarness h;
    ::setenv("LOCALAI_TEST_MARKER", "leaked", 1);
    h.installWorker(kCompletingWorker);
    const LocalAIJobRequest r = h.imageRequest();
    EXPECT_EQ(h.start(r), "(no error)");
    ::unsetenv("LOCALAI_TEST_MARKER");
    ASSERT_TRUE(h.jobs->current->has_value());
    const std::filesystem::path folder = (*h.jobs->current)->folder;
    EXPECT_EQ(folder.filename(), r.id.toString());
    // The folder is stored as the last job right at the launch, which is how a later start finds a
    // job that was still running.
    EXPECT_EQ(h.defaults.get<std::string>(LocalAIJobStore::kJobKey), folder.string());
    // The worker may already have ended by this line, so the expected message follows the store's
    // own state instead of assuming an active job.
    EXPECT_EQ(LocalAIJobStore::exclusiveWorkConflictMessage().value_or(""),
              h.jobs->isJobActive() ? kLocalAIOtherJobActiveMessage : "");
    // Reads back what the worker is given. The output directory is filled in by the launch, inside
    // the job's folder, and the request written must still pass its own validation.
    const auto written = json::decode<LocalAIJobRequest>(readLocalAIJSONFile(folder / "job.json"));
    EXPECT_EQ(written.outputDirectory, (folder / "output").string());
    EXPECT_NO_THROW(written.validate());

    h.waitForJobEnd();
    EXPECT_EQ((*h.jobs->current)->status.state, LocalAIJobState::completed);
    EXPECT_EQ(*h.jobs->completedJobID, r.id);
    EXPECT_EQ(h.jobs->stateLabel(), "완료");
    const std::string log = testing::readFileText(folder / "worker.log");
    struct stat logStat {};
    ASSERT_EQ(::stat((folder / "worker.log").c_str(), &logStat), 0);
    EXPECT_EQ(logStat.st_mode & 0777, 0600u) << "the log is the user's alone";
    // The worker writes its arguments and surroundings to the log. For Python, -I ignores the
    // user's environment variables and site folder, -B writes no bytecode files and -u leaves the
    // output unbuffered.
    EXPECT_NE(log.find("args: -I -B -u " + h.script.string() + " --job " + (folder / "job.json").string()), std::string::npos) << log;
    // The marker reads none although the variable was set in this process during the launch, so
    // the worker gets a chosen environment and not a copy. It runs in the folder of its script.
    EXPECT_NE(log.find("offline: 1 marker: none cwd: " + h.script.parent_path().string()), std::string::npos) << log;

    const std::size_t before = h.window->project->assets.size();
    // The optional stays empty until the callback arrives, which separates an import still under
    // way from one that answered false.
    auto import = [&](bool automatic) {
        std::optional<dispatch::Outcome<bool>> got;
        h.jobs->importResult(h.window, automatic, {}, [&](dispatch::Outcome<bool> o) { got = std::move(o); });
        h.settle([&] { return got.has_value(); });
        return *got;
    };
    auto first = import(true);
    ASSERT_TRUE(first.hasValue());
    EXPECT_TRUE(first.value());
    ASSERT_EQ(h.window->project->assets.size(), before + 2);
    // A copy, because the asset list changes below while this asset's id is still needed. The last
    // picture of the result is the one selected, under its canonical path.
    const MediaAsset second = h.window->project->assets.back();
    EXPECT_EQ(second.path, canonicalLocalAIPath(folder / "output/b.png").string());
    EXPECT_EQ(*h.window->selectedAsset, second.id);
    EXPECT_TRUE(*h.window->libraryVisible);

    // The selection is cleared so that the second import has something to show: it adds nothing
    // and answers false, yet selects the picture already in the project.
    h.window->selectedAsset = std::nullopt;
    auto again = import(false);
    EXPECT_FALSE(again.value());
    EXPECT_EQ(h.window->project->assets.size(), before + 2);
    EXPECT_EQ(*h.window->selectedAsset, second.id);

    h.window->applyUndoRedo(false);
    EXPECT_EQ(h.window->project->assets.size(), before) << "one undo step removes the whole import";
}

TEST(LocalAIJobStore, ResultImportRefusals) {
    LocalAIJobsHarness h;
    std::filesystem::path folder = h.files / "jobs/JOB";
    std::filesystem::create_directories(folder / "output");
    h.files.write("jobs/JOB/output/a.png", "png");
    h.files.write("jobs/JOB/output/clip.mov", "mov");
    LocalAIJobRecord record{h.imageRequest(), folder, LocalAIJobStatus::initial(Uuid())};
    // The initial status was made with another id, so it is set to the request's to let record,
    // status and result name the same job.
    record.status.jobID = record.request.id;
    LocalAIJobResult result;
    result.jobID = record.request.id;
    // The movie is declared as a picture, and the valid picture stands before it. An import that
    // added assets one at a time would leave a.png in the project when the second entry is
    // refused.
    result.assets = {{"output/a.png", MediaKind::image}, {"output/clip.mov", MediaKind::image}};
    writeLocalAIJSON(result, folder / "result.json");
    // Turns the outcome into text: the user's message on an error, otherwise whether something was
    // added. It also checks that the importing flag is cleared after success and failure alike.
    auto import = [&](bool automatic) {
        std::optional<dispatch::Outcome<bool>> got;
        h.jobs->importResult(h.window, automatic, {}, [&](dispatch::Outcome<bool> o) { got = std::move(o); });
        h.settle([&] { return got.has_value(); });
        EXPECT_FALSE(*h.jobs->importing);
        if (got->hasError()) return userFacingMessage(got->error(), "test");
        return std::string(got->value() ? "added" : "nothing");
    };
    h.jobs->current = record;
    EXPECT_EQ(import(false), kLocalAINoResultMessage) << "a queued job has no result";
    record.status.state = LocalAIJobState::completed;
    h.jobs->current = record;
    const std::size_t before = h.window->project->assets.size();
    EXPECT_EQ(import(false), kLocalAIResultKindMessage);
    EXPECT_EQ(h.window->project->assets.size(), before) << "not even the picture before the movie stays";
    // The result on disk still holds the wrongly declared movie, but the answer is nothing and no
    // error. The document is therefore compared before the assets are checked, and an automatic
    // import for a foreign document stays quiet.
    record.request.documentSessionID = Uuid::random();
    h.jobs->current = record;
    EXPECT_EQ(import(true), "nothing") << "an automatic import for another document";
    result.assets = {};
    writeLocalAIJSON(result, folder / "result.json");
    EXPECT_EQ(import(false), "nothing");
}

TEST(LocalAIResultObserver, ImportsACompletedGenerationIntoItsOwnDocumentOnly) {
    LocalAIJobsHarness h;
    LocalAIResultObserver observer(h.window, h.jobs);
    const std::filesystem::path folder = h.files / "jobs/OBS";
    std::filesystem::create_directories(folder / "output");
    h.files.write("jobs/OBS/output/a.png", "png");
    struct Case { LocalAIOperation op; bool ownDocument; bool imported; };
    // A training is not imported even into its own document, nor is a picture job with a foreign
    // project id. The picture job of this document alone adds its asset.
    for (Case c : {Case{LocalAIOperation::train, true, false}, Case{LocalAIOperation::image, false, false},
                   Case{LocalAIOperation::image, true, true}}) {
        LocalAIJobRequest r = h.jobs->makeRequest(c.op, *h.window);
        if (!c.ownDocument) r.projectID = Uuid::random();
        LocalAIJobResult result;
        result.jobID = r.id;
        result.assets = {{"output/a.png", MediaKind::image}};
        writeLocalAIJSON(result, folder / "result.json");
        LocalAIJobRecord record{r, folder, LocalAIJobStatus::initial(r.id)};
        record.status.state = LocalAIJobState::completed;
        const std::size_t before = h.window->project->assets.size();
        // The record goes in before the completed id, so that whoever reacts to the id finds the
        // job it belongs to.
        h.jobs->current = record;
        h.jobs->completedJobID = r.id;
        // An expected import is waited for. The queue is then drained in all cases, which gives an
        // unwanted or doubled import the chance to show up in the count.
        if (c.imported) h.settle([&] { return h.window->project->assets.size() != before; });
        h.queue->runUntilIdle();
        EXPECT_EQ(h.window->project->assets.size(), before + (c.imported ? 1 : 0)) << static_cast<int>(c.op);
    }
}

TEST(LocalAIJobStore, AWorkerThatDiesWithoutAFinalStatusFails) {
    LocalAIJobsHarness h;
    h.installWorker(kDyingWorker);
    // The start itself succeeds, because the worker does launch; the failure appears when it ends
    // without having written a final status.
    EXPECT_EQ(h.start(h.imageRequest()), "(no error)");
    h.waitForJobEnd();
    ASSERT_TRUE(h.jobs->current->has_value());
    const LocalAIJobStatus& status = (*h.jobs->current)->status;
    EXPECT_EQ(status.state, LocalAIJobState::failed);
    // The recorded worker is gone, so the liveness test or the exit status decides.
    EXPECT_TRUE(status.error == std::string("로컬 실행기가 종료되었습니다 (3).") || status.error == kLocalAIJobStoppedMessage)
        << status.error.value_or("");
    // A failed job is not announced as completed, so nothing that waits for that id tries to
    // import from it.
    EXPECT_FALSE(*h.jobs->completedJobID);
}

TEST(LocalAIJobStore, EndOfAnOlderWorkerChangesNothing) {
    LocalAIJobsHarness h;
    LocalAIJobRecord record{h.imageRequest(), h.files / "jobs/x", LocalAIJobStatus::initial(Uuid())};
    record.status.jobID = record.request.id;
    record.status.state = LocalAIJobState::running;
    h.jobs->current = record;
    bool done = false;
    // The id belongs to no worker of this store, as when an earlier process ends late. The running
    // record must not turn to failed because of exit code 1, but the callback still has to come,
    // here before the call returns.
    h.jobs->handleTermination(Uuid::random(), 1, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(**h.jobs->current, record);
}

// Goes through the refusals one after the other on the same store. Each cause is taken away again
// before the next, so that a message can be put down to a single reason.
TEST(LocalAIJobStore, StartRefusals) {
    LocalAIJobsHarness h;
    h.installWorker(kCompletingWorker);
    // The second window shares the settings but has its own recovery folder and restores no
    // session. The lambda is called on the spot to fill the options.
    auto otherWindow = std::make_shared<StudioStore>([&] {
        StudioStore::Options o;
        o.defaults = &h.defaults;
        o.recoveryDirectory = h.files / "Recovery2";
        o.restoresLastSession = false;
        return o;
    }());
    auto otherJobs = h.makeJobs(otherWindow);
    otherWindow->exportInProgress = true;
    EXPECT_EQ(h.start(h.imageRequest()), kLocalAIBusyMessage) << "another window exports";
    otherWindow->exportInProgress = false;

    LocalAIJobRecord running{h.imageRequest(), h.files / "jobs/y", LocalAIJobStatus::initial(Uuid())};
    running.status.state = LocalAIJobState::running;
    otherJobs->current = running;
    EXPECT_EQ(h.start(h.imageRequest()), kLocalAIOtherJobActiveMessage);
    otherJobs->current = std::nullopt;

    // A request made for another document session ends as cancelled, with no message for the user.
    LocalAIJobRequest stale = h.imageRequest();
    stale.documentSessionID = Uuid::random();
    EXPECT_EQ(h.start(stale), "(cancelled)");

    // The token is not triggered in this test. The cancellation comes from the configuration
    // change made while the start is under way, which raises the revision although the values are
    // the same.
    dispatch::CancellationSource cancel;
    LocalAIJobRequest r = h.imageRequest();
    bool finished = false;
    std::exception_ptr error;
    h.jobs->startJob(r, h.window, cancel.token(), [&](std::exception_ptr e) { finished = true; error = e; });
    LocalAIConfiguration c = *h.jobs->configuration;
    h.jobs->updateConfiguration(c);  // while the lock test runs
    h.settle([&] { return finished; });
    EXPECT_THROW(std::rethrow_exception(error), dispatch::Cancelled);
    EXPECT_FALSE(h.jobs->current->has_value());

    // The change above left the store unprepared, so it is prepared again before the lock is
    // tried. The descriptor has to stay open across the start, since closing it gives up the lock.
    h.prepare(*h.jobs);
    const int held = testing::HeldSpeechWorkerLock::hold(h.files / "speech/worker.lock");
    EXPECT_EQ(h.start(h.imageRequest()), kSpeechWorkerRunningMessage);
    ::close(held);
    // A start refused because of the lock must leave no preflight behind that a later launch could
    // use.
    EXPECT_FALSE(h.jobs->speechPreflight());
}

TEST(LocalAIJobStore, CancelWritesTheFlagOnlyForAnActiveJob) {
    LocalAIJobsHarness h;
    std::filesystem::create_directories(h.files / "jobs/j");
    LocalAIJobRecord record{h.imageRequest(), h.files / "jobs/j", LocalAIJobStatus::initial(Uuid())};
    record.status.state = LocalAIJobState::completed;
    h.jobs->current = record;
    h.jobs->cancel();
    EXPECT_FALSE(std::filesystem::exists(h.files / "jobs/j/cancel.flag"));
    record.status.state = LocalAIJobState::running;
    h.jobs->current = record;
    // Called twice to show that a repeated cancel does no harm while the flag file already exists.
    h.jobs->cancel();
    h.jobs->cancel();
    EXPECT_TRUE(std::filesystem::exists(h.files / "jobs/j/cancel.flag"));
    EXPECT_TRUE(*h.jobs->cancellationRequested);
    EXPECT_EQ(h.jobs->stateLabel(), "중단 중…");
    // The job's folder does not exist, so the flag cannot be written. The request is then not
    // marked as cancelling, which would leave the label waiting for a stop that the worker was not
    // told about, and a notice appears instead. The flag is reset by hand first because the
    // earlier cancel left it set.
    record.folder = h.files / "jobs/missing";
    h.jobs->current = record;
    h.jobs->cancellationRequested = false;
    h.jobs->cancel();
    EXPECT_FALSE(*h.jobs->cancellationRequested);
    EXPECT_TRUE(h.jobs->notice->has_value());
}

TEST(LocalAIJobStore, AnotherWindowMirrorsTheRunningJobInsteadOfPolling) {
    LocalAIJobsHarness h;
    LocalAIJobRecord record{h.imageRequest(), h.files / "jobs/m", LocalAIJobStatus::initial(Uuid())};
    record.status.jobID = record.request.id;
    record.status.state = LocalAIJobState::running;
    h.jobs->current = record;
    auto mirror = h.makeJobs(h.window);
    LocalAIStartup::Update update{record, std::nullopt, std::nullopt, false, std::nullopt};
    // Another store can share the job that this one is running, but a store does not count as
    // sharing with itself, or it would end up observing its own record.
    ASSERT_TRUE(mirror->sharesRunningJob(*h.jobs, update));
    EXPECT_FALSE(h.jobs->sharesRunningJob(*h.jobs, update));
    mirror->observeWorker(*h.jobs);
    EXPECT_EQ(mirror->observedWorker(), h.jobs.get());
    record.status.progress = 0.5;
    // The change reaches the mirror through the queue, so the queue must run before the mirrored
    // progress is read.
    h.jobs->current = record;
    h.queue->runUntilIdle();
    EXPECT_EQ((*mirror->current)->status.progress, 0.5);

    // Only the request id differs from the mirrored job, apart from a progress of 0.75. The mirror
    // has to keep 0.5, because taking the value over would show one job's progress under another's
    // name.
    LocalAIJobRecord replaced = record;
    replaced.request.id = Uuid::random();
    replaced.status.progress = 0.75;
    h.jobs->current = replaced;
    h.queue->runUntilIdle();
    EXPECT_EQ((*mirror->current)->request.id, record.request.id) << "another job of the source is not mirrored";
    EXPECT_EQ((*mirror->current)->status.progress, 0.5);
}

TEST(LocalAIJobStore, TrainingResumesFromACheckpointInsideItsFolder) {
    LocalAIJobsHarness h;
    const std::filesystem::path folder = h.files / "jobs/T";
    std::filesystem::create_directories(folder / "checkpoints/step-25");
    h.files.write("jobs/T/checkpoints/file", "x");
    LocalAIJobRequest train = h.jobs->makeRequest(LocalAIOperation::train, *h.window);
    train.name = "인물";
    LocalAIJobRecord record{train, folder, LocalAIJobStatus::initial(train.id)};
    record.status.state = LocalAIJobState::failed;
    struct Case { std::optional<std::string> checkpoint; const char* message; };
    // A checkpoint must be a folder below the job's checkpoints folder. The job folder, the
    // checkpoints folder itself and a plain file in it are refused, though all three exist.
    for (const Case& c : {Case{std::nullopt, kLocalAINoCheckpointMessage},
                          Case{(folder / "checkpoints/step-25").string(), nullptr},
                          Case{folder.string(), kLocalAICheckpointMissingMessage},
                          Case{(folder / "checkpoints").string(), kLocalAICheckpointMissingMessage},
                          Case{(folder / "checkpoints/file").string(), kLocalAICheckpointMissingMessage}}) {
        record.status.checkpointPath = c.checkpoint;
        h.jobs->current = record;
        EXPECT_EQ(studioErrorText([&] { h.jobs->resumeTrainingRequest(*h.window); }), c.message ? c.message : "(no error)")
            << c.checkpoint.value_or("none");
    }
    // The loop ended on a refused path, so the valid one is put back. The resumed request is a new
    // job with its own id that keeps the name and points to the old checkpoint.
    record.status.checkpointPath = (folder / "checkpoints/step-25").string();
    h.jobs->current = record;
    const LocalAIJobRequest resumed = h.jobs->resumeTrainingRequest(*h.window);
    EXPECT_NE(resumed.id, train.id);
    EXPECT_EQ(resumed.resumeCheckpoint, record.status.checkpointPath);
    EXPECT_EQ(resumed.name, "인물");
    // The checkpoint is still valid here; the running state alone is what refuses the resume.
    record.status.state = LocalAIJobState::running;
    h.jobs->current = record;
    EXPECT_EQ(studioErrorText([&] { h.jobs->resumeTrainingRequest(*h.window); }), kLocalAINoCheckpointMessage);
}

TEST(LocalAIJobStore, AdapterRegistry) {
    LocalAIJobsHarness h;
    std::vector<LocalAIAdapter> list;
    // 99 entries leave one free place, so the first import fills the list and the next new folder
    // meets the limit.
    for (int i = 0; i < 99; ++i) list.push_back(adapterNamed("m", "/a/" + std::to_string(i)));
    h.defaults.set(LocalAIJobStore::kRegistryKey, list);
    auto jobs = h.makeJobs(h.window);
    auto writeAdapter = [&](const std::string& name) { return h.writeAdapterFolder(name); };
    jobs->importAdapter(writeAdapter("hundredth"));
    ASSERT_EQ(jobs->adapters->size(), 100u);
    EXPECT_EQ(h.defaults.get<std::vector<LocalAIAdapter>>(LocalAIJobStore::kRegistryKey)->size(), 100u);
    // The list is already full, so this passes only if the known folder is recognised before the
    // limit is checked.
    EXPECT_NO_THROW(jobs->importAdapter(h.files / "hundredth")) << "the same folder again is no error";
    EXPECT_EQ(studioErrorText([&] { jobs->importAdapter(writeAdapter("extra")); }), kLocalAIAdapterLimitMessage);
    // registerAdapter drops an adapter without an error when the list is full, where importAdapter
    // reports the limit.
    jobs->registerAdapter(adapterNamed("quiet", "/quiet"));
    EXPECT_EQ(jobs->adapters->size(), 100u);

    jobs->removeAdapter(Uuid::random());
    EXPECT_EQ(jobs->adapters->size(), 100u);
    jobs->removeAdapter(jobs->adapters->front().id);
    EXPECT_EQ(h.defaults.get<std::vector<LocalAIAdapter>>(LocalAIJobStore::kRegistryKey)->size(), 99u);
    // The removal brought the list to 99, so this one fits and makes 100. The second adapter with
    // the same path is not added and does not rename the first.
    jobs->registerAdapter(adapterNamed("trained", "/trained"));
    jobs->registerAdapter(adapterNamed("trained again", "/trained"));
    EXPECT_EQ(jobs->adapters->back().name, "trained");
    EXPECT_EQ(jobs->adapters->size(), 100u);

    LocalAIJobRecord running{h.imageRequest(), "/jobs/r", LocalAIJobStatus::initial(Uuid())};
    // A job that is still queued already blocks changes to the list. The folder named extra exists
    // from the refused import above, so the job is the reason for this refusal too.
    running.status.state = LocalAIJobState::queued;
    jobs->current = running;
    EXPECT_EQ(studioErrorText([&] { jobs->removeAdapter(jobs->adapters->front().id); }), kLocalAIRemoveAfterJobMessage);
    EXPECT_EQ(studioErrorText([&] { jobs->importAdapter(h.files / "extra"); }), kLocalAIAddAfterJobMessage);
}

}  // namespace
}  // namespace kavri::test
