#include <gtest/gtest.h>

#include "LocalAI/LocalAIJobFiles.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "Platform/Imaging/ImageFile.hpp"
#include "LocalAIJobs/LocalAIJobsHarness.hpp"

namespace kavri::test {
namespace {

// The shipped worker run by the system's Python 3 as the user's interpreter: a model folder that
// names the test pattern makes it draw its picture without a model; any other model needs
// diffusers, which that interpreter does not have.
struct ShippedWorker : LocalAIJobsHarness {
    ShippedWorker() {
        const std::optional<std::filesystem::path> installed = StudioResourceAnchor::resourceURL("LocalAI/worker.py");
        EXPECT_TRUE(installed);
        if (installed) script = *installed;
        std::filesystem::create_symlink(std::filesystem::canonical("/usr/bin/python3"), files / "venv/bin/python3");
        files.write("model/provenance.json", R"({"source": "test"})");
        LocalAIConfiguration c;
        c.pythonPath = (files / "venv/bin/python3").string();
        c.modelPath = (files / "model").string();
        c.jobsPath = (files / "jobs").string();
        jobs->updateConfiguration(c);
        prepare(*jobs);
    }
    void useModel(const char* className) {
        files.write("model/model_index.json", std::string(R"({"_class_name": ")") + className + "\"}");
    }
    LocalAIJobRequest request(std::int64_t seed) const {
        LocalAIJobRequest r = imageRequest();
        r.seed = seed;
        r.width = 96;
        r.height = 64;
        return r;
    }
    const LocalAIJobRecord& record() const { return **jobs->current; }
};

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

TEST(LocalAIWorkerScript, DrawsTheTestPatternThroughTheWholeJobExchange) {
    ShippedWorker h;
    h.useModel("KavriTestPattern");
    std::vector<std::string> pictures;
    for (std::int64_t seed : {7, 7, 8}) {
        const LocalAIJobRequest r = h.request(seed);
        ASSERT_EQ(h.start(r), "(no error)");
        h.waitForJobEnd();
        ASSERT_EQ(h.record().status.state, LocalAIJobState::completed) << h.record().status.error.value_or("");
        EXPECT_EQ(h.record().status.progress, 1);
        EXPECT_EQ(*h.jobs->completedJobID, r.id);

        const std::size_t before = h.window->project->assets.size();
        std::optional<dispatch::Outcome<bool>> imported;
        h.jobs->importResult(h.window, false, {}, [&](dispatch::Outcome<bool> o) { imported = std::move(o); });
        h.settle([&] { return imported.has_value(); });
        ASSERT_TRUE(imported && imported->hasValue()) << (imported ? imported->errorMessage() : "");
        ASSERT_EQ(h.window->project->assets.size(), before + 1);
        const std::string path = h.window->project->assets.back().path;
        EXPECT_EQ(std::filesystem::path(path).filename(), "image-1.png");
        const std::string png = testing::readFileText(path);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(1, 3), "PNG");
        EXPECT_EQ(bigEndian(png, 16), 96u);
        EXPECT_EQ(bigEndian(png, 20), 64u);
        EXPECT_NO_THROW(imaging::readImage(path));
        pictures.push_back(png);
    }
    EXPECT_EQ(pictures[0], pictures[1]) << "the same seed and prompt draw the same picture";
    EXPECT_NE(pictures[0], pictures[2]);
}

TEST(LocalAIWorkerScript, StopsAtTheCancelFlagAndReportsItself) {
    ShippedWorker h;
    h.useModel("KavriTestPattern");
    LocalAIJobRequest r = h.request(3);
    r.width = 1024;
    r.height = 1024;  // long enough to be stopped while it draws
    ASSERT_EQ(h.start(r), "(no error)");
    h.jobs->cancel();
    h.waitForJobEnd();
    EXPECT_EQ(h.record().status.state, LocalAIJobState::cancelled);
    EXPECT_EQ(h.record().status.stage, "취소됨") << "the worker's own report";
    EXPECT_FALSE(std::filesystem::exists(h.record().folder / "result.json"));
    EXPECT_FALSE(h.jobs->completedJobID->has_value());
}

TEST(LocalAIWorkerScript, RefusesClearlyWhenDiffusersIsNotInstalled) {
    ShippedWorker h;
    h.useModel("StableDiffusionPipeline");
    ASSERT_EQ(h.start(h.request(1)), "(no error)");
    h.waitForJobEnd();
    EXPECT_EQ(h.record().status.state, LocalAIJobState::failed);
    EXPECT_EQ(h.record().status.error.value_or(""),
              "diffusers가 설치되지 않았습니다. 가상 환경에서 pip install torch diffusers transformers accelerate "
              "safetensors 을 실행하세요.");
    EXPECT_FALSE(h.jobs->completedJobID->has_value());
}

}  // namespace
}  // namespace kavri::test
