/*
 * Tests the controller that transcribes the selected clip and places the recognised text as
 * captions in the store's project. A stub replaces the speech process; it runs off the main queue
 * and can be held, so a test decides when a run ends. A configuration has to be checked before a
 * run can start, and results arrive through the main queue, which the tests drain with settle.
 * Controllers share one slot, so a run has to finish before another controller can start.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Speech/LocalCaptionEnvironmentTrust.hpp"
#include "Speech/LocalCaptionTranscriptionController.hpp"
#include "Store/StudioStore.hpp"
#include "support/FakeSpeechEnvironment.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

// A transcription that answers what the test says, optionally held until released.
struct StubTranscription {
    // Guards held, which release changes while a running operation waits on it.
    std::mutex mutex;
    std::condition_variable changed;
    // Set before a run starts. It stays set until release, so cancelled runs leave it on for the
    // next one.
    bool held = false;
    // Atomic because the operation raises it away from the test's thread.
    std::atomic<int> calls{0};
    LocalCaptionASRResult answer;

    void release() {
        std::lock_guard lock(mutex);
        held = false;
        changed.notify_all();
    }
    LocalCaptionTranscriptionController::Transcribe operation() {
        return [this](const LocalCaptionASRRunner::Request&, const LocalCaptionASRRunner::Stage& stage,
                      const dispatch::CancellationToken& token) {
            ++calls;
            stage("음성 인식 중");
            // Held until the test releases it or the job is cancelled, whichever comes first.
            dispatch::CancellationRegistration woken = token.onCancel([this] {
                std::lock_guard lock(mutex);
                changed.notify_all();
            });
            // Locked after the registration, so a callback that ran during registration could
            // still take the mutex.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return !held || token.isCancelled(); });
            lock.unlock();
            // A cancelled run leaves by exception, even if it was released at the same moment, so
            // its answer is never delivered.
            token.throwIfCancelled();
            LocalCaptionASRResult result = answer;
            return result;
        };
    }
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StudioStore::Options options;
        // Kept in memory and shared by the store and the controllers, so a test can plant a stored
        // configuration before it makes a controller.
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        StudioProject project;
        project.workspace = Workspace::video;
        project.canvasWidth = 320;
        project.canvasHeight = 180;
        MediaAsset speech;
        speech.kind = MediaKind::audio;
        speech.path = (folder / "speech.wav").string();
        speech.hasAudio = true;
        project.assets.push_back(speech);
        TimelineClip clip;
        clip.assetID = speech.id;
        clip.name = Text("인터뷰");
        // Starts at 4, not 0, so captions placed without the clip's offset would be noticed. The
        // length of 20 is the limit a segment has to keep.
        clip.start = 4;
        clip.duration = 20;
        clip.mediaRole = TimelineMediaRole::audio;
        project.clips.push_back(clip);
        TimelineClip other = clip;
        // The copy needs an id of its own, or the selection couldn't tell the two clips apart.
        other.id = Uuid::random();
        other.start = 30;
        project.clips.push_back(other);
        store->project = project;
        store->showingHome = false;
        store->selectedClip = clip.id;
        clipID = clip.id;
        otherID = other.id;
        // Times count from the start of the clip: the last segment ends at 4.5, which is 8.5 on
        // the timeline.
        stub.answer.segments = {{0, 2, "안녕하세요"}, {2, 4.5, "반갑습니다"}};
    }
    std::unique_ptr<LocalCaptionTranscriptionController> make() {
        LocalCaptionTranscriptionController::Options options;
        options.defaults = &defaults;
        options.transcribe = stub.operation();
        // Replaces the inspection of real files and answers with an empty but present trust
        // record, which is enough to allow a start.
        options.inspectConfiguration = [](const std::string& python, const std::string& model) {
            LocalCaptionASRConfiguration c{python, model, LocalCaptionASRTrust{}, std::nullopt};
            return c;
        };
        return std::make_unique<LocalCaptionTranscriptionController>(store, std::move(options));
    }
    // Has to come before a start that should succeed. The check answers through the queue, so this
    // waits until the controller reports that it is done.
    void trust(LocalCaptionTranscriptionController& controller) {
        controller.checkConfiguration("/e/bin/python3", "/m");
        settle([&] { return !*controller.isCheckingConfiguration; });
    }
    // Runs queued work until the condition holds, and blocks for more just when a pass ran nothing
    // and the condition is still unmet.
    void settle(const std::function<bool()>& done) {
        while (!done())
            if (queue->runUntilIdle() == 0 && !done()) { ASSERT_TRUE(queue->waitForWork()) << "the controller never answered"; }
        // Also runs what was queued along with the change the test waited for, such as follow-up
        // updates.
        queue->runUntilIdle();
    }
    CaptionStyle style() const {
        CaptionStyle s;
        s.text = Text("자막");
        return s;
    }

    testing::ScopedAppFolders app;
    test::ScopedMainQueue queue;
    testing::TemporaryFolder folder;
    MemoryUserDefaults defaults;
    std::shared_ptr<StudioStore> store;
    Uuid clipID, otherID;
    StubTranscription stub;
};

TEST_F(ControllerTest, PlacesTheRecognisedCuesFromTheClipsStartAndFreesTheSlot) {
    auto controller = make();
    trust(*controller);
    controller->startTranscription({"ko", 10}, style());
    // Nothing has been drained yet, so the running flag, the first stage and the taken slot must
    // be set by the start itself.
    EXPECT_TRUE(*controller->isRunning);
    EXPECT_EQ(*controller->stage, "프로젝트 준비");
    EXPECT_EQ(LocalCaptionTranscriptionController::busyMessage(), std::optional<std::string>(kSpeechBusyMessage));
    settle([&] { return !*controller->isRunning; });
    EXPECT_EQ(*controller->error, std::nullopt);
    EXPECT_EQ(*controller->completedCount, std::optional<int>(2));
    EXPECT_EQ(*controller->stage, "자막 2개 생성");
    const auto captions = store->captionClips();
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_DOUBLE_EQ(captions[0].start, 4);
    EXPECT_DOUBLE_EQ(captions[1].start + captions[1].duration, 8.5);
    // The slot has to be free again, or later runs from any controller would be refused.
    EXPECT_EQ(LocalCaptionTranscriptionController::busyMessage(), std::nullopt);
}

TEST_F(ControllerTest, RefusesAStartWithoutTrustInAnotherWindowsRunOrWithoutASpeechClip) {
    auto controller = make();
    controller->startTranscription({"ko", 10}, style());
    EXPECT_EQ(*controller->error, std::optional<std::string>(kSpeechNoConfigurationMessage));
    EXPECT_FALSE(*controller->isRunning);
    EXPECT_EQ(LocalCaptionTranscriptionController::busyMessage(), std::nullopt) << "no slot taken";

    trust(*controller);
    // The configuration is trusted by now, so the missing selection is what stops this start.
    store->selectedClip = std::nullopt;
    controller->startTranscription({"ko", 10}, style());
    EXPECT_EQ(*controller->error, std::optional<std::string>("최대 10분의 음성이 있는 영상 또는 오디오 클립을 선택하세요."));
    store->selectedClip = clipID;

    // Keeps the first run going, so the slot is certainly taken when the second controller asks.
    stub.held = true;
    controller->startTranscription({"ko", 10}, style());
    ASSERT_TRUE(*controller->isRunning);
    auto second = make();
    second->startTranscription({"ko", 10}, style());
    EXPECT_EQ(*second->error, std::optional<std::string>(kSpeechBusyMessage));
    controller->startTranscription({"en", 10}, style());  // while running: nothing changes
    // A repeated start on the running controller is ignored without an error, unlike a start from
    // another controller.
    EXPECT_EQ(*controller->error, std::nullopt);
    stub.release();
    settle([&] { return !*controller->isRunning; });
}

TEST_F(ControllerTest, StopsWhenAskedOrWhenTheTranscribedClipChanges) {
    auto controller = make();
    trust(*controller);
    // A held run can't finish by itself, so it has to end through cancellation.
    stub.held = true;
    controller->startTranscription({"ko", 10}, style());
    controller->cancelTranscription();
    // Cancelling only asks the run to stop. The final stage appears once the operation has left
    // and its outcome has come through the queue.
    EXPECT_EQ(*controller->stage, "중지 중");
    settle([&] { return !*controller->isRunning; });
    EXPECT_EQ(*controller->stage, "취소됨");
    EXPECT_EQ(*controller->error, std::nullopt);
    // No count at all, which tells a cancelled run from a finished one that found no speech and
    // reports 0.
    EXPECT_EQ(*controller->completedCount, std::nullopt);
    EXPECT_TRUE(store->captionClips().empty());

    controller->startTranscription({"ko", 10}, style());
    // The stub sends this stage itself, so the operation is certainly running when the project
    // changes.
    settle([&] { return *controller->stage == "음성 인식 중"; });
    StudioProject edited = *store->project;
    // Index 1 is the second clip, not the selected one being transcribed, and moving it from 30 to
    // 40 stops the run all the same.
    edited.clips.mutableAt(1).start = 40;  // any change of the project once the job transcribes
    store->project = edited;
    settle([&] { return !*controller->isRunning; });
    EXPECT_EQ(*controller->stage, "취소됨");
    EXPECT_TRUE(store->captionClips().empty());
    EXPECT_EQ(LocalCaptionTranscriptionController::busyMessage(), std::nullopt);
}

TEST_F(ControllerTest, ARunWithoutSpeechAddsNothingAndAFailedConversionReportsIt) {
    auto controller = make();
    trust(*controller);
    // An answer without segments is a success: the count is 0 and no error is set.
    stub.answer.segments.clear();
    controller->startTranscription({"ko", 10}, style());
    settle([&] { return !*controller->isRunning; });
    EXPECT_EQ(*controller->stage, "인식된 음성 없음");
    EXPECT_EQ(*controller->completedCount, std::optional<int>(0));

    // The segment ends at 30 while the clip lasts 20, so the conversion fails, the stage is
    // cleared and no caption is added.
    stub.answer.segments = {{0, 30, "클립보다 깁니다"}};
    controller->startTranscription({"ko", 10}, style());
    settle([&] { return !*controller->isRunning; });
    EXPECT_EQ(*controller->error, std::optional<std::string>(kSpeechSegmentMessage));
    EXPECT_EQ(*controller->stage, "");
    EXPECT_TRUE(store->captionClips().empty());
}

TEST_F(ControllerTest, LoadsAStoredConfigurationOfAtMost32768Bytes) {
    auto stored = [&](std::size_t bytes) {
        LocalCaptionASRConfiguration c{"/e/bin/python3", "/m", std::nullopt, std::nullopt};
        // Pads the path until the encoded record has exactly the wanted size. The letter m takes
        // one byte and needs no escaping in JSON; a bare record of 100 bytes would get 32,668 of
        // them to reach 32,768.
        c.modelPath += std::string(bytes - json::encode(c).dump().size(), 'm');
        defaults.setValue(LocalCaptionTranscriptionController::kConfigurationKey, json::encode(c));
        return c;
    };
    const auto fits = stored(32768);
    // The controller reads the stored value while it is being made, so a new one is needed after
    // each change.
    EXPECT_EQ(*make()->configuration, fits);
    stored(32769);
    // One byte more and the controller starts with an empty configuration.
    EXPECT_EQ(*make()->configuration, LocalCaptionASRConfiguration{});
    EXPECT_TRUE(defaults.value(LocalCaptionTranscriptionController::kConfigurationKey)) << "left in place";
}

// The sheet's check of the chosen Python and model folder tells every problem at once: a user who
// has neither a virtual environment nor a model learns how to make the one and where the other
// comes from.
TEST_F(ControllerTest, TheSettingsCheckTellsThePythonAndTheModelProblemsTogether) {
    testing::FakeSpeechEnvironment fake(folder / "speech");
    struct Case {
        const char* why;
        bool venv;
        std::string model;
        // Parts that must appear in the message; none means the check succeeds. The single line
        // break asks for a further line without fixing its wording.
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"no virtual environment and no model chosen", false, "", {kSpeechNotEnvironmentMessage, kSpeechNoModelChosenMessage}},
        {"no virtual environment and a folder without a model", false, (folder / "speech").string(),
         {kSpeechNotEnvironmentMessage, "\n"}},
        {"a sound environment and no model chosen", true, "", {kSpeechNoModelChosenMessage}},
        {"both sound", true, fake.model.string(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The cases share one folder, so each writes or removes the file itself and doesn't rely
        // on the one before. Removing a file that is already gone is no error.
        if (c.venv) testing::writeTextFile(fake.environment / "pyvenv.cfg", "include-system-site-packages = false\n");
        else std::filesystem::remove(fake.environment / "pyvenv.cfg");
        // No inspection is supplied here, unlike in make, so the controller uses its own and reads
        // the fake files.
        LocalCaptionTranscriptionController::Options options;
        options.defaults = &defaults;
        options.transcribe = stub.operation();
        LocalCaptionTranscriptionController controller(store, std::move(options));
        controller.checkConfiguration(fake.python.string(), c.model);
        settle([&] { return !*controller.isCheckingConfiguration; });
        const std::string error = controller.error->value_or("");
        if (c.told.empty()) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(controller.configuration->trust.has_value());
            continue;
        }
        // Searches for the parts because one message carries several problems, so comparing it
        // with a single text would fail.
        for (const std::string& part : c.told) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
    EXPECT_NE(std::string(kSpeechNoModelChosenMessage).find("faster-whisper"), std::string::npos) << "says where a model comes from";
}

}  // namespace
}  // namespace kavri
