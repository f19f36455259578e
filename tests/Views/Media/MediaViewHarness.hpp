#pragma once

// A store for the media views: a virtual-time main queue, settings in memory, and prompts and the
// file manager answered by the test.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Store/StudioStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {

struct AnsweringPrompts : StoreInterfaceServices {
    std::vector<std::optional<std::string>> answers;
    std::vector<std::string> titles;
    std::vector<std::filesystem::path> revealed;
    std::optional<std::string> runTextPrompt(const std::string& title, const std::string&) override {
        titles.push_back(title);
        if (answers.empty()) return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void revealInFileManager(const std::filesystem::path& p) override { revealed.push_back(p); }
};

struct MediaViewHarness {
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<AnsweringPrompts> prompts = std::make_shared<AnsweringPrompts>();
    std::shared_ptr<StudioStore> store;

    // `preview`: the store's timeline preview (none by default: no timeline is prepared).
    explicit MediaViewHarness(std::shared_ptr<StoreVideoPreviewScheduler> preview = nullptr) {
        StudioStore::Options options;
        options.services.interface = prompts;
        options.services.videoPreviewScheduler = std::move(preview);
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
    }
    void open(StudioProject project) {
        store->project = std::move(project);
        store->reconcileSelection();
        store->showingHome = false;
        queue->runUntilIdle();
    }
    // Runs the main queue until `done` holds, waiting for work from other threads meanwhile.
    template <class Done>
    bool settleUntil(Done done) {
        queue->runUntilIdle();
        while (!done()) {
            if (!queue->waitForWork()) return false;
            queue->runUntilIdle();
        }
        return true;
    }
};

inline MediaAsset assetNamed(std::string name, MediaKind kind, std::string path, std::optional<Uuid> bin = std::nullopt) {
    MediaAsset asset;
    asset.name = std::move(name);
    asset.kind = kind;
    asset.path = std::move(path);
    asset.width = 6000;
    asset.height = 4000;
    asset.duration = kind == MediaKind::video || kind == MediaKind::audio ? 12.46 : 0;
    asset.binID = bin;
    return asset;
}

}  // namespace kavri::test
