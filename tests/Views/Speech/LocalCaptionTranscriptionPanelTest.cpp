/*
 * Drives the caption transcription panel from picking paths to finished caption clips, with the
 * Python runtime scripted by the test. The harness builds a project with a recording placed at 2
 * s, gives the runner a temporary folder and fixed resource readings, and opens the panel through
 * the shared panel harness. Checks and runs hand back through the main queue, so the tests call
 * settle() after starting one and before reading its result. A run follows a set order: choose
 * Python and model, confirm, select the clip, start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

#include "Media/MediaAssetProbe.hpp"
#include "Speech/LocalCaptionEnvironmentTrust.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Views/Speech/LocalCaptionTranscriptionPanel.hpp"
#include "support/FakeSpeechEnvironment.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/SpeechFixture.hpp"

namespace kavri::test {
namespace {

// The panel over a video project whose timeline holds a 30-second speech recording, with the
// shipped worker run by a user environment that the test laid out (its runtime a stand-in).
struct TranscriptionPanelHarness : PanelHarness {
    kavri::testing::ScopedAppFolders folders;
    // The base class is built first, so folder already exists for this initializer; folders,
    // declared above, is constructed before the environment is laid out.
    kavri::testing::FakeSpeechEnvironment fake{folder / "user"};
    Uuid speechClip;
    // Set inside the factory given to open() and null until then; nothing here deletes it.
    LocalCaptionTranscriptionPanel* sheet = nullptr;

    TranscriptionPanelHarness() {
        const auto recording = folder / "인터뷰.wav";
        // The file exists before makeMediaAsset() gets its path, and its 30 seconds match the
        // clip's duration below.
        kavri::testing::writeSpeechFile(recording, 30);
        StudioProject project = videoProject();
        project.canvasWidth = 640;
        project.canvasHeight = 360;
        MediaAsset speech = makeMediaAsset(recording.string());
        project.assets.push_back(speech);
        TimelineClip clip;
        clip.assetID = speech.id;
        clip.name = Text("인터뷰 음성");
        clip.track = 0;
        // Starting at 2 rather than 0 keeps recording time and timeline time apart: a sentence 0.5
        // s into the recording belongs at 2.5 s.
        clip.start = 2;
        clip.duration = 30;
        clip.mediaRole = TimelineMediaRole::audio;
        project.clips.push_back(clip);
        speechClip = clip.id;
        std::filesystem::create_directories(folder / "tmp");
        LocalCaptionTranscriptionController::Options options;
        options.defaults = &defaults;
        LocalCaptionASRRunner::Setting setting;
        setting.temporaryFolder = folder / "tmp";
        // Both readings are constants, so a run's outcome does not hang on what the test machine
        // has to spare.
        setting.probe = {[] { return 64 * LocalCaptionPreflight::kGiB; },
                         [](const std::filesystem::path&) { return 500 * LocalCaptionPreflight::kGiB; }};
        // The setting is captured by value because runs start after this constructor has returned
        // and its locals are gone.
        options.transcribe = [setting](const LocalCaptionASRRunner::Request& request, const LocalCaptionASRRunner::Stage& stage,
                                       const dispatch::CancellationToken& token) {
            return LocalCaptionASRRunner::transcribe(request, stage, token, setting);
        };
        CaptionStyle style;
        style.text = Text("자막");
        // The factory captures style and options by reference, so it may be called only while this
        // constructor is running.
        open(project, "자막", [&](std::shared_ptr<StudioStore> s) {
            sheet = new LocalCaptionTranscriptionPanel(std::move(s), style, options);
            return sheet;
        });
    }

    // Runs main-queue work and window events until `done` holds.
    void settle(const std::function<bool()>& done) {
        while (!done()) {
            QApplication::processEvents();
            // Waits only when the queue ran nothing and the condition still fails; asking done()
            // again keeps a condition that processEvents() has just fulfilled from blocking.
            // ASSERT_TRUE leaves settle() alone, so the calling test goes on to its own
            // expectations.
            if (queue->runUntilIdle() == 0 && !done()) { ASSERT_TRUE(queue->waitForWork()) << "the transcription never handed back"; }
        }
        // A last pass lets the widgets handle events posted by the final queue work before a test
        // looks at them.
        QApplication::processEvents();
    }
    // isVisibleTo(sheet) leaves out buttons in hidden sections without asking whether the sheet
    // itself is on screen. The result is null when no visible button has exactly this text.
    QPushButton* button(const QString& text) const {
        for (QPushButton* b : sheet->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(sheet)) return b;
        return nullptr;
    }
    QComboBox* picker(const QString& name) const { return find<QComboBox>(name); }
    bool shows(const QString& text) const {
        for (QLabel* l : sheet->findChildren<QLabel*>())
            if (l->text() == text && l->isVisibleTo(sheet)) return true;
        return false;
    }
    std::size_t captionCount() const { return store->captionClips().size(); }
    // Saves a picture of the sheet when KAVRI_SPEECH_SHOTS names a folder.
    void shoot(const char* name) const {
        sheet->adjustSize();
        QApplication::processEvents();
        if (const char* where = std::getenv("KAVRI_SPEECH_SHOTS"))
            sheet->grab().save(QString::fromUtf8(where) + "/" + name + ".png");
    }
};

TEST(LocalCaptionTranscriptionPanel, TurnsASpeechClipIntoCaptionClipsAsOneUndoStep) {
    TranscriptionPanelHarness h;
    EXPECT_TRUE(h.sheet->settingsExpanded());  // nothing confirmed yet
    EXPECT_FALSE(h.button("자막 만들기")->isEnabled());
    h.shoot("speech-1-open");

    // The click takes openChoice as the dialog's answer, so each choice has to be set before its
    // button is pressed.
    h.interface->openChoice = {h.fake.environment};  // the environment folder stands for its bin/python3
    h.find<QPushButton>(QStringLiteral("Python 선택"))->click();
    h.interface->openChoice = {h.fake.model};
    h.find<QPushButton>(QStringLiteral("음성 모델 선택"))->click();
    EXPECT_EQ(h.sheet->pythonPath(), h.fake.python.string());
    EXPECT_EQ(h.sheet->modelPath(), h.fake.model.string());
    h.button("확인 및 사용")->click();
    h.settle([&] { return !*h.sheet->controller().isCheckingConfiguration; });
    EXPECT_EQ(*h.sheet->controller().error, std::nullopt);
    EXPECT_TRUE(h.shows("사용 가능"));
    EXPECT_TRUE(h.defaults.value(LocalCaptionTranscriptionController::kConfigurationKey));

    QComboBox* clips = h.picker("클립");
    ASSERT_NE(clips, nullptr);
    ASSERT_EQ(clips->count(), 3);  // "클립 선택", the interview movie, the speech (the photo is not offered)
    EXPECT_EQ(clips->itemText(0), "클립 선택");
    EXPECT_EQ(clips->itemText(2), "인터뷰 음성 · 2.0초");
    // QComboBox emits activated for a user's choice, not for an index set by code, so the test
    // emits it itself.
    clips->activated(2);
    EXPECT_EQ(*h.store->selectedClip, std::optional<Uuid>(h.speechClip));
    EXPECT_TRUE(h.button("자막 만들기")->isEnabled());
    h.shoot("speech-2-confirmed");

    const std::size_t undoBefore = h.undoCount();
    // A copy by value, since the store's project changes during the run and undo has to bring back
    // these very clips.
    const StudioProject before = *h.store->project;
    h.button("자막 만들기")->click();
    EXPECT_TRUE(*h.sheet->controller().isRunning);
    // busyMessage() is static, so it answers without a controller at hand; it must return to
    // nullopt once the run has ended.
    EXPECT_EQ(LocalCaptionTranscriptionController::busyMessage(), std::optional<std::string>(kSpeechBusyMessage));
    // isEnabled() is also false when a parent is disabled, so the picker may be locked by itself
    // or through its section.
    EXPECT_FALSE(h.picker("클립")->isEnabled() && h.picker("클립")->isEnabledTo(h.sheet));
    // The second condition ends the wait when a quick run finishes before this stage is ever seen;
    // without it settle() would wait for a stage already past.
    h.settle([&] { return *h.sheet->controller().stage == "음성 인식 중" || !*h.sheet->controller().isRunning; });
    h.shoot("speech-3-running");
    h.settle([&] { return !*h.sheet->controller().isRunning; });
    h.shoot("speech-4-done");

    EXPECT_EQ(*h.sheet->controller().error, std::nullopt);
    ASSERT_TRUE(*h.sheet->controller().completedCount);
    // The first star reads the controller's observable value, the second the optional inside it,
    // which the assertion above has found filled.
    const int created = **h.sheet->controller().completedCount;
    ASSERT_GE(created, 3);
    ASSERT_EQ(int(h.captionCount()), created);
    EXPECT_EQ(*h.sheet->controller().stage, "자막 " + std::to_string(created) + "개 생성");
    EXPECT_EQ(h.undoCount(), undoBefore + 1);
    EXPECT_EQ(LocalCaptionTranscriptionController::busyMessage(), std::nullopt);
    const auto captions = h.store->captionClips();
    EXPECT_EQ(captions.front().caption->text, "문장 1");
    EXPECT_GE(captions.front().start, 2.0);  // placed from the clip's start on the timeline
    // The clip covers 2 s to 2 + 30 = 32 s, so no caption may end later.
    EXPECT_LE(captions.back().start + captions.back().duration, 32.0);

    // Passing false asks for undo; one step has to remove all the captions.
    h.store->applyUndoRedo(false);
    EXPECT_EQ(h.captionCount(), 0u);
    EXPECT_EQ(h.store->project->clips, before.clips);
}

// A runtime that hears 600 short sentences, more than one run may place.
constexpr const char* kTalkativeRuntime = R"PY(
class Segment:
    def __init__(self, index):
        self.start, self.end, self.text = index * 0.04, index * 0.04 + 0.03, "문장 %d" % (index + 1)


class WhisperModel:
    def __init__(self, path, **_):
        pass

    def transcribe(self, audio, **_):
        return (Segment(i) for i in range(600)), {}
)PY";

// Sentence i, counted from 0, runs from i × 0.04 to i × 0.04 + 0.03 s. The last of the 600 ends at
// 599 × 0.04 + 0.03 = 23.99 s, inside the 30-second recording, so the limit on captions cuts the
// transcript and not the end of the audio.
TEST(LocalCaptionTranscriptionPanel, SaysWhereATranscriptTooLongForOneRunStops) {
    TranscriptionPanelHarness h;
    // The runtime is replaced before confirming, so the check and the run meet the same files.
    h.fake.writeRuntime(kTalkativeRuntime);
    h.sheet->pickPython(h.fake.python.string(), false);
    h.sheet->pickModel(h.fake.model.string());
    h.sheet->confirmSettings();
    h.settle([&] { return !*h.sheet->controller().isCheckingConfiguration; });
    h.store->selectedClip = h.speechClip;
    h.sheet->startTranscription();
    h.settle([&] { return !*h.sheet->controller().isRunning; });

    EXPECT_EQ(*h.sheet->controller().error, std::nullopt);
    EXPECT_EQ(*h.sheet->controller().completedCount, std::optional<int>(500));
    ASSERT_EQ(h.captionCount(), 500u);
    // The 500th sentence ends 19.99 s into the recording, which starts at 2 s on the timeline.
    const std::string notice = speechCutTranscriptNotice(500, 21.99);
    EXPECT_EQ(*h.sheet->controller().notice, std::optional<std::string>(notice));
    // The notice shows one decimal, so 21.99 reads as 22.0.
    EXPECT_NE(notice.find("타임라인 22.0초 이후"), std::string::npos);
    EXPECT_TRUE(h.shows(QString::fromStdString(notice))) << "shown in the panel's message line";
    EXPECT_NEAR(h.store->captionClips().back().start + h.store->captionClips().back().duration, 2 + 19.99, 1e-6);
    h.shoot("speech-5-cut-transcript");

    // A new start clears the notice until its own run has ended.
    h.store->applyUndoRedo(false);
    // With the 500 captions undone, the second run meets the same timeline and can be held to the
    // same notice.
    h.store->selectedClip = h.speechClip;
    h.sheet->startTranscription();
    // Read before settle(): no queue work has been run since the start, so the new run cannot have
    // handed back its own notice.
    EXPECT_EQ(*h.sheet->controller().notice, std::nullopt);
    h.settle([&] { return !*h.sheet->controller().isRunning; });
    EXPECT_EQ(*h.sheet->controller().error, std::nullopt);
    EXPECT_EQ(*h.sheet->controller().notice, std::optional<std::string>(notice));
}

TEST(LocalCaptionTranscriptionPanel, TellsHowToMakeAnEnvironmentWhenThePythonIsNotOne) {
    TranscriptionPanelHarness h;
    h.sheet->pickPython("/usr/bin/python3", false);  // the system's own interpreter
    h.sheet->pickModel(h.fake.model.string());
    h.sheet->confirmSettings();
    h.settle([&] { return !*h.sheet->controller().isCheckingConfiguration; });
    // A failed check leaves three marks: the controller's error, the same text in the panel, and
    // no confirmation.
    EXPECT_EQ(*h.sheet->controller().error, std::optional<std::string>(kSpeechNotEnvironmentMessage));
    EXPECT_TRUE(h.shows(QString::fromUtf8(kSpeechNotEnvironmentMessage)));
    EXPECT_FALSE(h.sheet->isConfirmed());
    h.shoot("speech-6-not-an-environment");
}

TEST(LocalCaptionTranscriptionPanel, KeepsTheRefusedPythonChoiceAndDropsTheConfirmationWhenAPathChanges) {
    TranscriptionPanelHarness h;
    // This name is refused at the moment of choosing: the message is there without settle(), and
    // the path stays empty.
    h.sheet->pickPython((h.fake.environment / "bin" / "python2").string(), false);
    EXPECT_TRUE(h.shows(kSpeechPythonChoiceMessage));
    EXPECT_EQ(h.sheet->pythonPath(), "");
    h.shoot("speech-0-refused-python");

    h.sheet->pickPython(h.fake.python.string(), false);
    EXPECT_FALSE(h.shows(kSpeechPythonChoiceMessage));
    h.sheet->pickModel(h.fake.model.string());
    h.sheet->confirmSettings();
    h.settle([&] { return !*h.sheet->controller().isCheckingConfiguration; });
    EXPECT_TRUE(h.sheet->isConfirmed());
    // The confirmation belongs to the pair of paths that was checked. Another model path drops it
    // at once, and returning to the checked pair brings it back.
    h.sheet->pickModel((h.folder / "other").string());
    EXPECT_FALSE(h.sheet->isConfirmed());
    EXPECT_FALSE(h.shows("사용 가능"));
    h.sheet->pickModel(h.fake.model.string());
    EXPECT_TRUE(h.sheet->isConfirmed());  // restored without a new check
}

}  // namespace
}  // namespace kavri::test
