#pragma once
// A window's store with its local AI job store over temporary folders, the main queue under the
// test's control, a start-up reader that answers what the test says, and a fake worker: a small
// shell script named python3 that plays the interpreter running the worker.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "LocalAIJobs/LocalAIJobStore.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {

// What the fake worker does once started.
inline constexpr const char* kCompletingWorker = R"SH(#!/bin/sh
job="$6"
dir="${job%/job.json}"
id="${dir##*/}"
echo "args: $*"
echo "offline: $HF_HUB_OFFLINE marker: ${LOCALAI_TEST_MARKER:-none} cwd: $(pwd)"
mkdir -p "$dir/output"
printf 'png' > "$dir/output/a.png"
printf 'png' > "$dir/output/b.png"
printf '{"version":1,"jobID":"%s","assets":[{"path":"output/a.png","kind":"image"},{"path":"output/b.png","kind":"image"}]}' "$id" > "$dir/result.json"
printf '{"version":1,"jobID":"%s","state":"completed","progress":1,"stage":"done","workerPID":%s}' "$id" "$$" > "$dir/status.tmp"
mv "$dir/status.tmp" "$dir/status.json"
)SH";

inline constexpr const char* kDyingWorker = R"SH(#!/bin/sh
job="$6"
dir="${job%/job.json}"
id="${dir##*/}"
printf '{"version":1,"jobID":"%s","state":"running","progress":0.5,"stage":"half","workerPID":%s}' "$id" "$$" > "$dir/status.tmp"
mv "$dir/status.tmp" "$dir/status.json"
exit 3
)SH";

// The window's open panels: each answers `choice` and is remembered.
struct AnsweringOpenPanels : StoreInterfaceServices {
    std::vector<std::filesystem::path> choice;
    std::vector<OpenPanelOptions> asked;
    std::vector<std::filesystem::path> runOpenPanel(const OpenPanelOptions& o) override {
        asked.push_back(o);
        return choice;
    }
};

struct LocalAIJobsHarness {
    testing::ScopedAppFolders folders;
    ScopedMainQueue queue;
    testing::TemporaryFolder files;
    MemoryUserDefaults defaults;
    std::shared_ptr<StudioStore> window;
    std::atomic<int> loads{0};
    std::function<LocalAIStartup::Result(const LocalAIStartup::Input&)> answer;
    std::shared_ptr<LocalAIStartup::Reader> reader;
    std::filesystem::path script;
    std::shared_ptr<LocalAIJobStore> jobs;
    std::shared_ptr<AnsweringOpenPanels> openPanels = std::make_shared<AnsweringOpenPanels>();

    LocalAIJobsHarness() {
        StudioStore::Options options;
        options.services.interface = openPanels;
        options.defaults = &defaults;
        options.recoveryDirectory = files / "Recovery";
        options.restoresLastSession = false;
        // Pictures described by their name: "*.mov" is a movie, anything else a picture.
        options.loadMediaAsset = [](const std::string& path) {
            MediaAsset asset;
            asset.path = path;
            asset.name = std::filesystem::path(path).filename().string();
            asset.kind = path.ends_with(".mov") ? MediaKind::video : MediaKind::image;
            return asset;
        };
        window = std::make_shared<StudioStore>(std::move(options));
        answer = [](const LocalAIStartup::Input& input) {
            LocalAIStartup::Result r;
            r.configuration = input.configuration;
            r.operations = {LocalAIOperation::image, LocalAIOperation::inpaint, LocalAIOperation::train};
            return r;
        };
        reader = std::make_shared<LocalAIStartup::Reader>([this](const LocalAIStartup::Input& input) {
            ++loads;
            return answer(input);
        });
        for (const char* folder : {"res/LocalAI", "venv/bin", "model", "broken", "speech"})
            std::filesystem::create_directories(files / folder);
        files.write("res/LocalAI/worker.py", "# worker\n");
        script = files / "res/LocalAI/worker.py";
        jobs = makeJobs(window);
    }

    std::shared_ptr<LocalAIJobStore> makeJobs(std::shared_ptr<StudioStore> owner, UserDefaults* settings = nullptr) {
        LocalAIJobStore::Options o;
        o.defaults = settings ? settings : &defaults;
        o.startupReader = reader;
        o.workerScript = [this] { return std::optional(script); };
        o.speechLockFile = files / "speech/worker.lock";
        return LocalAIJobStore::make(owner, std::move(o));
    }

    // Runs the main queue until `done` holds (the background work hands back through it).
    void settle(const std::function<bool()>& done) {
        queue->runUntilIdle();
        while (!done()) {
            ASSERT_TRUE(queue->waitForWork()) << "the background work never handed back";
            queue->runUntilIdle();
        }
    }

    void prepare(LocalAIJobStore& store) {
        bool finished = false;
        store.prepare([&] { finished = true; });
        settle([&] { return finished; });
    }

    // A configuration whose interpreter is the fake worker and whose model folder is installed.
    void installWorker(const char* workerText) {
        files.write("venv/bin/python3", workerText);
        ::chmod((files / "venv/bin/python3").c_str(), 0755);
        files.write("model/model_index.json", "{}");
        files.write("model/provenance.json", "{}");
        LocalAIConfiguration c;
        c.pythonPath = (files / "venv/bin/python3").string();
        c.modelPath = (files / "model").string();
        c.jobsPath = (files / "jobs").string();
        jobs->updateConfiguration(c);
        prepare(*jobs);
    }

    // A trained adapter's folder as the job store's import accepts it.
    std::filesystem::path writeAdapterFolder(const std::string& name, const char* kind = "subject") {
        std::filesystem::create_directories(files / name);
        files.write(name + "/adapter.json",
                    json::writeDocument(Json{{"version", 1}, {"name", name}, {"adapterKind", kind}, {"triggerWord", "sks"},
                                             {"baseModel", kLocalAIBaseModel}, {"baseRevision", kLocalAIBaseRevision},
                                             {"license", kLocalAILicense}, {"steps", 50}}));
        for (const char* f : {"pytorch_lora_weights.safetensors", "LICENSE.md", "MODIFICATIONS.txt"}) files.write(name + "/" + f, "x");
        return files / name;
    }

    LocalAIJobRequest imageRequest() const {
        LocalAIJobRequest r = jobs->makeRequest(LocalAIOperation::image, *window);
        r.prompt = "노을";
        return r;
    }

    // The message of a launch right after a recorded preflight, or "(no error)".
    std::string launchMessage(const LocalAIJobRequest& request) {
        jobs->recordSpeechPreflight(request.id);
        try {
            jobs->launchWorker(request, false);
        } catch (...) {
            return userFacingMessage(std::current_exception(), "test");
        }
        return "(no error)";
    }

    // Runs the start sequence to its end; the failure's message, "(cancelled)" or "(no error)".
    std::string start(const LocalAIJobRequest& request, dispatch::CancellationToken token = {}) {
        bool finished = false;
        std::string message;
        jobs->startJob(request, window, token, [&](std::exception_ptr error) {
            finished = true;
            if (!error) {
                message = "(no error)";
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const dispatch::Cancelled&) {
                message = "(cancelled)";
            } catch (...) {
                message = userFacingMessage(std::current_exception(), "test");
            }
        });
        settle([&] { return finished; });
        return message;
    }

    // Waits for the current job's end, which the store hears of through the main queue (the
    // worker's exit, then its last status read back), however long the worker's interpreter takes
    // to start on a busy machine.
    void waitForJobEnd() {
        settle([&] { return !jobs->isJobActive() && !jobs->hasWorkerProcess(); });
    }
};

}  // namespace kavri::test
